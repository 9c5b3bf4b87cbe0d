/*
 * Turns rasters into JPEG files. WriteJpeg unpacks all rows into one global memory block without
 * row padding, one byte a pixel for grey and three for colour, and hands the block to CompressJPG.
 * WriteJpegPreview reworks the raster itself in steps (to grey, smoothed, scaled) and then saves
 * it through SaveAs. It changes two engine settings for that time, so both have to be put back.
 */
#include "rasterctl/writers/jpeg_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/win/global_memory.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/ops/grey_filters.h"
#include "rasterctl/ops/resampling.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/raster_saving.h"

int32_t WriteJpeg(TCRaster& Raster, const std::string& FileName) {
  const int32_t bits = Raster.GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(Raster) || FileName.empty()) return kRasterSaveFailed;
  // A bilevel raster always counts as grey; an 8-bit one only if IsGrey8 says so, otherwise its
  // pixels are looked up in the palette and stored as colour.
  const bool grey = bits == 1 || (bits == 8 && Raster.IsGrey8());
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  const size_t line = static_cast<size_t>(w) * (grey ? 1 : 3);
  // Multiplied in 64 bits, so that large sides do not wrap before the comparison with the limit.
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
        // Copies only the pixels: line has no padding, whatever the length of the source row.
        std::memcpy(out, row, line);
      } else if (bits == 8) {
        for (int32_t x = 0; x < w; ++x) {
          const RGBQUAD& c = pal[row[x]];
          out[3 * x] = c.rgbRed;
          out[3 * x + 1] = c.rgbGreen;
          out[3 * x + 2] = c.rgbBlue;
        }
      } else {
        // The raster's 24-bit rows are blue first, the block is red first.
        SwapRedBlue(out, row, w);
      }
    }
    // The lock ends before the block goes to CompressJPG, which gets the handle and not the
    // pointer.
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
  // Reached after success and failure alike, so the block is freed once and the cursor restored on
  // each way out past the allocation.
  if (block) GlobalFree(block);
  RestoreCursor(Raster.FEngine);
  return result;
}

namespace {

// Keeps an engine switch at a value for a scope and gives it back its own
// value on every way out.
class TSwitchScope {
 public:
  TSwitchScope(bool& value, bool during) : value_(value), saved_(value) { value_ = during; }
  ~TSwitchScope() { value_ = saved_; }
  TSwitchScope(const TSwitchScope&) = delete;
  TSwitchScope& operator=(const TSwitchScope&) = delete;

 private:
  // A reference to the caller's switch, which therefore has to outlive the scope.
  bool& value_;
  bool saved_;
};

}  // namespace

int32_t WriteJpegPreview(TCRaster& Raster, const std::string& FileName, int32_t Width) {
  TRasterEngine& engine = Raster.FEngine;
  const TSwitchScope quiet(engine.NoWaitCursor, true);
  // Starts as success, so a conversion that is not needed passes the checks below.
  int32_t r = 1;
  if (Raster.GetBitCount() == 1) r = ChangeBitDepth(Raster, 8, false, false, false, {}, nullptr);
  if (r < 0) return r;
  if (!Raster.IsGrey8()) r = ChangeBitDepth(Raster, 8, true, false, false, {}, nullptr);
  if (r < 0) return r;
  // For 120 pixels to 30 the factor is 0.25, below a third, and GreyMean5 is used; for 120 to 60
  // it is 0.5 and GreyMean3 is enough. The lower bounds of 1 keep the factor above zero and avoid
  // a division by zero.
  const double x = static_cast<double>(std::max(1, Width)) / std::max(1, Raster.GetWidth());
  r = x < 1.0 / 3 ? GreyMean5(Raster, 0) : GreyMean3(Raster);
  if (r < 0) return r;
  r = RotateOrScaleRaster(Raster, kScaleByFactors, {}, x, x, 0, {}, nullptr);
  if (r < 0) return r;
  int32_t& quality = engine.RasterSettings.JpegQuality;
  const int32_t saved_quality = quality;
  // SaveAs is given no quality, so it is passed through the engine's settings. The old value goes
  // back before the status is returned, whether the save worked or not.
  quality = 60;
  r = SaveAs(Raster, FileName, kSignatureJpeg, 0, nullptr, nullptr);
  quality = saved_quality;
  return r;
}
