/*
 * Clips the part's rectangle to the target, then paints the part's black runs as spans of 0 bits
 * into each target row between LoadRow and StoreRow.
 */
#include "rasterctl/ops/mono_paste.h"

#include <algorithm>

#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"

void PasteMonoRaster(TCRaster& Target, TCRaster& Part, int32_t X, int32_t Y, int32_t Mode) {
  if (Mode != kPasteMonoTransparent && Mode != kPasteMonoOpaque) return;
  if (Target.GetBitCount() != 1 || Part.GetBitCount() != 1) return;
  const int64_t left = std::max<int64_t>(0, X);
  // The sums are 64-bit so that a large X cannot overflow; a part 10 wide at X = -3 on a target 8
  // wide gives left 0 and right 6.
  const int64_t right = std::min<int64_t>(Target.GetWidth() - 1, int64_t{X} + Part.GetWidth() - 1);
  const int64_t top = std::max<int64_t>(0, Y);
  const int64_t bottom =
      std::min<int64_t>(Target.GetHeight() - 1, int64_t{Y} + Part.GetHeight() - 1);
  if (right < left) return;
  TRuns runs(Part, Part.GetWidth(), 0, 0);
  for (int64_t row = top; row <= bottom; ++row) {
    const int32_t y = static_cast<int32_t>(row);
    Target.LoadRow(y);
    uint8_t* bits = Target.FRowBuffer.data();
    // White goes first, since the black runs are drawn over it.
    if (Mode == kPasteMonoOpaque)
      SetBitSpan(bits, static_cast<int32_t>(left), static_cast<int32_t>(right), 255);
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, static_cast<int32_t>(row - Y)); x0 >= 0; runs.NextRun(x0, x1)) {
      const int64_t a = std::max<int64_t>(int64_t{x0} + X, left);
      const int64_t b = std::min<int64_t>(int64_t{x1} + X, right);
      if (a <= b) SetBitSpan(bits, static_cast<int32_t>(a), static_cast<int32_t>(b), 0);
    }
    Target.StoreRow(y);
  }
}
