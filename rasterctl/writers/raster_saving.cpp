#include "rasterctl/writers/raster_saving.h"

#include <memory>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/bmp_writer.h"
#include "rasterctl/writers/jpeg_writer.h"
#include "rasterctl/writers/pcx_writer.h"
#include "rasterctl/writers/pdf_pages.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/tiff_saving.h"

int32_t SaveAs(TCRaster& Raster, const std::string& FileName, int32_t Format, int32_t Compression,
               const TRect* Rect, const IPixelToWorld* GeoRef, const TRasterProgress& Progress) {
  if (FileName.empty()) return kRasterSaveFailed;
  // A status-3 raster reads its rows on demand; its own file stays alone.
  if (Raster.FStatus == 3 && LowerAscii(FileName) == LowerAscii(Raster.GetFileName()))
    return kRasterSaveFailed;
  if (!RowsReady(Raster)) return kRasterSaveFailed;
  if (Format == 0xD8FF || Format == kSignatureJpeg) return WriteJpeg(Raster, FileName);
  if (Format != kSignatureBmp)
    return SaveAsByFormat(Raster, FileName, Format, Compression, Rect, GeoRef, Progress);

  return WriteBmp(Raster, FileName, Rect, Progress);
}

int32_t SaveAsByFormat(TCRaster& Raster, const std::string& FileName, int32_t Format,
                       int32_t Compression, const TRect* Rect, const IPixelToWorld* GeoRef,
                       const TRasterProgress& Progress) {
  if (Format != kSignaturePcx && Format != kSignatureTiff && Format != kSignaturePdf)
    return kRasterSaveFailed;
  if (!KnownBitCount(Raster.GetBitCount()) || !RowsReady(Raster)) return kRasterSaveFailed;
  TRect rect = Rect ? *Rect : Raster.FBounds;
  NormalizeClampRect(rect, 0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1);
  if (rect.left != Raster.FBounds.left || rect.top != Raster.FBounds.top ||
      rect.right != Raster.FBounds.right || rect.bottom != Raster.FBounds.bottom) {
    ShowWaitCursor(Raster.FEngine);
    std::unique_ptr<TCRaster> region = TCRaster::CreateFromRegion(Raster, rect, true);
    RestoreCursor(Raster.FEngine);
    if (region->FStatus != 2) {
      ShowRasterError(Raster.FEngine, {}, region->FStatus);
      return kRasterSaveFailed;
    }
    // The region stands for this raster's page of its file.
    region->SetFileName(Raster.GetFileName());
    region->FInfo->FImageNumber = Raster.FInfo->FImageNumber;
    return SaveAsByFormat(*region, FileName, Format, Compression, nullptr, GeoRef, Progress);
  }
  if (Format == kSignaturePcx) return WritePcx(Raster, FileName, Progress);
  if (Format == kSignaturePdf)
    return WritePdf(Raster, FileName, Raster.FEngine.RasterSettings.PdfJpegColor, Progress);
  const int32_t target = TiffSaveState(Raster.FEngine).TiffTargetPage;
  if (target == kTiffAppendPage)
    return AppendTiffPage(Raster, FileName, Compression, GeoRef, true, Progress);
  if (target >= 0) return ReplaceTiffPage(Raster, FileName, Compression, GeoRef, Progress);
  return WriteTiff(Raster, FileName, Compression, GeoRef, Progress);
}
