#include "rasterctl/raster/CRast_Pending.h"

#include <algorithm>
#include <cmath>

int32_t RotateOrScaleRaster(TCRaster& /*Raster*/, int32_t Mode, const TRasterProgress& /*Progress*/,
                            double ScaleX, double ScaleY, double Angle,
                            const std::string& /*Caption*/, TFuncList* /*UndoList*/) {
  // Scaling by 1 and turning by 0 leave the raster as it is.
  if (Mode == 3 && std::abs(ScaleX) == 1.0 && std::abs(ScaleY) == 1.0) return 1;
  if (Mode != 3 && Angle == 0.0) return 1;
  return kRasterOperationPending;
}

int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool /*ReducePalette*/,
                       bool /*Dither*/, const TRasterProgress& /*Progress*/,
                       TFuncList* /*UndoList*/) {
  if (Bits == 4) Bits = 8;
  if (Bits == Raster.GetBitCount() && (!Grey || Bits == 1 || Raster.IsGrey8())) return 1;
  return kRasterOperationPending;
}

int32_t GreyMean3(TCRaster& Raster) {
  if (!Raster.IsGrey8()) return -1;
  if (Raster.GetHeight() < 3) return 1;
  return kRasterOperationPending;
}

int32_t GreyMean5(TCRaster& Raster, int32_t /*Levels*/) {
  if (!Raster.IsGrey8()) return -1;
  if (Raster.GetHeight() < 5) return 1;
  return kRasterOperationPending;
}

void TCRaster::PasteFromClipboard(int32_t BitDepth) {
  // The host hands the engine no clipboard picture yet: as with an empty
  // clipboard the raster stays white.
  FStatus = 2;
  FImageKind = kRasterImageKind;
  FillEmptyRows(255);
  const int32_t r = ChangeBitDepth(*this, BitDepth, false, false, false, {}, nullptr);
  if (r < 1) FStatus = r;
}

void SetRowQueueSize(TCRaster& Raster, int32_t Count) {
  if (!Raster.FRowQueue.Items.empty()) Raster.FRowQueue.ReleaseAll();
  Raster.FRowQueue.Limit = std::max(3, Count);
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
