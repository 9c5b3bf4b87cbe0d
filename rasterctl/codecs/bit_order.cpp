/*
 * Mirrors the bits of bytes through a table that nested macros spell out.
 */
#include "rasterctl/codecs/bit_order.h"

// Entry 1 is 0 + 2 * 64 = 128.
const uint8_t kBitReverse[256] = {
#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
    R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

void ReverseBitOrder(uint8_t* Data, size_t ByteCount) {
  for (size_t i = 0; i < ByteCount; ++i) Data[i] = kBitReverse[Data[i]];
}
