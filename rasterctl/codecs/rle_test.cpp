#include "rasterctl/codecs/rle.h"

#include <gtest/gtest.h>

#include <vector>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"

extern "C" int rle_fuzz_FuzzOne(const uint8_t* data, size_t size);
namespace {

using Bytes = std::vector<uint8_t>;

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
  EXPECT_EQ(BmpRle8Decode(out.data(), moved.data(), 4, 8), kBmpRlePositionChange);
  const Bytes over = {200, 9, 0, 0};
  EXPECT_EQ(BmpRle8Decode(out.data(), over.data(), 4, 8), 4);  // the row, then the end of line
  const Bytes rle4 = {3, 0x12, 0, 3, 0x45, 0x60, 0, 0};
  Bytes nib(4, 0);
  EXPECT_EQ(BmpRle4Decode(nib.data(), rle4.data(), static_cast<int32_t>(rle4.size()), 3), 8);
  EXPECT_EQ(Bytes(nib.begin(), nib.begin() + 3), (Bytes{0x12, 0x14, 0x56}));
  const Bytes cut = {0, 9, 1};
  EXPECT_EQ(BmpRle8Decode(out.data(), cut.data(), 3, 8), kRowDataError);
}

// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.
TEST(BmpRleTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("rle", __FILE__), rle_fuzz_FuzzOne);
}

}  // namespace
