// The JPEG writer: an in-memory raster as a JPEG file (bilevel and grey
// rasters as grey, palette and colour rasters as colour) with the quality of
// the options, and the grey JPEG preview of a raster.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/raster/in_memory_raster.h"

// 1, or kRasterSaveFailed.
int32_t WriteJpeg(TCRaster& Raster, const std::string& FileName);
// The raster converted into a grey preview of the given width and written as
// JPEG: the conversion needs the bit-depth change, the grey filters and the
// scaling, which are not part of this version; it answers
// kRasterNotAvailable and leaves the raster and the file alone.
int32_t WriteJpegPreview(TCRaster& Raster, const std::string& FileName, int32_t Width);
