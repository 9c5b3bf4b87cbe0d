// Little-endian fields of the vector model's disk records (elements, texts,
// fit records): reading and writing integers and IEEE reals at a byte
// position, independent of the machine's byte order and alignment.
#pragma once

#include <cstdint>
#include <cstring>

// The low byte goes first: 0x1234 is stored as 34 12. The caller provides room for two bytes.
inline void PutUInt16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8);
}
// The conversion to unsigned is modulo 65536, so -2 is stored as 0xFFFE.
inline void PutInt16(uint8_t* p, int16_t v) {
  PutUInt16(p, static_cast<uint16_t>(v));
}
inline void PutUInt32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutInt32(uint8_t* p, int32_t v) {
  PutUInt32(p, static_cast<uint32_t>(v));
}
inline void PutUInt64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutDouble(uint8_t* p, double v) {
  uint64_t bits;
  // Copying the bits avoids reading a double through an integer pointer, which the aliasing rules
  // forbid, and keeps the sign of zero.
  std::memcpy(&bits, &v, 8);
  PutUInt64(p, bits);
}
inline void PutSingle(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutUInt32(p, bits);
}

inline uint16_t GetUInt16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Reverses the conversion of PutInt16: 0xFFFE becomes -2 again.
inline int16_t GetInt16(const uint8_t* p) {
  return static_cast<int16_t>(GetUInt16(p));
}
inline uint32_t GetUInt32(const uint8_t* p) {
  uint32_t v = 0;
  // Widened before the shift: a byte of 0x80 or more, promoted to int, would reach the sign bit at
  // 24.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}
inline int32_t GetInt32(const uint8_t* p) {
  return static_cast<int32_t>(GetUInt32(p));
}
inline uint64_t GetUInt64(const uint8_t* p) {
  uint64_t v = 0;
  // Shifts go up to 56, beyond a 32-bit int, so each byte must be 64 bits wide first.
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}
inline double GetDouble(const uint8_t* p) {
  const uint64_t bits = GetUInt64(p);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
inline float GetSingle(const uint8_t* p) {
  const uint32_t bits = GetUInt32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}
