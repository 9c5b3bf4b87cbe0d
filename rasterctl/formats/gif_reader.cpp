#include "rasterctl/formats/gif_reader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "rasterctl/codecs/gif_lzw.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/file_view.h"
#include "rasterctl/formats/scan_limits.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// GIF colour bits as the decoder delivers them: 1, 4 or 8.
int GifStoredBits(int bits) {
  if (bits == 2 || bits == 3) return 4;
  if (bits >= 5) return 8;
  return bits;
}

}  // namespace

void ScanGifFile(const std::string& FileName, std::vector<std::unique_ptr<TRasterInfo>>& FImages) {
  TGifScanState state;
  TFileView file(FileName);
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
      pos = ScanGifExtension(state, file.At(0), file.Size(), pos);
    } else if (introducer == 0x2C) {
      pos = ScanGifImage(state, FImages, file.At(0), file.Size(), pos);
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
}

int64_t ScanGifExtension(TGifScanState& state, const uint8_t* data, int64_t size, int64_t pos) {
  // The label, then the sub-blocks. A graphic control extension (label
  // 0xF9, a block of four bytes: flags, delay, transparent index) gives the
  // next image its transparent colour; no other extension (comment,
  // application) changes the descriptions.
  constexpr uint8_t kGraphicControl = 0xF9;
  if (pos + 5 < size && data[pos] == kGraphicControl && data[pos + 1] >= 4)
    state.Transparent = (data[pos + 2] & 1) ? data[pos + 5] : -1;
  pos += 1;
  while (pos < size) {
    const uint8_t length = data[pos++];
    if (length == 0) break;
    pos += length;
  }
  return std::min(pos, size);
}

int64_t ScanGifImage(TGifScanState& state, std::vector<std::unique_ptr<TRasterInfo>>& FImages,
                     const uint8_t* data, int64_t size, int64_t pos) {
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
  // Transparent pixels show the white the engine composes transparency on
  // (their stored colour is none that any reader shows). Bilevel frames
  // come in black and white: one of white and transparent pixels only (all
  // white) keeps its colours, as its rows cannot hold one colour twice.
  const int32_t transparent = state.Transparent;
  state.Transparent = -1;
  constexpr RGBQUAD kWhite = {255, 255, 255, 0};
  auto white = [](const RGBQUAD& c) {
    return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255;
  };
  if (transparent >= 0 && transparent < (1 << (local_table ? table_bits : state.ScreenBits)) &&
      !(bits == 1 && white(info.Colors()[1 - transparent])))
    info.Colors()[transparent] = kWhite;
  info.FGifHeader = std::make_unique<THeaderBlock>();
  std::memset(info.FGifHeader.get(), 0, sizeof(THeaderBlock));
  SetBitmapInfoHeader(info.FGifHeader->Header, descriptor.Width, descriptor.Height, bits, 0, 0);
  std::memcpy(info.FGifHeader->Colors, info.Colors(), sizeof info.FHeader->Colors);
  // Bilevel rows are delivered in the engine's form (1 = white): a frame
  // whose colour 0 is the lighter one is delivered inverted, with a black
  // and white palette.
  if (bits == 1) {
    info.FInverted = BilevelInverted(info.Colors()[0], info.Colors()[1]);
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
      SetImageStatus(info, kRasterOutOfMemory);
    else if (pixels > kGifMaxExpansion * (pos - start) + 4096)
      SetImageStatus(info, kRasterUnusualTiff);
  }
  return pos;
}

bool DecodeGifFrame(const std::string& FileName, const TRasterInfo* info, TDecodeBuffer& Out) {
  if (!ImageCanBeDecoded(info, Out)) return false;
  if (!info->FGifHeader) {
    Out.NoteDamage(kRasterUnusualTiff);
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
    block = GifDecodeImage(FileName, descriptor, info->FStripOffsets[0], *info->FGifHeader);
  } catch (const std::bad_alloc&) {
    block.clear();
  }
  if (block.empty()) {
    Out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  Out.SetHeap(std::move(block));
  return Out.Data() != nullptr;
}

std::vector<uint8_t> GifDecodeImage(const std::string& FileName, const uint8_t Descriptor[9],
                                    int64_t DataOffset, const THeaderBlock& Header) {
  std::vector<uint8_t> block;
  const BITMAPINFOHEADER& bih = Header.Header;
  const int B = bih.biBitCount;
  if (bih.biWidth <= 0 || bih.biHeight <= 0 || (B != 1 && B != 4 && B != 8)) return block;
  const size_t colors = size_t{1} << B;
  // The size is taken from the canvas, not from biSizeImage, so that a
  // header with a short image size cannot let rows be written past the end.
  const size_t image = GifRowStride(bih.biWidth, B) * static_cast<size_t>(bih.biHeight);
  if (image > (size_t{1} << 31)) return block;
  try {
    block.assign(40 + 4 * colors + image, 0);
  } catch (const std::bad_alloc&) {
    return {};
  }
  std::memcpy(block.data(), &bih, 40);
  std::memcpy(block.data() + 40, Header.Colors, 4 * colors);

  // The data run to the zero-length sub-block; read them one by one.
  std::FILE* f = std::fopen(FileName.c_str(), "rb");
  if (!f) return block;
  std::vector<uint8_t> data;
  if (DataOffset >= 0 && std::fseek(f, static_cast<long>(DataOffset), SEEK_SET) == 0) {
    int c = std::fgetc(f);
    if (c != EOF) {
      data.push_back(static_cast<uint8_t>(c));
      for (;;) {
        c = std::fgetc(f);
        if (c == EOF) break;
        const size_t n = static_cast<size_t>(c);
        const size_t at = data.size();
        data.resize(at + 1 + n);
        data[at] = static_cast<uint8_t>(n);
        if (n == 0) break;
        const size_t got = std::fread(data.data() + at + 1, 1, n, f);
        if (got < n) {
          data.resize(at + 1 + got);
          break;
        }
      }
    }
  }
  std::fclose(f);
  if (!data.empty()) {
    BITMAPINFOHEADER canvas = bih;
    GifDecodeFrame(block.data() + 40 + 4 * colors, image, canvas, GifParseDescriptor(Descriptor),
                   data.data(), data.size());
  }
  return block;
}
