// The runs of the in-memory raster: TRuns, the run iterator over the rows of
// a bilevel or 8-bit raster; ForEachBlackRun, the visitor of every black run;
// FindContentRect, the bounding rectangle of the black pixels.
//
// Bilevel runs are read from the rows' stored bit-run code, never from
// expanded rows (a row still kept packed is coded when its runs are first
// read); rows of a raster's row file come through its row loading.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"

#include "rasterctl/raster/in_memory_raster.h"

// The runs of one row from left to right: black runs of a 1-bit raster, runs
// of values Low..High of an 8-bit raster. Rows outside the raster, and other
// depths, have no runs.
class TRuns {
 public:
  TRuns(TCRaster& Raster, int32_t WidthLimit, uint8_t Low, uint8_t High);
  // The first run of Row; X0 = X1 = -1 when there is none.
  void FirstRun(int32_t& X0, int32_t& X1, int32_t Row);
  // The next run of the row; X0 = X1 = -1 after the last.
  void NextRun(int32_t& X0, int32_t& X1);

 private:
  TCRaster& FRaster;
  int32_t FWidthLimit;
  uint8_t FLow, FHigh;
  std::vector<int32_t> FTransitions;  // colour changes of a 1-bit row
  int32_t FRunCount = -1;
  int32_t FRunsTaken = 0;
  std::vector<uint8_t> FRow;        // expanded row where one is needed
  const uint8_t* FBytes = nullptr;  // the 8-bit row's pixels
  int32_t FPos = 0;
};

// Called for every black run X0..X1 of row Row.
using TSpanRoutine = std::function<void(TCRaster* Target, int32_t X0, int32_t X1, int32_t Row)>;

// SpanRoutine(Target, X0, X1, Row) for every black run of a 1-bit Source
// (runs of value 0 of an 8-bit one), rows from the top (TopDown) or from the
// bottom. With Source's row cache open with ClearRows each row enters the
// cache (blank) before its stored runs are read. 1, or kRasterCancelled when
// Progress asked to stop after a row.
int32_t ForEachBlackRun(TCRaster& Source, TCRaster* Target, const TSpanRoutine& SpanRoutine,
                        bool TopDown, const TRasterProgress& Progress);
// The bounding rectangle of the black pixels (the whole raster when there
// are none); with SpotSize > 0 spots of fewer pixels are left out (on a copy,
// through recognition's spot removal, whose result is then returned).
int32_t FindContentRect(TCRaster& Raster, TRect& Rect, int32_t SpotSize,
                        const TRasterProgress& Progress);
