// Fuzz entry of the GIF reader: the input, with "GI" as its first bytes, is
// described (every image descriptor) and the rows of each image are decoded.
#include <cstddef>
#include <cstdint>

#include "rasterctl/formats/reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return scan_fuzz::RunOne(data, size, "GI", "gif");
}
