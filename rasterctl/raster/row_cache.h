// The runs and the row cache of the in-memory raster: TRuns, the run
// iterator over the rows of a bilevel or 8-bit raster, and the row queue of
// file-backed (status 3) rasters.
#pragma once

#include <cstdint>
#include <vector>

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

// Row queue of a status-3 raster: releases the queued rows, then at most
// max(3, Count) rows stay loaded.
void SetRowQueueSize(TCRaster& Raster, int32_t Count);
// Releases every queued row to the row file and empties the queue.
void ReleaseRowQueue(TCRaster& Raster);
// Brings row Row into memory (through the queue for a file row); false
// outside the raster or when the row file cannot be read.
bool FetchRow(TCRaster& Raster, int32_t Row);
