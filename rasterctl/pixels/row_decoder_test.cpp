#include "rasterctl/pixels/row_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "rasterctl/codecs/rle.h"
#include "rasterctl/codecs/row_coder_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/scratch_rows.h"

extern "C" int row_decoder_fuzz_FuzzOne(const uint8_t* data, size_t size);
namespace {

using namespace row_coder_test;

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
  TScratchRows scratch;
  TRowFormat f;
  f.Width = 5;
  f.BitCount = 8;
  Bytes row(8, 0xEE);
  f.Compression = kCompBmpRle4;
  const Bytes full4 = {5, 0x99, 0, 0}, short4 = {1, 0x30, 0, 0};
  EXPECT_EQ(DecodeRow(scratch, row.data(), full4.data(), 3, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{9, 9, 9, 9, 9}));
  EXPECT_EQ(DecodeRow(scratch, row.data(), short4.data(), 3, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{3, 0, 0, 0, 0}));
  f.Compression = kCompBmpRle8;
  const Bytes full8 = {5, 7, 0, 0}, short8 = {1, 4, 0, 0};
  EXPECT_EQ(DecodeRow(scratch, row.data(), full8.data(), 5, 4, f, true), 4);
  EXPECT_EQ(DecodeRow(scratch, row.data(), short8.data(), 5, 4, f, true), 4);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 5), (Bytes{4, 0, 0, 0, 0}));
}

TEST(DecodeRowTest, ConvertsEachRowForm) {
  TScratchRows scratch;
  Bytes out(64, 0);
  TRowFormat f;
  // 24-bit samples R, G, B become B, G, R.
  f.Compression = kCompNone;
  f.Width = 2;
  f.BitCount = 24;
  f.SamplesPerPixel = 3;
  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(DecodeRow(scratch, out.data(), rgb.data(), 6, 6, f, true), 6);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  // Too few source bytes for the row: refused.
  EXPECT_EQ(DecodeRow(scratch, out.data(), rgb.data(), 6, 5, f, true), kRowDataError);
  // PackBits of 24-bit samples: through a scratch row.
  f.Compression = kCompPackBits;
  const Bytes pb = PackBits(rgb);
  EXPECT_EQ(DecodeRow(scratch, out.data(), pb.data(), 6, static_cast<int32_t>(pb.size()), f, true),
            static_cast<int32_t>(pb.size()));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{3, 2, 1, 6, 5, 4}));
  // CMYK samples: complemented, darkened by the black and reversed.
  f.Compression = kCompNone;
  f.Width = 1;
  f.SamplesPerPixel = 4;
  f.Separated = true;
  const Bytes cmyk = {10, 20, 30, 40};
  DecodeRow(scratch, out.data(), cmyk.data(), 4, 4, f, true);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3),
            (Bytes{225 * 215 / 255, 235 * 215 / 255, 245 * 215 / 255}));
  // BMP 16-bit 5-6-5 bit fields: white stays white.
  f = TRowFormat{};
  f.Compression = kCompBmpBitFields16;
  f.Width = 1;
  f.Masks[0] = 0xF800;
  f.Masks[1] = 0x07E0;
  f.Masks[2] = 0x001F;
  const Bytes white = {0xFF, 0xFF};
  DecodeRow(scratch, out.data(), white.data(), 4, 2, f, true);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{255, 255, 255}));
  // PCX four planes: plane 0 is bit 0.
  f = TRowFormat{};
  f.Compression = kCompPcx;
  f.Width = 8;
  f.BitCount = 4;
  const Bytes planes = {0x80, 0x80, 0x00, 0x40};
  EXPECT_EQ(DecodeRow(scratch, out.data(), planes.data(), 4, 4, f, true), 4);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 8);
  // Stepping over a PackBits row measures it.
  f = TRowFormat{};
  f.Compression = kCompPackBits;
  const Bytes two_rows = {0x81, 1, 0x81, 2};
  EXPECT_EQ(DecodeRow(scratch, nullptr, two_rows.data(), 128, 4, f, false), 2);
  // Bit runs report their code length.
  f.Compression = kCompBitRuns;
  const Bytes code = BitRuns({0, 15, 255});
  EXPECT_EQ(
      DecodeRow(scratch, out.data(), code.data(), 3, static_cast<int32_t>(code.size()), f, true),
      3);
}

// Samples of other than 1 or 8 bits fill the whole delivered row, one byte
// each, whether the file row is stored plain or PackBits-coded.
TEST(DecodeRowTest, NarrowAndWideSamplesDeliverEveryPixel) {
  TScratchRows scratch;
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
    EXPECT_EQ(DecodeRow(scratch, plain.data(), c.file_row.data(), n, n, f, true), n);
    EXPECT_EQ(std::vector<uint8_t>(plain.begin(), plain.begin() + f.Width), c.pixels);

    std::vector<uint8_t> code{static_cast<uint8_t>(n - 1)};
    code.insert(code.end(), c.file_row.begin(), c.file_row.end());
    std::vector<uint8_t> packed(16, 0xEE);
    f.Compression = kCompPackBits;
    EXPECT_EQ(DecodeRow(scratch, packed.data(), code.data(), n, static_cast<int32_t>(code.size()),
                        f, true),
              static_cast<int32_t>(code.size()));
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + f.Width), c.pixels);
  }
}

// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.
TEST(DecodeRowTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("row_decoder", __FILE__),
                         row_decoder_fuzz_FuzzOne);
}

}  // namespace
