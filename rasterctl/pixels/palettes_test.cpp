#include "rasterctl/pixels/palettes.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapHeaders, DisplayHeader) {
  THeaderBlock templ{};
  templ.Header.biBitCount = 1;
  templ.Colors[0] = RGBQUAD{1, 2, 3, 0};
  std::unique_ptr<THeaderBlock> block;
  MakeDisplayHeader(block, templ, 10, 10, 200, 2);
  EXPECT_EQ(block->Colors[0].rgbBlue, 255);
  EXPECT_EQ(block->Colors[0].rgbRed, 0);
  EXPECT_EQ(block->Colors[1].rgbGreen, 255);
  templ.Header.biBitCount = 4;
  MakeDisplayHeader(block, templ, 10, 10, 200, 0);
  EXPECT_EQ(block->Header.biBitCount, 8);
  EXPECT_EQ(block->Colors[0].rgbBlue, 1);
}

TEST(Palettes, GreyRamps) {
  struct Case {
    int n;
    std::vector<int> levels;
  };
  const Case cases[] = {{2, {0, 255}}, {1, {0, 255}}, {4, {0, 85, 170, 255}}, {16, {0, 17, 34}}};
  for (const auto& c : cases) {
    THeaderBlock b{};
    SetGreyPalette(b, true, c.n);
    for (size_t i = 0; i < c.levels.size(); ++i)
      EXPECT_EQ(b.Colors[i].rgbGreen, c.levels[i]) << c.n;
  }
  THeaderBlock b{};
  SetGreyPalette(b, true, 300);
  EXPECT_EQ(b.Colors[254].rgbRed, 254);
  EXPECT_EQ(b.Colors[255].rgbRed, 255);
  THeaderBlock d{};
  SetGreyPalette(d, false, 2);
  EXPECT_EQ(d.Colors[0].rgbRed, 255);
  EXPECT_EQ(d.Colors[1].rgbRed, 0);
  EXPECT_EQ(d.Colors[2].rgbRed, 255);  // the rest is complemented too
  EXPECT_EQ(d.Colors[2].rgbReserved, 255);
}

TEST(Palettes, CubeReductionAndSum) {
  THeaderBlock b{};
  SetColourCubePalette(b);
  EXPECT_EQ(b.Colors[1].rgbRed, 56);
  EXPECT_EQ(b.Colors[1].rgbBlue, 48);
  EXPECT_EQ(b.Colors[255].rgbGreen, 255);
  EXPECT_EQ(b.Colors[0].rgbGreen, 0);
  SetReductionPalette(b, 2, false, 1);
  EXPECT_EQ(b.Colors[255].rgbRed, 255);
  EXPECT_EQ(b.Colors[251].rgbRed, 0);
  EXPECT_EQ(b.Colors[0].rgbRed, 0);
  SetReductionPalette(b, 3, true, 1);
  EXPECT_EQ(b.Colors[246].rgbBlue, 255);
  EXPECT_EQ(b.Colors[246].rgbRed, 0);
  SetReductionPalette(b, 40, false, 1);  // clamped to 15: no index below 0
  EXPECT_EQ(b.Colors[255 - 225].rgbRed, 0);
  SetSumPalette(b, 4, true);
  EXPECT_EQ(b.Colors[239].rgbRed, 239);  // from 16 x (255 shr 4) = 240 on white
  EXPECT_EQ(b.Colors[240].rgbRed, 255);
}

TEST(Palettes, LuminanceAndLightest) {
  EXPECT_EQ(Luminance(RGBQUAD{255, 255, 255, 0}), 255);
  EXPECT_EQ(Luminance(RGBQUAD{0, 0, 255, 0}), 76);   // red
  EXPECT_EQ(Luminance(RGBQUAD{0, 255, 0, 0}), 150);  // green
  EXPECT_EQ(Luminance(RGBQUAD{255, 0, 0, 0}), 27);   // blue
  RGBQUAD colors[256] = {};
  colors[1] = RGBQUAD{200, 200, 200, 9};
  colors[2] = RGBQUAD{200, 200, 200, 9};
  int lightest = -1;
  TPaletteHandle h = CreatePaletteHandle(colors, 3, lightest);
  EXPECT_EQ(lightest, 1);
  EXPECT_EQ(h->Version, 0x300);
  EXPECT_EQ(h->Entries.size(), 3u);
  EXPECT_EQ(colors[1].rgbReserved, 0);
  EXPECT_EQ(LightestPaletteIndex(colors, 0), 255);
  colors[0] = RGBQUAD{9, 9, 9, 0};
  EXPECT_EQ(DarkestPaletteIndex(colors), 3);
  RGBQUAD other[256] = {};
  std::copy(colors, colors + 256, other);
  other[5].rgbReserved = 77;
  EXPECT_TRUE(SamePalettes(colors, other));
  other[5].rgbRed = 1;
  EXPECT_FALSE(SamePalettes(colors, other));
}

// The darker of a bilevel image's two colours is black, whatever their
// order and however far from black and white they are.
TEST(Palettes, BilevelRuleMakesTheDarkerColourBlack) {
  const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0};
  const RGBQUAD blue{255, 0, 0, 0}, green{0, 255, 0, 0}, grey{60, 60, 60, 0};
  EXPECT_FALSE(BilevelInverted(black, white));
  EXPECT_TRUE(BilevelInverted(white, black));
  EXPECT_FALSE(BilevelInverted(blue, green));  // blue is the darker
  EXPECT_TRUE(BilevelInverted(green, blue));
  EXPECT_TRUE(BilevelInverted(white, grey));
  EXPECT_FALSE(BilevelInverted(grey, grey));  // a tie: the first is black
}

TEST(RowConversions, RgbAndCmykRows) {
  uint8_t rgb[7] = {10, 20, 30, 40, 50, 60, 70};
  uint8_t out[12];
  std::fill(out, out + 12, 0xEE);
  ConvertRgbCmykRow(out, rgb, 7, 3);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(out[3], 0xEE);  // fourth byte untouched
  EXPECT_EQ(out[4], 60);
  EXPECT_EQ(out[8], 0xEE);  // only two pixels
  // CMYK with its black: (255 - ink) * (255 - black) / 255, truncated.
  uint8_t cmyk[8] = {0, 255, 10, 0, 0, 0, 0, 255};
  ConvertRgbCmykRow(out, cmyk, 8, 4);
  EXPECT_EQ(out[0], 245);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 255);
  EXPECT_EQ(out[4], 0);  // full black ink is black whatever the colours
  EXPECT_EQ(out[6], 0);
  const uint8_t half[4] = {0, 100, 200, 128};
  ConvertRgbCmykRow(out, half, 4, 4);
  EXPECT_EQ(out[2], 127 * 255 / 255);
  EXPECT_EQ(out[1], 155 * 127 / 255);
  EXPECT_EQ(out[0], 55 * 127 / 255);
  // In place, and a byte count that cuts the last pixel short reads nothing
  // beyond it (the test runs under the address sanitizer).
  // The row holds 8 source bytes and room for the 3 pixels of 4 bytes.
  auto row = std::make_unique<uint8_t[]>(12);
  for (int i = 0; i < 8; ++i) row[i] = static_cast<uint8_t>(i + 1);
  ConvertRgbCmykRow(row.get(), row.get(), 8, 3);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[4], 6);
  EXPECT_EQ(row[8], 0);  // the missing blue of the cut pixel
  EXPECT_EQ(row[10], 7);
}

TEST(RowConversions, Merges) {
  RGBQUAD colors[256] = {};
  colors[1] = RGBQUAD{255, 255, 255, 0};
  colors[2] = RGBQUAD{100, 100, 100, 0};
  uint8_t dest[3] = {1, 2, 1};
  const uint8_t src[3] = {2, 1, 0};
  MergeDarkerRow(dest, src, 3, colors);
  EXPECT_EQ(dest[0], 2);
  EXPECT_EQ(dest[1], 2);
  EXPECT_EQ(dest[2], 0);
  uint8_t d2[3] = {0, 0, 0};
  MergeNonWhiteRow(d2, src, 3, colors);
  EXPECT_EQ(d2[0], 2);
  EXPECT_EQ(d2[1], 0);
}

}  // namespace
