// The BMP writer: an inclusive rectangle of an in-memory raster (null: the
// whole raster) as an uncompressed bottom-up BMP file with its palette.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"

// 1, or kRasterSaveFailed, kRasterDiskFull, kRasterWriteProtected.
int32_t WriteBmp(TCRaster& Raster, const std::string& FileName, const TRect* Rect,
                 const TRasterProgress& Progress = {});
