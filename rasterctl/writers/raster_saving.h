// The saving of in-memory rasters by format: SaveAs and SaveAsByFormat
// choose the writer by the format word (BMP, PCX, JPEG, TIFF, PDF) and save
// the whole raster or an inclusive rectangle of it. Results: 1, or a status
// code of raster_status.h. Every file is written beside the target and
// renamed over it when complete; an appended page is linked in only once it
// is written.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/pixel_to_world.h"

// Rect is an inclusive rectangle or null for the whole raster; Format a
// format word (kSignatureBmp, kSignaturePcx, kSignatureJpeg or 0xD8FF,
// kSignatureTiff, kSignaturePdf); Compression a TIFF compression code
// (ignored by the other formats). A TIFF save appends, replaces or writes a
// new file as TiffTargetPage says (tiff_saving.h).
int32_t SaveAs(TCRaster& Raster, const std::string& FileName, int32_t Format, int32_t Compression,
               const TRect* Rect, const IPixelToWorld* GeoRef,
               const TRasterProgress& Progress = {});
// PCX, TIFF and PDF (other format words: kRasterSaveFailed).
int32_t SaveAsByFormat(TCRaster& Raster, const std::string& FileName, int32_t Format,
                       int32_t Compression, const TRect* Rect, const IPixelToWorld* GeoRef,
                       const TRasterProgress& Progress = {});
