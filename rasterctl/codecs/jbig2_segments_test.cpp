#include "rasterctl/codecs/jbig2_segments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rasterctl/codecs/jbig2_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace jbig2_test;

// The pieces cover the stream in order, without a gap.
void ExpectCovers(const std::vector<TJbig2Piece>& pieces, size_t length) {
  size_t at = 0;
  for (const TJbig2Piece& p : pieces) {
    EXPECT_EQ(p.Offset, at);
    if (p.Segment) {
      EXPECT_GE(p.DataOffset, p.Offset);
      EXPECT_LE(p.DataOffset + p.DataLength, p.Offset + p.Length);
    }
    at += p.Length;
  }
  EXPECT_EQ(at, length);
}

TEST(Jbig2SegmentsTest, EmbeddedStreamIsCutIntoItsSegments) {
  const Bytes s = PageSegments(G4Data());
  const std::vector<TJbig2Piece> pieces = SplitJbig2Stream(s.data(), s.size(), true);
  ASSERT_EQ(pieces.size(), 3u);
  ExpectCovers(pieces, s.size());
  EXPECT_EQ(pieces[0].Type, 48);
  EXPECT_EQ(pieces[0].DataLength, 19u);
  EXPECT_EQ(pieces[1].Type, 38);
  EXPECT_EQ(pieces[2].Type, 49);
  for (const TJbig2Piece& p : pieces) EXPECT_TRUE(p.Segment && !p.Cut && !p.UnknownLength);

  // Cut inside the region's data: the rest is one piece that jbig2dec
  // never decodes.
  const std::vector<TJbig2Piece> cut = SplitJbig2Stream(s.data(), 60, true);
  ASSERT_EQ(cut.size(), 2u);
  ExpectCovers(cut, 60);
  EXPECT_TRUE(cut[1].Cut);
  EXPECT_FALSE(cut[1].Segment);
  // Cut inside a header: the same, but nothing is missing that was declared.
  const std::vector<TJbig2Piece> in_header = SplitJbig2Stream(s.data(), 35, true);
  ASSERT_EQ(in_header.size(), 2u);
  EXPECT_FALSE(in_header[1].Cut);
}

TEST(Jbig2SegmentsTest, FilesOfBothOrganisations) {
  const Bytes segments = PageSegments(G4Data());
  const Bytes sequential = FileOf(segments);
  const std::vector<TJbig2Piece> seq =
      SplitJbig2Stream(sequential.data(), sequential.size(), false);
  ASSERT_EQ(seq.size(), 4u);  // file header, three segments
  ExpectCovers(seq, sequential.size());
  EXPECT_FALSE(seq[0].Segment);
  EXPECT_EQ(seq[0].Length, 13u);

  // Random access: the headers (up to the end of file), then the data.
  const Bytes random = RandomAccessFileOf(segments);
  const std::vector<TJbig2Piece> ra = SplitJbig2Stream(random.data(), random.size(), false);
  ExpectCovers(ra, random.size());
  ASSERT_EQ(ra.size(), 1u + 4 + 4);
  EXPECT_EQ(ra[0].Length, 9u);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(ra[i].Segment);
  EXPECT_EQ(ra[5].Type, 48);
  EXPECT_EQ(ra[6].Type, 38);
  EXPECT_EQ(ra[6].DataOffset, ra[6].Offset);
  EXPECT_EQ(ra[8].Type, 51);

  // A file without its header is one piece (jbig2dec refuses it).
  EXPECT_EQ(SplitJbig2Stream(segments.data(), segments.size(), false).size(), 1u);
}

TEST(Jbig2SegmentsTest, DataOfUnknownLength) {
  // An immediate generic region ends after its coding's end marker and a
  // row count; any other segment runs to the end of the stream.
  Bytes region(18, 0);
  region[3] = 8;  // 8 x 4 pixels
  region[7] = 4;
  region.insert(region.end(), {0, 0, 0, 0, 0, 0, 0, 0});  // nominal template pixels
  region.insert(region.end(), {0x12, 0x34, 0xFF, 0xAC});  // code, end marker
  PutBE(region, 3);                                       // rows
  Bytes s;
  Segment(s, 0, 38, region);
  const size_t length_at = s.size() - region.size() - 4;
  for (int i = 0; i < 4; ++i) s[length_at + i] = 0xFF;
  Segment(s, 1, 49, {});
  std::vector<TJbig2Piece> pieces = SplitJbig2Stream(s.data(), s.size(), true);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].DataLength, region.size());
  EXPECT_EQ(pieces[0].Rows, 3u);
  EXPECT_EQ(pieces[1].Type, 49);

  s[4] = 39;  // not an immediate generic region
  pieces = SplitJbig2Stream(s.data(), s.size(), true);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].UnknownLength);
  EXPECT_EQ(pieces[0].DataOffset + pieces[0].DataLength, s.size());
}

// The segment data of one type with its fields, as a piece over the bytes.
struct TSegmentCase {
  const char* name;
  uint8_t type;
  Bytes data;
  bool fits;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes v;
  for (const Bytes& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}
Bytes BE(uint32_t x) {
  Bytes v;
  PutBE(v, x);
  return v;
}
Bytes Region(uint32_t w, uint32_t h) {
  return Concat({BE(w), BE(h), BE(0), BE(0), {0}});
}
Bytes Zeros(size_t n) {
  return Bytes(n, 0);
}

TEST(Jbig2SegmentsTest, WorkIsCheckedAgainstTheCodedBytes) {
  // 100 coded bytes carry at most (100 + 4) * 8 * 0x8000 decisions of the
  // arithmetic coder, or (100 + 4) * 8 Huffman codes.
  const uint32_t decisions = 104u * 8 * 0x8000;  // 27262976
  const uint32_t codes = 104u * 8;
  const Bytes coded = Zeros(100);
  const Bytes arith_text = {0x00, 0x10};
  const Bytes huff_text = {0x00, 0x01, 0x00, 0x00};
  const Bytes refine_text = {0x00, 0x02, 1, 2, 3, 4};  // refinement with its template pixels
  const Bytes arith_dict = Concat({{0x00, 0x00}, Zeros(8), BE(1)});
  const Bytes huff_dict = Concat({{0x00, 0x01}, BE(1)});
  const TSegmentCase cases[] = {
      {"text, arithmetic, at the limit", 6,
       Concat({Region(10, 10), arith_text, BE(decisions / 4), coded}), true},
      {"text, arithmetic, past the limit", 6,
       Concat({Region(10, 10), arith_text, BE(decisions / 4 + 1), coded}), false},
      {"text, refinement pixels skipped", 4,
       Concat({Region(10, 10), refine_text, BE(decisions / 4 + 1), coded}), false},
      {"text, Huffman, at the limit", 7, Concat({Region(10, 10), huff_text, BE(codes), coded}),
       true},
      {"text, Huffman, past the limit", 7,
       Concat({Region(10, 10), huff_text, BE(codes + 1), coded}), false},
      {"text, every instance count", 6, Concat({Region(10, 10), arith_text, BE(0xFFFFFFFF)}),
       false},
      {"text, too short to say", 6, Concat({Region(10, 10), arith_text, {0xFF}}), true},
      {"dictionary, arithmetic, at the limit", 0, Concat({arith_dict, BE(decisions / 4), coded}),
       true},
      {"dictionary, arithmetic, past the limit", 0,
       Concat({arith_dict, BE(decisions / 4 + 1), coded}), false},
      {"dictionary, Huffman, past the limit", 0, Concat({huff_dict, BE(codes + 1), coded}), false},
      {"generic, every pixel a decision", 38,
       Concat({Region(decisions / 8, 8), {0x00}, Zeros(8), coded}), true},
      {"generic, a pixel too many", 38, Concat({Region(decisions / 8, 9), {0x00}, Zeros(8), coded}),
       false},
      {"generic, typical prediction: a decision a row", 39,
       Concat({Region(100000, decisions), {0x08}, Zeros(8), coded}), true},
      {"generic, typical prediction, a row too many", 39,
       Concat({Region(100000, decisions + 1), {0x08}, Zeros(8), coded}), false},
      {"generic, template 1 has 2 pixel bytes", 38,
       Concat({Region(decisions / 8, 9), {0x02}, Zeros(2), coded}), false},
      {"generic, MMR may end early", 38, Concat({Region(100000, 100000), {0x01}, coded}), true},
      {"refinement, every pixel", 42, Concat({Region(decisions, 2), {0x01}, coded}), false},
      // With typical prediction a row may cost a decision, and its
      // predicted pixels none up to 2^24 pixels more than the decisions.
      {"refinement, typical prediction, a decision a row", 42,
       Concat({Region(1, decisions), {0x03}, coded}), true},
      {"refinement, typical prediction, a row too many", 42,
       Concat({Region(1, decisions + 1), {0x03}, coded}), false},
      {"refinement, typical prediction, at the pixel bound", 42,
       Concat({Region(decisions + (1u << 24), 1), {0x03}, coded}), true},
      {"refinement, typical prediction, past the pixel bound", 42,
       Concat({Region(decisions + (1u << 24) + 1, 1), {0x03}, coded}), false},
      {"pattern dictionary, at the limit", 16,
       Concat({{0x00, 16, 16}, BE(decisions / 256 - 1), coded}), true},
      {"pattern dictionary, past the limit", 16,
       Concat({{0x00, 16, 16}, BE(decisions / 256), coded}), false},
      {"halftone, every cell", 22,
       Concat({Region(10, 10), {0x00}, BE(decisions), BE(2), Zeros(12), coded}), false},
      {"halftone, with skipped cells", 22,
       Concat({Region(10, 10), {0x08}, BE(decisions), BE(2), Zeros(12), coded}), true},
      {"page information", 48, Concat({Region(0xFFFFFFFF, 0xFFFFFFFF), {0, 0}}), true},
  };
  for (const TSegmentCase& c : cases) {
    TJbig2Piece piece;
    piece.Segment = true;
    piece.Type = c.type;
    piece.Length = piece.DataLength = c.data.size();
    EXPECT_EQ(Jbig2SegmentFitsItsData(c.data.data(), piece), c.fits) << c.name;
  }
}

// Page and region sizes are checked before jbig2dec allocates them: a
// known side up to the limit, a height left open (all ones) and the stripes
// that grow it up to the limit; a region's sides up to the limit (an
// immediate generic region of unknown length by the rows that end it).
TEST(Jbig2SegmentsTest, PageAndRegionSizesAreCheckedBeforeTheAllocation) {
  const TSegmentCase cases[] = {
      {"page at the limit", 48, Concat({Region(1000, 1000), {0, 0}}), true},
      {"page too wide", 48, Concat({Region(1001, 10), {0, 0}}), false},
      {"page too tall", 48, Concat({Region(10, 1001), {0, 0}}), false},
      {"height left open", 48, Concat({Region(1000, 0xFFFFFFFF), {0x80, 0x10}}), true},
      {"last stripe at the limit", 50, BE(999), true},
      {"stripe past the limit", 50, BE(1000), false},
      {"generic region at the limit", 38, Concat({Region(1000, 1000), {0x01}}), true},
      {"MMR region of 822 million rows", 38, Concat({Region(2, 822083840), {0x01}}), false},
      {"intermediate generic region too wide", 36, Concat({Region(1001, 1), {0x00}}), false},
      {"text region too tall", 6, Concat({Region(10, 1001), {0x00, 0x10}}), false},
      {"refinement region too wide", 42, Concat({Region(1001, 10), {0x01}}), false},
      {"halftone region too tall", 22, Concat({Region(10, 1001), {0x00}}), false},
      {"region information cut short", 38, Concat({BE(5000), BE(5000), BE(0), BE(0)}), true},
  };
  for (const TSegmentCase& c : cases) {
    TJbig2Piece piece;
    piece.Segment = true;
    piece.Type = c.type;
    piece.Length = piece.DataLength = c.data.size();
    EXPECT_EQ(Jbig2SizesWithin(c.data.data(), piece, 1000), c.fits) << c.name;
  }
  // The rows that end a region of unknown length count, not its header.
  TJbig2Piece unknown;
  unknown.Segment = true;
  unknown.Type = 38;
  const Bytes open = Concat({Region(10, 0xFFFFFFFF), {0x01}});
  unknown.Length = unknown.DataLength = open.size();
  unknown.Rows = 1000;
  EXPECT_TRUE(Jbig2SizesWithin(open.data(), unknown, 1000));
  unknown.Rows = 1001;
  EXPECT_FALSE(Jbig2SizesWithin(open.data(), unknown, 1000));
}

// The images a stream declares: its page, grown by the stripes of an open
// height, and its regions up to the page's size twice over each and four
// pages in all; nothing for regions without a page, nor for other segments.
TEST(Jbig2SegmentsTest, DeclaredImagesAreThePageAndItsRegions) {
  auto piece = [](uint8_t type, const Bytes& data) {
    TJbig2Piece p;
    p.Segment = true;
    p.Type = type;
    p.Length = p.DataLength = data.size();
    return p;
  };
  struct TStep {
    uint8_t type;
    Bytes data;
    uint64_t bytes;
  };
  const std::vector<TStep> fixed = {
      {38, Concat({Region(100, 50), {0x00}}), 0},  // before the page: drawn nowhere
      {48, Concat({Region(100, 50), Zeros(2)}), 13 * 50},
      {38, Concat({Region(100, 10), {0x00}}), 2 * 13 * 10},
      {6, Concat({Region(1000, 1000), {0x00, 0x10}}), 2 * 13 * 50},  // cut to the page
      {42, Concat({Region(100, 50), {0x00}}), 4 * 13 * 50 - 2 * 13 * 10 - 2 * 13 * 50},
      {22, Concat({Region(100, 50), {0x00}}), 0},  // four pages of regions are allowed
      {0, Concat({{0x00, 0x00}, Zeros(8), BE(1), BE(1)}), 0},
      {50, BE(99), 0},  // the height is known
  };
  TJbig2DeclaredImages declared;
  for (const TStep& step : fixed)
    EXPECT_EQ(declared.Add(step.data.data(), piece(step.type, step.data)), step.bytes)
        << int(step.type);

  // An open height starts with one stripe of 16 rows and grows by the ends
  // of stripes.
  const std::vector<TStep> striped = {
      {48, Concat({Region(80, 0xFFFFFFFF), {0x80, 0x10}}), 10 * 16},
      {38, Concat({Region(80, 16), {0x00}}), 2 * 10 * 16},
      {50, BE(15), 0},
      {50, BE(31), 10 * 16},
  };
  TJbig2DeclaredImages open;
  for (const TStep& step : striped)
    EXPECT_EQ(open.Add(step.data.data(), piece(step.type, step.data)), step.bytes)
        << int(step.type);
}

// The densest text region there is (a row of a million dots, each costing
// four decisions that the coder predicts) stays within the limit, and comes
// within a small factor of it: the limit is not loose.
TEST(Jbig2SegmentsTest, DensestTextRegionFits) {
  size_t coded = 0;
  const Bytes s = DenseDotPage(1000000, 1, &coded);
  for (const TJbig2Piece& p : SplitJbig2Stream(s.data(), s.size(), true))
    EXPECT_TRUE(Jbig2SegmentFitsItsData(s.data(), p)) << int(p.Type);
  const double per_byte = 1e6 / static_cast<double>(coded + 4);
  EXPECT_GT(per_byte, 65536.0 / 4) << coded;
  EXPECT_LT(per_byte, 65536.0) << coded;
}

}  // namespace
