/*
 * Fills the 256-colour table of a header block with computed palettes, picks colours out of such
 * tables by weighted brightness, and converts or merges pixel rows. Nothing is kept between calls:
 * results go into the caller's block, handle, table or row. The lightest and darkest searches, the
 * bilevel rule and the darker-pixel merge share one luminance formula, so they agree on which
 * colour is darker.
 */
#include "rasterctl/pixels/palettes.h"

#include <algorithm>
#include <cstring>

#include "rasterctl/core/numbers.h"
#include "rasterctl/pixels/row_conversions.h"

void MakeDisplayHeader(std::unique_ptr<THeaderBlock>& block, const THeaderBlock& templ,
                       int32_t width, int32_t height, double dpi, int mode) {
  // Built aside and moved in last, so templ may be the very block that is being replaced.
  auto fresh = std::make_unique<THeaderBlock>(templ);
  int bits = templ.Header.biBitCount == 4 ? 8 : templ.Header.biBitCount;
  SetBitmapInfoHeaderDpi(fresh->Header, width, height, bits, dpi);
  if (bits == 1 && (mode == 1 || mode == 2)) {
    SetGreyPalette(*fresh, true, 2);
    if (mode == 2) fresh->Colors[0] = RGBQUAD{255, 0, 0, 0};
  }
  block = std::move(fresh);
}

void SetGreyPalette(THeaderBlock& block, bool ascending, int n) {
  n = std::clamp(n, 2, 256);
  // The step is truncated and the last entry is forced to 255: n = 4 gives step 85 and 0, 85, 170,
  // 255, but n = 200 gives step 1, so 0 to 198 and then a jump to 255.
  const int step = 256 / (n - 1);
  for (int i = 0; i < n; ++i) {
    BYTE level = i == n - 1 ? 255 : static_cast<BYTE>((i * step) % 256);
    block.Colors[i] = RGBQUAD{level, level, level, 0};
  }
  if (!ascending) {
    // Complements the whole table, so entries from n on and the reserved bytes flip as well.
    auto* bytes = reinterpret_cast<uint8_t*>(block.Colors);
    for (size_t i = 0; i < sizeof block.Colors; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
}

void SetColourCubePalette(THeaderBlock& block) {
  for (int b = 0; b < 4; ++b)
    for (int g = 0; g < 8; ++g)
      for (int r = 0; r < 8; ++r)
        block.Colors[64 * b + 8 * g + r] =
            RGBQUAD{static_cast<BYTE>(64 * b + 48), static_cast<BYTE>(32 * g + 24),
                    static_cast<BYTE>(32 * r + 24), 0};
  // The formula alone never reaches pure white or black: entry 255 would be red 248, green 248,
  // blue 240, and entry 0 red 24, green 24, blue 48.
  block.Colors[255] = RGBQUAD{255, 255, 255, 0};
  block.Colors[0] = RGBQUAD{0, 0, 0, 0};
}

void SetReductionPalette(THeaderBlock& block, int n, bool blue, double contrast) {
  for (auto& c : block.Colors) c = RGBQUAD{0, 0, 0, 0};
  // Factors above 15 would need more than 256 colours.
  n = std::clamp(n, 1, 15);
  // Entry 255 - k stands for k of m dark parts. With n = 2 and contrast 1, k = 1 gives v = 191, w
  // = 64 and level 191 at entry 254; contrast 2 doubles w and gives 127. The largest m, 225, ends
  // at entry 30.
  const int m = n * n;
  for (int k = 0; k <= m; ++k) {
    int v = RoundHalfEven(static_cast<double>(m - k) * 255 / m);
    int w = RoundHalfEven(std::min(255.0, (255 - v) * contrast));
    w = std::clamp(w, 0, 255);
    BYTE level = static_cast<BYTE>(255 - w);
    block.Colors[255 - k] = blue ? RGBQUAD{255, level, level, 0} : RGBQUAD{level, level, level, 0};
  }
}

void SetSumPalette(THeaderBlock& block, int n, bool grey) {
  if (grey) SetGreyPalette(block, true, 256);
  int s = n == 2 ? 2 : n == 4 ? 4 : n == 6 ? 5 : n == 8 ? 6 : 0;
  // White starts at n * n times the largest byte after a shift by s: 252 for n = 2 and 6, 240 for
  // 4, 192 for 8. A shift of 0 with n = 3 gives 2295, so no entry changes.
  int64_t first = int64_t{n} * n * (255 >> s);
  for (int64_t i = std::max<int64_t>(first, 0); i <= 255; ++i)
    block.Colors[i] = RGBQUAD{255, 255, 255, block.Colors[i].rgbReserved};
}

TPaletteHandle CreatePaletteHandle(RGBQUAD* colors, int n, int& lightest) {
  auto palette = std::make_unique<TLogPalette>();
  n = std::clamp(n, 0, 256);
  for (int i = 0; i < n; ++i) {
    colors[i].rgbReserved = 0;
    palette->Entries.push_back({colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0});
  }
  // With n = 0 the palette is empty and lightest becomes 255.
  lightest = LightestPaletteIndex(colors, n);
  return palette;
}

void ReplacePaletteHandle(TPaletteHandle& handle, RGBQUAD* colors, int n, int& lightest) {
  handle = CreatePaletteHandle(colors, n, lightest);
}

int Luminance(uint32_t c) {
  int blue = c & 0xFF, green = (c >> 8) & 0xFF, red = (c >> 16) & 0xFF;
  // The weights add up to 256, so a grey keeps its own level; pure red gives 77 * 255 / 256 = 76.
  return (77 * red + 151 * green + 28 * blue) / 256;
}

int LightestPaletteIndex(const RGBQUAD* colors, int n) {
  if (n < 1) return 255;
  n = std::min(n, 256);
  int best = 0;
  // The strict comparison leaves a tie with the lowest index.
  for (int i = 1; i < n; ++i)
    if (Luminance(colors[i]) > Luminance(colors[best])) best = i;
  return best;
}

bool BilevelInverted(const RGBQUAD& First, const RGBQUAD& Second) {
  return Luminance(Second) < Luminance(First);
}

int DarkestPaletteIndex(const RGBQUAD* colors) {
  int best = 0;
  for (int i = 1; i < 256; ++i)
    if (Luminance(colors[i]) < Luminance(colors[best])) best = i;
  return best;
}

bool PaletteEntryIs(const RGBQUAD* colors, int index, BYTE red, BYTE green, BYTE blue) {
  if (index < 0 || index > 255) return false;
  const RGBQUAD& c = colors[index];
  return c.rgbRed == red && c.rgbGreen == green && c.rgbBlue == blue;
}

bool SameRgb(const RGBQUAD& a, const RGBQUAD& b) {
  return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

bool SamePalettes(const RGBQUAD* a, const RGBQUAD* b) {
  for (int i = 0; i < 256; ++i)
    if (!SameRgb(a[i], b[i])) return false;
  return true;
}

void ConvertRgbCmykRow(uint8_t* dest, const uint8_t* source, int32_t byte_count, int samples) {
  if ((samples != 3 && samples != 4) || byte_count <= 0) return;
  // A last pixel lacking one byte still counts, one lacking more is dropped: with 3 samples, 8
  // bytes make 3 pixels and 7 make 2. dest needs room for 4 bytes per pixel.
  const int32_t pixels = (byte_count + 1) / samples;
  // The copy aside lets dest be source; it is padded with zeros so that a
  // last pixel that the byte count cuts short reads nothing beyond it.
  std::vector<uint8_t> copy(static_cast<size_t>(pixels) * samples, 0);
  std::memcpy(copy.data(), source, std::min<size_t>(copy.size(), byte_count));
  const uint8_t* s = copy.data();
  for (int32_t i = 0; i < pixels; ++i, s += samples, dest += 4) {
    if (samples == 3) {
      dest[0] = s[2];
      dest[1] = s[1];
      dest[2] = s[0];
    } else {
      dest[0] = CmykToRgbLevel(s[2], s[3]);
      dest[1] = CmykToRgbLevel(s[1], s[3]);
      dest[2] = CmykToRgbLevel(s[0], s[3]);
    }
  }
}

// Both rows index the same palette; on equal luminance dest stays.
void MergeDarkerRow(uint8_t* dest, const uint8_t* source, int32_t n, const RGBQUAD* colors) {
  for (int32_t i = 0; i < n; ++i)
    if (Luminance(colors[source[i]]) < Luminance(colors[dest[i]])) dest[i] = source[i];
}

// Any source pixel that is not exactly white replaces dest, even a lighter one.
void MergeNonWhiteRow(uint8_t* dest, const uint8_t* source, int32_t n, const RGBQUAD* colors) {
  for (int32_t i = 0; i < n; ++i)
    if (!PaletteEntryIs(colors, source[i], 255, 255, 255)) dest[i] = source[i];
}
