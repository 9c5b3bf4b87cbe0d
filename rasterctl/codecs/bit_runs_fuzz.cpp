// Fuzz entry of the bit-run decoders. The first byte picks the decoder (even:
// the row, odd: its colour changes), the second the row size (1 + 8 * n
// bytes), the rest is the code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/row_coder_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  row_coder_fuzz::TRowCoderInput in;
  if (!row_coder_fuzz::ReadRowCoderInput(data, size, in)) return 0;
  if (in.Pick & 1) {
    std::vector<int32_t> t(static_cast<size_t>(in.Bytes));
    if (BitRunsToTransitions(t.data(), in.Bytes, in.Code.data(), in.Length, in.Bytes * 8) >
        in.Bytes)
      __builtin_trap();
  } else if (DecodeBitRuns(in.Row.data(), in.Bytes, in.Code.data(), in.Length) > in.Bytes) {
    __builtin_trap();
  }
  return 0;
}
