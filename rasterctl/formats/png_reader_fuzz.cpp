// Fuzz entry of the PNG reader: the input, with the PNG signature as its
// first bytes, is described and all its rows are decoded.
#include <cstddef>
#include <cstdint>

#include "rasterctl/formats/reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return scan_fuzz::RunOne(data, size, "\x89PNG\r\n\x1a\n", "png");
}
