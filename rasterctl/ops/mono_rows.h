// The row routines of black-and-white (1-bit) rasters on the whole raster:
// invert (MonoInvertRows), fill (MonoFillRows), mirror on the horizontal
// axis (MonoSwapRows, which only moves row objects) and on the vertical axis
// (MonoMirrorBits). They are function codes 0 to 3 of ApplyMonoFunction
// (mono_functions.h).
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"

class TCRaster;

// Complements every row byte; 1, or kRasterCancelled when Progress asked to
// stop after a row (the rows done so far stay inverted).
int32_t MonoInvertRows(TCRaster& Raster, const TRasterProgress& Progress);
// Every row becomes the byte Value repeated (255 white, 0 black), all rows
// sharing the one code built for it.
void MonoFillRows(TCRaster& Raster, uint8_t Value);
// Exchanges the rows top for bottom (the row objects with their numbers);
// nothing is expanded.
void MonoSwapRows(TCRaster& Raster);
// Reverses the pixel order of every row (pixel 0 becomes pixel width - 1;
// the padding stays out of the picture); 1, or kRasterCancelled.
int32_t MonoMirrorBits(TCRaster& Raster, const TRasterProgress& Progress);
