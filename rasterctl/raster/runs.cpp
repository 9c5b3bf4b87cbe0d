/*
 * Turns stored raster rows into inclusive pixel runs, and builds a run visitor and a
 * bounding-rectangle search on top of them. FirstRun has to open a row before NextRun is used: it
 * resets the iterator, prepares either a list of colour changes or a pointer to grey bytes, and
 * then takes its own answer from NextRun. ForEachBlackRun drives one iterator over the rows in
 * turn, and FindContentRect hands it a routine that widens a rectangle.
 */
#include "rasterctl/raster/runs.h"

#include <algorithm>
#include <climits>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/raster/operation_progress.h"
#include "rasterctl/raster/recognition_passes.h"

TRuns::TRuns(TCRaster& Raster, int32_t WidthLimit, uint8_t Low, uint8_t High)
    : FRaster(Raster), FWidthLimit(WidthLimit), FLow(Low), FHigh(High) {}

// The old state is cleared before the row is checked, so one iterator can serve many rows and an
// early return leaves NextRun with nothing to give.
void TRuns::FirstRun(int32_t& X0, int32_t& X1, int32_t Row) {
  FRunCount = -1;
  FRunsTaken = 0;
  FBytes = nullptr;
  FPos = 0;
  X0 = X1 = -1;
  if (Row < 0 || Row >= FRaster.Count()) return;
  const int32_t width = FRaster.GetWidth();
  if (FRaster.GetBitCount() == 1) {
    const int32_t limit = std::clamp(FWidthLimit, 0, width);
    // A row still kept packed is coded now: its runs are read from the code.
    FRaster.CodeBilevelRows(Row, Row);
    const TCRow& row = *FRaster.FRows[static_cast<size_t>(Row)];
    // At most one change per pixel, plus the final position.
    FTransitions.resize(static_cast<size_t>(limit) + 2);
    int32_t count = 0;
    if (row.Storage == kRowInMemory && row.Compression == kCompBitRuns && row.Data) {
      count = BitRunsToTransitions(FTransitions.data(), static_cast<int32_t>(FTransitions.size()),
                                   row.Data.get(), row.Length, limit);
    } else {
      // A row that is not held as bit runs is scanned pixel by pixel.
      FRow.assign(static_cast<size_t>(FRaster.GetRowBytes()) + 8, 255);
      FRaster.LoadRowInto(Row, FRow.data(), FRaster.GetRowBytes());
      bool black = false;
      for (int32_t x = 0; x < limit; ++x) {
        // A clear bit is black, and the highest bit of a byte is its leftmost pixel.
        const bool b = !(FRow[static_cast<size_t>(x >> 3)] & (0x80u >> (x & 7)));
        if (b != black) {
          FTransitions[static_cast<size_t>(count++)] = x;
          black = b;
        }
      }
      // The limit closes a run that is still black at the edge. Black pixels 0..4, 10 and 18..19
      // in a width of 20 give 0, 5, 10, 11, 18, 20.
      FTransitions[static_cast<size_t>(count++)] = limit;
    }
    // Entries pair up as start and exclusive end. A row that ends white has an odd count, and the
    // division drops the spare limit: 0, 5, 20 is one run, and a blank row's single entry is none.
    FRunCount = count / 2 > 0 ? count / 2 : -1;
  } else if (FRaster.GetBitCount() == 8) {
    FBytes = FRaster.GetRowData(Row);
  } else {
    return;
  }
  NextRun(X0, X1);
}

void TRuns::NextRun(int32_t& X0, int32_t& X1) {
  X0 = X1 = -1;
  const int32_t width = FRaster.GetWidth();
  if (FBytes) {
    // The search resumes where the last run ended. For bytes 0 0 5 0 and the range 0..0 the runs
    // are 0..1 and 3..3. The width limit plays no part for grey rows.
    int32_t x = FPos;
    while (x < width && (FBytes[x] < FLow || FBytes[x] > FHigh)) ++x;
    if (x >= width) {
      FPos = width;
      return;
    }
    int32_t end = x;
    while (end < width && FBytes[end] >= FLow && FBytes[end] <= FHigh) ++end;
    X0 = x;
    X1 = end - 1;
    FPos = end;
    return;
  }
  if (FRunCount < 0 || FRunsTaken >= FRunCount) return;
  const int32_t k = FRunsTaken++;
  const int32_t a = std::max(FTransitions[static_cast<size_t>(2 * k)], 0);
  if (a >= width) return;
  X0 = a;
  // The stored end is the first pixel after the run, so one is taken off to make X1 inclusive.
  X1 = std::min(FTransitions[static_cast<size_t>(2 * k + 1)], width) - 1;
}

// ---------------------------------------------------------------------------
// Visitor

int32_t ForEachBlackRun(TCRaster& Source, TCRaster* Target, const TSpanRoutine& SpanRoutine,
                        bool TopDown, const TRasterProgress& Progress) {
  TRuns runs(Source, Source.GetWidth(), 0, 0);
  const int32_t h = Source.GetHeight();
  const bool clear_cache = Source.FMonoQueue.Capacity > 0 && Source.FMonoQueue.ClearRows;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = TopDown ? i : h - 1 - i;
    if (clear_cache) Source.CacheRow(y);
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1))
      if (x1 >= x0) SpanRoutine(Target, x0, x1, y);
    if (Progress && Progress(i + 1, h, 1)) return kRasterCancelled;
  }
  return 1;
}

int32_t FindContentRect(TCRaster& Raster, TRect& Rect, int32_t SpotSize,
                        const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  const TOperationProgress bracket(engine, Progress);
  // Starts inside out, so the first run sets all four sides; a right side still negative
  // afterwards means that no run was seen.
  TRect b{INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX};
  const TSpanRoutine widen = [&b](TCRaster*, int32_t x0, int32_t x1, int32_t row) {
    b.left = std::min(b.left, x0);
    b.right = std::max(b.right, x1);
    b.top = std::min(b.top, row);
    b.bottom = std::max(b.bottom, row);
  };
  int32_t result = 1;
  if (SpotSize > 0) {
    ShowWaitCursor(engine);
    // Spots are removed from a copy, which leaves the caller's pixels as they are.
    auto copy = TCRaster::CreateFromRegion(Raster, Raster.FBounds, true);
    RestoreCursor(engine);
    result = copy->FStatus == 2
                 ? RecognitionPasses(engine).RemoveSmallComponents(*copy, SpotSize, 0, 0, Progress)
                 : copy->FStatus;
    // The scan of the copy gets an empty progress routine, so it can't be cancelled.
    if (result == 1) result = ForEachBlackRun(*copy, nullptr, widen, false, {});
  } else {
    result = ForEachBlackRun(Raster, nullptr, widen, false, Progress);
  }
  // A failed or cancelled search also yields the full bounds, never a half-widened rectangle.
  Rect = result == 1 && b.right >= 0 ? b : Raster.FBounds;
  return result;
}
