/*
 * Checks the GIF LZW decoder with streams from the fixtures' encoder, with codes packed by hand
 * where one exact code matters, and with damaged data that must give kRowDataError. Row packing is
 * compared with literal bytes, and frame placement pixel by pixel with a formula. Apart from the
 * corpus run at the end, the tests build their data from literals, formulas and fixed seeds and
 * share no state, so their order does not matter.
 */
#include "rasterctl/codecs/gif_lzw.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/codecs/gif_lzw_test_support.h"
#include "rasterctl/core/corpus_test_support.h"

// C linkage leaves the name unmangled, so a mismatch with the definition shows up only when
// linking.
extern "C" int gif_lzw_fuzz_FuzzOne(const uint8_t*, size_t);

namespace {

using namespace gif_lzw_test;

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

struct RoundTripCase {
  const char* name;
  // Pixels must be below 1 << min_size, because the encoder emits a pixel value directly as a
  // code.
  int min_size;
  Bytes pixels;
  TEncodeOptions options;
};

TEST(GifLzwDecodeTest, DecodesWhatAPlainEncoderWrites) {
  // Bytes{3} is one pixel of value 3, but Bytes(20000, 7) is 20000 pixels of value 7. With 8-bit
  // codes only 4096 - 258 = 3838 entries fit, so the noise fills the table several times over, or
  // once and for good without the clear. The options stand in the order NoClearWhenFull, NoEnd.
  const RoundTripCase cases[] = {
      {"one pixel", 2, Bytes{3}, {}},
      {"four colours", 2, Random(500, 4, 1), {}},
      {"bilevel with size 1", 1, Random(300, 2, 2), {}},
      {"long runs", 8, Bytes(20000, 7), {}},
      {"runs of 16 colours", 4, Runs(9000, 16), {}},
      {"noise fills the table", 8, Random(40000, 256, 3), {}},
      {"table full, no clear", 8, Random(30000, 256, 4), {true, false}},
      {"no end code", 4, Runs(3000, 16), {false, true}},
  };
  for (const auto& c : cases) {
    const Bytes data = GifEncode(c.pixels, c.min_size, c.options);
    Bytes out(c.pixels.size(), 0xEE);
    size_t consumed = 0;
    // The case without an end code succeeds as well, because all the pixels asked for were
    // reached.
    EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size(), &consumed),
              static_cast<int64_t>(c.pixels.size()))
        << c.name;
    EXPECT_EQ(out, c.pixels) << c.name;
    EXPECT_EQ(consumed, data.size()) << c.name;
  }
}

TEST(GifLzwDecodeTest, MinimumCodeSizeTwoStartsWithThreeBitCodesAndClearFour) {
  // Clear (4), 1, 2, end (5): three bits each, least significant first.
  const uint32_t codes = 4 | 1 << 3 | 2 << 6 | 5 << 9;
  // The codes make 0x0A8C, so the data bytes are 0x8C and 0x0A. After the 2 the next entry is 7,
  // which still fits three bits, so the end code is read at the same width.
  const Bytes data{2, 2, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8), 0};
  Bytes out(2);
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()), 2);
  EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST(GifLzwDecodeTest, CodeEqualToTheNextEntryRepeatsThePreviousString) {
  // Clear, 1, 6 (the entry being defined: 1 1), end; entries start at 6.
  const uint32_t codes = 4 | 1 << 3 | 6 << 6 | 5 << 9;
  const Bytes data{2, 2, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8), 0};
  // The 1 gives one pixel; code 6 then gives the previous string, 1, plus its first byte, 1 again:
  // three pixels in all.
  Bytes out(3);
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()), 3);
  EXPECT_EQ(out, (Bytes{1, 1, 1}));
}

struct BadCase {
  const char* name;
  Bytes data;
  // Must exceed what the data can produce where a missing end is tested: once the output is full,
  // data without an end code count as success.
  size_t pixels;
};

TEST(GifLzwDecodeTest, BadDataGivesANegativeStatus) {
  const uint32_t above_next = 4 | 1 << 3 | 7 << 6 | 5 << 9;  // 7 > next entry 6
  const uint32_t entry_after_clear = 4 | 6 << 3;             // no string to extend
  const BadCase cases[] = {
      {"empty", Bytes{}, 4},
      {"code size 0", Bytes{0, 1, 0xFF, 0}, 4},
      {"code size 12", Bytes{12, 2, 0xFF, 0xFF, 0}, 4},
      {"code above the next entry",
       Bytes{2, 2, static_cast<uint8_t>(above_next), static_cast<uint8_t>(above_next >> 8), 0}, 4},
      {"entry right after a clear", Bytes{2, 1, static_cast<uint8_t>(entry_after_clear), 0}, 4},
      {"data end before the pixels", GifEncode(Runs(100, 4), 2, {false, true}), 200},
      {"cut inside a sub-block", Bytes{2, 200, 0x44}, 4},
  };
  for (const auto& c : cases) {
    Bytes out(c.pixels);
    // Larger than the empty case's size, so the bound below also proves that the count is set
    // before the early return for empty data.
    size_t consumed = 99;
    EXPECT_EQ(GifLzwDecode(c.data.data(), c.data.size(), out.data(), out.size(), &consumed),
              kRowDataError)
        << c.name;
    EXPECT_LE(consumed, c.data.size()) << c.name;
  }
}

TEST(GifLzwDecodeTest, SubBlocksAfterABadCodeAreSkipped) {
  const uint32_t bad = 4 | 1 << 3 | 7 << 6;
  // The first sub-block holds the bad code, the second three bytes that must be stepped over; the
  // count is 9 of the 10 bytes.
  Bytes data{2, 2, static_cast<uint8_t>(bad), static_cast<uint8_t>(bad >> 8), 3, 9, 9, 9, 0, 0x3B};
  Bytes out(4);
  size_t consumed = 0;
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size(), &consumed),
            kRowDataError);
  EXPECT_EQ(consumed, data.size() - 1);  // up to the zero length, not the trailer
}

TEST(GifLzwDecodeTest, PixelsBeyondTheOutputAreDropped) {
  const Bytes pixels = Runs(5000, 16);
  const Bytes data = GifEncode(pixels, 4);
  // The result is the capacity, not the 5000 pixels coded, and the codes after that point are
  // still read up to the end code.
  for (size_t cap : {size_t{0}, size_t{1}, size_t{13}, size_t{4999}}) {
    Bytes out(cap);  // exact size: the sanitizer sees any write past it
    EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()),
              static_cast<int64_t>(cap));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), pixels.begin())) << cap;
  }
}

// ---------------------------------------------------------------------------
// Rows and placement

struct PutRowCase {
  int bits;
  Bytes source;
  Bytes expected;
};

TEST(GifPutRowTest, PacksOneFourAndEightBits) {
  // In the first case 1,0,1,1,0,0,0,1 packs to 0xB1 and the remaining 1,0,3 to 0xA0, the 3
  // counting by its lowest bit. In the second, the odd fifth pixel goes to the high half: 0x50.
  const PutRowCase cases[] = {
      {1, Bytes{1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 3},
       Bytes{0xB1, 0xA0}},  // bit 0 only; last byte from the top
      {4, Bytes{1, 2, 0x1F, 4, 5}, Bytes{0x12, 0xF4, 0x50}},
      {8, Bytes{7, 200, 3}, Bytes{7, 200, 3}},
  };
  for (const auto& c : cases) {
    // The extra last byte is a guard that must stay 0.
    Bytes dst(c.expected.size() + 1, 0);
    GifPutRow(dst.data(), c.source.data(), c.source.size(), c.bits);
    EXPECT_EQ(Bytes(dst.begin(), dst.end() - 1), c.expected) << c.bits;
    EXPECT_EQ(dst.back(), 0) << c.bits;
  }
}

namespace {

// Pixel (x, y from the top) of an 8-bit bottom-up bitmap.
uint8_t At(const Bytes& bits, const BITMAPINFOHEADER& c, int x, int y) {
  // Rows are stored from the bottom: in a canvas 9 rows high with a stride of 8, y = 2 is stored
  // row 6 and starts at byte 48.
  return bits[GifRowStride(c.biWidth, 8) * static_cast<size_t>(c.biHeight - 1 - y) +
              static_cast<size_t>(x)];
}

}  // namespace

TEST(GifDecodeFrameTest, PlacesRowsTopDownInterlacedAndCut) {
  const int w = 5, h = 11;
  Bytes frame(w * h);  // row r holds the value r + 1
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) frame[static_cast<size_t>(r * w + x)] = static_cast<uint8_t>(r + 1);
  // The interlaced order of the rows: 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
  Bytes interlaced;
  // Four passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2; appending whole rows in that
  // order gives the stored frame.
  for (int r : {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9})
    interlaced.insert(interlaced.end(), frame.begin() + r * w, frame.begin() + (r + 1) * w);
  for (bool inter : {false, true}) {
    // At left 3 and top 2, only 4 of the frame's 5 columns and 7 of its 11 rows fit, so both cuts
    // are exercised.
    const auto c = Canvas(7, 9, 8);
    Bytes bits(GifRowStride(7, 8) * 9, 0);
    TGifDescriptor d;
    d.Left = 3;
    d.Top = 2;
    d.Width = w;
    d.Height = h;
    d.Flags = inter ? kGifInterlaced : 0;
    const Bytes data = GifEncode(inter ? interlaced : frame, 4);
    ASSERT_EQ(GifDecodeFrame(bits.data(), bits.size(), c, d, data.data(), data.size()), 1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 7; ++x) {
        // Canvas row y shows frame row y - 2, so the bottom row, 8, holds 7. Frame values start at
        // 1 so that 0 marks untouched pixels.
        const int want = (y >= 2 && x >= 3) ? y - 2 + 1 : 0;  // cut at the right and bottom edge
        EXPECT_EQ(At(bits, c, x, y), want) << inter << " " << x << "," << y;
      }
  }
}

TEST(GifDecodeFrameTest, BadDataPlacesNothingAndABadCanvasIsRefused) {
  const auto c = Canvas(4, 4, 8);
  Bytes bits(16, 0);
  TGifDescriptor d;
  d.Width = 4;
  d.Height = 4;
  // 0x34 is 4 | 6 << 3: a clear, then entry 6 with no string before it.
  const Bytes bad{2, 1, 0x34, 0};
  EXPECT_EQ(GifDecodeFrame(bits.data(), bits.size(), c, d, bad.data(), bad.size()), kRowDataError);
  EXPECT_EQ(bits, Bytes(16, 0));
  const Bytes good = GifEncode(Bytes(16, 1), 2);
  // The canvas needs 4 rows of 4 bytes, so 15 is one too few. The data are good here, which leaves
  // the canvas as the only reason for refusal.
  EXPECT_LT(GifDecodeFrame(bits.data(), 15, c, d, good.data(), good.size()),
            0);  // too small for the canvas
  EXPECT_LT(GifDecodeFrame(bits.data(), bits.size(), Canvas(4, 4, 2), d, good.data(), good.size()),
            0);
}

// ---------------------------------------------------------------------------
// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.

TEST(GifLzwCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  // The entry ignores the decoder's status, so damaged seeds pass; it traps when a returned count
  // exceeds its buffer, which ends the whole test program.
  raster_test::RunCorpus(raster_test::CorpusFolder("gif_lzw", __FILE__), gif_lzw_fuzz_FuzzOne);
}
