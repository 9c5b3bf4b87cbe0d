#include "rasterctl/raster/RA_Compress.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rasterctl/raster/RA_Context.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes BitRuns(const Bytes& row) {
  Bytes code(BitRunsBound(row.size()));
  code.resize(static_cast<size_t>(
      EncodeBitRuns(code.data(), row.data(), static_cast<int32_t>(row.size()))));
  return code;
}

Bytes PackBits(const Bytes& row) {
  Bytes code(PackBitsBound(row.size()));
  code.resize(static_cast<size_t>(
      PackBitsEncode(code.data(), row.data(), static_cast<int32_t>(row.size()))));
  return code;
}

std::vector<Bytes> SampleRows() {
  std::mt19937 rng(11);
  std::vector<Bytes> rows;
  rows.push_back(Bytes(1000, 0));
  rows.push_back(Bytes(1000, 255));
  rows.push_back({0, 15, 255});
  rows.push_back({0x80});
  rows.push_back({255, 0, 0x7F, 0x01, 0xFE, 0xC0, 0, 0, 0, 0x3F});
  Bytes noise(777);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  rows.push_back(noise);
  Bytes page(310, 255);  // a text-like row: black strokes on white
  for (size_t x = 3; x + 5 < page.size(); x += 7 + rng() % 9) {
    page[x] = static_cast<uint8_t>(0xFF >> (1 + rng() % 7));
    page[x + 1] = 0;
    page[x + 2] = static_cast<uint8_t>(~(0xFF >> (1 + rng() % 7)));
  }
  rows.push_back(page);
  Bytes longrun(70000, 0);
  longrun[5000] = 0x0F;
  rows.push_back(longrun);
  return rows;
}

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
  TRasterEngine engine;
  const uint8_t row[] = {0x0F, 0xFF};  // four black pixels, then white
  uint8_t count[16];
  CountZeroBitsWindow(engine, count, row, 16, 3);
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
  // 2-bit samples, scaled up.
  const uint8_t two[] = {0b11011000};
  uint8_t s[4];
  SampleExtract(s, two, 4, 2, true, true);
  EXPECT_EQ(Bytes(s, s + 4), (Bytes{0xC0, 0x40, 0x80, 0x00}));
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

TEST(BitRunsTest, CodesFromTheRulesAndRoundTrips) {
  EXPECT_EQ(BitRuns(Bytes(1000, 0)), (Bytes{192, 127, 124}));
  EXPECT_EQ(BitRuns({0, 15, 255}), (Bytes{192, 12, 136}));
  for (const auto& row : SampleRows()) {
    const Bytes code = BitRuns(row);
    ASSERT_LE(code.size(), BitRunsBound(row.size()));
    Bytes out(row.size());
    EXPECT_EQ(DecodeBitRuns(out.data(), static_cast<int32_t>(out.size()), code.data(),
                            static_cast<int32_t>(code.size())),
              static_cast<int32_t>(row.size()));
    EXPECT_EQ(out, row);
  }
}

TEST(BitRunsTest, CodeLongerThanTheRowIsRefused) {
  const Bytes code = BitRuns(Bytes(1000, 0));
  Bytes out(999);
  EXPECT_EQ(DecodeBitRuns(out.data(), 999, code.data(), static_cast<int32_t>(code.size())),
            kRowDataError);
  const Bytes literal = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DecodeBitRuns(out.data(), 4, literal.data(), 9), kRowDataError);
}

TEST(BitRunsTest, TransitionsWithoutExpanding) {
  int32_t t[8];
  Bytes code = BitRuns({255, 0});
  ASSERT_EQ(BitRunsToTransitions(t, 8, code.data(), static_cast<int32_t>(code.size()), 100), 2);
  EXPECT_EQ(t[0], 8);
  EXPECT_EQ(t[1], 16);
  code = BitRuns({0, 255});
  ASSERT_EQ(BitRunsToTransitions(t, 8, code.data(), static_cast<int32_t>(code.size()), 100), 3);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 8);
  EXPECT_EQ(t[2], 16);
  // A literal byte 0x5A of alternating runs, against a bit-by-bit walk.
  for (const auto& row : SampleRows()) {
    if (row.size() > 2000) continue;
    code = BitRuns(row);
    std::vector<int32_t> got(row.size() * 8 + 2);
    const int32_t n = BitRunsToTransitions(got.data(), static_cast<int32_t>(got.size()),
                                           code.data(), static_cast<int32_t>(code.size()),
                                           static_cast<int32_t>(row.size() * 8));
    std::vector<int32_t> want;
    int colour = 1;
    for (size_t x = 0; x < row.size() * 8; ++x) {
      const int c = (row[x / 8] >> (7 - x % 8)) & 1;
      if (c != colour) want.push_back(static_cast<int32_t>(x));
      colour = c;
    }
    want.push_back(static_cast<int32_t>(row.size() * 8));
    got.resize(static_cast<size_t>(n));
    EXPECT_EQ(got, want);
  }
}

// --- PackBits, PCX, BMP ---------------------------------------------------------

TEST(PackBitsTest, PacketsFromTheRulesAndRoundTrips) {
  EXPECT_EQ(PackBits({'A', 'A', 'B'}), (Bytes{255, 'A', 0, 'B'}));
  EXPECT_EQ(PackBits({'A', 'B', 'B'}), (Bytes{0, 'A', 255, 'B'}));
  EXPECT_EQ(PackBits(Bytes(300, 9)), (Bytes{129, 9, 129, 9, 213, 9}));
  for (const auto& row : SampleRows()) {
    const Bytes code = PackBits(row);
    ASSERT_LE(code.size(), PackBitsBound(row.size()));
    Bytes out(row.size());
    EXPECT_EQ(PackBitsDecode(out.data(), code.data(), static_cast<int32_t>(code.size()),
                             static_cast<int32_t>(row.size())),
              static_cast<int32_t>(code.size()));
    EXPECT_EQ(out, row);
    EXPECT_EQ(PackBitsSkip(code.data(), static_cast<int32_t>(code.size()),
                           static_cast<int32_t>(row.size())),
              static_cast<int32_t>(code.size()));
  }
}

TEST(PackBitsTest, DamagedCodeEndsTheRowWithoutOverrun) {
  struct Case {
    const char* name;
    Bytes code;
    int32_t bytes;
  } cases[] = {
      {"repeat overshoots the row", {0x81, 7}, 4},
      {"literal overshoots the row", {5, 1, 2, 3, 4, 5, 6}, 3},
      {"literal cut short", {5, 1, 2}, 6},
      {"repeat without value", {0xFE}, 3},
      {"code ends before the row", {0x80, 0x80}, 1},
  };
  for (const auto& c : cases) {
    Bytes out(static_cast<size_t>(c.bytes));
    EXPECT_EQ(
        PackBitsDecode(out.data(), c.code.data(), static_cast<int32_t>(c.code.size()), c.bytes),
        kRowDataError)
        << c.name;
  }
}

TEST(PackBitsTest, RandomBytesAndRecolouring) {
  TRasterEngine engine;
  const Bytes row = {1, 1, 1, 2, 3, 4, 4, 4, 4, 5};
  Bytes code = PackBits(row);
  PackBitsRandomInit(engine, 2);
  for (int32_t x : {9, 0, 5, 6, 2, 9, 3}) {
    EXPECT_EQ(PackBitsRandomByte(engine, code.data(), static_cast<int32_t>(code.size()), 10, 1, x),
              row[x])
        << x;
  }
  EXPECT_EQ(PackBitsRandomByte(engine, code.data(), static_cast<int32_t>(code.size()), 10, 1, 10),
            0);
  PackBitsRandomDone(engine);

  uint8_t table[256], pal[1024] = {};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 10);
  pal[4 * 4] = pal[4 * 4 + 1] = pal[4 * 4 + 2] = 255;  // entry 4 is white
  MapPackBitsRow(code.data(), static_cast<int32_t>(code.size()), 10, table, true, true, pal, 99);
  Bytes out(10);
  PackBitsDecode(out.data(), code.data(), static_cast<int32_t>(code.size()), 10);
  EXPECT_EQ(out, (Bytes{11, 11, 11, 12, 13, 99, 99, 99, 99, 15}));
}

TEST(PcxTest, RunsAndLiterals) {
  Bytes code(8);
  const uint8_t one[] = {200};
  ASSERT_EQ(PcxRleEncode(code.data(), one, 1), 2);
  EXPECT_EQ(code[0], 193);
  EXPECT_EQ(code[1], 200);
  const Bytes seventy(70, 5);
  ASSERT_EQ(PcxRleEncode(code.data(), seventy.data(), 70), 4);
  EXPECT_EQ(Bytes(code.begin(), code.begin() + 4), (Bytes{255, 5, 199, 5}));
  Bytes out(70);
  EXPECT_EQ(PcxRleDecode(out.data(), code.data(), 4, 70), 4);
  EXPECT_EQ(out, seventy);
  // 192 alone is a literal; a run that overflows the row is cut.
  const Bytes lit = {192, 0xC5, 1};
  Bytes small(3, 0xEE);
  EXPECT_EQ(PcxRleDecode(small.data(), lit.data(), 3, 3), 3);
  EXPECT_EQ(small, (Bytes{192, 1, 1}));
  EXPECT_EQ(PcxRleDecode(small.data(), lit.data(), 2, 3), kRowDataError);
}

TEST(BmpRleTest, EscapesAndOverflow) {
  Bytes out(8, 0xEE);
  const Bytes rle8 = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0};
  EXPECT_EQ(BmpRle8Decode(out.data(), rle8.data(), static_cast<int32_t>(rle8.size()), 8), 10);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{7, 7, 7, 1, 2, 3}));
  const Bytes moved = {0, 2, 1, 1};
  EXPECT_EQ(BmpRle8Decode(out.data(), moved.data(), 4, 8), -1);
  const Bytes over = {200, 9, 0, 0};
  EXPECT_EQ(BmpRle8Decode(out.data(), over.data(), 4, 8), 4);  // the row, then the end of line
  const Bytes rle4 = {3, 0x12, 0, 3, 0x45, 0x60, 0, 0};
  Bytes nib(4, 0);
  EXPECT_EQ(BmpRle4Decode(nib.data(), rle4.data(), static_cast<int32_t>(rle4.size()), 3), 8);
  EXPECT_EQ(Bytes(nib.begin(), nib.begin() + 3), (Bytes{0x12, 0x14, 0x56}));
  const Bytes cut = {0, 9, 1};
  EXPECT_EQ(BmpRle8Decode(out.data(), cut.data(), 3, 8), kRowDataError);
}

// A row that stops early (an end of line or of the bitmap, or a failure)
// is index 0 up to its end, whatever the buffer held before (the reader
// decodes every row into the same buffer).
TEST(BmpRleTest, EarlyEndsLeaveIndexZero) {
  const struct {
    const char* name;
    bool four_bit;
    Bytes code;
    int32_t byte_count;
    int32_t used;
    Bytes row;
  } cases[] = {
      {"rle8 run, end of line", false, {2, 5, 0, 0}, 6, 4, {5, 5, 0, 0, 0, 0}},
      // The end of the bitmap stays for the next row.
      {"rle8 run, end of bitmap", false, {2, 5, 0, 1}, 6, 2, {5, 5, 0, 0, 0, 0}},
      {"rle8 end of bitmap first", false, {0, 1, 9, 9}, 6, 0, {0, 0, 0, 0, 0, 0}},
      {"rle8 absolute run", false, {0, 3, 1, 2, 3, 0, 0, 0}, 6, 8, {1, 2, 3, 0, 0, 0}},
      {"rle8 empty row", false, {0, 0}, 6, 2, {0, 0, 0, 0, 0, 0}},
      {"rle4 run of three", true, {3, 0x12, 0, 0}, 4, 4, {0x12, 0x10, 0, 0}},
      {"rle4 run of two", true, {2, 0x34, 0, 1}, 4, 2, {0x34, 0, 0, 0}},
      {"rle4 end of bitmap first", true, {0, 1}, 4, 0, {0, 0, 0, 0}},
      {"rle4 absolute run", true, {0, 3, 0x56, 0x70, 0, 0}, 4, 6, {0x56, 0x70, 0, 0}},
      {"rle4 empty row", true, {0, 0}, 4, 2, {0, 0, 0, 0}},
      // A row that fails is defined all the same.
      {"rle8 position change", false, {2, 5, 0, 2, 1, 1}, 6, -1, {5, 5, 0, 0, 0, 0}},
      {"rle8 code ends", false, {2, 5, 3}, 6, kRowDataError, {5, 5, 0, 0, 0, 0}},
      {"rle8 absolute run cut", false, {1, 5, 0, 4, 1, 2}, 6, kRowDataError, {5, 0, 0, 0, 0, 0}},
      {"rle4 position change", true, {3, 0x34, 0, 2, 1, 1}, 4, -1, {0x34, 0x30, 0, 0}},
      {"rle4 code ends", true, {}, 4, kRowDataError, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Bytes out(static_cast<size_t>(c.byte_count) + 2, 0xEE);
    const int32_t size = static_cast<int32_t>(c.code.size());
    const int32_t used = c.four_bit ? BmpRle4Decode(out.data(), c.code.data(), size, c.byte_count)
                                    : BmpRle8Decode(out.data(), c.code.data(), size, c.byte_count);
    EXPECT_EQ(used, c.used) << c.name;
    EXPECT_EQ(Bytes(out.begin(), out.begin() + c.byte_count), c.row) << c.name;
    EXPECT_EQ(out[static_cast<size_t>(c.byte_count)], 0xEE) << c.name;  // nothing beyond the row
    // Measuring alone consumes the same code.
    const int32_t measured = c.four_bit ? BmpRle4Decode(nullptr, c.code.data(), size, c.byte_count)
                                        : BmpRle8Decode(nullptr, c.code.data(), size, c.byte_count);
    EXPECT_EQ(measured, c.used) << c.name;
  }

  // Through the row decoder, whose 4-bit path goes through a shared scratch
  // row: a full row first, then a short one.
  TRasterEngine engine;
  TRowFormat f;
  f.Width = 5;
  f.BitCount = 8;
  Bytes row(8, 0xEE);
  f.Compression = kCompBmpRle4;
  const Bytes full4 = {5, 0x99, 0, 0}, short4 = {1, 0x30, 0, 0};
  EXPECT_EQ(DecodeRow(engine, row.data(), full4.data(), 3, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{9, 9, 9, 9, 9}));
  EXPECT_EQ(DecodeRow(engine, row.data(), short4.data(), 3, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{3, 0, 0, 0, 0}));
  f.Compression = kCompBmpRle8;
  const Bytes full8 = {5, 7, 0, 0}, short8 = {1, 4, 0, 0};
  EXPECT_EQ(DecodeRow(engine, row.data(), full8.data(), 5, 4, f, true), 4);
  EXPECT_EQ(DecodeRow(engine, row.data(), short8.data(), 5, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{4, 0, 0, 0, 0}));
}

TEST(DecodeRowTest, ConvertsEachRowForm) {
  TRasterEngine engine;
  Bytes out(64, 0);
  TRowFormat f;
  // 24-bit samples R, G, B become B, G, R.
  f.Compression = kCompNone;
  f.Width = 2;
  f.BitCount = 24;
  f.SamplesPerPixel = 3;
  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(DecodeRow(engine, out.data(), rgb.data(), 6, 6, f, true), 6);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  // Too few source bytes for the row: refused.
  EXPECT_EQ(DecodeRow(engine, out.data(), rgb.data(), 6, 5, f, true), kRowDataError);
  // PackBits of 24-bit samples: through a scratch row.
  f.Compression = kCompPackBits;
  const Bytes pb = PackBits(rgb);
  EXPECT_EQ(DecodeRow(engine, out.data(), pb.data(), 6, static_cast<int32_t>(pb.size()), f, true),
            static_cast<int32_t>(pb.size()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  // CMYK samples: complemented and reversed.
  f.Compression = kCompNone;
  f.Width = 1;
  f.SamplesPerPixel = 4;
  f.Separated = true;
  const Bytes cmyk = {10, 20, 30, 40};
  DecodeRow(engine, out.data(), cmyk.data(), 4, 4, f, true);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{225, 235, 245}));
  // BMP 16-bit 5-6-5 bit fields: white stays white.
  f = TRowFormat{};
  f.Compression = kCompBmpBitFields16;
  f.Width = 1;
  f.Masks[0] = 0xF800;
  f.Masks[1] = 0x07E0;
  f.Masks[2] = 0x001F;
  const Bytes white = {0xFF, 0xFF};
  DecodeRow(engine, out.data(), white.data(), 4, 2, f, true);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{255, 255, 255}));
  // PCX four planes: plane 0 is bit 0.
  f = TRowFormat{};
  f.Compression = kCompPcx;
  f.Width = 8;
  f.BitCount = 4;
  const Bytes planes = {0x80, 0x80, 0x00, 0x40};
  EXPECT_EQ(DecodeRow(engine, out.data(), planes.data(), 4, 4, f, true), 4);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 8);
  // Stepping over a PackBits row measures it.
  f = TRowFormat{};
  f.Compression = kCompPackBits;
  const Bytes two_rows = {0x81, 1, 0x81, 2};
  EXPECT_EQ(DecodeRow(engine, nullptr, two_rows.data(), 128, 4, f, false), 2);
  // Bit runs report their code length.
  f.Compression = kCompBitRuns;
  const Bytes code = BitRuns({0, 15, 255});
  EXPECT_EQ(
      DecodeRow(engine, out.data(), code.data(), 3, static_cast<int32_t>(code.size()), f, true), 3);
}

// Samples of other than 1 or 8 bits fill the whole delivered row, one byte
// each, whether the file row is stored plain or PackBits-coded.
TEST(DecodeRowTest, NarrowAndWideSamplesDeliverEveryPixel) {
  TRasterEngine engine;
  struct Case {
    const char* name;
    int32_t bits;
    bool big_endian;
    std::vector<uint8_t> file_row;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"4-bit", 4, false, {0x12, 0x34, 0x50}, {1, 2, 3, 4, 5}},
      {"16-bit Motorola", 16, true, {0xAB, 0xCD, 0x12, 0x34, 0xFF, 0x00}, {0xAB, 0x12, 0xFF}},
      {"16-bit Intel", 16, false, {0xCD, 0xAB, 0x34, 0x12, 0x00, 0xFF}, {0xAB, 0x12, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRowFormat f;
    f.Width = static_cast<int32_t>(c.pixels.size());
    f.BitCount = 8;
    f.BitsPerSample = c.bits;
    f.BigEndian = c.big_endian;
    const auto n = static_cast<int32_t>(c.file_row.size());
    std::vector<uint8_t> plain(16, 0xEE);
    f.Compression = kCompNone;
    EXPECT_EQ(DecodeRow(engine, plain.data(), c.file_row.data(), n, n, f, true), n);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + f.Width), c.pixels);

    std::vector<uint8_t> code{static_cast<uint8_t>(n - 1)};
    code.insert(code.end(), c.file_row.begin(), c.file_row.end());
    std::vector<uint8_t> packed(16, 0xEE);
    f.Compression = kCompPackBits;
    EXPECT_EQ(DecodeRow(engine, packed.data(), code.data(), n, static_cast<int32_t>(code.size()), f,
                        true),
              static_cast<int32_t>(code.size()));
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + f.Width), c.pixels);
  }
}
