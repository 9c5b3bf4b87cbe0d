// Fuzz entry of the JPEG binding: the header pass (mode 0) and then, for an
// image of a modest size, the full decode with mode = width + height, as the
// raster reader calls it.
#include <cstdint>
#include <cstdlib>

#include "rasterctl/codecs/jpeg_binding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JpegParams info;
  if (DecompressJPGMemory(data, size, &info, 0)) std::abort();  // mode 0 gives no block
  // Large pages are legal but make the run slow; the row handling does not
  // depend on the size.
  if (info.Width < 1 || info.Height < 1 || int64_t{info.Width} * info.Height > 4000000) return 0;
  JpegParams params;
  HGLOBAL block = DecompressJPGMemory(data, size, &params, info.Width + info.Height);
  if (block) {
    const int64_t expected = int64_t{params.Width} * params.Height * (params.Bits / 8);
    if (static_cast<int64_t>(GlobalSize(block)) != expected) std::abort();
    GlobalFree(block);
  }
  return 0;
}
