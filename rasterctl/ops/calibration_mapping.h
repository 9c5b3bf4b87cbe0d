// What the calibration resampling needs of the vector model: the fitted
// mapping of a source pixel to its target pixel, behind one small interface
// (ICalibrationMapping). The engine holds the installed mapping; the vector
// model installs its fitted calibration, and without one the calibration
// resampling has nothing to map through.
#pragma once

#include <cstdint>

class TRasterEngine;

class ICalibrationMapping {
 public:
  virtual ~ICalibrationMapping() = default;
  // The target pixel of source pixel (X, Y).
  virtual int32_t PixelX(int32_t X, int32_t Y) const = 0;
  virtual int32_t PixelY(int32_t X, int32_t Y) const = 0;
};

// The installed mapping; null when none is installed.
const ICalibrationMapping* CalibrationMapping(TRasterEngine& Engine);
// Installs the mapping (not owned); null removes it.
void SetCalibrationMapping(TRasterEngine& Engine, const ICalibrationMapping* Mapping);
