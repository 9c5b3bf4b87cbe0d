#include "rasterctl/ops/bit_depth.h"

#include "rasterctl/core/raster_status.h"

int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool /*ReducePalette*/,
                       bool /*Dither*/, const TRasterProgress& /*Progress*/,
                       TFuncList* /*UndoList*/) {
  if (Bits == 4) Bits = 8;
  if (Bits == Raster.GetBitCount() && (!Grey || Bits == 1 || Raster.IsGrey8())) return 1;
  return kRasterNotAvailable;
}
