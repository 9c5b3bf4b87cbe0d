// The shared body of the fuzz entries of the BMP, PCX and GIF readers: the
// input becomes a file (the reader works on file names), is described by a
// TRaster and every row of each image it accepts is decoded, exactly as the
// in-memory raster loads a file. A row buffer of the exact size lets the
// address sanitizer see any write beyond a row.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"

namespace scan_fuzz {

// Rows of every image of the file; images larger than max_pixels are only
// described (a fuzz run must stay fast; the size checks are what matters).
inline void DecodeAllImages(TRaster& raster, int64_t max_pixels) {
  const int32_t count = std::min<int32_t>(raster.GetImageCount(), 16);
  for (int32_t index = 0; index < count; ++index) {
    raster.SetImageIndex(index);
    TRasterInfo* info = raster.Image();
    if (!info) return;
    const int64_t width = info->Width(), height = info->Height();
    if (width < 1 || height < 1 || width * height > max_pixels) continue;
    const int64_t row_bytes = std::max(info->FDibRowBytes, info->FFileRowBytes);
    if (row_bytes <= 0 || row_bytes > static_cast<int64_t>(kScratchRowBytes)) continue;
    std::vector<uint8_t> row(static_cast<size_t>(row_bytes));
    const uint8_t* base = raster.MapForDecode();
    const uint8_t* source = nullptr;
    int32_t strip = 0;
    if (raster.BeginDecode(base, source, 0, 0)) {
      for (int32_t y = 0; y < height; ++y) {
        const int32_t advance = raster.DecodeRow(row.data(), source, true, nullptr);
        raster.NextStrip(base, source, advance, strip, y);
      }
    }
    raster.FreeDecodeBuffer();
    raster.UnmapForDecode(base);
  }
}

// Writes the input as a file whose first bytes are the signature (so that
// the input reaches the scanner of the format), describes and decodes it.
inline int RunOne(const uint8_t* data, size_t size, const std::string& signature,
                  const char* stem) {
  static TRasterEngine engine;
  TSilentMessages silent(engine);
  std::vector<uint8_t> bytes(data, data + size);
  for (size_t i = 0; i < signature.size() && i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(signature[i]);
  const std::string path = test_support::TempBase() + "/mero-" + stem + "-fuzz-" +
                           std::to_string(static_cast<long>(getpid()));
  if (!test_support::WriteBinaryFile(path, bytes)) return 0;
  {
    TRaster raster(path, 0, engine);
    if (raster.Status() == 1) DecodeAllImages(raster, int64_t{1} << 20);
  }
  std::remove(path.c_str());
  return 0;
}

}  // namespace scan_fuzz
