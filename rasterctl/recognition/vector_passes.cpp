/*
 * Wraps a run's progress routine: phase 2 advances the host's stage, phase 0 is swallowed, and
 * other calls go through with their answer.
 */
#include "rasterctl/recognition/vector_passes.h"

#include "rasterctl/recognition/recognition_parameters.h"

TRasterProgress StagedProgress(TRasterEngine& engine, const TRasterProgress& progress) {
  if (!progress) return progress;
  // The engine is captured by reference and must outlive the returned routine.
  return [&engine, progress](int32_t position, int32_t total, int32_t phase) {
    if (phase == 2) {
      ProgressNextStage(engine);
      return false;
    }
    if (phase == 0) return false;
    return progress(position, total, phase);
  };
}
