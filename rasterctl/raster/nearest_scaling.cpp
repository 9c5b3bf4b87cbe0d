#include "rasterctl/raster/nearest_scaling.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"

namespace {

// The black runs of source row `row` stretched by sx into the white target
// row. Shrinking keeps every run at least one pixel wide and skips a run
// that lands wholly on pixels already painted; enlarging maps each run's
// edges, so that a run of n pixels covers n x sx target pixels.
void ScaleMonoRow(TRuns& runs, int32_t row, double sx, uint8_t* target, int32_t target_width) {
  int32_t last = -1;
  int32_t x0 = 0, x1 = 0;
  for (runs.FirstRun(x0, x1, row); x0 >= 0; runs.NextRun(x0, x1)) {
    const int32_t e = std::max(0, RoundHalfEven(x0 * sx));
    int32_t g = sx > 1.0 ? RoundHalfEven((int64_t{x1} + 1) * sx) - 1 : RoundHalfEven(x1 * sx);
    g = std::min(target_width - 1, std::max(g, e));
    if (g > last && g >= e) {
      SetBitSpan(target, e, g, 0);
      last = g;
    }
  }
}

}  // namespace

int32_t ScaledExtent(double Factor, int32_t Size) {
  const double v = Factor * Size;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return std::max(1, RoundHalfEven(v));
}

int32_t ScaleNearestInto(TCRaster& Source, TCRaster& Target) {
  const int32_t bits = Source.GetBitCount();
  if (Target.FStatus != 2 || Target.GetBitCount() != bits || (bits != 1 && bits != 8 && bits != 24))
    return kRasterInternalError;
  const int32_t sw = Source.GetWidth(), sh = Source.GetHeight();
  const int32_t tw = Target.GetWidth(), th = Target.GetHeight();
  const double sx = static_cast<double>(tw) / std::max(sw, 1);
  const double sy = static_cast<double>(th) / std::max(sh, 1);
  const int32_t row_bytes = Target.GetRowBytes();
  uint8_t* out = Target.FRowBuffer.data();
  TRuns runs(Source, sw, 0, 0);
  int32_t previous = -1;
  for (int32_t i = 0; i < th; ++i) {
    const int32_t r = std::clamp(RoundHalfEven(i / sy - 1e-9), 0, sh - 1);
    if (r != previous) {
      if (bits == 1) {
        std::fill_n(out, row_bytes, uint8_t{255});
        ScaleMonoRow(runs, r, sx, out, tw);
      } else {
        const uint8_t* in = Source.GetRowData(r);
        if (bits == 8)
          ResampleBytes(out, in, sw, tw);
        else
          ResampleTriples(out, in, sw, tw, false);
      }
      previous = r;
    }
    Target.StoreRow(i);
  }
  return 1;
}

int32_t ScaleRasterTo(TCRaster& Raster, int32_t Width, int32_t Height) {
  auto target = TCRaster::CreateBlank(Raster.FEngine, Width, Height, Raster.GetBitCount(),
                                      Raster.GetDpi(), 255, false, Raster.FInfo.get());
  if (target->FStatus != 2) return target->FStatus;
  ScaleNearestInto(Raster, *target);
  return ReplaceRasterContent(Raster, *target);
}
