#include "rasterctl/formats/zlib_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Bytes that do not repeat in short order, so the stream is about as long
// as they are.
std::vector<uint8_t> Sample(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (auto& b : v) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  return v;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& plain) {
  uLongf size = compressBound(plain.size());
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), plain.size(), 6), Z_OK);
  out.resize(size);
  return out;
}

struct Case {
  const char* Name;
  size_t Plain;     // bytes of the stream's content
  int64_t Cut;      // bytes taken off the stream's end
  int64_t Flip;     // a byte of the stream turned over (-1: none)
  int64_t Limit;    // output room
  int64_t Piece;    // bytes handed to zlib at once
  TInflateEnd End;  // expected end
  int64_t Produced;
};

TEST(ZlibInflate, EndsAndLengthsInBothForms) {
  const Case cases[] = {
      {"whole", 200000, 0, -1, 300000, kInflatePiece, TInflateEnd::Complete, 200000},
      // Input and output fed in pieces far smaller than the stream.
      {"pieces", 200000, 0, -1, 300000, 7, TInflateEnd::Complete, 200000},
      {"exact room", 5000, 0, -1, 5000, 64, TInflateEnd::Complete, 5000},
      {"cut short", 200000, 1000, -1, 300000, 4096, TInflateEnd::DataEnded, -1},
      {"room short", 200000, 0, -1, 1000, 4096, TInflateEnd::OutputFull, 1000},
      {"header damaged", 1000, 0, 0, 2000, kInflatePiece, TInflateEnd::Damaged, 0},
      {"empty input", 0, -1, -1, 100, kInflatePiece, TInflateEnd::DataEnded, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> plain = Sample(c.Plain);
    std::vector<uint8_t> stream = c.Cut < 0 ? std::vector<uint8_t>{} : Deflate(plain);
    if (c.Cut > 0) stream.resize(stream.size() - c.Cut);
    if (c.Flip >= 0) stream[c.Flip] ^= 0xFF;

    std::vector<uint8_t> fixed(c.Limit);
    const TInflated a = InflateInto(stream.data(), static_cast<int64_t>(stream.size()),
                                    fixed.data(), c.Limit, c.Piece);
    std::vector<uint8_t> grown;
    const TInflated b =
        InflateGrowing(stream.data(), static_cast<int64_t>(stream.size()), grown, c.Limit, c.Piece);
    EXPECT_EQ(a.End, c.End);
    EXPECT_EQ(b.End, c.End);
    EXPECT_EQ(a.Produced, b.Produced);
    EXPECT_EQ(static_cast<int64_t>(grown.size()), b.Produced);
    if (c.Produced >= 0) {
      EXPECT_EQ(a.Produced, c.Produced);
    }
    // What came out is the content's start, in both forms.
    ASSERT_LE(a.Produced, static_cast<int64_t>(plain.size()));
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), plain.begin()));
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.begin() + a.Produced, plain.begin()));
    if (c.End == TInflateEnd::DataEnded && c.Plain > 0) {
      EXPECT_GT(a.Produced, 0);
    }
  }
}

}  // namespace
