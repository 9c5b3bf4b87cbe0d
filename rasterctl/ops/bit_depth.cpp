#include "rasterctl/ops/bit_depth.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/palettes.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"

namespace {

constexpr const char* kCaptionDepth = "Farbtiefe ändern";
constexpr const char* kCaptionGrey = "Graustufenbild";
constexpr const char* kCaptionReduce = "Farben reduzieren";

inline int32_t Distance2(const RGBQUAD& c, int r, int g, int b) {
  const int dr = c.rgbRed - r, dg = c.rgbGreen - g, db = c.rgbBlue - b;
  return dr * dr + dg * dg + db * db;
}

inline bool IsWhite(const RGBQUAD& c) {
  return c.rgbRed == 255 && c.rgbGreen == 255 && c.rgbBlue == 255;
}

// Nearest palette index of 24-bit colours, remembered per colour in a
// direct-mapped table so that a photo's repeated colours are searched once.
class TNearestCache {
 public:
  explicit TNearestCache(const RGBQUAD* palette)
      : palette_(palette), keys_(kSize, kEmpty), index_(kSize) {}
  uint8_t Index(const uint8_t* bgr) {
    const uint32_t colour = uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
    const uint32_t slot = (colour * 2654435761u) >> 16;
    if (keys_[slot] != colour) {
      keys_[slot] = colour;
      index_[slot] =
          static_cast<uint8_t>(NearestPaletteIndex(palette_, 256, bgr[2], bgr[1], bgr[0]));
    }
    return index_[slot];
  }

 private:
  static constexpr size_t kSize = 65536;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  const RGBQUAD* palette_;
  std::vector<uint32_t> keys_;
  std::vector<uint8_t> index_;
};

// Black when the colour lies nearer to black than to white.
inline bool NearerBlack(int r, int g, int b) {
  return r * r + g * g + b * b <
         (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
}

// One row of the old depth to the new one (1, 8 or 24 bits).
void ConvertRow(uint8_t* out, const uint8_t* in, int32_t width, int32_t from, int32_t to,
                const RGBQUAD* palette, TNearestCache& nearest, const uint8_t bit_index[2]) {
  if (to == 1) {
    std::fill_n(out, (width + 7) / 8, uint8_t{255});
    for (int32_t x = 0; x < width; ++x) {
      int r, g, b;
      if (from == 8) {
        const RGBQUAD& c = palette[in[x]];
        r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
      } else {
        b = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
      }
      if (NearerBlack(r, g, b)) out[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
    }
  } else if (to == 8) {
    if (from == 1) {
      for (int32_t x = 0; x < width; ++x) out[x] = bit_index[(in[x >> 3] >> (7 - (x & 7))) & 1];
    } else {
      for (int32_t x = 0; x < width; ++x) out[x] = nearest.Index(in + 3 * x);
    }
  } else if (from == 1) {
    BitsToBgr(out, in, width);
  } else {
    for (int32_t x = 0; x < width; ++x) {
      const RGBQUAD& c = palette[in[x]];
      out[3 * x] = c.rgbBlue;
      out[3 * x + 1] = c.rgbGreen;
      out[3 * x + 2] = c.rgbRed;
    }
  }
}

// Stores Bytes bytes as row `row` in memory with the code.
void StoreInMemory(TCRaster& raster, std::vector<uint8_t>& work, const uint8_t* row, int32_t bytes,
                   int32_t y, int32_t code) {
  raster.FRows[static_cast<size_t>(y)]->Store(work.data(), work.size(), row, bytes, 0, y, code,
                                              kRowInMemory);
}

// The rows of a file-backed raster are read straight from the file while
// the raster is rewritten: nothing may stay in its queue of loaded rows.
void ForgetLoadedRows(TCRaster& raster) {
  if (raster.FStatus == 3) raster.FRowQueue.ReleaseAll();
}

}  // namespace

int32_t NearestPaletteIndex(const RGBQUAD* Palette, int32_t Count, uint8_t Red, uint8_t Green,
                            uint8_t Blue) {
  int32_t best = 0, best_d = INT32_MAX;
  for (int32_t i = 0; i < Count; ++i) {
    const int32_t d = Distance2(Palette[i], Red, Green, Blue);
    if (d < best_d) {
      best_d = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// The colour key table

T_ColList::T_ColList() : records_(kKeys) {
  for (int32_t k = 0; k < kKeys; ++k) {
    records_[static_cast<size_t>(k)] = std::make_unique<TRecord>();
    records_[static_cast<size_t>(k)]->Key = k;
  }
}

void T_ColList::AddPixel(const uint8_t*& Cursor) {
  if (TRecord* r = Get(KeyOf(Cursor))) ++r->Value;
  Cursor += 3;
}

void T_ColList::KeyColour(int32_t Key, uint8_t Colour[3]) {
  Colour[0] = static_cast<uint8_t>(((Key >> 10) & 31) * 8 + 4);
  Colour[1] = static_cast<uint8_t>(((Key >> 5) & 31) * 8 + 4);
  Colour[2] = static_cast<uint8_t>((Key & 31) * 8 + 4);
}

void T_ColList::AssignNearest(const RGBQUAD* Palette) {
  for (auto& r : records_) {
    if (!r) continue;
    uint8_t c[3];
    KeyColour(r->Key, c);
    r->Value = NearestPaletteIndex(Palette, 256, c[2], c[1], c[0]);
  }
}

int32_t T_ColList::IndexOf(const uint8_t* Pixel, const RGBQUAD* Palette) {
  const int32_t key = KeyOf(Pixel);
  auto& r = records_[static_cast<size_t>(key)];
  if (!r) {
    r = std::make_unique<TRecord>();
    r->Key = key;
    r->Value = NearestPaletteIndex(Palette, 256, Pixel[2], Pixel[1], Pixel[0]);
  }
  return r->Value & 0xFF;
}

std::vector<T_ColList::TRecord> T_ColList::ByCount() const {
  std::vector<TRecord> list;
  for (const auto& r : records_)
    if (r) list.push_back(*r);
  std::stable_sort(list.begin(), list.end(),
                   [](const TRecord& a, const TRecord& b) { return a.Value > b.Value; });
  return list;
}

// ---------------------------------------------------------------------------
// Grey and 256 colours

void ConvertToGrey(TCRaster& Raster) {
  const int32_t bits = Raster.GetBitCount();
  if (bits != 4 && bits != 8 && bits != 24) return;
  ForgetLoadedRows(Raster);
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  const int32_t code = Raster.RowCompressionFor(kCompNone);
  const int32_t bytes = static_cast<int32_t>(RowBytesAligned(w, 8, 32));
  std::vector<uint8_t> out(static_cast<size_t>(bytes) + 4, 255);
  std::vector<uint8_t> work(PackBitsBound(static_cast<size_t>(bytes)) + 16);
  std::vector<uint8_t> in(static_cast<size_t>(Raster.GetRowBytes()) + 8, 255);
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(Luminance(Raster.GetPalette()[i]));
  for (int32_t y = 0; y < h; ++y) {
    Raster.LoadRowInto(y, in.data(), Raster.GetRowBytes());
    if (bits == 24)
      for (int32_t x = 0; x < w; ++x)
        out[x] =
            static_cast<uint8_t>((77 * in[3 * x + 2] + 151 * in[3 * x + 1] + 28 * in[3 * x]) >> 8);
    else
      for (int32_t x = 0; x < w; ++x) out[x] = table[in[x]];
    StoreInMemory(Raster, work, out.data(), code == kCompPackBits ? w : bytes, y,
                  code == kCompPackBits ? kCompPackBits : kCompNone);
  }
  Raster.FStatus = 2;
  Raster.FImageKind = kRasterImageKind;
  Raster.FInfo->SetGreyPalette(256);
  Raster.FInfo->SetBitCount(8);
  Raster.AllocBuffers(true);
}

void ReduceTo256Colours(TCRaster& Raster, bool Dither) {
  if (Raster.GetBitCount() != 24) return;
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  T_ColList counts, present;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = Raster.GetRowData(y);
    for (int32_t x = 0; x < w; ++x) counts.AddPixel(p);
  }
  for (int32_t k = 0; k < T_ColList::kKeys; ++k)
    if (counts.Get(k)->Value == 0) {
      counts.Free(k);
      present.Free(k);
    }
  std::vector<T_ColList::TRecord> kept = counts.ByCount();
  if (kept.size() > 192) kept.resize(192);
  std::sort(kept.begin(), kept.end(),
            [](const T_ColList::TRecord& a, const T_ColList::TRecord& b) { return a.Key < b.Key; });
  THeaderBlock palette{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        palette.Colors[i * 16 + j * 4 + k] =
            RGBQUAD{static_cast<BYTE>(i * 64 + 63), static_cast<BYTE>(j * 64 + 63),
                    static_cast<BYTE>(k * 64 + 63), 0};
  for (size_t n = 0; n < kept.size(); ++n) {
    uint8_t c[3];
    T_ColList::KeyColour(kept[n].Key, c);
    palette.Colors[64 + n] = RGBQUAD{c[0], c[1], c[2], 0};
  }
  Raster.FInfo->SetPalette(&palette, 256);
  if (Dither && Raster.FStatus == 2) {
    const RGBQUAD* pal = Raster.GetPalette();
    present.AssignNearest(pal);
    const size_t bytes = static_cast<size_t>(Raster.GetRowBytes());
    std::vector<uint8_t> current(bytes + 8), next(bytes + 8);
    Raster.LoadRowInto(0, current.data(), Raster.GetRowBytes());
    auto spread = [](uint8_t* px, int error, int eighths) {
      const int share = error * eighths;  // in eighths
      *px = static_cast<uint8_t>(std::clamp(RoundHalfEven(*px + share / 8.0), 0, 255));
    };
    for (int32_t y = 0; y < h; ++y) {
      const bool below = y + 1 < h;
      if (below) Raster.LoadRowInto(y + 1, next.data(), Raster.GetRowBytes());
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = current.data() + 3 * x;
        const RGBQUAD& n = pal[present.IndexOf(p, pal)];
        const int err[3] = {p[0] - n.rgbBlue, p[1] - n.rgbGreen, p[2] - n.rgbRed};
        for (int c = 0; c < 3; ++c) {
          if (x + 1 < w) spread(p + 3 + c, err[c], 3);
          if (below) {
            spread(next.data() + 3 * x + c, err[c], 3);
            if (x + 1 < w) spread(next.data() + 3 * (x + 1) + c, err[c], 2);
          }
        }
      }
      Raster.StoreRowFrom(current.data(), Raster.GetRowBytes(), 0, y, kCompNone);
      std::swap(current, next);
    }
  }
  RestoreCursor(engine);
}

// ---------------------------------------------------------------------------
// The bit-depth change

int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool ReducePalette, bool Dither,
                       const TRasterProgress& Progress, TFuncList* UndoList) {
  if (Bits == 4) Bits = 8;
  const int32_t old_bits = Raster.GetBitCount();
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  if (Bits > 0) {
    const int64_t row_bytes = RowBytesAligned(std::max(w, 0), Bits, 32);
    if (!FitsInMemory(Raster.Engine(), Bits, row_bytes * std::max(h, 0), Raster.FInfo->FSize))
      return kRasterColourTooLarge;
  }
  if (Bits <= 0 || (Bits == old_bits && !Grey)) return 1;
  if (Bits != 1 && Bits != 8 && Bits != 24) return 1;
  if (Raster.FStatus != 2 && Raster.FStatus != 3) return kRasterImageTooLarge;
  int32_t status = 1;
  if (UndoList) {
    status = UndoList->Push(Raster, nullptr, 22, kCaptionDepth, true);
    if (status <= 0) return status;
  }
  TRasterEngine& engine = Raster.Engine();
  if (old_bits != 1 && Bits == 8 && Grey) {
    if (UndoList) UndoList->SetLastCaption(kCaptionGrey);
    ShowWaitCursor(engine);
    ConvertToGrey(Raster);
    RestoreCursor(engine);
    const int32_t result = std::min(status, 1);
    FinishRasterOp(Raster, result, false, UndoList);
    return result;
  }
  if (old_bits == 24 && Bits == 8 && ReducePalette) ReduceTo256Colours(Raster, Dither);
  ForgetLoadedRows(Raster);
  const int32_t code = Bits == 1                                         ? kCompBitRuns
                       : Bits == 8 && engine.RasterSettings.Pack8BitRows ? kCompPackBits
                                                                         : kCompNone;
  const int32_t new_bytes = static_cast<int32_t>(RowBytesAligned(w, Bits, 32));
  std::vector<uint8_t> in(static_cast<size_t>(Raster.GetRowBytes()) + 8, 255);
  std::vector<uint8_t> out(static_cast<size_t>(new_bytes) + 8, 255);
  std::vector<uint8_t> work(std::max(PackBitsBound(static_cast<size_t>(new_bytes)),
                                     BitRunsBound(static_cast<size_t>(new_bytes))) +
                            16);
  const RGBQUAD* palette = Raster.GetPalette();
  TNearestCache nearest(palette);
  const uint8_t bit_index[2] = {
      static_cast<uint8_t>(NearestPaletteIndex(palette, 256, 0, 0, 0)),
      static_cast<uint8_t>(NearestPaletteIndex(palette, 256, 255, 255, 255))};
  const bool by_selection = Grey && Bits == 1 && old_bits == 8;
  if (Progress)
    Progress(0, h, 0);
  else
    ShowWaitCursor(engine);
  for (int32_t y = 0; y < h; ++y) {
    Raster.LoadRowInto(y, in.data(), Raster.GetRowBytes());
    const uint8_t* row = out.data();
    if (by_selection) {
      std::fill(out.begin(), out.end(), uint8_t{255});
      MonoRowFromTable(out.data(), in.data(), w, Raster.FMonoTable.data());
    } else if (old_bits == Bits) {
      row = in.data();  // 4-bit images are held as 8-bit rows already
    } else {
      ConvertRow(out.data(), in.data(), w, old_bits, Bits, palette, nearest, bit_index);
    }
    StoreInMemory(Raster, work, row, code == kCompPackBits ? w : new_bytes, y, code);
    if (Progress) Progress(y, h, 1);
  }
  if (Progress)
    Progress(0, h, 2);
  else
    RestoreCursor(engine);
  Raster.FStatus = 2;
  Raster.FImageKind = kRasterImageKind;
  Raster.FInfo->SetBitCount(Bits);
  Raster.FInfo->SetPalette(Raster.FInfo->FHeader.get(), 256);
  Raster.AllocBuffers(true);
  const int32_t result = std::min(status, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

// ---------------------------------------------------------------------------
// Palettes

void SetPaletteEntry(TCRaster& Raster, int32_t Index, uint8_t Red, uint8_t Green, uint8_t Blue) {
  RGBQUAD* c = Raster.GetPaletteEntry(Index);
  c->rgbRed = Red;
  c->rgbGreen = Green;
  c->rgbBlue = Blue;
  Raster.FInfo->RebuildPalette();
}

namespace {

// Recolours every row of an 8-bit raster through the table: PackBits rows
// in their code, others loaded and stored.
void MapRows(TCRaster& raster, const uint8_t table[256]) {
  const int32_t w = raster.GetWidth();
  for (int32_t y = 0; y < raster.Count(); ++y) {
    TCRow& row = *raster.FRows[static_cast<size_t>(y)];
    if (row.Storage == kRowInMemory && row.Compression == kCompPackBits && row.Data) {
      MapPackBitsRow(row.Data.get(), row.Length, w, table, true, false, nullptr, 0);
      continue;
    }
    if (!raster.LoadRow(y)) continue;
    uint8_t* p = raster.FRowBuffer.data();
    for (int32_t x = 0; x < w; ++x) p[x] = table[p[x]];
    raster.StoreRow(y);
  }
}

}  // namespace

void ReduceColours(TCRaster& Raster, int32_t Distance, bool MakeBlack, bool RowsInMemory,
                   TFuncList* UndoList) {
  if (Raster.GetBitCount() != 8) return;
  if (UndoList) UndoList->Push(Raster, nullptr, 21, kCaptionReduce, RowsInMemory);
  RGBQUAD* pal = Raster.GetPalette();
  auto& chosen = Raster.FMonoTable;
  if (Distance > 254) Distance = 256;
  if (Distance > 0) {
    const std::array<uint8_t, 256> before = chosen;
    for (int j = 0; j < 256; ++j) {
      if (before[j]) continue;
      for (int i = 0; i < 256; ++i)
        if (before[i] && 3 * Distance * Distance >=
                             Distance2(pal[j], pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue)) {
          chosen[j] = 1;
          break;
        }
    }
  }
  const int32_t bg = Raster.GetBackgroundIndex();
  for (int i = 0; i < 256; ++i) {
    if (!chosen[i])
      pal[i] = RGBQUAD{pal[bg].rgbBlue, pal[bg].rgbGreen, pal[bg].rgbRed, pal[i].rgbReserved};
    else if (MakeBlack)
      pal[i] = RGBQUAD{0, 0, 0, pal[i].rgbReserved};
  }
  Raster.FInfo->RebuildPalette();
  if (RowsInMemory && Raster.FStatus == 2) {
    ShowWaitCursor(Raster.Engine());
    int common = -1;
    if (IsWhite(pal[bg])) common = bg;
    const int32_t w = Raster.GetWidth();
    for (int32_t y = 0; y < Raster.Count() && common < 0; ++y) {
      const uint8_t* p = Raster.GetRowData(y);
      for (int32_t x = 0; x < w; ++x)
        if (IsWhite(pal[p[x]])) {
          common = p[x];
          break;
        }
    }
    if (common >= 0) {
      uint8_t table[256];
      for (int i = 0; i < 256; ++i)
        table[i] = IsWhite(pal[i]) ? static_cast<uint8_t>(common) : static_cast<uint8_t>(i);
      MapRows(Raster, table);
    }
    RestoreCursor(Raster.Engine());
  }
  FinishRasterOp(Raster, 1, false, UndoList);
}

void MergePartPalette(TCRaster& Raster) {
  TCRaster* part = Raster.FPartRaster.get();
  if (!part || part->GetBitCount() != 8 || Raster.GetBitCount() != 8) return;
  RGBQUAD* pal = Raster.GetPalette();
  const RGBQUAD* part_pal = part->GetPalette();
  uint8_t white_to_255[256];
  for (int i = 0; i < 256; ++i) white_to_255[i] = IsWhite(pal[i]) ? 255 : static_cast<uint8_t>(i);
  MapRows(Raster, white_to_255);
  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  int i = 0;
  auto skip_white = [&]() {
    while (i <= 255 && IsWhite(part_pal[i])) ++i;
  };
  skip_white();
  for (int j = 0; j <= 254 && i <= 255; ++j) {
    if (IsWhite(pal[j]) && !SameRgb(pal[i], part_pal[i])) {
      pal[j] = RGBQUAD{part_pal[i].rgbBlue, part_pal[i].rgbGreen, part_pal[i].rgbRed, 0};
      map[i] = static_cast<uint8_t>(j);
      ++i;
      skip_white();
    }
  }
  pal[255] = RGBQUAD{255, 255, 255, 0};
  Raster.FInfo->RebuildPalette();
  uint8_t part_map[256];
  for (int v = 0; v < 256; ++v) part_map[v] = IsWhite(part_pal[v]) ? 255 : map[v];
  MapRows(*part, part_map);
  Raster.FPasteMapped = true;
}
