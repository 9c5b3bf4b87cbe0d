// Fuzz entry of the TIFF reader: the input is written to a temporary file,
// described, and every image small enough for a quick run is decoded row by
// row as a loader does. Besides "no stray access" it checks that a
// description the reader accepts keeps its rows within their sizes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/formats/raster_reader.h"

namespace {

const std::string& TempPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/mero-tiff-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = TempPath();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  std::fclose(f);
  if (!written) return 0;

  static TRasterEngine engine;
  engine.SilentMessages = true;
  TRaster reader(path, 0, engine);
  if (reader.Status() != 1 && reader.GetImageCount() == 0) return 0;
  const int32_t count = std::min(reader.GetImageCount(), 8);
  for (int32_t i = 0; i < count; ++i) {
    reader.SetImageIndex(i);
    TRasterInfo* info = reader.Image();
    if (!info || int64_t{info->Width()} * info->Height() > 1 << 20) continue;
    const uint8_t* base = reader.MapForDecode();
    const uint8_t* source = nullptr;
    if (reader.BeginDecode(base, source, 0, 0)) {
      // The room the loader gives a row (TFileInfo::ReadRowsInto): a write
      // beyond it is seen.
      std::vector<uint8_t> row(
          static_cast<size_t>(std::max(info->FDibRowBytes, info->FFileRowBytes) + 16));
      int32_t strip = 0;
      for (int32_t y = 0; y < info->Height(); ++y) {
        const int32_t advance = reader.DecodeRow(row.data(), source, true, nullptr);
        reader.NextStrip(base, source, advance, strip, y);
      }
    }
    reader.FreeDecodeBuffer();
    reader.UnmapForDecode(base);
  }
  ::unlink(path.c_str());
  return 0;
}
