// Palettes and colour rules of the raster components: the display header
// of a header block, grey ramps, the colour cube and the reduction and sum
// palettes, logical palettes (TLogPalette), luminance and palette searches,
// and the colour rows that merge and convert pixels by their palette.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/pixels/bitmap_header.h"

// block := template with the header set for the size; for 1 bit, mode 1 gives
// black/white, mode 2 black made pure blue, mode 0 keeps the colours.
void MakeDisplayHeader(std::unique_ptr<THeaderBlock>& block, const THeaderBlock& templ,
                       int32_t width, int32_t height, double dpi, int mode);

void SetGreyPalette(THeaderBlock& block, bool ascending, int n);
void SetColourCubePalette(THeaderBlock& block);
// n is the reduction factor (0 counts as 1; at most 15).
void SetReductionPalette(THeaderBlock& block, int n, bool blue, double contrast);
void SetSumPalette(THeaderBlock& block, int n, bool grey);

// A logical palette: version 0x300 and its entries (red, green, blue, flags).
struct TPaletteEntry {
  BYTE Red, Green, Blue, Flags;
};
struct TLogPalette {
  WORD Version = 0x300;
  std::vector<TPaletteEntry> Entries;
};
using TPaletteHandle = std::unique_ptr<TLogPalette>;

// A palette of the first n colours (their reserved bytes are cleared);
// lightest gets the index of the lightest of them.
TPaletteHandle CreatePaletteHandle(RGBQUAD* colors, int n, int& lightest);
void ReplacePaletteHandle(TPaletteHandle& handle, RGBQUAD* colors, int n, int& lightest);

// Colours as 32-bit values: blue bits 0-7, green 8-15, red 16-23.
inline uint32_t ColorValue(const RGBQUAD& c) {
  return uint32_t{c.rgbBlue} | uint32_t{c.rgbGreen} << 8 | uint32_t{c.rgbRed} << 16 |
         uint32_t{c.rgbReserved} << 24;
}
int Luminance(uint32_t colour);
inline int Luminance(const RGBQUAD& c) {
  return Luminance(ColorValue(c));
}
int LightestPaletteIndex(const RGBQUAD* colors, int n);
int DarkestPaletteIndex(const RGBQUAD* colors);
// The one rule for bilevel images with a palette of two colours, in every
// format: the darker of the two colours (by luminance; the first on a tie)
// is black, the other white. Bilevel rows leave the reader with 1 = white,
// so stored bits that index the palette must be complemented when the
// second colour is the darker one: then the result is true. A black and
// white palette keeps black as black, in either order.
bool BilevelInverted(const RGBQUAD& First, const RGBQUAD& Second);
bool PaletteEntryIs(const RGBQUAD* colors, int index, BYTE red, BYTE green, BYTE blue);
bool SameRgb(const RGBQUAD& a, const RGBQUAD& b);
bool SamePalettes(const RGBQUAD* a, const RGBQUAD* b);

// RGB (samples 3) or CMYK (samples 4, converted with the black sample as
// CmykToRgbLevel does) bytes to 4-byte blue, green, red pixels (the fourth
// byte is left alone); dest may be source. Reads no byte beyond byte_count.
void ConvertRgbCmykRow(uint8_t* dest, const uint8_t* source, int32_t byte_count, int samples);
void MergeDarkerRow(uint8_t* dest, const uint8_t* source, int32_t n, const RGBQUAD* colors);
void MergeNonWhiteRow(uint8_t* dest, const uint8_t* source, int32_t n, const RGBQUAD* colors);
