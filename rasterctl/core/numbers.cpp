#include "rasterctl/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

int32_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

int64_t RoundHalfEven64(double value) {
  if (std::isnan(value)) return 0;
  double r = std::nearbyint(value);
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

bool RatioWithin(double a, double b, double factor) {
  return b * factor >= a && a * factor >= b;
}

bool RealsEqual(double a, double b) {
  return std::fabs(a - b) < 1e-9;
}

int64_t RowBytesAligned(int64_t width, int64_t bits, int64_t align) {
  if (align <= 0) align = 8;
  return ((width * bits + align - 1) / align * align) / 8;
}

double PixelsToMM(double pixels, double dpi, double fallback_dpi) {
  if (!(dpi > 0)) dpi = fallback_dpi;
  return pixels * 25.4 / dpi;
}

int32_t IndexOfMinReal(const TDoubleArray& values, int32_t first, int32_t last) {
  int32_t index = 0;
  double best = 2147483647.0;
  first = std::max(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(values.size()) - 1);
  for (int32_t i = first; i <= last; ++i)
    if (values[i] < best) {
      best = values[i];
      index = i;
    }
  return index;
}

int32_t IndexOfMaxInt(const TLongArray& values, int32_t first, int32_t last) {
  int32_t index = 0;
  int32_t best = -2147483647;
  first = std::max(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(values.size()) - 1);
  for (int32_t i = first; i <= last; ++i)
    if (values[i] > best) {
      best = values[i];
      index = i;
    }
  return index;
}

void SmoothLongArray(TLongArray& values, int32_t first, int32_t last, int32_t window) {
  last = std::min<int64_t>(last, static_cast<int64_t>(values.size()) - 1);
  if (last < 0) return;
  // A window below 1 would divide by zero; it smooths nothing.
  if (window < 1) window = 1;
  TLongArray copy(values.begin(), values.begin() + last + 1);
  std::fill(values.begin(), values.begin() + last + 1, 0);
  const int32_t h = window / 2;
  for (int64_t i = std::max<int64_t>(1, int64_t{first} + h); i <= int64_t{last} - h; ++i) {
    int64_t sum = 0;
    for (int64_t j = i - h; j <= i + h; ++j) sum += copy[j];
    values[i] = RoundHalfEven(static_cast<double>(sum) / window);
  }
}
