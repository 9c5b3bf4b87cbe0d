/*
 * Writes a 128-byte header, then each row run-length coded, then the palette for 8-bit rasters. A
 * row is first laid out in a line buffer, padded and, for 24 bits, split into colour planes; the
 * coder turns that line into a second buffer, which goes to the file. The first failure stops the
 * loop, and the file is committed only after all parts were written and flushed.
 */
#include "rasterctl/writers/pcx_writer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/codecs/rle.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/writers/raster_rows.h"
#include "rasterctl/writers/save_outputs.h"

int32_t WritePcx(TCRaster& Raster, const std::string& FileName, const TRasterProgress& Progress) {
  const int32_t bits = Raster.GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(Raster)) return kRasterSaveFailed;
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  // The header keeps sizes in 16-bit fields. The test comes before the file is opened, so a raster
  // that is too large leaves no file behind.
  if (w >= 65536 || h >= 65536) return kRasterPcxTooLarge;
  // The coded length is not known before the rows are coded, so the check gets a fixed size.
  const int check = CheckTargetFile(FileName, 1024);
  if (check < 0) return check;
  CSafeFileWriter file;
  if (!file.Open(FileName)) return kRasterWriteProtected;
  TWriteFileBuf buffer(FileName);

  // A pixel is split into samples and planes: 1 bit in one plane, 8 bits in one plane, or 24 bits
  // as three planes of 8.
  const int32_t sample_bits = std::min(bits, 8);
  const int32_t planes = std::max(bits / 8, 1);
  // Rounded up to an even number of bytes: 77 pixels take 10 bytes at 1 bit and 78 at 8 bits.
  const int32_t plane_bytes = (w * sample_bits + 15) / 16 * 2;
  const int32_t dpi = std::clamp(Raster.GetDpi(), 0, 65535);
  uint8_t head[128] = {};
  head[0] = 10;
  head[1] = 5;
  head[2] = 1;
  head[3] = static_cast<uint8_t>(sample_bits);
  // The last column and row, not the size: a width of 30 is stored as 29. The first column and row
  // stay 0 from the cleared header.
  PutU16(head + 8, static_cast<uint32_t>(w - 1));
  PutU16(head + 10, static_cast<uint32_t>(h - 1));
  PutU16(head + 12, static_cast<uint32_t>(dpi));
  PutU16(head + 14, static_cast<uint32_t>(dpi));
  if (bits == 1) head[19] = head[20] = head[21] = 255;  // colour 1 is white
  head[65] = static_cast<uint8_t>(planes);
  PutU16(head + 66, static_cast<uint32_t>(plane_bytes));
  PutU16(head + 68, 1);
  bool ok = buffer.Write(file, head, sizeof head) >= 0;

  const size_t line_bytes = static_cast<size_t>(plane_bytes) * static_cast<size_t>(planes);
  std::vector<uint8_t> line(line_bytes);
  // Sized by the coder's bound for a full line, so the same buffer serves every row.
  std::vector<uint8_t> coded(PcxRleBound(line_bytes) + 16);
  // Exactly the image's lines: readers take the byte after the last line
  // as the mark of the 256-colour palette, so white lines after the image
  // (up to a multiple of 16) would hide the palette from them.
  const int32_t lines = h;
  TRasterRowSource rows(Raster, {});
  if (Progress) Progress(0, lines, 0);
  // A failed write is the usual reason for ok to turn false; an unreadable row replaces this
  // status below.
  int32_t failure = kRasterDiskFull;
  for (int32_t y = 0; ok && y < lines; ++y) {
    // Filled anew for each row, so that padding behind the pixels is white: at 77 pixels of 8 bits
    // the copy sets 77 bytes and the last of the 78 keeps 255.
    std::fill(line.begin(), line.end(), uint8_t{255});
    const uint8_t* row = rows.Row(y);
    if (!row) {
      ok = false;
      failure = kRasterSaveFailed;  // a row of the raster could not be read
      break;
    }
    if (bits == 24)
      BgrToPlanes3(line.data(), row, w, plane_bytes);
    else
      std::memcpy(line.data(), row, static_cast<size_t>((w * sample_bits + 7) / 8));
    const int32_t n = PcxRleEncode(coded.data(), line.data(), static_cast<int32_t>(line_bytes));
    ok = buffer.Write(file, coded.data(), static_cast<size_t>(n)) >= 0;
    if (Progress) Progress(y + 1, lines, 1);
  }
  if (ok && bits == 8) {
    uint8_t tail[1 + 768];
    // The mark in front of the 256 colours of three bytes; readers look for it 769 bytes before
    // the end of the file, so nothing may follow the palette.
    tail[0] = 12;
    const RGBQUAD* pal = Raster.GetPalette();
    for (int i = 0; i < 256; ++i) {
      tail[1 + 3 * i] = pal[i].rgbRed;
      tail[2 + 3 * i] = pal[i].rgbGreen;
      tail[3 + 3 * i] = pal[i].rgbBlue;
    }
    ok = buffer.Write(file, tail, sizeof tail) >= 0;
  }
  if (Progress) Progress(lines, lines, 2);
  // Leaves before the commit, so an incomplete file is never committed.
  if (!ok) return failure;
  if (buffer.Flush(file) < 0 || !file.Commit()) return kRasterDiskFull;
  return 1;
}
