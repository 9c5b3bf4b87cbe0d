#include "rasterctl/raster/row_cache.h"

#include <algorithm>

#include "rasterctl/codecs/bit_runs.h"

void SetRowQueueSize(TCRaster& Raster, int32_t Count) {
  Raster.FRowQueue.Resize(Count);
}

void ReleaseRowQueue(TCRaster& Raster) {
  Raster.FRowQueue.ReleaseAll();
}

bool FetchRow(TCRaster& Raster, int32_t Row) {
  if (Row < 0 || Row >= Raster.Count()) return false;
  TCRow* row = Raster.FRows[static_cast<size_t>(Row)].get();
  if (row->Storage != kRowInFile) return true;
  return Raster.FRowQueue.Touch(row, Raster.FRowFile);
}

// ---------------------------------------------------------------------------
// Runs

TRuns::TRuns(TCRaster& Raster, int32_t WidthLimit, uint8_t Low, uint8_t High)
    : FRaster(Raster), FWidthLimit(WidthLimit), FLow(Low), FHigh(High) {}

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
        const bool b = !(FRow[static_cast<size_t>(x >> 3)] & (0x80u >> (x & 7)));
        if (b != black) {
          FTransitions[static_cast<size_t>(count++)] = x;
          black = b;
        }
      }
      FTransitions[static_cast<size_t>(count++)] = limit;
    }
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
  X1 = std::min(FTransitions[static_cast<size_t>(2 * k + 1)], width) - 1;
}
