// The change of a raster's bit depth (ChangeBitDepth). The conversion is not
// part of this version: it answers kRasterNotAvailable and changes nothing,
// except where there is nothing to do.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"

class TFuncList;  // the undo list (with its own unit)

// Converts the raster to Bits (1, 8 or 24; 4 is taken as 8): 1 for the depth
// the raster already has (without Grey, or already grey), else
// kRasterNotAvailable.
int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool ReducePalette, bool Dither,
                       const TRasterProgress& Progress, TFuncList* UndoList);
