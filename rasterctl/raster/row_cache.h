// Raster operations that the in-memory raster calls but that belong to units
// still to come: resampling, bit-depth change, grey filters, the undo list,
// the run iterator and the direct row editing cache. Until their units
// arrive, the entry points here answer kRasterOperationPending ("Interner
// Fehler") and change nothing, so callers fail cleanly instead of working on
// half a result.
//
// Working now: the run iterator TRuns, the row queue of file-backed rasters (SetRowQueueSize,
// ReleaseRowQueue, FetchRow), the undo list's Clear (the list is always
// empty while nothing can push a step), and the calls that have nothing to
// do (a conversion to the depth the raster has, scaling by 1, filters of
// rasters too small to filter).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/raster/CRast.h"
#include "rasterctl/raster/_Error.h"

// Status of an operation whose unit is not part of the engine yet.
constexpr int32_t kRasterOperationPending = kRasterInternalError;

// The undo list of a raster. Nothing records steps yet, so it stays empty.
class TFuncList {
 public:
  explicit TFuncList(bool ClearOwnUndoOnRestore) : FClearOwnUndoOnRestore(ClearOwnUndoOnRestore) {}
  int32_t Count() const { return 0; }
  void Clear() {}
  bool FClearOwnUndoOnRestore;
};

// The direct row editing cache: rows with an expanded copy. It holds nothing
// until its unit comes.
class TQueueMono {
 public:
  int32_t Capacity = 3;
  bool ClearRows = false;
  int32_t Count() const { return 0; }
};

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

// Scales (mode 3, ScaleX horizontally and ScaleY vertically) or turns the
// raster by Angle degrees. Pending.
int32_t RotateOrScaleRaster(TCRaster& Raster, int32_t Mode, const TRasterProgress& Progress,
                            double ScaleX, double ScaleY, double Angle, const std::string& Caption,
                            TFuncList* UndoList);
// Converts the raster to Bits (1, 8 or 24; 4 is taken as 8). Pending, except
// that a conversion to the depth the raster already has (without Grey) is
// nothing to do and answers 1.
int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool ReducePalette, bool Dither,
                       const TRasterProgress& Progress, TFuncList* UndoList);
// Mean filters of 8-bit grey rasters. Pending.
int32_t GreyMean3(TCRaster& Raster);
int32_t GreyMean5(TCRaster& Raster, int32_t Levels);

// Row queue of a status-3 raster: releases the queued rows, then at most
// max(3, Count) rows stay loaded.
void SetRowQueueSize(TCRaster& Raster, int32_t Count);
// Releases every queued row to the row file and empties the queue.
void ReleaseRowQueue(TCRaster& Raster);
// Brings row Row into memory (through the queue for a file row); false
// outside the raster or when the row file cannot be read.
bool FetchRow(TCRaster& Raster, int32_t Row);
