#include "rasterctl/formats/pcx_reader.h"

#include <algorithm>
#include <cstring>

#include "rasterctl/codecs/rle.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/file_view.h"
#include "rasterctl/formats/scan_limits.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// The plane layouts the row decoder takes as they are.
bool DecodedLayout(int plane_bits, int planes) {
  return (plane_bits == 1 && (planes == 1 || planes == 4)) ||
         (plane_bits == 8 && (planes == 1 || planes == 3));
}

// The plane layouts whose lines ExpandPcxLine turns into delivered pixels.
bool ExpandedLayout(int plane_bits, int planes) {
  return ((plane_bits == 2 || plane_bits == 4) && planes == 1) ||
         (plane_bits == 1 && (planes == 2 || planes == 3)) || (plane_bits == 8 && planes == 4);
}

}  // namespace

void ScanPcxFile(const std::string& FileName, TRasterInfo& info, int32_t& FileStatus) {
  TFileView file(FileName);
  if (file.Size() < 128) {
    FileStatus = kRasterFileTooShort;
    return;
  }
  const int version = file.U8(1);
  const int encoding = file.U8(2);
  const int plane_bits = file.U8(3);
  const int32_t x_min = static_cast<int32_t>(file.U16(4));
  const int32_t y_min = static_cast<int32_t>(file.U16(6));
  const int32_t x_max = static_cast<int32_t>(file.U16(8));
  const int32_t y_max = static_cast<int32_t>(file.U16(10));
  const int planes = file.U8(65);
  const int32_t line_bytes = static_cast<int32_t>(file.U16(66));
  const int palette_kind = static_cast<int>(file.U16(68));

  info.SetWidth(x_max - x_min + 1);
  info.SetHeight(y_max - y_min + 1);
  info.SetPelsPerMeter(DpiToPelsPerMeter(file.U16(12)), DpiToPelsPerMeter(file.U16(14)));
  const int bits = plane_bits * planes;
  info.FBitsPerPixel = bits;
  info.FCompression = encoding == 1 ? kCompPcx : kCompBmp;
  info.FCompressionName = CompressionName(info.FCompression);
  info.FInverted = false;
  info.FGrey = (bits == 4 || bits == 8) && palette_kind == 2;
  info.FPcxLineBytes = line_bytes;
  info.FPcxPlanes = static_cast<uint8_t>(planes);
  info.FDecodable = info.FCompression == kCompPcx;

  // An image of 256 colours ends with them (a grey one too): the mark 12 and
  // 768 colour bytes. Without them the file was cut short, as every reader
  // finds: its rows are read, and the damage is reported.
  const bool colours_at_end =
      bits == 8 && file.Size() >= 128 + 769 && file.U8(file.Size() - 769) == 12;
  if (info.FGrey) {
    SetGreyPalette(*info.FHeader, true, 1 << bits);
  } else if (bits >= 2 && bits <= 4) {
    ReadPcxPalette(file.At(16), 48, 16, info.Colors());
  } else if (colours_at_end) {
    ReadPcxPalette(file.At(file.Size() - 768), 768, 256, info.Colors());
  }
  if (bits == 8 && planes == 1 && !colours_at_end) info.FDamaged = true;
  info.FStripOffsets[0] = 128;
  info.FStripByteCounts[0] = file.Size() - 128;
  // Fewer than 8 bits of colour index come one a byte, red, green, blue
  // and alpha as 24 bits.
  info.SetBitCount(bits == 32 ? 24 : bits >= 2 && bits <= 4 ? 8 : DeliveredBits(bits, false));

  const bool indexed = (bits >= 2 && bits <= 4) || bits == 8;
  if (indexed && version != 2 && version != 5) {
    info.FStatus = kRasterPcxPaletteVersion;
  } else if (!info.FDecodable) {
    info.FStatus = kRasterCompressionUnsupported;
  }
  // Rows without run-length coding are not ours to decode; as an unknown
  // compression (0) no row decoder writes them (taken as BMP rows, a depth
  // such as 15 bits would be widened beyond the delivered row).
  if (!info.FDecodable) info.FCompression = 0;
  // The row decoder takes these plane layouts, ExpandPcxLine the others
  // named; any other would be delivered as rows of the wrong form.
  const bool layout_known = DecodedLayout(plane_bits, planes) || ExpandedLayout(plane_bits, planes);
  if (!layout_known) SetImageStatus(info, kRasterCompressionUnsupported);
  if (SizeInRange(info) && layout_known) {
    // Each plane's line must hold the row, and the run-length data can give
    // at most kPcxMaxExpansion bytes per byte.
    const int64_t decoded = int64_t{planes} * line_bytes * info.Height();
    if (int64_t{line_bytes} * 8 < int64_t{info.Width()} * plane_bits ||
        decoded > kPcxMaxExpansion * (file.Size() - 128) + 64)
      SetImageStatus(info, kRasterUnusualTiff);
    // Data cut short before the first row is whole holds no picture (every
    // reader refuses it); one cut later is read with its rows, damaged.
    const int64_t data = std::min<int64_t>(file.Size() - 128, INT32_MAX);
    if (info.FDecodable && int64_t{planes} * line_bytes <= INT32_MAX &&
        PcxRleSkip(file.At(128), static_cast<int32_t>(data), planes * line_bytes) < 0)
      SetImageStatus(info, kRasterUnusualTiff);
  }
}

bool ExpandedPcxLayout(const TRasterInfo& info) {
  const int planes = info.FPcxPlanes;
  if (info.FCompression != kCompPcx || planes < 1) return false;
  return ExpandedLayout(info.FBitsPerPixel / planes, planes);
}

void ExpandPcxLine(uint8_t* Target, const uint8_t* Source, int32_t Width, int PlaneBits, int Planes,
                   int32_t LineBytes) {
  if (Width <= 0 || LineBytes <= 0 || PlaneBits <= 0) return;
  // The pixels the lines hold.
  const int32_t held =
      static_cast<int32_t>(std::min<int64_t>(Width, int64_t{LineBytes} * 8 / PlaneBits));
  if (PlaneBits == 8) {
    const uint8_t* red = Source;
    const uint8_t* green = Source + LineBytes;
    const uint8_t* blue = Source + 2 * int64_t{LineBytes};
    const uint8_t* alpha = Source + 3 * int64_t{LineBytes};
    for (int32_t x = 0; x < held; ++x) {
      Target[3 * x] = OnWhite(blue[x], alpha[x]);
      Target[3 * x + 1] = OnWhite(green[x], alpha[x]);
      Target[3 * x + 2] = OnWhite(red[x], alpha[x]);
    }
    std::memset(Target + 3 * int64_t{held}, 0xFF, 3 * static_cast<size_t>(Width - held));
    return;
  }
  const int mask = (1 << PlaneBits) - 1;
  for (int32_t x = 0; x < held; ++x) {
    const int64_t bit = int64_t{x} * PlaneBits;
    const int shift = 8 - PlaneBits - static_cast<int>(bit & 7);
    int v = 0;
    for (int p = 0; p < Planes; ++p)
      v |= ((Source[p * int64_t{LineBytes} + (bit >> 3)] >> shift) & mask) << (p * PlaneBits);
    Target[x] = static_cast<uint8_t>(v);
  }
  std::memset(Target + held, 0, static_cast<size_t>(Width - held));
}
