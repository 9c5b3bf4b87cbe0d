// Fuzz entry of the JBIG2 binding as the PDF reader uses it. Byte 0 chooses
// the size of the output buffer, bytes 1 and 2 the length of the global
// segments that follow; the rest is the page stream. The output is an exact
// heap block, so a write past it is caught. The result is a page decoded
// whole (with its size) or the damaged-image status; 0 only when the
// globals take all the bytes and no page stream is left.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "rasterctl/codecs/jbig2_binding.h"
#include "rasterctl/core/raster_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t out_size = (size_t{data[0]} + 1) * 64;
  size_t globals_length = data[1] | (size_t{data[2]} << 8);
  const uint8_t* rest = data + 3;
  size_t rest_length = size - 3;
  if (globals_length > rest_length) globals_length = rest_length;
  auto out = std::make_unique<uint8_t[]>(out_size);
  Jbig2PageRecord page;
  int result = DecompressJB2_PDF(rest, globals_length, rest + globals_length,
                                 rest_length - globals_length, out.get(), out_size, &page);
  const bool no_stream = globals_length == rest_length;
  if (no_stream ? result != 0 : result != 1 && result != kRowDataError) std::abort();
  if (result == 1 && (page.Width <= 0 || page.Height <= 0)) std::abort();
  return 0;
}
