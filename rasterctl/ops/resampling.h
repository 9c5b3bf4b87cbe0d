// The resampling of rasters: turning by any angle and scaling
// (RotateOrScaleRaster). The resampling is not part of this version: it
// answers kRasterNotAvailable and changes nothing, except where there is
// nothing to do.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"

class TFuncList;  // the undo list (with its own unit)

// Scales (mode 3, ScaleX horizontally and ScaleY vertically) or turns the
// raster by Angle degrees: 1 for scaling by 1 and turning by 0 (nothing to
// do), else kRasterNotAvailable.
int32_t RotateOrScaleRaster(TCRaster& Raster, int32_t Mode, const TRasterProgress& Progress,
                            double ScaleX, double ScaleY, double Angle, const std::string& Caption,
                            TFuncList* UndoList);
