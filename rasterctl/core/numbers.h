// The numeric routines of the raster engine: rounding with halves to even,
// minima and maxima, comparisons of reals, padded row sizes, millimetres
// from pixels, and the searches and smoothing of number arrays.
#pragma once

#include <cmath>
#include <cstdint>

#include "rasterctl/core/raster_types.h"

// Rounding to the nearest integer, halves to the even neighbour (as the
// processor rounds by default). Values beyond the 32-bit range saturate.
int32_t RoundHalfEven(double value);
int64_t RoundHalfEven64(double value);
// The nearest whole number, halves away from zero (as std::lround).
inline int32_t RoundHalfAway(double value) {
  return static_cast<int32_t>(std::lround(value));
}

inline int32_t IntMin(int32_t a, int32_t b) {
  return a < b ? a : b;
}
inline int32_t IntMax(int32_t a, int32_t b) {
  return a > b ? a : b;
}
inline float SingleMin(float a, float b) {
  return a < b ? a : b;
}
inline float SingleMax(float a, float b) {
  return a > b ? a : b;
}
inline double RealMin(double a, double b) {
  return a < b ? a : b;
}
inline double RealMax(double a, double b) {
  return a > b ? a : b;
}
inline double RealMean(double a, double b) {
  return (a + b) / 2;
}
inline void SwapInt(int32_t& a, int32_t& b) {
  int32_t t = a;
  a = b;
  b = t;
}
inline void SwapReal(double& a, double& b) {
  double t = a;
  a = b;
  b = t;
}
inline void SetRealPair(double& a, double& b, double x, double y) {
  a = x;
  b = y;
}

bool RatioWithin(double a, double b, double factor);
bool RealsEqual(double a, double b);
// Bytes of a row of width pixels of bits bits, padded to align bits. 64-bit,
// so that callers can check a size before they allocate.
int64_t RowBytesAligned(int64_t width, int64_t bits, int64_t align);
double PixelsToMM(double pixels, double dpi, double fallback_dpi);
int32_t IndexOfMinReal(const TDoubleArray& values, int32_t first, int32_t last);
int32_t IndexOfMaxInt(const TLongArray& values, int32_t first, int32_t last);
void SmoothLongArray(TLongArray& values, int32_t first, int32_t last, int32_t window);
