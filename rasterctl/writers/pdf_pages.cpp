#include "rasterctl/writers/pdf_pages.h"

#include <fstream>
#include <vector>

#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/file_info.h"

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/jpeg_writer.h"
#include "rasterctl/writers/raster_rows.h"

namespace {

// The single G4 strip of the TIFF page the raster was read from, when it
// codes exactly the raster's rows: one strip of all rows, white coded as
// white (min-is-white), most significant bit first, the raster unchanged
// since it was read. Empty otherwise, or when the strip cannot be read.
std::vector<uint8_t> StoredG4Strip(TCRaster& Raster) {
  std::vector<uint8_t> data;
  const TFileInfo* info = Raster.FInfo.get();
  if (!info || Raster.FModified || Raster.GetBitCount() != 1 || info->Format() != kSignatureTiff)
    return data;
  const TRasterInfo* image = info->Image();
  if (!image || image->FStatus != 1 || image->FDamaged || image->FFileCompression != kCompG4 ||
      image->FFileBitsPerPixel != 1 || image->FInverted || image->FTif.FStripCount != 1 ||
      image->FTif.FFillOrder != 1 || image->Width() != Raster.GetWidth() ||
      image->Height() != Raster.GetHeight() || image->FStripOffsets.empty() ||
      image->FStripByteCounts.empty())
    return data;
  const int64_t offset = image->FStripOffsets[0];
  const int64_t count = image->FStripByteCounts[0];
  if (offset < 0 || count <= 0 || count > info->FSize || offset > info->FSize - count) return data;
  std::ifstream in(info->FName, std::ios::binary);
  if (!in.seekg(offset)) return data;
  data.resize(static_cast<size_t>(count));
  if (!in.read(reinterpret_cast<char*>(data.data()), count)) data.clear();
  return data;
}

}  // namespace

int32_t PdfAddPage(TCRaster& Raster, bool UseJpeg, const TRasterProgress& Progress) {
  if (!RowsReady(Raster)) return kRasterSaveFailed;
  TPdfPageImage page;
  page.Width = Raster.GetWidth();
  page.Height = Raster.GetHeight();
  page.BitCount = Raster.GetBitCount();
  page.Dpi = Raster.GetDpi();
  page.Grey8 = Raster.IsGrey8();
  page.Palette = Raster.GetPalette();
  const std::vector<uint8_t> stored = StoredG4Strip(Raster);
  if (!stored.empty()) page.StoredG4 = &stored;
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
