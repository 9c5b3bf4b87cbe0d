// The JPEG writer: an in-memory raster as a JPEG file (bilevel and grey
// rasters as grey, palette and colour rasters as colour) with the quality of
// the options, and the grey JPEG preview of a raster.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/raster/in_memory_raster.h"

// 1, or kRasterSaveFailed.
int32_t WriteJpeg(TCRaster& Raster, const std::string& FileName);
// Converts the raster itself (it is changed) into a grey preview of the
// given width, smoothed before it is scaled down, and writes it as JPEG of
// quality 60. The busy cursor stays off meanwhile and the switch gets its
// own value back on every way out. The save's status, or the first failing
// step's.
int32_t WriteJpegPreview(TCRaster& Raster, const std::string& FileName, int32_t Width);
