// The pages of an image-only PDF from in-memory rasters: PdfAddPage writes
// a raster as the next page of the document opened by PdfBegin
// (pdf/pdf_writer.h), WritePdf a one-page document.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/pdf/pdf_writer.h"
#include "rasterctl/raster/in_memory_raster.h"

// 1, or kRasterSaveFailed for a bit count other than 1, 8, 24, rows not
// ready, no open document or a failed write (a failed page is not counted).
// Grey and colour pages are JPEG with UseJpeg, else PackBits.
int32_t PdfAddPage(TCRaster& Raster, bool UseJpeg, const TRasterProgress& Progress = {});
// The first image of a bilevel TIFF file stored as one clean G4 strip, as
// the next page of the open document without reading it into a raster: its
// strip is checked by decoding and copied through. 1 when the page was
// written, a negative status when the write failed, 0 when the file is not
// such a page (no open document, another format or coding, a damaged
// strip): the caller then reads the file and adds it with PdfAddPage.
int32_t PdfAddStoredG4Page(TRasterEngine& Engine, const std::string& FileName);
// The raster as a one-page document; a document without its page is not put
// in place of the old file.
int32_t WritePdf(TCRaster& Raster, const std::string& FileName, bool JpegColor,
                 const TRasterProgress& Progress = {});
