#include "rasterctl/codecs/ccitt.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/ccitt_test_support.h"
#include "rasterctl/codecs/tiff_mem_file_test_support.h"
#include "rasterctl/core/corpus_test_support.h"

extern "C" int ccitt_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using namespace ccitt_test;

bool SamePixels(const TImage& a, const uint8_t* bits, size_t stride, bool inverted = false) {
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      const bool wa = PixelColour(a.Row(y), x) == 255;
      const bool wb = (PixelColour(bits + stride * y, x) == 255) != inverted;
      if (wa != wb) {
        ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        return false;
      }
    }
  return true;
}

const int kWidths[] = {1, 7, 8, 1728, 2480, 19866};
const TPattern kPatterns[] = {TPattern::Text,  TPattern::Lines, TPattern::Noise,
                              TPattern::White, TPattern::Black, TPattern::Mixed};

int HeightFor(int w) {
  return w > 4000 ? 24 : 48;
}

// ---------------------------------------------------------------------------

class CCITTTest : public ::testing::Test {
 protected:
  TCCITTState st_;

  int DecodeStrip(const std::vector<uint8_t>& code, int compression, int fillOrder, TImage& out) {
    TCCITTStripFormat f;
    f.Compression = compression;
    f.FillOrder = fillOrder;
    return CCITTDecodeStrip(st_, code.data(), code.size(), f, out.Width, out.Height,
                            out.Bits.data(), out.Stride);
  }
  int CheckStrip(const std::vector<uint8_t>& code, int compression, int width, int height,
                 int fillOrder = 1) {
    TCCITTStripFormat f;
    f.Compression = compression;
    f.FillOrder = fillOrder;
    return CCITTCheckStrip(st_, code.data(), code.size(), f, width, height);
  }
  // The check of the page's strip in two and four pieces answers as the
  // check in one, clean, cut short and damaged anywhere.
  void CheckInPiecesAsInOne(const TImage& im);
};

std::string Bits(const std::vector<uint8_t>& v, size_t nbits) {
  std::string s;
  for (size_t i = 0; i < nbits; ++i) s += ((v[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

TEST_F(CCITTTest, ModifiedHuffmanOfWhiteAndBlackRows) {
  TImage white = WhiteImage(1728, 1);
  std::vector<uint8_t> out(CCITTMaxRowBytes(1728));
  // make-up 1728 (010011011) then terminating white 0 (00110101)
  ASSERT_EQ(CCITTEncodeRowMH(white.Row(0), out.data(), 1728), 3);
  EXPECT_EQ(Bits(out, 17), "01001101100110101");
  EXPECT_EQ(Bits(out, 24).substr(17), "0000000");

  TImage black = MakeImage(1728, 1, TPattern::Black, 1);
  const int n = CCITTEncodeRowMH(black.Row(0), out.data(), 1728);
  // white 0, then black make-up 1728 (0000001100101) and black 0 (0000110111)
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Bits(out, 31),
            "001101010000001100101"
            "0000110111");
}

TEST_F(CCITTTest, LongRunUsesExtendedMakeUpCodes) {
  // A white run of 6000 then black to the end.
  TImage im = WhiteImage(6001, 1);
  im.Black(6000, 0);
  std::vector<uint8_t> out(CCITTMaxRowBytes(6001));
  const int n = CCITTEncodeRowMH(im.Row(0), out.data(), 6001);
  const std::string expect = std::string("000000011111") + "000000011111" + "011010010" +
                             "00001011" + "010";  // 2560, 2560, 832, 48, black 1
  ASSERT_GE(n * 8, static_cast<int>(expect.size()));
  EXPECT_EQ(Bits(out, expect.size()), expect);
}

TEST_F(CCITTTest, EndOfFacsimileBlock) {
  uint8_t out[8] = {0};
  EXPECT_EQ(CCITTWriteEOFB(out, 0), 3);
  EXPECT_EQ(out[0], 0x00);
  EXPECT_EQ(out[1], 0x10);
  EXPECT_EQ(out[2], 0x01);
  // At bit position 3 after the bits 101: 24 more bits, 4 bytes counted.
  uint8_t out2[8] = {0xA0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(CCITTWriteEOFB(out2, 3), 4);
  EXPECT_EQ(out2[0], 0xA0);
  EXPECT_EQ(out2[1], 0x02);
  EXPECT_EQ(out2[2], 0x00);
  EXPECT_EQ(out2[3], 0x20);
}

TEST_F(CCITTTest, RowEqualToReferenceCodesAsV0Only) {
  TImage im = WhiteImage(64, 1);
  for (int x = 10; x < 20; ++x) im.Black(x, 0);
  for (int x = 40; x < 41; ++x) im.Black(x, 0);
  std::vector<uint8_t> out(CCITTMaxRowBytes(64));
  out[0] = 0;
  int bitPos = 0;
  const int n = CCITTEncodeRowG4(im.Row(0), im.Row(0), out.data(), bitPos, 64);
  // four changing elements and the final V0 at the row end: five 1 bits
  EXPECT_EQ(n, 0);
  EXPECT_EQ(bitPos, 5);
  EXPECT_EQ(out[0], 0xF8);
}

TEST_F(CCITTTest, RowCallsCarryThePartialByte) {
  // Row by row with the row calls gives the same bytes as the strip encoder.
  TImage im = MakeImage(300, 40, TPattern::Mixed, 7);
  std::vector<uint8_t> strip;
  CCITTEncodeStripG4(im.Bits.data(), im.Stride, im.Width, im.Height, strip);
  std::vector<uint8_t> rows;
  std::vector<uint8_t> out(CCITTMaxRowBytes(300) + 4, 0);
  TImage ref = WhiteImage(300, 1);
  int bitPos = 0;
  for (int y = 0; y < im.Height; ++y) {
    const int n = CCITTEncodeRowG4(im.Row(y), ref.Row(0), out.data(), bitPos, im.Width);
    rows.insert(rows.end(), out.begin(), out.begin() + n);
    std::memcpy(ref.Row(0), im.Row(y), im.Stride);
    out[0] = bitPos ? out[n] : 0;
  }
  const int n = CCITTWriteEOFB(out.data(), bitPos);
  rows.insert(rows.end(), out.begin(), out.begin() + n);
  EXPECT_EQ(rows, strip);
}

TEST_F(CCITTTest, FillBitsBeforeEolDecode) {
  // Two rows of width 8, each "EOL, white 2 (0111), black 6 (0010)", each EOL
  // padded with zero bits so that it ends on a byte boundary.
  // Row 1: 0000 + 000000000001 | 0111 0010
  const std::vector<uint8_t> data = {0x00, 0x01, 0x72, 0x00, 0x01, 0x72};
  TImage out = WhiteImage(8, 2);
  ASSERT_EQ(DecodeStrip(data, 3, 1, out), 2);
  EXPECT_EQ(out.Row(0)[0], 0xC0);
  EXPECT_EQ(out.Row(1)[0], 0xC0);
}

TEST_F(CCITTTest, FillOrderTwoIsBitReversedFillOrderOne) {
  TImage im = MakeImage(200, 30, TPattern::Mixed, 3);
  std::vector<uint8_t> code;
  CCITTEncodeStripG4(im.Bits.data(), im.Stride, im.Width, im.Height, code);
  std::vector<uint8_t> reversed(code);
  TIFFReverseBits(reversed.data(), static_cast<tmsize_t>(reversed.size()));
  TImage a = WhiteImage(200, 30), b = WhiteImage(200, 30);
  ASSERT_EQ(DecodeStrip(code, 4, 1, a), 30);
  ASSERT_EQ(DecodeStrip(reversed, 4, 2, b), 30);
  EXPECT_EQ(a.Bits, b.Bits);
  EXPECT_TRUE(SamePixels(im, a.Bits.data(), a.Stride));
}

std::vector<uint8_t> FromBits(const std::string& bits) {
  std::vector<uint8_t> v((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') v[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return v;
}

TEST_F(CCITTTest, TruncatedDataLeavesTheRestWhite) {
  // Rows of 500: black 100, white 400; six bytes of code each.
  TImage im = WhiteImage(500, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 100; ++x) im.Black(x, y);
  std::vector<uint8_t> code;
  CCITTEncodeStripMH(im.Bits.data(), im.Stride, im.Width, im.Height, code);
  ASSERT_EQ(code.size(), 120u);
  code.resize(6 * 5 + 4);  // five rows and 32 bits of the sixth (up to the white run)
  TImage out = WhiteImage(500, 20);
  EXPECT_EQ(DecodeStrip(code, 2, 1, out), kRowDataError);
  for (int y = 0; y < 6; ++y) {
    EXPECT_EQ(PixelColour(out.Row(y), 99), 0) << y;
    EXPECT_EQ(PixelColour(out.Row(y), 100), 255) << y;
  }
  for (int y = 6; y < 20; ++y)
    EXPECT_TRUE(
        std::all_of(out.Row(y), out.Row(y) + out.Stride, [](uint8_t v) { return v == 0xFF; }));
}

TEST_F(CCITTTest, DamagedDataEndsTheStripWithAStatus) {
  struct TCase {
    const char* What;
    int Compression;
    int Width;
    int DamagedRow;
    std::string Bits;
  } cases[] = {
      {"1-D runs past the row end (white 63, black 63)", 2, 100, 0,
       "00110100"
       "000001100111"},
      {"unknown 1-D code", 2, 100, 0, "00000000000000000000"},
      {"EOL inside a 1-D row", 2, 100, 0,
       "1000"
       "000000000001"
       "0000"},
      {"unknown mode code", 4, 100, 0, "0000000000000000"},
      // row 1 ends black from 97; row 2: horizontal white 90, black 6, then
      // VL3 gives a1 = 94, left of a0 = 96
      {"vertical code left of a0", 4, 100, 1,
       "0000010"
       "1"
       "001"
       "11011"
       "0010011"
       "0010"
       "0000010"
       "00000"},
      {"horizontal runs past the row end", 4, 100, 0,
       "001"
       "00110100"
       "000001100111"},
      {"vertical code past the row end", 4, 100, 0,
       "0000011"
       "0"},
      {"empty strip", 4, 100, 0, ""},
      {"data ends inside the first row", 3, 1728, 0,
       "000000000001"
       "1111"},
      {"extension code", 4, 100, 0,
       "0000001111"
       "000000"},
  };
  for (const auto& c : cases) {
    TImage out = WhiteImage(c.Width, 4);
    std::fill(out.Bits.begin(), out.Bits.end(), 0x55);
    EXPECT_EQ(DecodeStrip(FromBits(c.Bits), c.Compression, 1, out), kRowDataError) << c.What;
    EXPECT_EQ(CheckStrip(FromBits(c.Bits), c.Compression, c.Width, 4), kRowDataError) << c.What;
    for (int y = c.DamagedRow + 1; y < 4; ++y)
      EXPECT_TRUE(
          std::all_of(out.Row(y), out.Row(y) + out.Stride, [](uint8_t v) { return v == 0xFF; }))
          << c.What << " row " << y;
  }
}

TEST_F(CCITTTest, ACheckInPiecesGivesTheResultOfTheCheckInOne) {
  // Lines of text between blank bands, where the pieces begin, coded as one
  // Group 4 strip large enough for four pieces (32 kB each at least); and
  // the same page with its paper coded black, as a page stored with white
  // as 1 is.
  TImage page = WhiteImage(2480, 1800);
  std::mt19937 rng(3);
  for (int y = 0; y < page.Height; ++y)
    if (y % 60 >= 20) PaintRow(page, y, TPattern::Text, rng);
  TImage inverted = page;
  for (uint8_t& b : inverted.Bits) b = static_cast<uint8_t>(~b);
  for (const TImage* paper : {&page, &inverted}) {
    SCOPED_TRACE(paper == &page ? "white paper" : "black paper");
    CheckInPiecesAsInOne(*paper);
  }
}

void CCITTTest::CheckInPiecesAsInOne(const TImage& im) {
  std::vector<uint8_t> code;
  CCITTEncodeStripG4(im.Bits.data(), im.Stride, im.Width, im.Height, code);
  ASSERT_GT(code.size(), size_t{4 * 32} << 10);
  TCCITTStripFormat g4;
  const auto check = [&](const std::vector<uint8_t>& data, int rows, int threads) {
    return CCITTCheckStrip(st_, data.data(), data.size(), g4, im.Width, rows, threads);
  };
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(check(code, im.Height, threads), im.Height);
    EXPECT_EQ(check(code, im.Height - 600, threads), im.Height - 600);
    // More rows than the strip holds, and a strip cut short.
    EXPECT_EQ(check(code, im.Height + 1, threads), kRowDataError);
    std::vector<uint8_t> cut(code.begin(), code.begin() + static_cast<long>(code.size() * 3 / 4));
    EXPECT_EQ(check(cut, im.Height, threads), kRowDataError);
  }
  // Damage anywhere: the pieces find what the check in one piece finds.
  int damaged = 0;
  for (int k = 1; k < 40; ++k) {
    std::vector<uint8_t> bad = code;
    bad[bad.size() * static_cast<size_t>(k) / 40] ^= static_cast<uint8_t>(0x11 << (k % 4));
    const int one = check(bad, im.Height, 1);
    damaged += one != im.Height;
    EXPECT_EQ(check(bad, im.Height, 2), one) << k;
    EXPECT_EQ(check(bad, im.Height, 4), one) << k;
  }
  EXPECT_GT(damaged, 30);
}

// The check answers as the decoder does for every strip: clean ones of
// every pattern (ours and libtiff's coding) and each of them damaged in
// many ways, at random places (a seeded generator), in one piece and in
// two.
TEST_F(CCITTTest, TheCheckRefusesWhatTheDecoderRefusesAndNothingElse) {
  TQuietTiff quiet;
  std::mt19937 rng(73);
  TCCITTStripFormat g4;
  int refused = 0, tried = 0;
  for (int w : {7, 64, 1728, 2480})
    for (TPattern p : {TPattern::Text, TPattern::Lines, TPattern::Noise, TPattern::Mixed}) {
      const TImage im = MakeImage(w, 40, p, static_cast<unsigned>(w + 5 * int(p)));
      std::vector<uint8_t> ours;
      CCITTEncodeStripG4(im.Bits.data(), im.Stride, w, im.Height, ours);
      for (const std::vector<uint8_t>& clean : {ours, LibtiffEncode(im, TCoding::G4, 1)}) {
        for (int k = 0; k < 36; ++k) {
          std::vector<uint8_t> code = clean;
          const size_t at = rng() % code.size();
          switch (k % 6) {
            case 0:  // one bit flipped
              code[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
              break;
            case 1:  // one byte replaced
              code[at] = static_cast<uint8_t>(rng());
              break;
            case 2:  // cut short
              code.resize(at);
              break;
            case 3:  // a byte lost
              code.erase(code.begin() + static_cast<long>(at));
              break;
            case 4:  // a byte too many
              code.insert(code.begin() + static_cast<long>(at), static_cast<uint8_t>(rng()));
              break;
            default:  // a run of bytes overwritten
              std::fill(code.begin() + static_cast<long>(at),
                        code.begin() + static_cast<long>(std::min(code.size(), at + 1 + rng() % 9)),
                        static_cast<uint8_t>(rng() % 2 ? 0x00 : 0xFF));
          }
          for (int rows : {im.Height, im.Height / 2, im.Height + 1}) {
            TImage out = WhiteImage(w, rows);
            const int decoded = DecodeStrip(code, kCompG4, 1, out);
            ++tried;
            refused += decoded != rows;
            for (int threads : {1, 2})
              ASSERT_EQ(CCITTCheckStrip(st_, code.data(), code.size(), g4, w, rows, threads),
                        decoded)
                  << "width " << w << " pattern " << int(p) << " damage " << k % 6 << " at " << at
                  << " rows " << rows << " threads " << threads;
          }
        }
        for (int rows : {im.Height, im.Height - 1})
          ASSERT_EQ(CCITTCheckStrip(st_, clean.data(), clean.size(), g4, w, rows), rows);
      }
    }
  // Most damage shows, some (a flipped bit in the last row's code) may not.
  EXPECT_GT(refused, tried / 2);
}

// Dense pages, where the check takes every kind of code and most of its
// work (slanted and round strokes, halftone bands, specks between the
// lines, stored either way round): the check answers as the decoder does
// for each of them clean and damaged in the ways a file breaks (cut short,
// a bit flipped, an end of facsimile block inside or after the code, bytes
// of long white or black runs that pass the row's end, a byte lost), in
// one piece and in several.
TEST_F(CCITTTest, TheCheckAnswersAsTheDecoderOnDensePagesCleanAndDamaged) {
  TQuietTiff quiet;
  const int w = 2480, h = 600;
  TImage page = WhiteImage(w, h);
  std::mt19937 rng(91);
  for (int y = 8; y + 30 < h; y += 37) {
    if ((y / 37) % 5 == 4) {
      for (int yy = y; yy < y + 30; ++yy)
        for (int x = 8 + (yy & 1); x < w - 8; x += 3) page.Black(x, yy);
      continue;
    }
    for (int x = 8; x + 30 < w - 8; x += 16) {
      const unsigned shape = rng();
      for (int k = 0; k < 30; ++k) {
        if (shape & 1) page.Black(x + k / 3, y + 29 - k);
        if (shape & 2) page.Black(x + 10 - k / 3, y + k);
        if (shape & 4)
          page.Black(x + 7 + static_cast<int>(7 * std::cos(k * 0.2094)),
                     y + 20 + static_cast<int>(9 * std::sin(k * 0.2094)));
        if (shape & 8) page.Black(x + 1, y + k);
      }
      if (rng() % 5 == 0) page.Black(x + static_cast<int>(rng() % 9), y + 32);
    }
  }
  TImage inverted = page;
  for (uint8_t& b : inverted.Bits) b = static_cast<uint8_t>(~b);
  const std::vector<uint8_t> eofb = FromBits("000000000001000000000001");
  TCCITTStripFormat g4;
  int refused = 0, tried = 0;
  for (const TImage* im : {&page, &inverted}) {
    std::vector<uint8_t> ours;
    CCITTEncodeStripG4(im->Bits.data(), im->Stride, w, h, ours);
    for (const std::vector<uint8_t>& clean : {ours, LibtiffEncode(*im, TCoding::G4, 1)}) {
      ASSERT_GT(clean.size(), size_t{64} << 10);
      for (int k = 0; k < 42; ++k) {
        std::vector<uint8_t> code = clean;
        const size_t at = rng() % code.size();
        const auto from = code.begin() + static_cast<long>(at);
        switch (k % 7) {
          case 0:
            code.resize(at);
            break;
          case 1:
            code[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
          case 2:
            code.insert(from, eofb.begin(), eofb.end());
            break;
          case 3:
            code.insert(code.end(), eofb.begin(), eofb.end());
            break;
          case 4:  // a horizontal code of white 1728 + 1728, black 0
            code.insert(from, {0x29, 0xB4, 0xD9, 0xA8, 0x6E});
            break;
          case 5:  // a horizontal code of white 2560 + 2560, black 0
            code.insert(from, {0x20, 0x3E, 0x03, 0xE6, 0xA1, 0xB8});
            break;
          default:
            code.erase(from);
        }
        for (int rows : {h, h - 1, h + 1}) {
          TImage out = WhiteImage(w, rows);
          const int decoded = DecodeStrip(code, kCompG4, 1, out);
          ++tried;
          refused += decoded != rows;
          for (int threads : {1, 2, 4})
            ASSERT_EQ(CCITTCheckStrip(st_, code.data(), code.size(), g4, w, rows, threads), decoded)
                << "damage " << k % 7 << " at " << at << " rows " << rows << " threads " << threads;
        }
      }
      for (int threads : {1, 4})
        ASSERT_EQ(CCITTCheckStrip(st_, clean.data(), clean.size(), g4, w, h, threads), h);
    }
  }
  EXPECT_GT(refused, tried / 2);
}

TEST_F(CCITTTest, RowCallsMatchTheStripDecoder) {
  for (TCoding c : {TCoding::MH, TCoding::G3, TCoding::G3_2D, TCoding::G4}) {
    TImage im = MakeImage(1728, 40, TPattern::Mixed, 11);
    const std::vector<uint8_t> code = LibtiffEncode(im, c, 1);
    const int comp = Info(c).EngineCompression;
    st_.BeginStrip(static_cast<int64_t>(code.size()), im.Width);
    std::vector<uint8_t> row(im.Stride + 1);
    const uint8_t* in = code.data();
    for (int y = 0; y < im.Height; ++y) {
      const int n =
          (comp == 2 || comp == 3)
              ? CCITTDecodeRow1D(st_, row.data(), in, im.Width, 1, comp == 3, comp == 2, true)
              : CCITTDecodeRow2D(st_, row.data(), in, im.Width, 1, comp == kCompG3TwoD, false,
                                 comp == kCompG3TwoD);
      in += n;
      std::memcpy(st_.CCITTRefRow.data(), row.data(), im.Stride + 1);
      ASSERT_EQ(std::memcmp(row.data(), im.Row(y), im.Stride), 0) << Info(c).Name << " row " << y;
    }
    EXPECT_EQ(st_.CCITTStatus, 0);
    EXPECT_EQ(in - code.data(), st_.CCITTBytesRead);
  }
}

TEST_F(CCITTTest, SkippedRowsLeaveTheBufferAlone) {
  TImage im = MakeImage(100, 2, TPattern::Noise, 5);
  std::vector<uint8_t> code;
  CCITTEncodeStripMH(im.Bits.data(), im.Stride, 100, 2, code);
  st_.BeginStrip(static_cast<int64_t>(code.size()), 100);
  std::vector<uint8_t> row(im.Stride + 1, 0x5A);
  const int n = CCITTDecodeRow1D(st_, row.data(), code.data(), 100, 1, false, true, false);
  EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint8_t v) { return v == 0x5A; }));
  CCITTDecodeRow1D(st_, row.data(), code.data() + n, 100, 1, false, true, true);
  EXPECT_EQ(std::memcmp(row.data(), im.Row(1), im.Stride), 0);
}

TEST(CCITTPrimitives, NextChangingPixel) {
  std::vector<uint8_t> white(40, 0xFF);
  EXPECT_EQ(NextChangingPixel(white.data(), 0, 300, 255), 300);
  EXPECT_EQ(NextChangingPixel(white.data(), -1, 300, 255), 0);
  EXPECT_EQ(NextChangingPixel(white.data(), 5, 300, 0), 5);
  std::vector<uint8_t> row(40, 0xFF);
  row[20] = 0xFE;  // pixel 167 black
  EXPECT_EQ(NextZeroBit(row.data(), 3, 300), 167);
  EXPECT_EQ(NextZeroBit(row.data(), 3, 100), 100);
  EXPECT_EQ(NextZeroBit(row.data(), 167, 300), 167);
  EXPECT_EQ(NextOneBit(row.data(), 167, 300), 168);
  EXPECT_EQ(NextZeroBit(row.data(), 168, 320), 320);
  EXPECT_EQ(PixelColour(row.data(), 167), 0);
  EXPECT_EQ(PixelColour(row.data(), 166), 255);
}

TEST(CCITTPrimitives, ClearBitRun) {
  struct TCase {
    int Start, Count;
    std::vector<uint8_t> Before, After;
  } cases[] = {
      {3, 0, {0xFF, 0xFF}, {0xFF, 0xFF}},
      {2, 3, {0x00, 0x00}, {0x07, 0x00}},  // before start kept, after the run white
      {4, 4, {0xF0, 0x00}, {0xF0, 0xFF}},  // run ends on a byte boundary: next byte 255
      {6, 12, {0xFF, 0xFF, 0xFF}, {0xFC, 0x00, 0x3F}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> row = c.Before;
    ClearBitRun(row.data(), c.Start, c.Count);
    EXPECT_EQ(row, c.After) << c.Start << "+" << c.Count;
  }
}

// ---------------------------------------------------------------------------
// Against libtiff.

TEST_F(CCITTTest, LibtiffStripsDecodeToTheSamePixels) {
  TQuietTiff quiet;
  for (TCoding c : {TCoding::MH, TCoding::G3, TCoding::G3Fill, TCoding::G3_2D, TCoding::G4})
    for (int fill : {1, 2})
      for (int w : kWidths)
        for (TPattern p : kPatterns) {
          TImage im = MakeImage(w, HeightFor(w), p, static_cast<unsigned>(w + int(p)));
          const std::vector<uint8_t> code = LibtiffEncode(im, c, fill);
          TImage out = WhiteImage(w, im.Height);
          ASSERT_EQ(DecodeStrip(code, Info(c).EngineCompression, fill, out), im.Height)
              << Info(c).Name << " fill " << fill << " width " << w << " pattern " << int(p);
          ASSERT_TRUE(SamePixels(im, out.Bits.data(), out.Stride))
              << Info(c).Name << " fill " << fill << " width " << w << " pattern " << int(p);
          // The check without painting agrees with the decoding.
          ASSERT_EQ(CheckStrip(code, Info(c).EngineCompression, w, im.Height, fill), im.Height);
        }
}

TEST_F(CCITTTest, OurStripsDecodeWithLibtiffAndAreNoLarger) {
  TQuietTiff quiet;
  for (TCoding c : {TCoding::MH, TCoding::G4})
    for (int fill : {1, 2})
      for (int w : kWidths)
        for (TPattern p : kPatterns) {
          TImage im = MakeImage(w, HeightFor(w), p, static_cast<unsigned>(3 * w + int(p)));
          std::vector<uint8_t> code;
          if (c == TCoding::G4)
            CCITTEncodeStripG4(im.Bits.data(), im.Stride, w, im.Height, code);
          else
            CCITTEncodeStripMH(im.Bits.data(), im.Stride, w, im.Height, code);
          const std::vector<uint8_t> rows = LibtiffDecode(im, c, fill, code);
          ASSERT_EQ(rows.size(), im.Bits.size()) << "libtiff read the strip short";
          ASSERT_TRUE(SamePixels(im, rows.data(), im.Stride, true))
              << Info(c).Name << " fill " << fill << " width " << w << " pattern " << int(p);
          const std::vector<uint8_t> theirs = LibtiffEncode(im, c, fill);
          EXPECT_LE(code.size(), theirs.size())
              << Info(c).Name << " width " << w << " pattern " << int(p);
          if (fill == 1 && (w == 2480 || w == 19866) &&
              (p == TPattern::Text || p == TPattern::Mixed))
            std::printf("%s width %d pattern %d: ours %zu bytes, libtiff %zu bytes\n", Info(c).Name,
                        w, int(p), code.size(), theirs.size());
        }
}

// ---------------------------------------------------------------------------
// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.

TEST(CCITTCorpus, EveryCorpusFileRunsCleanly) {
  raster_test::RunCorpus(raster_test::CorpusFolder("ccitt", __FILE__), ccitt_fuzz_FuzzOne);
}

}  // namespace
