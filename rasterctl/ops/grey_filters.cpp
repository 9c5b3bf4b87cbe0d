#include "rasterctl/ops/grey_filters.h"

#include "rasterctl/core/raster_status.h"

namespace {

int32_t GreyMean(TCRaster& Raster, int32_t Window) {
  if (Raster.IsGrey8() && Raster.GetHeight() < Window) return 1;
  return kRasterNotAvailable;
}

}  // namespace

int32_t GreyMean3(TCRaster& Raster) {
  return GreyMean(Raster, 3);
}

int32_t GreyMean5(TCRaster& Raster, int32_t /*Levels*/) {
  return GreyMean(Raster, 5);
}
