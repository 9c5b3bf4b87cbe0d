#include "rasterctl/codecs/packbits.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rasterctl/codecs/row_coder_test_support.h"
#include "rasterctl/codecs/tiff_lzw_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"

extern "C" int packbits_fuzz_FuzzOne(const uint8_t* data, size_t size);
namespace {

using namespace row_coder_test;
using namespace lzw_test;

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

// The packets byte by byte, as the rules give them: a literal packet takes
// bytes unlike their predecessor up to 128, two equal bytes start a repeat.
Bytes PackBitsByTheRules(const Bytes& row) {
  Bytes out;
  size_t header = 0;
  bool literal = true;
  int count = 0;
  auto open_literal = [&](uint8_t b) {
    header = out.size();
    out.push_back(0);
    out.push_back(b);
    literal = true;
    count = 1;
  };
  for (size_t i = 0; i < row.size(); ++i) {
    const uint8_t b = row[i];
    if (i == 0) {
      open_literal(b);
    } else if (b == row[i - 1] && count < 128) {
      if (!literal) {
        out[header] = static_cast<uint8_t>(257 - ++count);
      } else {
        out.pop_back();
        if (--count == 0)
          out.pop_back();
        else
          out[header] = static_cast<uint8_t>(count - 1);
        header = out.size();
        out.push_back(255);
        out.push_back(b);
        literal = false;
        count = 2;
      }
    } else if (b != row[i - 1] && literal && count < 128) {
      out.push_back(b);
      out[header] = static_cast<uint8_t>(count++);
    } else {
      open_literal(b);
    }
  }
  return out;
}

TEST(PackBitsTest, LiteralStretchesGiveThePacketsOfTheRules) {
  std::vector<Bytes> rows = SampleRows();
  std::mt19937 rng(7);
  // Noise with repeats now and then, and unrepeated stretches of the
  // lengths around a full packet before a repeat.
  for (int every : {2, 5, 40, 300}) {
    Bytes row(5000);
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = rng() % every == 0 && i > 0 ? row[i - 1] : static_cast<uint8_t>(rng());
    rows.push_back(row);
  }
  for (int stretch : {1, 7, 8, 9, 127, 128, 129, 255, 256, 257}) {
    Bytes row;
    for (int i = 0; i < stretch; ++i) row.push_back(static_cast<uint8_t>(i * 2 + 1));
    row.insert(row.end(), 3, 200);
    for (int i = 0; i < stretch; ++i) row.push_back(static_cast<uint8_t>(i));
    rows.push_back(row);
  }
  // Runs of the lengths around a full packet after literal stretches of
  // those lengths, so that both kinds of packet fill up on either side.
  for (int stretch : {0, 1, 126, 127, 128, 129, 256})
    for (int run : {2, 3, 127, 128, 129, 130, 256, 257, 258}) {
      Bytes row;
      for (int i = 0; i < stretch; ++i) row.push_back(static_cast<uint8_t>(i * 2 + 1));
      row.insert(row.end(), static_cast<size_t>(run), 200);
      row.push_back(7);
      row.insert(row.end(), 2, 8);
      rows.push_back(row);
    }
  // Scanned paper: a few grey values at random, pairs every few bytes.
  for (int values : {2, 3, 9}) {
    Bytes row(20000);
    for (uint8_t& b : row) b = static_cast<uint8_t>(235 + rng() % values);
    rows.push_back(row);
  }
  for (const Bytes& row : rows) EXPECT_EQ(PackBits(row), PackBitsByTheRules(row)) << row.size();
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
  TPackBitsRandom random;
  const Bytes row = {1, 1, 1, 2, 3, 4, 4, 4, 4, 5};
  Bytes code = PackBits(row);
  PackBitsRandomInit(random, 2);
  for (int32_t x : {9, 0, 5, 6, 2, 9, 3}) {
    EXPECT_EQ(PackBitsRandomByte(random, code.data(), static_cast<int32_t>(code.size()), 10, 1, x),
              row[x])
        << x;
  }
  EXPECT_EQ(PackBitsRandomByte(random, code.data(), static_cast<int32_t>(code.size()), 10, 1, 10),
            0);
  PackBitsRandomDone(random);

  uint8_t table[256], pal[1024] = {};
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i + 10);
  pal[4 * 4] = pal[4 * 4 + 1] = pal[4 * 4 + 2] = 255;  // entry 4 is white
  MapPackBitsRow(code.data(), static_cast<int32_t>(code.size()), 10, table, true, true, pal, 99);
  Bytes out(10);
  PackBitsDecode(out.data(), code.data(), static_cast<int32_t>(code.size()), 10);
  EXPECT_EQ(out, (Bytes{11, 11, 11, 12, 13, 99, 99, 99, 99, 15}));
}

TEST(PackBitsPeerTest, StripsOfBothCodersDecodeToTheSamePixels) {
  std::vector<Image> images = BilevelFixtures();
  for (uint32_t w : {1u, 7u, 1728u}) images.push_back(Grey(w, 30, 1, w));
  for (const auto& im : images) {
    const size_t rb = im.RowBytes();
    const uint32_t rps = 16;
    // libtiff's strips, decoded row by row with ours.
    const auto strips = LibtiffStrips(im, COMPRESSION_PACKBITS, 1, FILLORDER_MSB2LSB, rps);
    Bytes pixels(im.pixels.size());
    size_t y = 0;
    for (const auto& s : strips) {
      int32_t at = 0;
      for (uint32_t k = 0; k < rps && y < im.height; ++k, ++y) {
        const int32_t used =
            PackBitsDecode(pixels.data() + y * rb, s.data() + at,
                           static_cast<int32_t>(s.size()) - at, static_cast<int32_t>(rb));
        ASSERT_GT(used, 0) << im.name << " row " << y;
        at += used;
      }
      EXPECT_EQ(at, static_cast<int32_t>(s.size())) << im.name;
    }
    EXPECT_EQ(pixels, im.pixels) << im.name;
    // Our rows, decoded by libtiff.
    std::vector<Bytes> ours;
    Bytes work(PackBitsBound(rb));
    for (uint32_t y0 = 0; y0 < im.height; y0 += rps) {
      Bytes strip;
      for (uint32_t r = y0; r < std::min(im.height, y0 + rps); ++r) {
        const int32_t n =
            PackBitsEncode(work.data(), im.pixels.data() + r * rb, static_cast<int32_t>(rb));
        strip.insert(strip.end(), work.begin(), work.begin() + n);
      }
      ours.push_back(std::move(strip));
    }
    EXPECT_EQ(LibtiffDecode(im, ours, COMPRESSION_PACKBITS, 1, FILLORDER_MSB2LSB, rps), im.pixels)
        << im.name;
  }
}

// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.
TEST(PackBitsTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("packbits", __FILE__), packbits_fuzz_FuzzOne);
}

}  // namespace
