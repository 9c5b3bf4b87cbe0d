#include "rasterctl/codecs/jpeg_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

// jpeglib.h needs the standard declarations of <cstdio> before it.
#include <jpeglib.h>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

class JpegBindingTest : public TTempFolderTest {
 protected:
  // A block of the rows as the JPEG writer prepares them.
  static HGLOBAL Block(int w, int h, int bits, uint8_t (*pixel)(int x, int y, int c)) {
    const int channels = bits / 8;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(w) * h * channels);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) p[(y * w + x) * channels + c] = pixel(x, y, c);
    GlobalUnlock(block);
    return block;
  }
};

TEST_F(JpegBindingTest, GreyRoundTrip) {
  const int w = 64, h = 48;
  HGLOBAL in = Block(w, h, 8, [](int x, int, int) { return static_cast<uint8_t>(x * 4); });
  JpegParams p;
  p.Width = w;
  p.Height = h;
  p.Bits = 8;
  p.DensityUnit = 1;
  p.XDensity = p.YDensity = 300;
  p.Quality = 95;
  p.Grey = -1;
  std::string file = dir + "/g.jpg";
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, w + h, in));
  GlobalFree(in);

  JpegParams info;
  EXPECT_EQ(DecompressJPG(file.c_str(), &info, 0), nullptr);
  EXPECT_EQ(info.Width, w);
  EXPECT_EQ(info.Height, h);
  EXPECT_EQ(info.Bits, 8);
  EXPECT_NE(info.Grey, 0);
  EXPECT_EQ(info.DensityUnit, 1);
  EXPECT_EQ(info.XDensity, 300);

  JpegParams dec;
  HGLOBAL out = DecompressJPG(file.c_str(), &dec, w + h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(GlobalSize(out), static_cast<SIZE_T>(w * h));
  auto* px = static_cast<uint8_t*>(GlobalLock(out));
  EXPECT_NEAR(px[10 * w + 32], 128, 4);
  EXPECT_NEAR(px[47 * w + 63], 252, 4);
  GlobalUnlock(out);
  GlobalFree(out);
}

TEST_F(JpegBindingTest, ColourKeepsRedGreenBlueOrder) {
  const int w = 16, h = 16;
  HGLOBAL in =
      Block(w, h, 24, [](int, int, int c) { return static_cast<uint8_t>(c == 0 ? 255 : 0); });
  JpegParams p;
  p.Width = w;
  p.Height = h;
  p.Bits = 24;
  p.Quality = 90;
  std::string file = dir + "/c.jpg";
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, w + h, in));
  GlobalFree(in);
  JpegParams dec;
  HGLOBAL out = DecompressJPG(file.c_str(), &dec, w + h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dec.Bits, 24);
  EXPECT_EQ(dec.Grey, 0);
  auto* px = static_cast<uint8_t*>(GlobalLock(out));
  EXPECT_GT(px[0], 200);
  EXPECT_LT(px[1], 60);
  EXPECT_LT(px[2], 60);
  GlobalUnlock(out);
  GlobalFree(out);
}

TEST_F(JpegBindingTest, RefusesWhatDoesNotFit) {
  const size_t live = GlobalLiveBlockCount();
  std::string file = dir + "/g.jpg";
  HGLOBAL in = Block(8, 8, 8, [](int, int, int) { return uint8_t{7}; });
  JpegParams p;
  p.Width = p.Height = 8;
  p.Bits = 8;
  p.Quality = 75;
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, 16, in));
  // A mode that is not width + height would give rows of another size.
  JpegParams dec;
  EXPECT_EQ(DecompressJPG(file.c_str(), &dec, 17), nullptr);
  // A failed save leaves the old file.
  std::string before;
  ReadWholeFile(file, before);
  JpegParams wrong = p;
  wrong.Bits = 16;
  EXPECT_FALSE(CompressJPG(file.c_str(), &wrong, 16, in));
  EXPECT_FALSE(CompressJPG(file.c_str(), &p, 15, in));
  JpegParams too_big = p;
  too_big.Height = 100;  // the block holds 8 rows only
  EXPECT_FALSE(CompressJPG(file.c_str(), &too_big, 108, in));
  std::string after;
  ReadWholeFile(file, after);
  EXPECT_EQ(before, after);
  GlobalFree(in);
  // Damaged files: cut short, garbage, missing.
  std::ofstream(dir + "/cut.jpg", std::ios::binary) << before.substr(0, before.size() / 2);
  std::ofstream(dir + "/junk.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a jpeg at all";
  for (const char* name : {"/cut.jpg", "/junk.jpg", "/missing.jpg"}) {
    JpegParams q;
    HGLOBAL h = DecompressJPG((dir + name).c_str(), &q, 16);
    if (h) GlobalFree(h);  // a short file may still give its rows (the rest grey)
  }
  JpegParams q;
  EXPECT_EQ(DecompressJPG((dir + "/junk.jpg").c_str(), &q, 16), nullptr);
  EXPECT_EQ(GlobalLiveBlockCount(), live);
}

// A stream of tables only and an image stream that leaves its tables to it,
// as the JPEG strips of TIFF files are written: 3 samples (luminance and
// chrominance subsampled by h x v, or RGB), or grey.
struct TAbbreviated {
  std::vector<uint8_t> Tables, Image;
};

TAbbreviated Abbreviated(int w, int h, int components, bool ycbcr, int hs, int vs,
                         uint8_t (*pixel)(int x, int y, int c)) {
  TAbbreviated a;
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  if (components == 3 && !ycbcr) jpeg_set_colorspace(&c, JCS_RGB);
  jpeg_set_quality(&c, 90, TRUE);
  c.comp_info[0].h_samp_factor = hs;
  c.comp_info[0].v_samp_factor = vs;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_write_tables(&c);
  a.Tables.assign(buffer, buffer + size);
  std::free(buffer);
  buffer = nullptr;
  size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_suppress_tables(&c, TRUE);
  jpeg_start_compress(&c, FALSE);
  std::vector<uint8_t> row(static_cast<size_t>(w * components));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < components; ++k)
        row[static_cast<size_t>(x * components + k)] = pixel(x, y, k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  a.Image.assign(buffer, buffer + size);
  std::free(buffer);
  jpeg_destroy_compress(&c);
  return a;
}

// The rows as the JPEG library decodes the tables and the image itself:
// red, green, blue (or grey) as the library converts them.
std::vector<uint8_t> LibraryRows(const TAbbreviated& a, int components, bool ycbcr) {
  jpeg_decompress_struct d;
  jpeg_error_mgr e;
  d.err = jpeg_std_error(&e);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, a.Tables.data(), static_cast<unsigned long>(a.Tables.size()));
  jpeg_read_header(&d, FALSE);
  jpeg_mem_src(&d, a.Image.data(), static_cast<unsigned long>(a.Image.size()));
  jpeg_read_header(&d, TRUE);
  d.jpeg_color_space = components == 1 ? JCS_GRAYSCALE : ycbcr ? JCS_YCbCr : JCS_RGB;
  d.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> out(static_cast<size_t>(d.output_width) * d.output_height * components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {out.data() + size_t{d.output_scanline} * d.output_width * components};
    jpeg_read_scanlines(&d, rows, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

uint8_t Picture(int x, int y, int c) {
  return static_cast<uint8_t>(c == 0 ? x * 9 : c == 1 ? y * 13 : (x ^ y) * 5);
}

// Segments with their tables apart give the library's own pixels as blue,
// green, red (or grey), whatever the subsampling; a segment cut to fewer
// columns and rows than its frame gives those, and what a frame does not
// give is filled.
TEST_F(JpegBindingTest, SegmentsDecodeWithTheTablesOfTheirImage) {
  struct TCase {
    const char* Name;
    int Components;
    bool YCbCr;
    int Hs, Vs;
    TJpegSegmentColour Colour;
  } cases[] = {
      {"4:2:0", 3, true, 2, 2, TJpegSegmentColour::YCbCr},
      {"4:2:2", 3, true, 2, 1, TJpegSegmentColour::YCbCr},
      {"4:4:4", 3, true, 1, 1, TJpegSegmentColour::YCbCr},
      {"rgb", 3, false, 1, 1, TJpegSegmentColour::Rgb},
      {"grey", 1, false, 1, 1, TJpegSegmentColour::Grey},
  };
  const int w = 37, h = 21;
  for (const TCase& c : cases) {
    const TAbbreviated a = Abbreviated(w, h, c.Components, c.YCbCr, c.Hs, c.Vs, Picture);
    const std::vector<uint8_t> expected = LibraryRows(a, c.Components, c.YCbCr);
    TJpegSegmentDecoder decoder;
    ASSERT_TRUE(decoder.SetTables(a.Tables.data(), a.Tables.size())) << c.Name;
    const size_t pixel = static_cast<size_t>(c.Components);
    // The whole segment, twice (the tables stay), then its first 30 columns
    // of 16 rows into rows 35 pixels wide: the rest of each row and the rows
    // after the frame are filled.
    for (int pass = 0; pass < 3; ++pass) {
      const uint32_t columns = pass < 2 ? w : 30, rows = pass < 2 ? h : 24;
      const size_t stride = (pass < 2 ? w : 35) * pixel;
      std::vector<uint8_t> out(stride * rows, 0);
      const TJpegSegmentResult r =
          decoder.Decode(a.Image.data(), a.Image.size(), w, pass < 2 ? h : 24, c.Colour, out.data(),
                         stride, stride, columns, rows, 0xEE);
      EXPECT_EQ(r, pass < 2 ? TJpegSegmentResult::Decoded : TJpegSegmentResult::Cut) << c.Name;
      int wrong = 0;
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < columns; ++x)
          for (size_t k = 0; k < pixel; ++k) {
            const uint8_t got = out[y * stride + x * pixel + k];
            // Blue, green, red against red, green, blue.
            const size_t from = pixel == 3 ? 2 - k : k;
            const uint8_t want =
                y < static_cast<uint32_t>(h) ? expected[(y * w + x) * pixel + from] : 0xEE;
            if (got != want) ++wrong;
          }
      EXPECT_EQ(wrong, 0) << c.Name << " pass " << pass;
    }
    // Rows stepped over leave the next ones in place.
    ASSERT_TRUE(decoder.Begin(a.Image.data(), a.Image.size(), w, h, c.Colour)) << c.Name;
    std::vector<uint8_t> row(w * pixel);
    for (int y = 0; y < 5; ++y) EXPECT_TRUE(decoder.ReadRow(nullptr, 0, w, 0)) << c.Name;
    EXPECT_TRUE(decoder.ReadRow(row.data(), row.size(), w, 0)) << c.Name;
    EXPECT_EQ(row[pixel == 3 ? 2 : 0], expected[5 * w * pixel]) << c.Name;
    EXPECT_TRUE(decoder.End()) << c.Name;
  }
}

// What the library refuses, and a frame larger than its segment, give
// filled rows; a cut stream gives its rows and says so; nothing is read
// beyond the bytes given.
TEST_F(JpegBindingTest, SegmentsTheLibraryRefusesComeFilled) {
  const int w = 32, h = 16;
  const TAbbreviated a = Abbreviated(w, h, 3, true, 2, 2, Picture);
  const size_t stride = w * 3;
  auto decode = [&](TJpegSegmentDecoder& d, const std::vector<uint8_t>& image, uint32_t sw,
                    uint32_t sh, uint32_t rows) {
    std::vector<uint8_t> out(stride * rows, 0);
    const TJpegSegmentResult r =
        d.Decode(image.data(), image.size(), sw, sh, TJpegSegmentColour::YCbCr, out.data(), stride,
                 stride, w, rows, 0xFF);
    return std::make_pair(r, out);
  };
  auto all_filled = [](const std::vector<uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 0xFF; });
  };
  {
    TJpegSegmentDecoder d;  // no tables: the image cannot be read
    const auto [r, out] = decode(d, a.Image, w, h, h);
    EXPECT_EQ(r, TJpegSegmentResult::Refused);
    EXPECT_TRUE(all_filled(out));
  }
  {
    TJpegSegmentDecoder d;  // tables that are no stream of tables
    EXPECT_FALSE(d.SetTables(a.Image.data(), a.Image.size()));
    const auto [r, out] = decode(d, a.Image, w, h, h);
    EXPECT_EQ(r, TJpegSegmentResult::Refused);
    EXPECT_TRUE(all_filled(out));
  }
  TJpegSegmentDecoder d;
  ASSERT_TRUE(d.SetTables(a.Tables.data(), a.Tables.size()));
  {
    const auto [r, out] = decode(d, a.Image, w, h / 2, h / 2);  // the frame has more rows
    EXPECT_EQ(r, TJpegSegmentResult::Refused);
    EXPECT_TRUE(all_filled(out));
  }
  {
    std::vector<uint8_t> junk = a.Image;
    std::fill(junk.begin() + 2, junk.begin() + 40, 0x55);
    const auto [r, out] = decode(d, junk, w, h, h);
    EXPECT_EQ(r, TJpegSegmentResult::Refused);
  }
  {
    // Cut within its entropy-coded data: the rows the data gave, then the
    // library's; the image decodes whole again afterwards.
    const std::vector<uint8_t> cut(a.Image.begin(), a.Image.begin() + a.Image.size() * 2 / 3);
    EXPECT_EQ(decode(d, cut, w, h, h).first, TJpegSegmentResult::Cut);
    EXPECT_EQ(decode(d, a.Image, w, h, h).first, TJpegSegmentResult::Decoded);
  }
}

// A row never takes more than the room it is given: not the fill of a
// refused segment, not a frame row wider than the room, not a decoder
// that was never begun (which writes nothing at all). The row lies at the
// end of its buffer, so that the address sanitizer sees any write past it.
TEST_F(JpegBindingTest, RowsStayWithinTheirRoom) {
  const int w = 40, h = 8;
  const TAbbreviated grey = Abbreviated(w, h, 1, false, 1, 1, Picture);
  const TAbbreviated colour = Abbreviated(w, h, 3, true, 2, 2, Picture);
  struct TCase {
    const char* Name;
    const TAbbreviated* Image;  // null: the segment is refused
    bool Begun;
    TJpegSegmentColour Colour;
    size_t Room;
    bool Whole;
  } cases[] = {
      {"grey decoded into its exact row", &grey, true, TJpegSegmentColour::Grey, w, true},
      {"grey frame wider than the room", &grey, true, TJpegSegmentColour::Grey, w / 2, false},
      {"colour frame wider than the room", &colour, true, TJpegSegmentColour::YCbCr, w, false},
      {"grey strip refused", nullptr, true, TJpegSegmentColour::Grey, w, false},
      {"colour strip refused into a grey row", nullptr, true, TJpegSegmentColour::YCbCr, w, false},
      {"never begun", nullptr, false, TJpegSegmentColour::Grey, w, false},
  };
  for (const TCase& c : cases) {
    TJpegSegmentDecoder d;
    if (c.Image) {
      ASSERT_TRUE(d.SetTables(c.Image->Tables.data(), c.Image->Tables.size())) << c.Name;
    }
    if (c.Begun && c.Image) {
      EXPECT_TRUE(d.Begin(c.Image->Image.data(), c.Image->Image.size(), w, h, c.Colour)) << c.Name;
    } else if (c.Begun) {
      EXPECT_FALSE(d.Begin(nullptr, 0, w, h, c.Colour)) << c.Name;
    }
    // Untouched bytes without a segment begun, the fill for a refused one.
    const uint8_t expected = !c.Begun ? 0x11 : 0xEE;
    for (int y = 0; y < h; ++y) {
      auto buffer = std::make_unique<uint8_t[]>(c.Room);
      std::memset(buffer.get(), 0x11, c.Room);
      EXPECT_EQ(d.ReadRow(buffer.get(), c.Room, w, 0xEE), c.Whole) << c.Name << " row " << y;
      if (!c.Image) {
        EXPECT_TRUE(std::all_of(buffer.get(), buffer.get() + c.Room, [&](uint8_t b) {
          return b == expected;
        })) << c.Name;
      }
    }
    EXPECT_EQ(d.End(), c.Whole) << c.Name;
  }
}

// The corpus of the fuzz entry (tools/make_raster_corpus writes its seeds:
// small grey and colour files written by the binding itself), run through
// the entry.
extern "C" int jpeg_binding_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST_F(JpegBindingTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("jpeg", __FILE__), jpeg_binding_fuzz_FuzzOne);
}

}  // namespace
