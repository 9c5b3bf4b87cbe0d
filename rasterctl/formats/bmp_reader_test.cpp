#include "rasterctl/formats/bmp_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/formats/scan_fixture_test_support.h"

extern "C" int bmp_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);
extern "C" int pcx_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);
extern "C" int gif_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;
using namespace scan_test;

// ---------------------------------------------------------------------------
// BMP

using BmpScanTest = ScanFixture;

TEST_F(BmpScanTest, ImageMagickBmpsLoadWithItsPixels) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;  // ImageMagick's options
    const char* prefix;   // its format
    int compression, delivered, file_bits, kind, tolerance;
  };
  // 16-bit pixels are widened with their low bits set (one step of 8).
  const Case cases[] = {
      {"c24", "-compress None", "BMP3:", kCompBmp, 24, 24, 1, 0},
      {"c8", "-colors 200 -type Palette -compress None", "BMP3:", kCompBmp, 8, 8, 1, 0},
      {"c4", "-colors 12 -type Palette -compress None", "BMP3:", kCompBmp, 8, 4, 1, 0},
      {"c1", "-monochrome -type Bilevel", "BMP3:", kCompBmp, 1, 1, 1, 0},
      {"r8", "-colors 200 -type Palette -compress RLE", "BMP3:", kCompBmpRle8, 8, 8, 1, 0},
      {"core24", "", "BMP2:", kCompBmp, 24, 24, 2, 0},
      {"core8", "-colors 200 -type Palette", "BMP2:", kCompBmp, 8, 8, 2, 0},
      {"core4", "-colors 12 -type Palette", "BMP2:", kCompBmp, 8, 4, 2, 0},
      {"b565", "-define bmp:subtype=RGB565", "BMP:", kCompBmpBitFields16, 24, 16, 1, 8},
      {"b32", "-alpha on", "BMP:", kCompBmpBitFields32, 24, 32, 1, 0},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(Path(std::string(c.name) + ".bmp"));
    ASSERT_TRUE(Magick(c.options, c.prefix + files.back())) << c.name;
  }
  const std::vector<Bytes> references =
      MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{kW} * kH * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const Case& c = cases[k];
    const std::string& file = files[k];
    ASSERT_EQ(references[k].size(), size_t{kW} * kH * 3) << c.name;
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, c.compression) << c.name;
    EXPECT_EQ(info.BitCount(), c.delivered) << c.name;
    EXPECT_EQ(info.FFileBitsPerPixel, c.file_bits) << c.name;
    EXPECT_EQ(info.FBmpHeaderKind, c.kind) << c.name;
    EXPECT_FALSE(info.FTopDown) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, references[k], c.tolerance), 0u) << c.name;
  }
}

TEST_F(BmpScanTest, HandMadeFormsLoadAsImageMagickReadsThem) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-colors 12 -type Palette -compress None", "BMP3:" + Path("base4.bmp")));
  ASSERT_TRUE(Magick("-compress None", "BMP3:" + Path("base24.bmp")));
  ASSERT_TRUE(Magick("-monochrome -type Bilevel", "BMP3:" + Path("base1.bmp")));
  const TIndexed four = ParseBmp(test_support::ReadBinaryFile(Path("base4.bmp")));
  ASSERT_EQ(four.bits, 4);

  // RLE4 of the 4-bit picture.
  const std::string rle4 =
      Write("rle4.bmp", BuildBmp(kW, kH, 4, BI_RLE4, four.palette, EncodeRle4(four)));

  // Top-down: the 24-bit rows in reverse order under a negative height.
  Bytes top = test_support::ReadBinaryFile(Path("base24.bmp"));
  {
    const uint32_t offset = Get32(top, 10);
    const size_t stride = (kW * 3 + 3) / 4 * 4;
    Bytes flipped(top.begin(), top.begin() + offset);
    for (int y = kH - 1; y >= 0; --y)
      flipped.insert(flipped.end(), top.begin() + offset + static_cast<long>(stride * y),
                     top.begin() + offset + static_cast<long>(stride * (y + 1)));
    Set32(flipped, 22, static_cast<uint32_t>(-kH));
    top = flipped;
  }
  const std::string topdown = Write("topdown.bmp", top);

  // A 1-bit picture whose first colour is white: the bits say 0 = white.
  Bytes inv = test_support::ReadBinaryFile(Path("base1.bmp"));
  {
    const uint32_t offset = Get32(inv, 10), palette = 14 + Get32(inv, 14);
    ASSERT_EQ(inv[palette], 0);  // ImageMagick writes black first
    for (int i = 0; i < 3; ++i) std::swap(inv[palette + i], inv[palette + 4 + i]);
    for (size_t i = offset; i < inv.size(); ++i) inv[i] = static_cast<uint8_t>(~inv[i]);
  }
  const std::string inverted = Write("inverted.bmp", inv);

  // Uncompressed 16-bit pixels are 5-5-5.
  Bytes rows555;
  {
    const Bytes rgb = SourcePixels();
    for (int y = kH - 1; y >= 0; --y) {
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = rgb.data() + (y * kW + x) * 3;
        Put16(rows555, static_cast<uint32_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3));
      }
      Put16(rows555, 0);  // 74 + 2 bytes: a multiple of 4
    }
  }
  const std::string b555 = Write("b555.bmp", BuildBmp(kW, kH, 16, BI_RGB, {}, rows555));

  struct Case {
    std::string file;
    int compression;
    bool top_down, inverted;
    int tolerance;
  };
  const Case cases[] = {{rle4, kCompBmpRle4, false, false, 0},
                        {topdown, kCompBmp, true, false, 0},
                        {inverted, kCompBmp, false, true, 0},
                        {b555, kCompBmpBitFields16, false, false, 8}};
  const std::vector<Bytes> references =
      MagickRgbAll({rle4, topdown, inverted, b555}, std::vector<size_t>(4, size_t{kW} * kH * 3));
  for (size_t k = 0; k < 4; ++k) {
    const Case& c = cases[k];
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.file;
    EXPECT_EQ(info.FFileCompression, c.compression) << c.file;
    EXPECT_EQ(info.FTopDown, c.top_down) << c.file;
    EXPECT_EQ(info.FInverted, c.inverted) << c.file;
    const Bytes& reference = references[k];
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.file;
    const TLoaded loaded = Load(c.file);
    EXPECT_EQ(loaded.decode_status, 1) << c.file;
    EXPECT_EQ(Differences(loaded.rgb, reference, c.tolerance), 0u) << c.file;
  }
  // The inverted picture is delivered with a black and white palette.
  TRaster raster(inverted, 0);
  EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 0, 0, 0, 0));
  EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 1, 255, 255, 255));
}

// Rows that end early (an end of line or the end of the bitmap before the
// row is full) go on in index 0 to the row's end, as ImageMagick reads
// them, and never show the pixels of the row decoded before.
TEST_F(BmpScanTest, RunLengthRowsThatEndEarlyGoOnInIndexZero) {
  const std::vector<RGBQUAD> palette = {
      {30, 20, 10, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};
  constexpr int w = 5, h = 4;
  struct Case {
    const char* name;
    int bits;
    Bytes code;     // bottom row first
    Bytes indices;  // top row first
    bool sound;     // no damage is reported
  };
  const Case cases[] = {
      {"short8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 0, 0, 3, 1, 2, 1, 0, 0, 0, 1, 1, 0, 1},
       {1, 0, 0, 0, 0,   // end of bitmap after one pixel
        1, 2, 1, 0, 0,   // absolute run, end of line
        3, 3, 0, 0, 0,   // run, end of line
        2, 2, 2, 2, 2},  // full row
       true},
      {"short4.bmp",
       4,
       {5, 0x22, 0, 0, 2, 0x33, 0, 0, 0, 3, 0x12, 0x10, 0, 0, 1, 0x10, 0, 1},
       {1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      // The end of the bitmap in the second row: the rows above it are
      // index 0 too, not copies of the row below.
      {"early8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      {"early4.bmp",
       4,
       {5, 0x22, 0, 0, 2, 0x33, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      // Code that ends without an end of the bitmap is damage; the rows
      // without code are index 0 all the same.
      {"cut8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       false},
  };
  std::vector<std::string> files;
  std::vector<Bytes> expected;
  for (const Case& c : cases) {
    files.push_back(
        Write(c.name, BuildBmp(w, h, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4, palette, c.code)));
    Bytes rgb;
    for (uint8_t index : c.indices) {
      rgb.push_back(palette[index].rgbRed);
      rgb.push_back(palette[index].rgbGreen);
      rgb.push_back(palette[index].rgbBlue);
    }
    expected.push_back(rgb);
  }
  std::vector<Bytes> references;
  if (magick_)
    references = MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{w} * h * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const TLoaded loaded = Load(files[k]);
    ASSERT_EQ(loaded.width, w) << cases[k].name;
    EXPECT_EQ(loaded.decode_status == 1, cases[k].sound) << cases[k].name;
    EXPECT_EQ(Differences(loaded.rgb, expected[k], 0), 0u) << cases[k].name;
    if (magick_) {
      EXPECT_EQ(references[k], expected[k]) << cases[k].name << ": ImageMagick reads otherwise";
    }
  }
}

TEST_F(BmpScanTest, HeaderFactsResolutionAndPalette) {
  NEED_MAGICK();
  const std::string file = Path("dpi.bmp");
  ASSERT_TRUE(Magick("-units PixelsPerInch -density 300 -colors 12 -type Palette -compress None",
                     "BMP3:" + file));
  TRaster raster(file, 0);
  ASSERT_EQ(raster.Status(), 1);
  const TRasterInfo& info = *raster.Image();
  EXPECT_EQ(raster.GetDpi(), 300);
  EXPECT_EQ(info.FStripOffsets[0], Get32(test_support::ReadBinaryFile(file), 10));
  EXPECT_EQ(info.FPaletteOffset, 14 + 40);
  EXPECT_GE(info.FPaletteCount, 12);
  EXPECT_LE(info.FPaletteCount, 16);
  EXPECT_EQ(info.FCompressionName, "");
  EXPECT_EQ(raster.GetWidth(), kW);
  EXPECT_EQ(raster.GetHeight(), kH);
}

// Headers that lie: each gives a negative status with its German text and
// never makes the reader read outside the file or allocate for the lie.
TEST_F(BmpScanTest, HostileHeadersGiveANegativeStatus) {
  const std::vector<RGBQUAD> grey2 = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const Bytes small_rows(4 * 2, 0x55);
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    int32_t file_status, image_status;
  };
  const Case cases[] = {
      {"wide", [&] { return BuildBmp(200000, 2, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterWidthTooLarge},
      {"high", [&] { return BuildBmp(8, 200000, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterHeightTooLarge},
      {"most negative height", [&] { return BuildBmp(8, INT32_MIN, 1, BI_RGB, grey2, small_rows); },
       1, kRasterHeightTooLarge},
      {"zero height", [&] { return BuildBmp(8, 0, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterRectTooSmall},
      {"negative width", [&] { return BuildBmp(-8, 2, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterRectTooSmall},
      {"rows beyond the file", [&] { return BuildBmp(1000, 1000, 24, BI_RGB, {}, small_rows); }, 1,
       kRasterUnusualTiff},
      {"pixel offset beyond the file",
       [&] {
         Bytes f = BuildBmp(8, 2, 1, BI_RGB, grey2, small_rows);
         Set32(f, 10, 0x7FFFFFF0);
         return f;
       },
       1, kRasterUnusualTiff},
      {"unknown compression", [&] { return BuildBmp(8, 2, 1, 7, grey2, small_rows); }, 1,
       kRasterCompressionUnsupported},
      {"RLE8 at 4 bits", [&] { return BuildBmp(8, 2, 4, BI_RLE8, grey2, small_rows); }, 1,
       kRasterCompressionUnsupported},
      {"shorter than the file header", [] { return Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}; },
       kRasterFileTooShort, 0},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.bmp", c.make());
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Status(), c.file_status) << c.name;
    if (c.file_status != 1) continue;
    ASSERT_EQ(raster.GetImageCount(), 1) << c.name;
    const int32_t status = raster.Image()->FStatus;
    EXPECT_EQ(status, c.image_status) << c.name;
    EXPECT_NE(RasterErrorText(status), RasterErrorText(kRasterInternalError)) << c.name;
    // Decoding what is there reads within the file (the sanitizers watch).
    Load(file);
  }
  EXPECT_EQ(RasterErrorText(kRasterUnusualTiff), "Unübliches TIFF-Format");
  EXPECT_EQ(RasterErrorText(kRasterCompressionUnsupported),
            "Kompressionsart wird nicht unterstützt");
}

// ---------------------------------------------------------------------------
// Fuzz corpora: small valid and damaged files of each format (the seeds of
// scan_test_support.h, written by tools/make_raster_corpus), run through the
// fuzz entries.

using ScanCorpusTest = ScanFixture;

TEST_F(ScanCorpusTest, CorporaRunThroughTheFuzzEntries) {
  raster_test::RunCorpus(raster_test::CorpusFolder("bmp", __FILE__), bmp_reader_fuzz_FuzzOne);
  raster_test::RunCorpus(raster_test::CorpusFolder("pcx", __FILE__), pcx_reader_fuzz_FuzzOne);
  raster_test::RunCorpus(raster_test::CorpusFolder("gif", __FILE__), gif_reader_fuzz_FuzzOne);
}

// The seeds themselves describe as valid images of their format.
TEST_F(ScanCorpusTest, SeedsAreWhatTheirNamesSay) {
  for (const auto& [name, data] : BmpSeeds()) {
    if (name == "cut") continue;
    TRaster raster(Write("seed.bmp", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.bmp")).decode_status, 1) << name;
  }
  for (const auto& [name, data] : GifSeeds()) {
    if (name == "cut") continue;
    TRaster raster(Write("seed.gif", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    for (const auto& image : raster.Images()) EXPECT_EQ(image->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.gif")).decode_status, 1) << name;
  }
  for (const auto& [name, data] : PcxSeeds()) {
    if (name == "cut_rows" || name == "refused_plain15") continue;
    TRaster raster(Write("seed.pcx", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.pcx")).decode_status, 1) << name;
  }
}

}  // namespace
