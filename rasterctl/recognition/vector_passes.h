// What the passes of the vectoriser share: unchecked access to the
// elements of a list, the width and fit tests of a join, the end of a pass
// (its progress task ended; on failure the list emptied), the row cache of
// a raster held open for the length of a pass (nested scopes keep the outer
// cache), and the progress routine of a run whose passes each end a stage
// of the host's display.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/fit_accumulator.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

// The element at the index (the list packed, the index valid).
inline TVec* Vec(const TVecList& list, int32_t index) {
  return static_cast<TVec*>(list.Items[static_cast<size_t>(index)]);
}

// True when the wider of the two elements is at most `ratio` times the
// narrower.
inline bool WidthsWithin(const TVec& e, const TVec& f, double ratio) {
  const double lo = std::min(e.Width, f.Width), hi = std::max(e.Width, f.Width);
  return hi <= ratio * lo;
}

// The merged fit of the two elements; a missing fit stands for the points
// of its segment.
inline void MergedFit(TVec& e, TVec& f, const TFitStream& stream, TAus& fit) {
  if (!e.CopyFitTo(fit, stream)) fit.CopyFrom(*TAus::CreateFromLine(e));
  if (!f.MergeFitInto(fit, stream)) fit.Merge(*TAus::CreateFromLine(f));
}

inline void EndPass(const TRasterProgress& progress) {
  if (progress) progress(0, 0, 2);
}

// Empties the list and ends the pass with the status.
inline int32_t FailPass(TVecList& list, int32_t status, const TRasterProgress& progress) {
  list.FreeAll();
  EndPass(progress);
  return status;
}

// Opens the raster's row cache for at least `rows` rows unless it is open
// that wide already; flushes it at the end and gives back the width the
// cache had before.
class TRowCacheScope {
 public:
  TRowCacheScope(TCRaster& raster, int32_t rows) : raster_(raster) {
    previous_ = raster.FMonoQueue.Capacity;
    opened_ = previous_ < rows;
    if (opened_) raster.OpenRowCache(rows, false);
  }
  ~TRowCacheScope() {
    if (!opened_) return;
    raster_.FlushRowCache();
    raster_.FMonoQueue.Capacity = previous_;
  }
  TRowCacheScope(const TRowCacheScope&) = delete;
  TRowCacheScope& operator=(const TRowCacheScope&) = delete;

 private:
  TCRaster& raster_;
  int32_t previous_ = 0;
  bool opened_ = false;
};

// The progress routine handed to the passes of a run: a pass's end moves
// the host's display to its next stage instead of ending the run's task.
// Null stays null.
TRasterProgress StagedProgress(TRasterEngine& engine, const TRasterProgress& progress);
