#include "rasterctl/writers/pdf_pages.h"

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/jpeg_writer.h"
#include "rasterctl/writers/raster_rows.h"

int32_t PdfAddPage(TCRaster& Raster, bool UseJpeg, const TRasterProgress& Progress) {
  if (!RowsReady(Raster)) return kRasterSaveFailed;
  TPdfPageImage page;
  page.Width = Raster.GetWidth();
  page.Height = Raster.GetHeight();
  page.BitCount = Raster.GetBitCount();
  page.Dpi = Raster.GetDpi();
  page.Grey8 = Raster.IsGrey8();
  page.Palette = Raster.GetPalette();
  TRasterRowSource rows(Raster, {});
  return PdfWritePage(
      Raster.FEngine, page, rows, UseJpeg,
      [&Raster](const std::string& FileName) { return WriteJpeg(Raster, FileName); }, Progress);
}

int32_t WritePdf(TCRaster& Raster, const std::string& FileName, bool JpegColor,
                 const TRasterProgress& Progress) {
  const int32_t begin = PdfBegin(Raster.FEngine, FileName);
  if (begin < 0) return begin;
  const int32_t page = PdfAddPage(Raster, JpegColor, Progress);
  if (page <= 0) {
    // A document without its page is not put in place of the old file.
    PdfAbort(Raster.FEngine);
    return page;
  }
  const int32_t end = PdfEnd(Raster.FEngine);
  return end < 0 ? end : page;
}
