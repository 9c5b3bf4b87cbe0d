// Fuzz entry of the PackBits decoders. The first byte picks the decoder (even:
// decode, odd: skip), the second the row size (1 + 8 * n bytes), the rest is
// the coded row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t bytes = 1 + data[1] * 8;
  const int32_t length = static_cast<int32_t>(size - 2);
  // Exact-size buffers, so that any access past them is seen by the sanitizer.
  std::vector<uint8_t> row(static_cast<size_t>(bytes));
  std::vector<uint8_t> input(data + 2, data + size);
  const int32_t r = (data[0] & 1) ? PackBitsSkip(input.data(), length, bytes)
                                  : PackBitsDecode(row.data(), input.data(), length, bytes);
  if (r > length) __builtin_trap();
  // Single bytes in any order read what the decoder wrote.
  if (!(data[0] & 1) && r >= 0) {
    TPackBitsRandom state;
    PackBitsRandomInit(state, 1);
    for (int32_t x = bytes; x-- > 0;)
      if (PackBitsRandomByte(state, input.data(), length, bytes, 0, x) != row[x]) __builtin_trap();
    PackBitsRandomDone(state);
  }
  return 0;
}
