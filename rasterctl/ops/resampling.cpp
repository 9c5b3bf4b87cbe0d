#include "rasterctl/ops/resampling.h"

#include <cmath>

#include "rasterctl/core/raster_status.h"

int32_t RotateOrScaleRaster(TCRaster& /*Raster*/, int32_t Mode, const TRasterProgress& /*Progress*/,
                            double ScaleX, double ScaleY, double Angle,
                            const std::string& /*Caption*/, TFuncList* /*UndoList*/) {
  // Scaling by 1 and turning by 0 leave the raster as it is.
  if (Mode == 3 && std::abs(ScaleX) == 1.0 && std::abs(ScaleY) == 1.0) return 1;
  if (Mode != 3 && Angle == 0.0) return 1;
  return kRasterNotAvailable;
}
