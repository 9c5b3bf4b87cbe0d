// The bit order of bytes: the bit-reversal table of fill order 2 data.
#pragma once

#include <cstddef>
#include <cstdint>

// Bit-reversal of every byte value (fill order 2 data).
extern const uint8_t kBitReverse[256];
// Reverses the bit order of every byte in place.
void ReverseBitOrder(uint8_t* Data, size_t ByteCount);
// The bits of each of the eight bytes of a word in the opposite order (the
// word readers of the decoders).
inline uint64_t ReverseBitsInBytes(uint64_t w) {
  w = ((w >> 1) & 0x5555555555555555ull) | ((w & 0x5555555555555555ull) << 1);
  w = ((w >> 2) & 0x3333333333333333ull) | ((w & 0x3333333333333333ull) << 2);
  return ((w >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((w & 0x0F0F0F0F0F0F0F0Full) << 4);
}
