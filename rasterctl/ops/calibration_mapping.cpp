/*
 * Keeps one unowned mapping pointer in the engine's state; it starts null, and whoever installs a
 * mapping must remove it before destroying it.
 */
#include "rasterctl/ops/calibration_mapping.h"

#include "rasterctl/core/engine_context.h"

namespace {

struct TCalibrationState {
  const ICalibrationMapping* Mapping = nullptr;
};

}  // namespace

const ICalibrationMapping* CalibrationMapping(TRasterEngine& Engine) {
  return Engine.State<TCalibrationState>().Mapping;
}

void SetCalibrationMapping(TRasterEngine& Engine, const ICalibrationMapping* Mapping) {
  Engine.State<TCalibrationState>().Mapping = Mapping;
}
