/*
 * Writes a BMP front to back: a 14-byte file header, a 40-byte info header, the palette if there
 * is one, then the pixel rows. The region raster supplies the sizes, header and palette, while
 * CopyRegionFrom takes the pixels from the source raster and sends them to the file. Everything
 * passes through the write buffer into the file writer, and success needs both the flush and the
 * commit at the end.
 */
#include "rasterctl/writers/bmp_writer.h"

#include <cstdlib>
#include <memory>

#include "platform/win/safe_file.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/save_outputs.h"

int32_t WriteBmp(TCRaster& Raster, const std::string& FileName, const TRect* Rect,
                 const TRasterProgress& Progress) {
  if (!RowsReady(Raster)) return kRasterSaveFailed;
  // BMP: the rectangle's rows, bottom row first, through a region raster
  // that only lends its header and its row buffer.
  TRect rect = Rect ? *Rect : Raster.FBounds;
  // The rectangle is inclusive, so its limits are the last column and row, not the width and
  // height.
  NormalizeClampRect(rect, 0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1);
  std::unique_ptr<TCRaster> region = TCRaster::CreateForRegion(Raster, rect);
  if (region->FStatus != 2) return kRasterSaveFailed;
  const int32_t bits = region->GetBitCount();
  // Four bytes for each colour: 8 bytes at 1 bit, 1024 at 8 bits, none at 24 bits.
  const int64_t palette_bytes = bits == 24 ? 0 : int64_t{4} << bits;
  const int64_t size = 14 + 40 + palette_bytes + region->GetImageBytes();
  // The size field of the file header has 32 bits, so a larger file could not be described.
  if (size > int64_t{0xFFFFFFFF}) return kRasterSaveFailed;
  const int check = CheckTargetFile(FileName, size);
  if (check < 0) return check;
  CSafeFileWriter file;
  if (!file.Open(FileName)) return kRasterWriteProtected;
  TWriteFileBuf buffer(FileName);
  uint8_t head[14] = {'B', 'M'};
  PutU32(head + 2, static_cast<uint32_t>(size));
  PutU32(head + 10, static_cast<uint32_t>(14 + 40 + palette_bytes));
  BITMAPINFOHEADER info = region->FInfo->Header().Header;
  info.biSize = 40;
  // A negative height would mark the rows as stored top-down.
  info.biHeight = std::abs(info.biHeight);  // bottom-up rows
  info.biSizeImage = static_cast<DWORD>(region->GetImageBytes());
  bool ok =
      buffer.Write(file, head, sizeof head) >= 0 && buffer.Write(file, &info, sizeof info) >= 0 &&
      (palette_bytes == 0 ||
       buffer.Write(file, region->FInfo->Header().Colors, static_cast<size_t>(palette_bytes)) >= 0);
  if (Progress) Progress(0, region->GetHeight(), 0);
  if (ok)
    ok = region->CopyRegionFrom(0, 0, region->GetWidth(), region->GetHeight(), Raster, rect.left,
                                rect.top, false, &file, &buffer, Progress) == 1;
  if (Progress) Progress(region->GetHeight(), region->GetHeight(), 2);
  // The order matters: bytes still in the buffer have to reach the file before the commit. After a
  // failed write the commit is not called.
  if (!ok || buffer.Flush(file) < 0 || !file.Commit()) return kRasterDiskFull;
  return 1;
}
