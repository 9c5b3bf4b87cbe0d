// The PCX writer: an in-memory raster as a run-length coded PCX file (1 bit,
// 8 bits with the 256-colour palette after the lines, 24 bits as three
// planes).
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"

// 1, or kRasterPcxTooLarge for a side of 65536 or more, kRasterSaveFailed,
// kRasterDiskFull, kRasterWriteProtected.
int32_t WritePcx(TCRaster& Raster, const std::string& FileName,
                 const TRasterProgress& Progress = {});
