#include "rasterctl/writers/jpeg_writer.h"

#include <cstring>

#include "platform/win/global_memory.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/writers/raster_rows.h"

int32_t WriteJpeg(TCRaster& Raster, const std::string& FileName) {
  const int32_t bits = Raster.GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(Raster) || FileName.empty()) return kRasterSaveFailed;
  const bool grey = bits == 1 || (bits == 8 && Raster.IsGrey8());
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  const size_t line = static_cast<size_t>(w) * (grey ? 1 : 3);
  const uint64_t total = uint64_t{line} * static_cast<uint64_t>(h);
  if (w <= 0 || h <= 0 || total >= kGlobalMemoryLimit) return kRasterSaveFailed;
  ShowWaitCursor(Raster.FEngine);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total));
  uint8_t* pixels = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  int32_t result = kRasterSaveFailed;
  if (pixels) {
    TRasterRowSource rows(Raster, {});
    const RGBQUAD* pal = Raster.GetPalette();
    bool ok = true;
    for (int32_t y = 0; ok && y < h; ++y) {
      const uint8_t* row = rows.Row(y);
      uint8_t* out = pixels + line * static_cast<size_t>(y);
      if (!row) {
        ok = false;
      } else if (bits == 1) {
        BitsToBytes(out, row, w);
      } else if (grey) {
        std::memcpy(out, row, line);
      } else if (bits == 8) {
        for (int32_t x = 0; x < w; ++x) {
          const RGBQUAD& c = pal[row[x]];
          out[3 * x] = c.rgbRed;
          out[3 * x + 1] = c.rgbGreen;
          out[3 * x + 2] = c.rgbBlue;
        }
      } else {
        SwapRedBlue(out, row, w);
      }
    }
    GlobalUnlock(block);
    if (ok) {
      JpegParams params;
      params.Width = w;
      params.Height = h;
      params.Bits = grey ? 8 : 24;
      params.Reserved = 0;
      params.DensityUnit = 1;
      params.XDensity = Raster.GetDpi();
      params.YDensity = Raster.GetDpi();
      params.Quality = Raster.FEngine.RasterSettings.JpegQuality;
      params.Grey = grey ? -1 : 0;
      if (CompressJPG(FileName.c_str(), &params, w + h, block)) result = 1;
    }
  }
  if (block) GlobalFree(block);
  RestoreCursor(Raster.FEngine);
  return result;
}

int32_t WriteJpegPreview(TCRaster& /*Raster*/, const std::string& /*FileName*/, int32_t /*Width*/) {
  return kRasterNotAvailable;
}
