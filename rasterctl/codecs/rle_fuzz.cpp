// Fuzz entry of the run-length decoders. The first byte picks the decoder
// (5: BMP RLE8, 6: BMP RLE4, any other value: PCX, by its value modulo 8),
// the second the row size (1 + 8 * n bytes), the rest is the coded row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t bytes = 1 + data[1] * 8;
  const int32_t length = static_cast<int32_t>(size - 2);
  // Exact-size buffers, so that any access past them is seen by the sanitizer.
  std::vector<uint8_t> row(static_cast<size_t>(bytes));
  std::vector<uint8_t> input(data + 2, data + size);
  int32_t r;
  switch (data[0] % 8) {
    case 5:
      r = BmpRle8Decode(row.data(), input.data(), length, bytes);
      break;
    case 6:
      r = BmpRle4Decode(row.data(), input.data(), length, bytes);
      break;
    default:
      r = PcxRleDecode(row.data(), input.data(), length, bytes);
      if (PcxRleSkip(input.data(), length, bytes) != r) __builtin_trap();
      break;
  }
  if (r > length) __builtin_trap();
  return 0;
}
