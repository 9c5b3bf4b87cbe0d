// TOperationProgress, the bracket of a long raster operation: the progress
// routine's start (phase 0) and end (phase 2) around the work, or the busy
// cursor when the operation was given no routine.
#pragma once

#include <cstdint>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_progress.h"

class TOperationProgress {
 public:
  TOperationProgress(TRasterEngine& Engine, const TRasterProgress& Progress)
      : engine_(Engine), progress_(Progress) {
    if (progress_)
      progress_(0, 0, 0);
    else
      ShowWaitCursor(engine_);
  }
  ~TOperationProgress() {
    if (progress_)
      progress_(0, 0, 2);
    else
      RestoreCursor(engine_);
  }
  TOperationProgress(const TOperationProgress&) = delete;
  TOperationProgress& operator=(const TOperationProgress&) = delete;

  // Phase 1 after a unit of work: true when the routine asks to stop.
  bool Stop(int32_t Position, int32_t Total) const {
    return progress_ && progress_(Position, Total, 1);
  }

 private:
  TRasterEngine& engine_;
  const TRasterProgress& progress_;
};
