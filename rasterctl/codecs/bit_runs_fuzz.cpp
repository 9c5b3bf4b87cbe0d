// Fuzz entry of the bit-run decoders. The first byte picks the decoder (even:
// the row, odd: its colour changes), the second the row size (1 + 8 * n
// bytes), the rest is the code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t bytes = 1 + data[1] * 8;
  const int32_t length = static_cast<int32_t>(size - 2);
  // Exact-size buffers, so that any access past them is seen by the sanitizer.
  std::vector<uint8_t> input(data + 2, data + size);
  if (data[0] & 1) {
    std::vector<int32_t> t(static_cast<size_t>(bytes));
    if (BitRunsToTransitions(t.data(), bytes, input.data(), length, bytes * 8) > bytes)
      __builtin_trap();
  } else {
    std::vector<uint8_t> row(static_cast<size_t>(bytes));
    if (DecodeBitRuns(row.data(), bytes, input.data(), length) > bytes) __builtin_trap();
  }
  return 0;
}
