// The bit order of bytes: the bit-reversal table of fill order 2 data.
#pragma once

#include <cstddef>
#include <cstdint>

// Bit-reversal of every byte value (fill order 2 data).
extern const uint8_t kBitReverse[256];
// Reverses the bit order of every byte in place.
void ReverseBitOrder(uint8_t* Data, size_t ByteCount);
