// Fuzz entry of the BMP reader: the input, with "BM" as its first bytes, is
// described and all its rows are decoded.
#include <cstddef>
#include <cstdint>

#include "rasterctl/formats/reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return scan_fuzz::RunOne(data, size, "BM", "bmp");
}
