#include "rasterctl/formats/bmp_reader.h"

#include <algorithm>
#include <new>
#include <vector>

#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/file_view.h"
#include "rasterctl/formats/scan_limits.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// BI_ALPHABITFIELDS: bit fields with an alpha mask after the colour masks.
constexpr uint32_t kBiAlphaBitFields = 6;

// The header sizes of OS/2 2.x bitmaps: 16 to 64 bytes, of which the fields
// that lie within the header are given (the later ones are 0). 40, 52 and
// 56 bytes are the Windows headers.
bool Os2InfoHeader(int64_t size) {
  return size == 64 || (size >= 16 && size < 40);
}

// The bytes of a bit-field pixel (2 or 4), 0 for other pixels.
int BitFieldBytes(const TRasterInfo& info) {
  if (info.FCompression == kCompBmpBitFields16) return 2;
  if (info.FCompression == kCompBmpBitFields32) return 4;
  return 0;
}

uint32_t PixelAt(const uint8_t* p, int bytes) {
  return bytes == 2
             ? uint32_t{p[0]} | uint32_t{p[1]} << 8
             : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool BmpAlphaUsed(const TRasterInfo& info, const uint8_t* pixels, int64_t length) {
  const int bytes = BitFieldBytes(info);
  const uint32_t mask = info.FBmpAlphaMask;
  if (bytes == 0 || mask == 0 || !pixels || length <= 0 || info.Width() < 1) return false;
  const int64_t row_bytes = info.FFileRowBytes;
  const int64_t pixel_bytes = int64_t{info.Width()} * bytes;
  if (row_bytes < pixel_bytes) return false;
  for (int64_t row = 0; row < info.Height() && row * row_bytes < length; ++row) {
    const uint8_t* p = pixels + row * row_bytes;
    const int64_t n = std::min(pixel_bytes, length - row * row_bytes) / bytes;
    for (int64_t x = 0; x < n; ++x)
      if (PixelAt(p + x * bytes, bytes) & mask) return true;
  }
  return false;
}

void ComposeBmpAlphaOnWhite(const TRasterInfo& info, uint8_t* row, const uint8_t* source,
                            int32_t width) {
  const int bytes = BitFieldBytes(info);
  const uint32_t mask = info.FBmpAlphaMask;
  if (bytes == 0 || mask == 0 || !row || !source) return;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const uint32_t max = mask >> shift;
  for (int32_t x = 0; x < width; ++x) {
    // The alpha in 0..255, then each colour over white.
    const uint32_t v = (PixelAt(source + int64_t{x} * bytes, bytes) >> shift) & max;
    const uint32_t a = static_cast<uint32_t>((uint64_t{v} * 255 + max / 2) / max);
    for (int c = 0; c < 3; ++c) {
      uint8_t& out = row[3 * int64_t{x} + c];
      out = OnWhite(out, a);
    }
  }
}

void ScanBmpFile(const std::string& FileName, TRasterInfo& info, int32_t& FileStatus) {
  TFileView file(FileName);
  if (file.Size() < 14) {
    FileStatus = kRasterFileTooShort;
    return;
  }
  // The pixel data offset; the info header and the colour table lie between
  // the file header and it.
  const int64_t data_offset = file.U32(10);
  const int64_t header_size = file.U32(14);
  info.FBmpHeaderKind = header_size == 12 ? 2 : 1;
  // A field of the info header (offset from the start of the info header)
  // that the header holds, else 0.
  auto field = [&](int64_t at) -> uint32_t {
    return at + 4 <= header_size ? file.U32(14 + at) : 0;
  };
  int64_t width = 0, height = 0;
  int bits = 0;
  uint32_t compression = 0, colours_used = 0;
  int64_t image_size = 0;
  if (info.FBmpHeaderKind == 1) {
    width = file.S32(18);
    const int64_t height_field = file.S32(22);
    height = height_field < 0 ? -height_field : height_field;
    info.FTopDown = height_field < 0;
    bits = static_cast<int>(file.U16(28));
    compression = field(16);
    image_size = field(20);
    // A negative resolution is no resolution.
    info.SetPelsPerMeter(std::max(0, static_cast<int32_t>(field(24))),
                         std::max(0, static_cast<int32_t>(field(28))));
    colours_used = field(32);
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
      case kBiAlphaBitFields:
        info.FCompression = bits == 16 ? kCompBmpBitFields16 : kCompBmpBitFields32;
        break;
      default:
        info.FCompression = 0;
        break;
    }
    // OS/2 2.x gives 3 and 4 other meanings (Huffman and 24-bit run
    // lengths), which are not read.
    if (Os2InfoHeader(header_size) && (compression == 3 || compression == 4)) info.FCompression = 0;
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

  const bool bit_fields =
      info.FCompression == kCompBmpBitFields16 || info.FCompression == kCompBmpBitFields32;
  if (bit_fields) {
    // The masks follow the 40 bytes of the info header; the later header
    // versions hold them at the same place inside the header.
    for (int i = 0; i < 3; ++i) info.FBitMasks[i] = file.U32(14 + 40 + 4 * i);
    // The alpha mask follows them in the headers of 56 bytes and more, and
    // after a 40-byte header when the compression names it.
    if ((header_size >= 56 && !Os2InfoHeader(header_size)) ||
        (header_size == 40 && compression == kBiAlphaBitFields))
      info.FBmpAlphaMask = file.U32(14 + 40 + 12);
  } else if (info.FCompression == kCompBmp && bits == 16) {
    // Uncompressed 16-bit pixels are 5-5-5: decoded as the bit fields they are.
    info.FCompression = kCompBmpBitFields16;
    info.FBitMasks[0] = 0x7C00;
    info.FBitMasks[1] = 0x03E0;
    info.FBitMasks[2] = 0x001F;
  }

  // The colour table follows the info header (and the masks that a 40-byte
  // header has after it). It holds the header's count of colours (all that
  // the depth has when the count is 0), as far as the file goes.
  const int entry_bytes = info.FBmpHeaderKind == 2 ? 3 : 4;
  int64_t palette_offset = 14 + header_size;
  if (header_size == 40 && (compression == BI_BITFIELDS || compression == kBiAlphaBitFields))
    palette_offset += compression == BI_BITFIELDS ? 12 : 16;
  info.FPaletteOffset = palette_offset;
  int64_t palette_count = 0;
  if (bits >= 1 && bits <= 8) {
    const int64_t full = int64_t{1} << bits;
    palette_count = colours_used >= 1 && colours_used <= full ? colours_used : full;
  }
  // The pixels start at the offset when it lies after the colour table.
  // An offset that points into the table (or before it) is the writer's
  // slip: the pixels follow the table. One exception keeps the files whose
  // table is shorter than its depth and whose count says nothing: when the
  // rows fit only from the offset, the table ends there.
  int64_t pixel_offset = data_offset;
  const int64_t palette_end = palette_offset + palette_count * entry_bytes;
  const bool run_length = info.FCompression == kCompBmpRle8 || info.FCompression == kCompBmpRle4;
  if (data_offset < palette_end) {
    const int64_t rows = SizeInRange(info)
                             ? RowBytesAligned(info.Width(), bits, 32) * (info.Height() - 1) +
                                   RowBytesAligned(info.Width(), bits, 8)
                             : 0;
    const bool fit_at_offset = rows > 0 && file.Size() - data_offset >= rows;
    const bool fit_after_table = rows > 0 && file.Size() - palette_end >= rows;
    if (colours_used == 0 && !run_length && data_offset > palette_offset && fit_at_offset &&
        !fit_after_table) {
      palette_count = (data_offset - palette_offset) / entry_bytes;
    } else {
      pixel_offset = palette_end;
    }
  }
  info.FStripOffsets[0] = pixel_offset;
  const int64_t table_bytes =
      std::max<int64_t>(0, std::min(palette_count * entry_bytes, file.Left(palette_offset)));
  const uint8_t* table = table_bytes > 0 ? file.At(palette_offset) : nullptr;

  if (bits == 4 || bits == 8) {
    info.FPaletteCount =
        ReadBmpPalette(table, static_cast<size_t>(table_bytes), static_cast<int>(palette_count),
                       entry_bytes, info.Colors());
  } else if (delivered == 1) {
    // Bilevel rows are delivered in black and white (1 = white), by the
    // rule for two colours: the darker of them is black.
    RGBQUAD two[2] = {};
    info.FPaletteCount = ReadBmpPalette(table, static_cast<size_t>(table_bytes),
                                        static_cast<int>(palette_count), entry_bytes, two);
    if (info.FPaletteCount == 2) info.FInverted = BilevelInverted(two[0], two[1]);
  }

  // The pixel bytes: what the header says for run-length data (when the
  // file holds that much), else all that follows the offset. Uncompressed
  // files often leave the image size 0.
  const int64_t available = std::max<int64_t>(0, file.Size() - pixel_offset);
  info.FStripByteCounts[0] =
      run_length && image_size > 0 && image_size <= available ? image_size : available;

  if (!info.FDecodable) {
    info.FStatus = kRasterCompressionUnsupported;
    return;
  }
  if (header_size < 12 || (info.FBmpHeaderKind == 1 && header_size < 16) ||
      pixel_offset > file.Size()) {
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
  // Run lengths are decoded into one block of an index per pixel, within
  // the limit of the whole-image decoders (a few bytes of position changes
  // can span any size).
  if (run_length && SizeInRange(info) &&
      RowBytesAligned(info.Width(), 8, 32) * info.Height() > kMaxWholeImageBytes)
    SetImageStatus(info, kRasterOutOfMemory);
}

bool DecodeBmpRunLengths(const uint8_t* Code, int64_t Length, const TRasterInfo& info,
                         TDecodeBuffer& Out) {
  const int64_t width = info.Width(), height = info.Height();
  const int64_t stride = RowBytesAligned(width, 8, 32);
  const bool four = info.FCompression == kCompBmpRle4;
  if (stride * height > kMaxWholeImageBytes) {
    Out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  std::vector<uint8_t> rows;
  try {
    rows.assign(static_cast<size_t>(stride * height), 0);
  } catch (const std::bad_alloc&) {
    Out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  // The position in rows of the file's order (the first row is the bottom
  // one of a bottom-up bitmap). Skipped pixels stay index 0.
  int64_t x = 0, y = 0, in = 0;
  bool past_image = false, ended = false;
  auto put = [&](uint8_t index) {
    if (y >= height) {
      past_image = true;
    } else if (x < width) {
      rows[static_cast<size_t>(y * stride + x)] = index;
    }
    // Pixels beyond the row's end are dropped.
    ++x;
  };
  while (in + 2 <= Length) {
    const uint8_t count = Code[in], value = Code[in + 1];
    in += 2;
    if (count > 0) {
      // A run: one index, or two alternating ones for 4 bits.
      for (unsigned k = 0; k < count; ++k)
        put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      ended = true;
      break;
    } else if (value == 2) {  // position change: right and down (in file rows)
      if (in + 2 > Length) break;
      x += Code[in];
      y += Code[in + 1];
      in += 2;
    } else {  // absolute: value indices, padded to whole 16-bit words
      const int64_t bytes = four ? (value + 1) / 2 : value;
      const int64_t have = std::min(bytes, Length - in);
      for (int64_t k = 0; k < value && k / (four ? 2 : 1) < have; ++k) {
        const uint8_t b = Code[in + (four ? k / 2 : k)];
        put(four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
      }
      if (have < bytes) {
        in = Length;
        break;
      }
      in += bytes + (bytes & 1);
    }
  }
  // Code that ends before the end of the bitmap and before the last row is
  // full leaves rows unread; pixels placed beyond the image are damage too.
  const bool complete = ended || y >= height || (y == height - 1 && x >= width);
  if (past_image || !complete) Out.NoteDamage(kRasterUnusualTiff);
  Out.SetHeap(std::move(rows));
  return Out.Data() != nullptr;
}
