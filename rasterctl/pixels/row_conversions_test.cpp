#include "rasterctl/pixels/row_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rasterctl/codecs/bit_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

}  // namespace

// --- Row conversions ---------------------------------------------------------

TEST(RowConvertTest, NibblesAndBytes) {
  uint8_t t[4] = {0, 0, 0, 0};
  const uint8_t s[] = {0x12, 0x34, 0x56};
  BytesToNibbles(t, s, 3);
  EXPECT_EQ(t[0], 0x13);
  EXPECT_EQ(t[1], 0x50);
  const uint8_t n[] = {0xAB, 0xC0};
  uint8_t b[3];
  NibblesToBytes(b, n, 3);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[1], 11);
  EXPECT_EQ(b[2], 12);
  NibblesToBytesScaled(b, n, 2, true);
  EXPECT_EQ(b[0], 160);
  // Four levels: 80 × (v div 64), then the high nibble.
  const uint8_t v[] = {0, 63, 64, 255};
  BytesToNibblesQuantized(t, v, 4, 4);
  EXPECT_EQ(t[0], 0x00);
  EXPECT_EQ(t[1], 0x5F);
}

TEST(RowConvertTest, ResampleThresholdPredictorAndXnor) {
  const uint8_t abcd[] = {'a', 'b', 'c', 'd'};
  uint8_t t[4] = {};
  ResampleBytes(t, abcd, 4, 2);
  EXPECT_EQ(t[0], 'b');
  EXPECT_EQ(t[1], 'd');
  ResampleBytes(t, abcd, 2, 4);
  EXPECT_EQ(Bytes(t, t + 4), (Bytes{'a', 'a', 'b', 'b'}));

  const uint8_t grey[] = {127, 128, 0, 255, 200, 100, 127, 127, 128};
  uint8_t bits[2];
  ThresholdToBits(bits, grey, 9, 127);
  EXPECT_EQ(bits[0], 0b01011000);
  EXPECT_EQ(bits[1], 0b11111111);

  uint8_t row[] = {10, 1, 1, 255};
  TiffPredictorUndo(row, 4, 4, 8);
  EXPECT_EQ(Bytes(row, row + 4), (Bytes{10, 11, 12, 11}));
  TiffPredictorApply(row, 4, 4, 8);
  EXPECT_EQ(Bytes(row, row + 4), (Bytes{10, 1, 1, 255}));
  uint8_t nib[] = {0x31, 0xF0};  // 3, 1, 15 → 3, 4, 3
  TiffPredictorUndo(nib, 3, 2, 4);
  EXPECT_EQ(nib[0], 0x34);
  EXPECT_EQ(nib[1], 0x30);

  uint8_t x[] = {0x0F};
  const uint8_t ff[] = {0xFF};
  XnorBytes(x, ff, 1);
  EXPECT_EQ(x[0], 0x0F);
}

TEST(RowConvertTest, BitsToBytesAndBackAndBitReversal) {
  const uint8_t bits[] = {0xFF, 0x5A, 0x80};
  uint8_t bytes[17];
  BitsToBytes(bytes, bits, 17);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[8], 0);
  EXPECT_EQ(bytes[9], 255);
  EXPECT_EQ(bytes[16], 255);
  uint8_t back[3];
  ThresholdToBits(back, bytes, 17, 0);
  EXPECT_EQ(back[0], 0xFF);
  EXPECT_EQ(back[1], 0x5A);
  EXPECT_EQ(back[2] & 0x80, 0x80);
  for (int v = 0; v < 256; ++v) {
    int r = 0;
    for (int b = 0; b < 8; ++b)
      if (v & (1 << b)) r |= 0x80 >> b;
    ASSERT_EQ(kBitReverse[v], r) << v;
  }
  uint8_t m[2];
  const uint8_t src[] = {0x01, 0xF0};
  MirrorBitsBytes(m, src, 2);
  EXPECT_EQ(m[0], 0x0F);
  EXPECT_EQ(m[1], 0x80);
}

TEST(RowConvertTest, DilateAndErodeWidenAndThinTheOneBits) {
  // Guard byte, row, guard byte; the result moves one byte to the left.
  uint8_t d[] = {0x00, 0x10, 0x00, 0x01, 0x80, 0x00};
  DilateBitsRow(d, 4);
  EXPECT_EQ(Bytes(d, d + 4), (Bytes{0x38, 0x00, 0x03, 0xC0}));
  uint8_t e[] = {0xFF, 0xFF, 0x7E, 0xFF, 0xFF};
  ErodeBitsRow(e, 3);
  EXPECT_EQ(Bytes(e, e + 3), (Bytes{0xFE, 0x3C, 0x7F}));
}

TEST(RowConvertTest, CountZeroBitsWindowCountsBlackNeighbours) {
  TScratchRows scratch;
  const uint8_t row[] = {0x0F, 0xFF};  // four black pixels, then white
  uint8_t count[16];
  CountZeroBitsWindow(scratch, count, row, 16, 3);
  EXPECT_EQ(count[0], 2);
  EXPECT_EQ(count[1], 3);
  EXPECT_EQ(count[3], 2);
  EXPECT_EQ(count[4], 1);
  EXPECT_EQ(count[5], 0);
}

TEST(RowConvertTest, SampleExtractTakesTopBitsAndStaysInsideItsRow) {
  // 12-bit samples 0xABC, 0x123 big-endian: top bytes 0xAB, 0x12.
  const uint8_t be[] = {0xAB, 0xC1, 0x23};
  uint8_t t[2];
  SampleExtract(t, be, 2, 12, false, true);
  EXPECT_EQ(t[0], 0xAB);
  EXPECT_EQ(t[1], 0x12);
  // 16-bit little-endian: the high byte.
  const uint8_t le[] = {0x34, 0x12};
  SampleExtract(t, le, 1, 16, false, false);
  EXPECT_EQ(t[0], 0x12);
  // Samples of part bytes form one bit stream in either byte order: the
  // second 12-bit sample gives its high byte, not its low one.
  SampleExtract(t, be, 2, 12, false, false);
  EXPECT_EQ(t[0], 0xAB);
  EXPECT_EQ(t[1], 0x12);
  // 2-bit samples, scaled up.
  const uint8_t two[] = {0b11011000};
  uint8_t s[4];
  SampleExtract(s, two, 4, 2, true, true);
  EXPECT_EQ(Bytes(s, s + 4), (Bytes{0xC0, 0x40, 0x80, 0x00}));
}

// Bit fields: each mask shifted down by its lowest bit and widened to 8
// bits as v * 255 / max, rounded, in any order and width.
TEST(RowConvertTest, BitFieldsDecodeAnyMask) {
  struct Case {
    const char* name;
    int bytes;
    uint32_t masks[3];  // red, green, blue
    uint32_t pixel;
    uint8_t bgr[3];
  } cases[] = {
      {"BGR 8-8-8", 4, {0xFF0000, 0xFF00, 0xFF}, 0x00112233, {0x33, 0x22, 0x11}},
      {"RGB 8-8-8 (X-B-G-R)", 4, {0xFF, 0xFF00, 0xFF0000}, 0x00112233, {0x11, 0x22, 0x33}},
      {"R-G-B-A", 4, {0xFF000000, 0xFF0000, 0xFF00}, 0x112233FF, {0x33, 0x22, 0x11}},
      {"10-10-10", 4, {0x3FF00000, 0xFFC00, 0x3FF}, 1023u << 20 | 512u << 10 | 1, {0, 128, 255}},
      {"5-5-5 black", 2, {0x7C00, 0x3E0, 0x1F}, 0, {0, 0, 0}},
      {"5-5-5 white", 2, {0x7C00, 0x3E0, 0x1F}, 0x7FFF, {255, 255, 255}},
      {"5-5-5 28", 2, {0x7C00, 0x3E0, 0x1F}, 28u << 10 | 1u << 5 | 16, {132, 8, 230}},
      {"5-6-5", 2, {0xF800, 0x7E0, 0x1F}, 31u << 11 | 32u << 5 | 0, {0, 130, 255}},
      {"4-4-4-4", 2, {0xF00, 0xF0, 0xF}, 0xF000 | 15u << 8 | 8u << 4 | 1, {17, 136, 255}},
      {"2-3-1", 2, {0x30, 0xE, 0x1}, 2u << 4 | 3u << 1 | 1, {255, 109, 170}},
      {"no blue mask", 2, {0x7C00, 0x3E0, 0}, 0x7FFF, {0, 255, 255}},
  };
  for (const Case& c : cases) {
    uint8_t pixel[4], out[4] = {0, 0, 0, 0xEE};
    for (int b = 0; b < 4; ++b) pixel[b] = static_cast<uint8_t>(c.pixel >> (8 * b));
    if (c.bytes == 4)
      BitFields32ToRgb(out, pixel, 1, c.masks);
    else
      BitFields16ToRgb(out, pixel, 1, c.masks);
    EXPECT_EQ(Bytes(out, out + 3), Bytes(c.bgr, c.bgr + 3)) << c.name;
    EXPECT_EQ(out[3], 0xEE) << c.name;
  }
  // Rgb555To24 is the 5-5-5 layout: black stays black.
  const uint8_t p555[] = {0x00, 0x00, 0xFF, 0x7F};
  uint8_t out[6];
  Rgb555To24(out, p555, 2);
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 0, 0, 255, 255, 255}));
}

// CMYK keeps its black: (255 - ink) * (255 - black) / 255 for each colour.
TEST(RowConvertTest, CmykPixelsKeepTheirBlack) {
  const uint8_t cmyk[] = {0, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 10, 20, 30, 100};
  uint8_t rgb[12], bgr[12];
  Cmyk32ToRgb24(rgb, cmyk, 4);
  Cmyk32ToBgr24(bgr, cmyk, 4);
  const Bytes expected_rgb = {
      255, 255, 255, 0, 0, 0, 0, 255, 255, 245 * 155 / 255, 235 * 155 / 255, 225 * 155 / 255};
  EXPECT_EQ(Bytes(rgb, rgb + 12), expected_rgb);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bgr[3 * i], rgb[3 * i + 2]) << i;
    EXPECT_EQ(bgr[3 * i + 2], rgb[3 * i]) << i;
  }
}

TEST(RowConvertTest, AlphaIsComposedOnWhite) {
  // Opaque, clear, half red, and a multiplied colour brighter than its
  // alpha (damaged data), which stays white.
  const uint8_t rgba[] = {10, 20, 30, 255, 10, 20, 30, 0, 255, 0, 0, 128, 200, 0, 0, 100};
  uint8_t bgr[12];
  Rgba32OnWhiteToBgr24(bgr, rgba, 4, false);
  EXPECT_EQ(Bytes(bgr, bgr + 9), (Bytes{30, 20, 10, 255, 255, 255, 127, 127, 255}));
  Rgba32OnWhiteToBgr24(bgr, rgba, 4, true);
  EXPECT_EQ(Bytes(bgr, bgr + 12), (Bytes{30, 20, 10, 255, 255, 255, 127, 127, 255, 155, 155, 255}));
}

TEST(RowConvertTest, PngUnfilterReconstructsEachFilter) {
  // Two rows of 3 bytes, 8 bits per pixel: Sub, then Paeth.
  uint8_t data[] = {1, 5, 1, 1, 4, 1, 1, 1};
  PngUnfilter(data, 2, 3, 8);
  EXPECT_EQ(Bytes(data, data + 6), (Bytes{5, 6, 7, 6, 7, 8}));
}

TEST(RowConvertTest, GreyRampPalette) {
  uint8_t pal[1024];
  GreyRampPalette(pal, 4);
  EXPECT_EQ(pal[0], 255);
  EXPECT_EQ(pal[4 * 1], 192);
  EXPECT_EQ(pal[4 * 3], 255 - 63 * 3);
  EXPECT_EQ(pal[4 * 4], 0);
  GreyRampPalette(pal, 0);
  EXPECT_EQ(pal[0], 255);
  EXPECT_EQ(pal[4], 0);
}

// --- Bit runs ------------------------------------------------------------------

// --- PackBits, PCX, BMP ---------------------------------------------------------

// Inverting rows: every byte of the count and none beyond it, in place and
// into another buffer, for counts and starts around the widths of the
// vector steps (8, 16, 32 and 128 bytes), wherever the machine takes the
// wide steps.
TEST(RowConvertTest, InvertBytesTurnsExactlyTheCountAtAnyLengthAndStart) {
  std::mt19937 rng(7);
  Bytes source(700), target(700), place(700);
  for (uint8_t& b : source) b = static_cast<uint8_t>(rng());
  for (const int start : {0, 1, 3, 8, 17, 31}) {
    for (int count = 0; count <= 400; ++count) {
      std::fill(target.begin(), target.end(), 0x5A);
      place = source;
      CopyInvertedBytes(target.data() + start, source.data() + start, count);
      InvertBytes(place.data() + start, count);
      int wrong = 0;
      for (int i = 0; i < static_cast<int>(source.size()); ++i) {
        const bool inside = i >= start && i < start + count;
        const uint8_t want = inside ? static_cast<uint8_t>(~source[i]) : source[i];
        if (place[i] != want) ++wrong;
        if (target[i] != (inside ? want : 0x5A)) ++wrong;
      }
      ASSERT_EQ(wrong, 0) << "start " << start << ", count " << count;
    }
  }
}
