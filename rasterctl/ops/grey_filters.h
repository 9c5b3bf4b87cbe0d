// The filters of grey rasters: the 3 by 3 and 5 by 5 mean filters (GreyMean3,
// GreyMean5). The filters are not part of this version: they answer
// kRasterNotAvailable and change nothing, except where there is nothing to
// do.
#pragma once

#include <cstdint>

#include "rasterctl/raster/in_memory_raster.h"

// 1 for a grey raster of fewer than 3 (GreyMean3) or 5 (GreyMean5) rows,
// which the filter leaves alone; else kRasterNotAvailable.
int32_t GreyMean3(TCRaster& Raster);
int32_t GreyMean5(TCRaster& Raster, int32_t Levels);
