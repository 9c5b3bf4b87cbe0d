// Nearest-neighbour scaling of in-memory rasters: ScaleNearestInto scales
// the rows of a raster into a blank target of the new size, ScaleRasterTo
// replaces a raster by its scaled copy. The scale command of the raster
// operations and the squaring of pixels after loading both scale this way.
//
// Bilevel rows are scaled from their black runs, never expanded; rows of a
// raster's row file come through its row loading.
#pragma once

#include <cstdint>

class TCRaster;

// Scales Source (1, 8 or 24 bits) into Target (same depth, status 2; else
// nothing happens and the result is kRasterInternalError) by the factors
// target size / source size: target row i shows source row rnd(i / Sy),
// columns by the nearest-pixel stretch of the row conversions; a black run
// of a bilevel row covers the target columns its pixels land on (at least
// one). 1.
int32_t ScaleNearestInto(TCRaster& Source, TCRaster& Target);
// The size a factor gives: max(1, rnd(Factor x Size)).
int32_t ScaledExtent(double Factor, int32_t Size);
// Replaces the raster's rows by the raster scaled to Width x Height (a
// blank target of its depth, resolution and palette first): 1, or the
// target's status (kRasterColourTooLarge), the raster then unchanged.
int32_t ScaleRasterTo(TCRaster& Raster, int32_t Width, int32_t Height);
