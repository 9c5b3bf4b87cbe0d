// The format scanners of the raster file reader for BMP, PCX, GIF, JPEG, PNG
// and JBIG2, and the whole-image decoders of the formats that are not decoded
// row by row in place (GIF frames, JPEG, PNG, JBIG2 pages).
//
// A scanner reads headers only and fills the descriptions: size, resolution,
// bit depth, compression, palette and where the pixel data lie. Every value
// taken from a file is checked before it is used: the scanners read the file
// through a bounded view, never past its end, and a size that the data
// cannot hold, or that would need more memory than a decoder may ask for,
// gives the image a negative status instead of an allocation.
#include "rasterctl/raster/RA_TRaster_Scan.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "rasterctl/raster/JPEGLib.h"
#include "rasterctl/raster/Jbig2Lib.h"
#include "rasterctl/raster/RA_Files.h"
#include "rasterctl/raster/RA_GIF_LZW.h"
#include "rasterctl/raster/RA_RGB.h"
#include "rasterctl/raster/RA_TRaster.h"
#include "rasterctl/raster/RA_Utils.h"
#include "rasterctl/raster/_Error.h"

// ---------------------------------------------------------------------------
// Colour tables

int ReadBmpPalette(const uint8_t* data, size_t size, int count, int entry_bytes, RGBQUAD* colors) {
  if (!data || count <= 0 || (entry_bytes != 3 && entry_bytes != 4)) return 0;
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(count, 256)),
                                                  size / static_cast<size_t>(entry_bytes)));
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = data + static_cast<size_t>(i) * entry_bytes;
    colors[i].rgbBlue = e[0];
    colors[i].rgbGreen = e[1];
    colors[i].rgbRed = e[2];
    if (entry_bytes == 4) colors[i].rgbReserved = e[3];
  }
  return n;
}

int ReadPcxPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors) {
  if (!data || count <= 0) return 0;
  const int n =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(count, 256)), size / 3));
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = data + static_cast<size_t>(i) * 3;
    colors[i].rgbRed = e[0];
    colors[i].rgbGreen = e[1];
    colors[i].rgbBlue = e[2];
  }
  return n;
}

int ReadGifPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors) {
  return ReadPcxPalette(data, size, count, colors);
}

namespace {

// The whole file, mapped read-only, as a bounded view: reads beyond its end
// give zeros.
class TFileView {
 public:
  TFileView(TRasterEngine& engine, const std::string& name) : engine_(engine) {
    data_ = MapFileReadOnly(engine, name, &size_);
    if (!data_) size_ = 0;
  }
  ~TFileView() {
    if (data_) UnmapFile(engine_, data_);
  }
  TFileView(const TFileView&) = delete;
  TFileView& operator=(const TFileView&) = delete;

  int64_t Size() const { return size_; }
  const uint8_t* At(int64_t pos) const { return data_ + pos; }
  // Bytes available from pos on (0 outside the file).
  int64_t Left(int64_t pos) const { return pos >= 0 && pos < size_ ? size_ - pos : 0; }
  uint8_t U8(int64_t pos) const { return Left(pos) >= 1 ? data_[pos] : 0; }
  uint32_t U16(int64_t pos) const { return uint32_t{U8(pos)} | uint32_t{U8(pos + 1)} << 8; }
  uint32_t U32(int64_t pos) const { return U16(pos) | U16(pos + 2) << 16; }
  int32_t S32(int64_t pos) const { return static_cast<int32_t>(U32(pos)); }

 private:
  TRasterEngine& engine_;
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

int DeliveredBits(int bits, bool bmp) {
  if (bits == 4) return 8;
  if (bmp && (bits == 16 || bits == 32)) return 24;
  return bits;
}

// Only for sizes that the description would accept otherwise: the status
// checks of the reader (width, height) come first.
bool SizeInRange(const TRasterInfo& info) {
  return info.Width() >= 1 && info.Height() >= 1 && info.Width() <= kRasterMaxDimension &&
         info.Height() <= kRasterMaxDimension;
}

// A width or height from a header as the description keeps it. Values far
// beyond the engine's limit are cut to 2^24: they are refused all the same
// (Validate), and every size computed from them stays within 64 bits.
int32_t HeaderSize(int64_t value) {
  constexpr int64_t kCut = int64_t{1} << 24;
  return static_cast<int32_t>(std::clamp<int64_t>(value, -kCut, kCut));
}

void SetStatus(TRasterInfo& info, int32_t status) {
  if (info.FStatus == 1) info.FStatus = status;
}

// The scan state of the GIF scanner (the logical screen of the file that is
// being scanned).
struct TGifScanState {
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  int32_t ScreenBits = 1;
  std::unique_ptr<THeaderBlock> ScreenHeader;
  bool FirstImage = true;
};

// GIF colour bits as the decoder delivers them: 1, 4 or 8.
int GifStoredBits(int bits) {
  if (bits == 2 || bits == 3) return 4;
  if (bits >= 5) return 8;
  return bits;
}

}  // namespace

// ---------------------------------------------------------------------------
// BMP

void TRaster::ScanBmp() {
  TRasterInfo& info = *FImages[0];
  TFileView file(FEngine, FFileName);
  if (file.Size() < 14) {
    FStatus = kRasterFileTooShort;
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
    SetStatus(info, kRasterUnusualTiff);
    return;
  }
  // Uncompressed pixels must be in the file: a header that promises more
  // rows than the file holds is damaged (the last row may lack its padding).
  if (!run_length && SizeInRange(info) && (delivered == 1 || delivered == 8 || delivered == 24)) {
    const int64_t row = RowBytesAligned(info.Width(), bits, 32);
    const int64_t needed = row * (info.Height() - 1) + RowBytesAligned(info.Width(), bits, 8);
    if (needed > available) SetStatus(info, kRasterUnusualTiff);
  }
}

// ---------------------------------------------------------------------------
// PCX

void TRaster::ScanPcx() {
  TRasterInfo& info = *FImages[0];
  TFileView file(FEngine, FFileName);
  if (file.Size() < 128) {
    FStatus = kRasterFileTooShort;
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

  if (info.FGrey) {
    SetGreyPalette(*info.FHeader, true, 1 << bits);
  } else if (bits == 4) {
    ReadPcxPalette(file.At(16), 48, 16, info.Colors());
  } else if (bits == 8 && file.Size() >= 128 + 769 && file.U8(file.Size() - 769) == 12) {
    ReadPcxPalette(file.At(file.Size() - 768), 768, 256, info.Colors());
  }
  info.FStripOffsets[0] = 128;
  info.FStripByteCounts[0] = file.Size() - 128;
  info.SetBitCount(DeliveredBits(bits, false));

  if ((bits == 4 || bits == 8) && version != 2 && version != 5) {
    info.FStatus = -42;
  } else if (!info.FDecodable) {
    info.FStatus = kRasterCompressionUnsupported;
  }
  // Rows without run-length coding are not ours to decode; as an unknown
  // compression (0) no row decoder writes them (taken as BMP rows, a depth
  // such as 15 bits would be widened beyond the delivered row).
  if (!info.FDecodable) info.FCompression = 0;
  // The row decoder takes these plane layouts; any other would be delivered
  // as rows of the wrong form.
  const bool layout_known = (plane_bits == 1 && (planes == 1 || planes == 4)) ||
                            (plane_bits == 8 && (planes == 1 || planes == 3));
  if (!layout_known) SetStatus(info, kRasterCompressionUnsupported);
  if (SizeInRange(info) && layout_known) {
    // Each plane's line must hold the row, and the run-length data can give
    // at most kPcxMaxExpansion bytes per byte.
    const int64_t decoded = int64_t{planes} * line_bytes * info.Height();
    if (int64_t{line_bytes} * 8 < int64_t{info.Width()} * plane_bits ||
        decoded > kPcxMaxExpansion * (file.Size() - 128) + 64)
      SetStatus(info, kRasterUnusualTiff);
  }
}

// ---------------------------------------------------------------------------
// GIF

void TRaster::ScanGif() {
  TGifScanState& state = FEngine.State<TGifScanState>();
  TFileView file(FEngine, FFileName);
  state.FirstImage = true;
  state.ScreenWidth = static_cast<int32_t>(file.U16(6));
  state.ScreenHeight = static_cast<int32_t>(file.U16(8));
  const uint8_t flags = file.U8(10);
  state.ScreenBits = (flags & 7) + 1;
  state.ScreenHeader = std::make_unique<THeaderBlock>();
  std::memset(state.ScreenHeader.get(), 0, sizeof(THeaderBlock));
  SetBitmapInfoHeader(state.ScreenHeader->Header, state.ScreenWidth, state.ScreenHeight,
                      state.ScreenBits, 0, 0);
  int64_t pos = 13;
  if (flags & 0x80) {
    const int count = 1 << state.ScreenBits;
    ReadGifPalette(file.At(std::min(pos, file.Size())), static_cast<size_t>(file.Left(pos)), count,
                   state.ScreenHeader->Colors);
    pos += 3 * int64_t{count};
  }
  while (pos < file.Size()) {
    const uint8_t introducer = file.U8(pos++);
    if (introducer == 0x21) {
      pos = ScanGifExtension(file.At(0), file.Size(), pos);
    } else if (introducer == 0x2C) {
      pos = ScanGifImage(file.At(0), file.Size(), pos);
    } else if (introducer == 0x00 || introducer == 0x3B) {
      break;
    }
  }
  // A file without any image descriptor has nothing to decode (its first
  // description would otherwise stand for rows read from the file header).
  if (state.FirstImage) {
    TRasterInfo& info = *FImages[0];
    info.FCompression = kCompGif;
    info.FStatus = kRasterUnusualTiff;
  }
  state.ScreenHeader.reset();
}

int64_t TRaster::ScanGifExtension(const uint8_t* data, int64_t size, int64_t pos) {
  // The label, then the sub-blocks. No extension (graphic control, comment,
  // application) changes the descriptions.
  pos += 1;
  while (pos < size) {
    const uint8_t length = data[pos++];
    if (length == 0) break;
    pos += length;
  }
  return std::min(pos, size);
}

int64_t TRaster::ScanGifImage(const uint8_t* data, int64_t size, int64_t pos) {
  TGifScanState& state = FEngine.State<TGifScanState>();
  if (!state.FirstImage) FImages.push_back(std::make_unique<TRasterInfo>());
  state.FirstImage = false;
  TRasterInfo& info = *FImages.back();
  auto u8 = [&](int64_t at) -> uint8_t { return at >= 0 && at < size ? data[at] : 0; };
  info.FCompression = kCompGif;
  info.FDecodable = true;
  info.SetPelsPerMeter(0, 0);
  for (int i = 0; i < 9; ++i) info.FGifDescriptor[i] = u8(pos + i);
  pos += 9;
  const TGifDescriptor descriptor = GifParseDescriptor(info.FGifDescriptor);
  info.SetWidth(descriptor.Width);
  info.SetHeight(descriptor.Height);
  const bool local_table = (descriptor.Flags & 0x80) != 0;
  const int table_bits = (descriptor.Flags & 7) + 1;
  const int bits = GifStoredBits(local_table ? table_bits : state.ScreenBits);
  info.FBitsPerPixel = bits;
  info.SetBitCount(bits == 4 ? 8 : bits);
  if (local_table) {
    const int count = 1 << table_bits;
    const int64_t left = pos < size ? size - pos : 0;
    ReadGifPalette(data + std::min(pos, size), static_cast<size_t>(left), count, info.Colors());
    pos += 3 * int64_t{count};
  } else {
    std::memcpy(info.Colors(), state.ScreenHeader->Colors, sizeof info.FHeader->Colors);
  }
  info.FGifHeader = std::make_unique<THeaderBlock>();
  std::memset(info.FGifHeader.get(), 0, sizeof(THeaderBlock));
  SetBitmapInfoHeader(info.FGifHeader->Header, descriptor.Width, descriptor.Height, bits, 0, 0);
  std::memcpy(info.FGifHeader->Colors, info.Colors(), sizeof info.FHeader->Colors);
  // Bilevel rows are delivered in the engine's form (1 = white): a frame
  // whose colour 0 is the lighter one is delivered inverted, with a black
  // and white palette.
  if (bits == 1) {
    info.FInverted = Luminance(info.Colors()[0]) > Luminance(info.Colors()[1]);
    SetGreyPalette(*info.FHeader, true, 2);
  }

  // The image data: the minimum code size byte, then sub-blocks.
  const int64_t start = std::min(pos, size);
  info.FStripOffsets[0] = start;
  pos = pos + 1;
  while (pos < size) {
    const uint8_t length = data[pos++];
    if (length == 0) break;
    pos += length;
  }
  pos = std::min(pos, size);
  info.FStripByteCounts[0] = pos - start;
  info.FTopDown = false;

  // The frame is decoded whole: its pixels must fit what a decoder may ask
  // for, and what the data can give.
  if (SizeInRange(info)) {
    const int64_t pixels = int64_t{info.Width()} * info.Height();
    const int64_t block = 40 + 1024 + RowBytesAligned(info.Width(), bits, 32) * info.Height();
    if (block + pixels > kMaxWholeImageBytes)
      SetStatus(info, kRasterOutOfMemory);
    else if (pixels > kGifMaxExpansion * (pos - start) + 4096)
      SetStatus(info, kRasterUnusualTiff);
  }
  return pos;
}

bool TRaster::DecodeGifFrame() {
  TRasterInfo* info = Image();
  if (!info || info->FStatus != 1 || !info->FGifHeader) {
    NoteDecodeDamage(info && info->FStatus != 1 ? info->FStatus : kRasterUnusualTiff);
    return false;
  }
  // The frame block has the frame's own size, so the frame is placed at its
  // top left corner: its offset on the logical screen would cut off as many
  // columns and rows at the far edges.
  uint8_t descriptor[9];
  std::memcpy(descriptor, info->FGifDescriptor, sizeof descriptor);
  std::memset(descriptor, 0, 4);
  std::vector<uint8_t> block;
  try {
    block = GifDecodeImage(FFileName, descriptor, info->FStripOffsets[0], *info->FGifHeader);
  } catch (const std::bad_alloc&) {
    block.clear();
  }
  if (block.empty()) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  SetDecodeHeap(std::move(block));
  return FDecodeBuffer != nullptr;
}

// ---------------------------------------------------------------------------
// JPEG

namespace {

// Pixels per metre from a JFIF density.
int32_t DensityToPelsPerMeter(int32_t unit, int32_t density) {
  if (density <= 0) return 0;
  if (unit == 1) return DpiToPelsPerMeter(density);
  if (unit == 2) return static_cast<int32_t>(std::min<int64_t>(int64_t{density} * 100, INT32_MAX));
  return 0;
}

}  // namespace

void TRaster::ScanJpeg() {
  TRasterInfo& info = *FImages[0];
  info.FCompression = kCompJpegFile;
  info.FDecodable = true;
  JpegParams params;
  DecompressJPG(FFileName.c_str(), &params, 0);
  info.SetWidth(HeaderSize(params.Width));
  info.SetHeight(HeaderSize(params.Height));
  info.FBitsPerPixel = params.Bits;
  info.SetBitCount(std::min(24, params.Bits));
  info.FGrey = params.Grey != 0;
  info.SetPelsPerMeter(DensityToPelsPerMeter(params.DensityUnit, params.XDensity),
                       DensityToPelsPerMeter(params.DensityUnit, params.YDensity));
  if (info.FGrey) SetGreyPalette(*info.FHeader, true, 256);
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
  if (SizeInRange(info) &&
      RowBytesAligned(info.Width(), std::max(params.Bits, 1), 8) * info.Height() + 768 >
          kMaxWholeImageBytes)
    SetStatus(info, kRasterOutOfMemory);
}

bool TRaster::DecodeJpeg() {
  TRasterInfo* info = Image();
  if (!info || info->FStatus != 1) {
    NoteDecodeDamage(info ? info->FStatus : kRasterUnusualTiff);
    return false;
  }
  JpegParams params;
  HGLOBAL block = DecompressJPG(FFileName.c_str(), &params, info->Width() + info->Height());
  if (!block) {
    NoteDecodeDamage(kRasterUnusualTiff);
    return false;
  }
  // The rows must be the ones the description promises.
  const int64_t rows_bytes = info->FFileRowBytes * info->Height();
  if (params.Width != info->Width() || params.Height != info->Height() ||
      params.Bits != info->FBitsPerPixel || static_cast<int64_t>(GlobalSize(block)) < rows_bytes) {
    GlobalFree(block);
    NoteDecodeDamage(kRasterUnusualTiff);
    return false;
  }
  if (!SetDecodeBlock(block)) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  // An 8-bit colour image brings its palette after the rows.
  if (!info->FGrey && info->BitCount() == 8 && FDecodeSize >= rows_bytes + 768) {
    ReadPcxPalette(FDecodeBuffer + rows_bytes, 768, 256, info->Colors());
    ReplacePaletteHandle(info->FPalette, info->Colors(), 256, info->FLightIndex);
  }
  return true;
}

// ---------------------------------------------------------------------------
// PNG through libpng

namespace {

struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~TPngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// libpng reports through longjmp; nothing is printed.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The PNG header: size, bit depth, colour type and interlace method. False
// when the file is no PNG libpng can read.
bool ReadPngHeader(TPngReader& r, const char* name, png_uint_32& width, png_uint_32& height,
                   int& depth, int& colour, int& interlace) {
  r.file = std::fopen(name, "rb");
  if (!r.file) return false;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  if (setjmp(png_jmpbuf(r.png))) return false;
  // The engine's own limits apply; libpng need not refuse first.
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  width = png_get_image_width(r.png, r.info);
  height = png_get_image_height(r.png, r.info);
  depth = png_get_bit_depth(r.png, r.info);
  colour = png_get_color_type(r.png, r.info);
  interlace = png_get_interlace_type(r.png, r.info);
  return true;
}

// One RGBA row (blue, green, red, alpha after png_set_bgr) onto white into
// blue, green, red bytes.
void CompositeOnWhite(uint8_t* target, const uint8_t* source, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; ++x) {
    const unsigned a = source[4 * x + 3];
    for (int c = 0; c < 3; ++c) {
      const unsigned v = source[4 * x + c];
      target[3 * x + c] =
          static_cast<uint8_t>(a == 255 ? v : (v * a + 255 * (255 - a) + 127) / 255);
    }
  }
}

// The same for 16-bit samples (big-endian, as PNG stores them): composited
// at 16 bits, then rounded to 8.
void CompositeOnWhite16(uint8_t* target, const uint8_t* source, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; ++x) {
    const uint8_t* p = source + 8 * x;
    const uint64_t a = uint64_t{p[6]} << 8 | p[7];
    for (int c = 0; c < 3; ++c) {
      const uint64_t v = uint64_t{p[2 * c]} << 8 | p[2 * c + 1];
      const uint64_t v16 = (v * a + 65535 * (65535 - a) + 32767) / 65535;
      target[3 * x + c] = static_cast<uint8_t>((v16 * 255 + 32767) / 65535);
    }
  }
}

// Bytes of one expanded RGBA row: 8-bit samples, or 16-bit ones.
int64_t PngWorkPixelBytes(int depth) {
  return depth == 16 ? 8 : 4;
}

// Decodes the whole image into rows of `stride` bytes (blue, green, red)
// at target, top row first. rgba is work space: one expanded row, or the
// whole image for an interlaced file.
bool ReadPngRows(TPngReader& r, uint8_t* target, int64_t stride, png_uint_32 width,
                 png_uint_32 height, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  const int depth = png_get_bit_depth(r.png, r.info);
  const int colour = png_get_color_type(r.png, r.info);
  // Palettes and low grey depths expanded, a transparent colour to an alpha
  // channel, grey to RGB, and an opaque alpha where the file has none: every
  // row arrives as RGBA of 8 bits, or of 16 bits for 16-bit files (which are
  // reduced to 8 bits after compositing).
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(r.png);
  png_set_filler(r.png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_bgr(r.png);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const size_t row_bytes = static_cast<size_t>(width) * PngWorkPixelBytes(depth);
  if (png_get_rowbytes(r.png, r.info) != row_bytes) return false;
  auto composite = depth == 16 ? CompositeOnWhite16 : CompositeOnWhite;
  if (passes > 1) {
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + y * row_bytes;
    png_read_image(r.png, rows.data());
    for (png_uint_32 y = 0; y < height; ++y) composite(target + y * stride, rows[y], width);
  } else {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(r.png, rgba.data(), nullptr);
      composite(target + y * stride, rgba.data(), width);
    }
  }
  png_read_end(r.png, nullptr);
  return true;
}

}  // namespace

void TRaster::ScanPng() {
  TRasterInfo& info = *FImages[0];
  info.FCompression = kCompPng;
  info.FDecodable = true;
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
  TPngReader reader;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  if (!ReadPngHeader(reader, FFileName.c_str(), width, height, depth, colour, interlace)) {
    // A file that libpng cannot read has no size.
    info.SetWidth(0);
    info.SetHeight(0);
    return;
  }
  info.SetWidth(HeaderSize(width));
  info.SetHeight(HeaderSize(height));
  info.FBitsPerPixel = depth;
  info.FGrey = colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (info.FGrey) SetGreyPalette(*info.FHeader, true, 256);
  if (SizeInRange(info)) {
    // The delivered rows, and the RGBA work rows (the whole image when
    // interlaced), within the decoder's limit; the filtered rows within what
    // the file's zlib data can give.
    const int64_t w = info.Width(), h = info.Height();
    const int64_t rows = RowBytesAligned(w, 24, 32) * h;
    const int64_t work = PngWorkPixelBytes(depth) * w * (interlace != PNG_INTERLACE_NONE ? h : 1);
    const int64_t channels = colour == PNG_COLOR_TYPE_RGB          ? 3
                             : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    const int64_t filtered = (RowBytesAligned(w, channels * depth, 8) + 1) * h;
    if (rows + work > kMaxWholeImageBytes)
      SetStatus(info, kRasterOutOfMemory);
    else if (filtered > kZlibMaxExpansion * FileSizeOf(FFileName) + 65536)
      SetStatus(info, kRasterUnusualTiff);
  }
}

bool TRaster::DecodePng() {
  TRasterInfo* info = Image();
  if (!info || info->FStatus != 1) {
    NoteDecodeDamage(info ? info->FStatus : kRasterUnusualTiff);
    return false;
  }
  TPngReader reader;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  if (!ReadPngHeader(reader, FFileName.c_str(), width, height, depth, colour, interlace) ||
      width != static_cast<png_uint_32>(info->Width()) ||
      height != static_cast<png_uint_32>(info->Height())) {
    NoteDecodeDamage(kRasterUnusualTiff);
    return false;
  }
  const int64_t stride = RowBytesAligned(width, 24, 32);
  HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(stride * height));
  if (!SetDecodeBlock(handle)) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  try {
    const bool whole = interlace != PNG_INTERLACE_NONE;
    rgba.resize(static_cast<size_t>(width) * PngWorkPixelBytes(depth) * (whole ? height : 1));
    if (whole) rows.resize(height);
  } catch (const std::bad_alloc&) {
    FreeDecodeBuffer();
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  // A damaged file keeps the rows decoded so far (the rest stays black, as
  // the block is zero-filled) and is reported as damaged.
  if (!ReadPngRows(reader, FDecodeBuffer, stride, width, height, rgba, rows))
    NoteDecodeDamage(kRasterUnusualTiff);
  return true;
}

// ---------------------------------------------------------------------------
// JBIG2

void TRaster::ScanJbig2() {
  TRasterInfo& info = *FImages[0];
  info.FCompression = kCompJbig2;
  info.FDecodable = true;
  // The decoder delivers rows in the engine's bilevel form already (1 =
  // white), so they are taken as they are.
  info.FInverted = false;
  Jbig2PageRecord page;
  HGLOBAL block = DecompressJB2(FFileName.c_str(), &page, 1);
  const int64_t needed = RowBytesAligned(std::max(page.Width, 0), 1, 8) * std::max(page.Height, 0);
  if (block && static_cast<int64_t>(GlobalSize(block)) < needed) {
    GlobalFree(block);
    block = nullptr;
    page = Jbig2PageRecord{};
  }
  // The page stays decoded until the rows are read.
  FreeDecodeBuffer();
  FDecodeHandle = block;
  info.SetWidth(HeaderSize(page.Width));
  info.SetHeight(HeaderSize(page.Height));
  info.FBitsPerPixel = 1;
  info.SetBitCount(1);
  info.SetPelsPerMeter(0, 0);
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
}

bool TRaster::DecodeJbig2() {
  TRasterInfo* info = Image();
  if (!info || info->FStatus != 1) {
    NoteDecodeDamage(info ? info->FStatus : kRasterUnusualTiff);
    return false;
  }
  // The block of the scan, unless it was released since.
  HGLOBAL block = FDecodeBuffer ? nullptr : FDecodeHandle;
  if (block) FDecodeHandle = nullptr;
  Jbig2PageRecord page{info->Width(), info->Height()};
  if (!block) {
    block = DecompressJB2(FFileName.c_str(), &page, 1);
    if (!block) {
      NoteDecodeDamage(kRasterUnusualTiff);
      return false;
    }
  }
  const int64_t needed = info->FFileRowBytes * info->Height();
  if (page.Width != info->Width() || page.Height != info->Height() ||
      static_cast<int64_t>(GlobalSize(block)) < needed) {
    GlobalFree(block);
    NoteDecodeDamage(kRasterUnusualTiff);
    return false;
  }
  if (!SetDecodeBlock(block)) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  return true;
}
