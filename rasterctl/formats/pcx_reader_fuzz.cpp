// Fuzz entry of the PCX reader: the input, with 0x0A as its first byte, is
// described and all its rows are decoded.
#include <cstddef>
#include <cstdint>

#include "rasterctl/formats/reader_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return scan_fuzz::RunOne(data, size, "\x0A", "pcx");
}
