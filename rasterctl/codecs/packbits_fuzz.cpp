// Fuzz entry of the PackBits decoders. The first byte picks the decoder (even:
// decode, odd: skip), the second the row size (1 + 8 * n bytes), the rest is
// the coded row.
#include <cstddef>
#include <cstdint>

#include "rasterctl/codecs/packbits.h"
#include "rasterctl/codecs/row_coder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  row_coder_fuzz::TRowCoderInput in;
  if (!row_coder_fuzz::ReadRowCoderInput(data, size, in)) return 0;
  const bool skip = (in.Pick & 1) != 0;
  const int32_t r = skip ? PackBitsSkip(in.Code.data(), in.Length, in.Bytes)
                         : PackBitsDecode(in.Row.data(), in.Code.data(), in.Length, in.Bytes);
  if (r > in.Length) __builtin_trap();
  // Single bytes in any order read what the decoder wrote.
  if (!skip && r >= 0) {
    TPackBitsRandom state;
    PackBitsRandomInit(state, 1);
    for (int32_t x = in.Bytes; x-- > 0;)
      if (PackBitsRandomByte(state, in.Code.data(), in.Length, in.Bytes, 0, x) != in.Row[x])
        __builtin_trap();
    PackBitsRandomDone(state);
  }
  return 0;
}
