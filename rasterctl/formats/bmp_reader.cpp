#include "rasterctl/formats/bmp_reader.h"

#include <algorithm>

#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/file_view.h"
#include "rasterctl/formats/scan_limits.h"

void ScanBmpFile(const std::string& FileName, TRasterInfo& info, int32_t& FileStatus) {
  TFileView file(FileName);
  if (file.Size() < 14) {
    FileStatus = kRasterFileTooShort;
    return;
  }
  // The pixel data offset; the info header and the colour table lie between
  // the file header and it.
  const int64_t data_offset = file.U32(10);
  info.FStripOffsets[0] = data_offset;
  const int64_t header_size = file.U32(14);
  const int64_t block_end = std::min(data_offset, file.Size());  // end of header and colours
  info.FBmpHeaderKind = header_size == 12 ? 2 : 1;
  int64_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0;
  if (info.FBmpHeaderKind == 1) {
    width = file.S32(18);
    const int64_t height_field = file.S32(22);
    height = height_field < 0 ? -height_field : height_field;
    info.FTopDown = height_field < 0;
    bits = static_cast<int>(file.U16(28));
    compression = file.U32(30);
    // A negative resolution is no resolution.
    info.SetPelsPerMeter(std::max(0, file.S32(38)), std::max(0, file.S32(42)));
    switch (compression) {
      case BI_RGB:
        info.FCompression = kCompBmp;
        break;
      case BI_RLE8:
        info.FCompression = kCompBmpRle8;
        break;
      case BI_RLE4:
        info.FCompression = kCompBmpRle4;
        break;
      case BI_BITFIELDS:
        info.FCompression = bits == 16 ? kCompBmpBitFields16 : kCompBmpBitFields32;
        break;
      default:
        info.FCompression = 0;
        break;
    }
  } else {
    width = file.U16(18);
    height = file.U16(20);
    info.FTopDown = false;
    bits = static_cast<int>(file.U16(24));
    info.FCompression = kCompBmp;
  }
  info.FCompressionName = CompressionName(info.FCompression);
  info.FBitsPerPixel = bits;
  info.SetWidth(HeaderSize(width));
  info.SetHeight(HeaderSize(height));
  const int delivered = DeliveredBits(bits, true);
  info.SetBitCount(delivered);

  info.FPaletteOffset = header_size + 14;
  const int entry_bytes = info.FBmpHeaderKind == 2 ? 3 : 4;
  // The colour table ends where the pixels start (and within the file).
  const int64_t table_bytes = std::max<int64_t>(0, block_end - info.FPaletteOffset);
  const uint8_t* table = table_bytes > 0 ? file.At(info.FPaletteOffset) : nullptr;

  if (delivered == 1 && table_bytes >= 3)
    info.FInverted = table[0] != 0 || table[1] != 0 || table[2] != 0;

  // The pixel bytes: what the header says for run-length data (when the
  // file holds that much), else all that follows the offset. Uncompressed
  // files often leave the image size 0.
  const int64_t available = std::max<int64_t>(0, file.Size() - data_offset);
  const int64_t image_size = info.FBmpHeaderKind == 1 ? file.U32(34) : 0;
  const bool run_length = info.FCompression == kCompBmpRle8 || info.FCompression == kCompBmpRle4;
  info.FStripByteCounts[0] =
      run_length && image_size > 0 && image_size <= available ? image_size : available;

  info.FDecodable = info.FCompression >= kCompBmpBitFields32 && info.FCompression <= kCompBmp;
  // Run lengths and bit fields are defined for one depth each, plain rows
  // for the BMP depths; any other pairing would be decoded into rows of the
  // wrong size. It counts as an unknown compression (0), which no row
  // decoder writes.
  const bool plain_depth =
      bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if ((info.FCompression == kCompBmpRle8 && bits != 8) ||
      (info.FCompression == kCompBmpRle4 && bits != 4) ||
      (info.FCompression == kCompBmpBitFields16 && bits != 16) ||
      (info.FCompression == kCompBmpBitFields32 && bits != 32) ||
      (info.FCompression == kCompBmp && !plain_depth)) {
    info.FDecodable = false;
    info.FCompression = 0;
    info.FCompressionName.clear();
  }

  if (info.FCompression == kCompBmpBitFields16 || info.FCompression == kCompBmpBitFields32) {
    // The masks follow the 40 bytes of the info header; the later header
    // versions hold them at the same place inside the header.
    for (int i = 0; i < 3; ++i) info.FBitMasks[i] = file.U32(14 + 40 + 4 * i);
  } else if (info.FCompression == kCompBmp && bits == 16) {
    // Uncompressed 16-bit pixels are 5-5-5: decoded as the bit fields they are.
    info.FCompression = kCompBmpBitFields16;
    info.FBitMasks[0] = 0x7C00;
    info.FBitMasks[1] = 0x03E0;
    info.FBitMasks[2] = 0x001F;
  }

  if (bits == 4 || bits == 8) {
    const int count = 1 << bits;
    info.FPaletteCount =
        ReadBmpPalette(table, static_cast<size_t>(table_bytes), count, entry_bytes, info.Colors());
  }

  if (!info.FDecodable) {
    info.FStatus = kRasterCompressionUnsupported;
    return;
  }
  if (header_size < 12 || (info.FBmpHeaderKind == 1 && header_size < 16) ||
      data_offset > file.Size()) {
    SetImageStatus(info, kRasterUnusualTiff);
    return;
  }
  // Uncompressed pixels must be in the file: a header that promises more
  // rows than the file holds is damaged (the last row may lack its padding).
  if (!run_length && SizeInRange(info) && (delivered == 1 || delivered == 8 || delivered == 24)) {
    const int64_t row = RowBytesAligned(info.Width(), bits, 32);
    const int64_t needed = row * (info.Height() - 1) + RowBytesAligned(info.Width(), bits, 8);
    if (needed > available) SetImageStatus(info, kRasterUnusualTiff);
  }
}
