// The region copy of the in-memory raster (TCRaster's members CopyRegionFrom,
// CombineRegionRow, LoadFromDib and PasteFromClipboard): filling the rows of
// a raster from elsewhere, a rectangle of another raster (cutting, pasting,
// saving a rectangle, BMP rows), a packed DIB in a global memory block and
// the host's clipboard; and the copy of a rectangle onto the clipboard as a
// DIB.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/win/global_memory.h"
#include "rasterctl/codecs/rle.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

int32_t EffectiveBits(int32_t bits) {
  return bits == 4 ? 8 : bits;
}

// Column of the first 0 bit at or after x (limit when none before it).
int32_t NextBlack(const uint8_t* row, int32_t x, int32_t limit) {
  while (x < limit) {
    if ((x & 7) == 0) {
      while (x + 8 <= limit && row[x >> 3] == 0xFF) x += 8;
      if (x >= limit) break;
    }
    if (!(row[x >> 3] & (0x80u >> (x & 7)))) return x;
    ++x;
  }
  return limit;
}

// Column of the first 1 bit at or after x (limit when none before it).
int32_t NextWhite(const uint8_t* row, int32_t x, int32_t limit) {
  while (x < limit) {
    if ((x & 7) == 0) {
      while (x + 8 <= limit && row[x >> 3] == 0x00) x += 8;
      if (x >= limit) break;
    }
    if (row[x >> 3] & (0x80u >> (x & 7))) return x;
    ++x;
  }
  return limit;
}

constexpr const char* kClipboardRefused =
    "Kann Bild nicht in die Zwischenablage kopieren. Verwenden Sie den Befehl 'Kopieren in neues "
    "Fenster'.";

// The clipboard DIB being built: the raster's header (with its size of the
// image), its colours, then the rows bottom-up as they are appended.
struct TClipboardDib {
  std::vector<uint8_t> Bytes;
};

// The header and colours of the raster's DIB in a block of the whole size;
// null (and the refusal shown, silent or not) when the DIB reaches the
// colour memory limit or cannot be had.
std::unique_ptr<TClipboardDib> AllocClipboardDib(TCRaster& raster) {
  const int32_t bits = raster.GetBitCount();
  const int64_t palette = bits == 24 ? 0 : 4 * (int64_t{1} << bits);
  const int64_t image = raster.GetImageBytes();
  const int64_t size = 40 + palette + image;
  TRasterEngine& engine = raster.FEngine;
  std::unique_ptr<TClipboardDib> dib;
  if (size < int64_t{engine.RasterSettings.MaxColorMB} * 1048576) {
    dib = std::make_unique<TClipboardDib>();
    try {
      dib->Bytes.reserve(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      dib.reset();
    }
  }
  if (!dib) {
    const TSilentMessages shown(engine, false);
    MsgBoxError(engine, kClipboardRefused);
    return nullptr;
  }
  BITMAPINFOHEADER h = raster.FInfo->Header().Header;
  h.biSize = 40;
  h.biWidth = raster.GetWidth();
  h.biHeight = raster.GetHeight();
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = 0;
  h.biSizeImage = static_cast<DWORD>(std::min<int64_t>(image, UINT32_MAX));
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  const auto* head = reinterpret_cast<const uint8_t*>(&h);
  dib->Bytes.insert(dib->Bytes.end(), head, head + 40);
  const auto* colours = reinterpret_cast<const uint8_t*>(raster.GetPalette());
  dib->Bytes.insert(dib->Bytes.end(), colours, colours + palette);
  return dib;
}

// Hands the DIB to the host's clipboard; the block goes either way.
void PutClipboardDib(TRasterEngine& engine, std::unique_ptr<TClipboardDib> dib) {
  engine.Host().SetClipboardDib(dib->Bytes.data(), dib->Bytes.size());
}

}  // namespace

HGLOBAL ClipboardDibBlock(TRasterEngine& Engine) {
  const std::vector<uint8_t> dib = Engine.Host().ClipboardDib();
  if (dib.size() < 40) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  if (!block) return nullptr;
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, dib.data(), dib.size());
    GlobalUnlock(block);
  }
  return block;
}

void TCRaster::PasteFromClipboard() {
  FStatus = 2;
  FImageKind = kRasterImageKind;
  HGLOBAL block = ClipboardDibBlock(FEngine);
  LoadFromDib(block);
  if (block) GlobalFree(block);
}

int32_t TCRaster::CopyRegionFrom(int32_t DstX, int32_t DstY, int32_t Width, int32_t Height,
                                 TCRaster& Source, int32_t SrcLeft, int32_t SrcTop,
                                 bool ToClipboard, CSafeFileWriter* File, TWriteFileBuf* Writer,
                                 const TRasterProgress& Progress) {
  if (EffectiveBits(Source.GetBitCount()) != EffectiveBits(GetBitCount())) return 1;
  const int32_t x0 = std::max(0, DstX);
  const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(GetWidth(), int64_t{DstX} + Width) - 1);
  const int32_t y0 = std::max(0, DstY);
  const int32_t y1 =
      static_cast<int32_t>(std::min<int64_t>(GetHeight(), int64_t{DstY} + Height) - 1);
  if (x1 < x0 || y1 < y0) return 1;
  const int32_t length =
      static_cast<int32_t>(std::min<int64_t>(x1 - x0 + 1, int64_t{Source.GetWidth()} - SrcLeft));
  if (length < 1) return 1;
  std::unique_ptr<TClipboardDib> dib;
  if (ToClipboard) {
    dib = AllocClipboardDib(*this);
    if (!dib) return kRasterOutOfMemory;
  }

  // Into a file or onto the clipboard every row goes, bottom row first.
  const bool to_file = Writer != nullptr && File != nullptr;
  const bool bottom_up = to_file || dib;
  const int32_t row_bytes = GetRowBytes();
  // The source row is expanded apart from FRowBuffer, so that a raster can
  // copy from itself.
  const int64_t source_bytes =
      std::max<int64_t>(Source.FRowBufferSize,
                        RowBytesAligned(std::max(Source.GetWidth(), 0), Source.GetBitCount(), 32));
  std::vector<uint8_t> source_row(static_cast<size_t>(source_bytes) + 8, 255);
  const int32_t total = y1 - y0 + 1;
  for (int32_t step = 0; step < total; ++step) {
    // DIB order (bottom row first) into a file, top row first into rows.
    const int32_t y = bottom_up ? y1 - step : y0 + step;
    const int64_t src_y = int64_t{y} - DstY + SrcTop;
    const bool inside = src_y >= 0 && src_y < Source.Count();
    if (inside) {
      std::fill(source_row.begin(), source_row.end(), uint8_t{255});
      Source.LoadRowInto(static_cast<int32_t>(src_y), source_row.data(), Source.GetRowBytes());
      CombineRegionRow(Source, source_row.data(), y, DstX, SrcLeft, Width, x0, x1, length);
    } else if (bottom_up) {
      // A file needs every row; rows outside the source are background.
      std::fill_n(FRowBuffer.begin(), row_bytes,
                  static_cast<uint8_t>(GetBitCount() == 8 ? GetBackgroundIndex() : 255));
    }
    if (dib) {
      dib->Bytes.insert(dib->Bytes.end(), FRowBuffer.data(), FRowBuffer.data() + row_bytes);
    } else if (to_file) {
      if (Writer->Write(*File, FRowBuffer.data(), static_cast<size_t>(row_bytes)) < 0)
        return kRasterDiskFull;
    } else if (inside) {
      StoreRowFrom(FRowBuffer.data(), row_bytes, 0, y, kCompNone);
    }
    if (Progress) Progress(y1 - y, total, 1);
  }
  if (dib) PutClipboardDib(FEngine, std::move(dib));
  return 1;
}

void TCRaster::CombineRegionRow(TCRaster& Source, const uint8_t* SrcPixels, int32_t DstRow,
                                int32_t DstX, int32_t SrcLeft, int32_t Width, int32_t X0,
                                int32_t X1, int32_t Length) {
  const int32_t bits = EffectiveBits(GetBitCount());
  uint8_t* dst = FRowBuffer.data();
  const int32_t row_bytes = GetRowBytes();
  if (bits == 1) {
    std::fill_n(dst, row_bytes, uint8_t{255});
    // Black runs of the source between the columns that land in X0..X1.
    const int64_t shift = int64_t{DstX} - SrcLeft;
    const int32_t from = static_cast<int32_t>(std::max<int64_t>(0, X0 - shift));
    const int32_t to = static_cast<int32_t>(
        std::min<int64_t>({int64_t{Source.GetWidth()}, int64_t{SrcLeft} + Width, X1 - shift + 1}));
    int32_t x = from;
    while (x < to) {
      const int32_t a = NextBlack(SrcPixels, x, to);
      if (a >= to) break;
      const int32_t b = NextWhite(SrcPixels, a, to);
      SetBitSpan(dst, static_cast<int32_t>(a + shift), static_cast<int32_t>(b - 1 + shift), 0);
      x = b;
    }
    return;
  }
  const int32_t pixel = bits == 24 ? 3 : 1;
  const uint32_t mode = PasteMode(FEngine);
  if (mode == kPasteWhiteness)
    std::fill_n(dst, row_bytes, static_cast<uint8_t>(bits == 24 ? 255 : GetBackgroundIndex()));
  else
    LoadRow(DstRow);
  const int32_t off = std::min(0, SrcLeft);
  int64_t count = int64_t{Length} + off;
  const int64_t src_x = int64_t{SrcLeft} - off;
  const int64_t dst_x = int64_t{X0} - off;
  count = std::min({count, int64_t{GetWidth()} - dst_x, int64_t{Source.GetWidth()} - src_x});
  if (count <= 0 || dst_x < 0 || src_x < 0) return;
  uint8_t* d = dst + dst_x * pixel;
  const uint8_t* s = SrcPixels + src_x * pixel;
  const int32_t n = static_cast<int32_t>(count);
  if (mode == kPasteSrcAnd) {
    if (bits == 24)
      AndBytes(d, s, n * 3);
    else if (FPasteMapped)
      MergeNonWhiteRow(d, s, n, Source.GetPalette());
    else
      MergeDarkerRow(d, s, n, Source.GetPalette());
  } else {
    std::memcpy(d, s, static_cast<size_t>(n) * pixel);
  }
}

void TCRaster::LoadFromDib(HGLOBAL Dib) {
  FStatus = 2;
  FImageKind = kRasterImageKind;
  if (!Dib) {
    FillEmptyRows(255);
    return;
  }
  const auto* base = static_cast<const uint8_t*>(GlobalLock(Dib));
  if (!base) {
    FillEmptyRows(255);
    return;
  }
  const int64_t size = static_cast<int64_t>(GlobalSize(Dib));
  BITMAPINFOHEADER h{};
  if (size >= static_cast<int64_t>(sizeof h)) std::memcpy(&h, base, sizeof h);
  const int32_t code = FInfo->FCompressionCode;
  const int32_t dib_bits = FInfo->FFileBitCount;
  const int32_t width = GetWidth();
  int64_t pos = (code == kCompBmpBitFields16 || code == kCompBmpBitFields32)
                    ? int64_t{h.biSize} + 12
                    : int64_t{h.biSize} + 4 * int64_t{FInfo->FPaletteCount};
  const int32_t row_bytes = GetRowBytes();
  uint8_t* buf = FRowBuffer.data();
  const int32_t height = Count();

  // Run lengths and bit fields exist only at their own depths; any other
  // pairing would decode rows of another size than the raster's.
  const bool fields = code == kCompBmpBitFields16 || code == kCompBmpBitFields32;
  const bool coherent =
      (code == kCompBmpRle8 && dib_bits == 8) || (code == kCompBmpRle4 && dib_bits == 4) ||
      (code == kCompDib4 && dib_bits == 4) || (code == kCompNone && dib_bits != 4) ||
      (fields && (dib_bits == 16 || dib_bits == 32));
  if (!coherent) {
    FStatus = kRasterCannotLoadColour;
  } else if (dib_bits == 1 || dib_bits == 4 || dib_bits == 8 || dib_bits == 24) {
    std::vector<uint8_t> nibbles(static_cast<size_t>(width) / 2 + 8, 0);
    for (int32_t y = 0; y < height && pos < size; ++y) {
      const int64_t left = size - pos;
      const int32_t avail = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
      const uint8_t* p = base + pos;
      int64_t used = 0;
      if (code == kCompDib4) {
        const int64_t file_row = RowBytesAligned(width, 4, 32);
        if (left < file_row) break;
        NibblesToBytes(buf, p, width);
        used = file_row;
      } else if (code == kCompBmpRle8) {
        std::fill_n(buf, row_bytes, uint8_t{0});
        const int32_t n = BmpRle8Decode(buf, p, avail, width);
        if (n < 0) {
          // A damaged or position-changing code ends the data: this row
          // keeps what was decoded, the rest stay white.
          StoreRowFrom(buf, row_bytes, 0, y, kCompNone);
          break;
        }
        used = n;
      } else if (code == kCompBmpRle4) {
        std::fill(nibbles.begin(), nibbles.end(), uint8_t{0});
        const int32_t n = BmpRle4Decode(nibbles.data(), p, avail, (width + 1) / 2);
        NibblesToBytes(buf, nibbles.data(), width);
        if (n < 0) {
          StoreRowFrom(buf, row_bytes, 0, y, kCompNone);
          break;
        }
        used = n;
      } else if (code == kCompNone) {
        const int64_t file_row = RowBytesAligned(width, dib_bits, 32);
        if (left < file_row) break;
        std::memcpy(buf, p, static_cast<size_t>(file_row));
        if (dib_bits == 1 && FInfo->FInverted) InvertBytes(buf, row_bytes);
        used = file_row;
      } else {
        FStatus = kRasterCannotLoadColour;
        break;
      }
      StoreRowFrom(buf, row_bytes, 0, y, kCompNone);
      // Run lengths stay at an end of the bitmap (no code consumed): the
      // rows after it are index 0, as the file reader delivers them.
      const bool runs = code == kCompBmpRle8 || code == kCompBmpRle4;
      pos += runs ? used : std::max<int64_t>(used, 1);
    }
  } else if (dib_bits == 16 || dib_bits == 32) {
    const int64_t file_row = RowBytesAligned(width, dib_bits, 32);
    uint32_t masks[3] = {0, 0, 0};
    if (fields && size >= int64_t{h.biSize} + 12) std::memcpy(masks, base + h.biSize, 12);
    for (int32_t y = 0; y < height && pos + file_row <= size; ++y) {
      const uint8_t* p = base + pos;
      if (dib_bits == 16) {
        if (fields)
          BitFields16ToRgb(buf, p, width, masks);
        else
          Rgb555To24(buf, p, width);
      } else {
        if (fields)
          BitFields32ToRgb(buf, p, width, masks);
        else
          Rgb32To24(buf, p, width);
      }
      StoreRowFrom(buf, row_bytes, 0, y, kCompNone);
      pos += file_row;
    }
  } else {
    FStatus = kRasterCannotLoadColour;
  }
  GlobalUnlock(Dib);
  if (FStatus == 2) {
    FillEmptyRows(255);
    if (!FInfo->FTopDown) FlipRows();
  }
}
