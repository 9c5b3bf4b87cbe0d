// Fuzz entry of the run-length decoders. The first byte picks the decoder
// (5: BMP RLE8, 6: BMP RLE4, any other value: PCX, by its value modulo 8),
// the second the row size (1 + 8 * n bytes), the rest is the coded row.
#include <cstddef>
#include <cstdint>

#include "rasterctl/codecs/rle.h"
#include "rasterctl/codecs/row_coder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  row_coder_fuzz::TRowCoderInput in;
  if (!row_coder_fuzz::ReadRowCoderInput(data, size, in)) return 0;
  int32_t r;
  switch (in.Pick % 8) {
    case 5:
      r = BmpRle8Decode(in.Row.data(), in.Code.data(), in.Length, in.Bytes);
      break;
    case 6:
      r = BmpRle4Decode(in.Row.data(), in.Code.data(), in.Length, in.Bytes);
      break;
    default:
      r = PcxRleDecode(in.Row.data(), in.Code.data(), in.Length, in.Bytes);
      if (PcxRleSkip(in.Code.data(), in.Length, in.Bytes) != r) __builtin_trap();
      break;
  }
  if (r > in.Length) __builtin_trap();
  return 0;
}
