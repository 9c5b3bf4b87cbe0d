#include "rasterctl/formats/bmp_reader.h"

#include <gtest/gtest.h>

#include <bit>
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
extern "C" int png_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);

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

// ---------------------------------------------------------------------------
// Bitmaps as other programs write them: the forms below are built from the
// header layouts and compared with what the peers read from them.

// A bitmap with an info header of 40 bytes and bit fields: the three masks
// (red, green, blue) follow the header.
Bytes FieldsBmp(int w, int h, int bits, const uint32_t masks[3], const Bytes& rows) {
  Bytes f = BuildBmp(w, h, bits, BI_BITFIELDS, {}, rows);
  Bytes m;
  for (int i = 0; i < 3; ++i) Put32(m, masks[i]);
  f.insert(f.begin() + 54, m.begin(), m.end());
  Set32(f, 2, static_cast<uint32_t>(f.size()));
  Set32(f, 10, 54 + 12);
  return f;
}

// The test picture in pixels of `bits` bits packed by the masks (each
// channel scaled to its mask's width), bottom row first, rows padded.
Bytes MaskedRows(int bits, const uint32_t masks[3]) {
  const Bytes rgb = SourcePixels();
  Bytes rows;
  for (int y = kH - 1; y >= 0; --y) {
    size_t start = rows.size();
    for (int x = 0; x < kW; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < 3; ++c) {
        if (masks[c] == 0) continue;
        const int shift = std::countr_zero(masks[c]);
        const uint32_t max = masks[c] >> shift;
        const uint32_t v = rgb[(static_cast<size_t>(y) * kW + x) * 3 + c];
        p |= static_cast<uint32_t>((uint64_t{v} * max + 127) / 255) << shift;
      }
      for (int b = 0; b < bits / 8; ++b) rows.push_back(static_cast<uint8_t>(p >> (8 * b)));
    }
    while ((rows.size() - start) % 4) rows.push_back(0);
  }
  return rows;
}

// What the masks define the picture to be: each channel v widened from its
// mask's width as v * 255 / max, rounded.
Bytes MaskedPicture(const uint32_t masks[3]) {
  Bytes rgb = SourcePixels();
  for (size_t i = 0; i < rgb.size(); ++i) {
    const uint32_t mask = masks[i % 3];
    if (mask == 0) {
      rgb[i] = 0;
      continue;
    }
    const uint32_t max = mask >> std::countr_zero(mask);
    const uint32_t v = static_cast<uint32_t>((uint64_t{rgb[i]} * max + 127) / 255);
    rgb[i] = static_cast<uint8_t>((uint64_t{v} * 255 + max / 2) / max);
  }
  return rgb;
}

// Any bit-field layout: each mask shifted down by its lowest bit and widened
// to 8 bits (black stays black). ImageMagick reads the layouts of 8-bit
// channels in any order exactly, and those of 5, 6 and 10 bits within one
// step (it copies top bits where the rule rounds); it puts narrower
// channels at the top of the byte without widening them, so 4-4-4-4 and
// 2-3-1 are compared with what the masks define.
TEST_F(BmpScanTest, BitFieldsOfEveryLayoutLoadWithTheirColours) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    int bits;
    uint32_t masks[3];
    bool magick;  // compared with ImageMagick (else with the masks' picture)
    int tolerance;
  };
  const Case cases[] = {
      {"b-g-r-x", 32, {0xFF0000, 0xFF00, 0xFF}, true, 0},
      {"r-g-b-x", 32, {0xFF, 0xFF00, 0xFF0000}, true, 0},
      {"x-b-g-r", 32, {0xFF00, 0xFF0000, 0xFF000000}, true, 0},
      {"r-g-b-a", 32, {0xFF000000, 0xFF0000, 0xFF00}, true, 0},
      {"10-10-10", 32, {0x3FF00000, 0xFFC00, 0x3FF}, true, 1},
      {"5-5-5", 16, {0x7C00, 0x3E0, 0x1F}, true, 1},
      {"5-6-5", 16, {0xF800, 0x7E0, 0x1F}, true, 1},
      {"4-4-4-4", 16, {0xF00, 0xF0, 0xF}, false, 0},
      {"2-3-1", 16, {0x30, 0xE, 0x1}, false, 0},
  };
  std::vector<std::string> files;
  for (const Case& c : cases)
    files.push_back(Write(std::string("fields-") + c.name + ".bmp",
                          FieldsBmp(kW, kH, c.bits, c.masks, MaskedRows(c.bits, c.masks))));
  const std::vector<Bytes> references =
      MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{kW} * kH * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const Case& c = cases[k];
    const TLoaded loaded = Load(files[k]);
    ASSERT_EQ(loaded.image_status, 1) << c.name;
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, MaskedPicture(c.masks), 0), 0u) << c.name;
    if (c.magick) {
      EXPECT_EQ(Differences(loaded.rgb, references[k], c.tolerance), 0u) << c.name;
    }
  }
  // Black stays black and white white in 5-5-5, which ImageMagick reads so.
  const uint32_t m555[3] = {0x7C00, 0x3E0, 0x1F};
  Bytes rows;
  for (int x = 0; x < 4; ++x) Put16(rows, x < 2 ? 0 : 0x7FFF);
  const std::string bw = Write("fields-bw.bmp", FieldsBmp(4, 1, 16, m555, rows));
  const TLoaded loaded = Load(bw);
  const Bytes expected = {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255};
  EXPECT_EQ(loaded.rgb, expected);
  EXPECT_EQ(MagickRgb(bw), expected);
}

// A bitmap of bit fields with an alpha mask: after a header of 124 bytes
// (the masks inside it), or after one of 40 bytes with the compression
// that names four masks (6).
Bytes AlphaFieldsBmp(int w, int h, int bits, int header, const uint32_t masks[4],
                     const Bytes& rows) {
  Bytes f = BuildBmp(w, h, bits, header == 40 ? 6 : BI_BITFIELDS, {}, rows);
  Bytes extra;
  for (int i = 0; i < 4; ++i) Put32(extra, masks[i]);
  if (header == 124) {
    Put32(extra, 0x73524742);  // "BGRs": sRGB
    extra.resize(124 - 40, 0);
  }
  f.insert(f.begin() + 54, extra.begin(), extra.end());
  Set32(f, 14, static_cast<uint32_t>(header));
  Set32(f, 2, static_cast<uint32_t>(f.size()));
  Set32(f, 10, static_cast<uint32_t>(54 + extra.size()));
  return f;
}

// Bit fields with an alpha mask are composed on white, as ImageMagick
// composes them (it reads the alpha bit of 1-5-5-5 set as half covered;
// that form is compared with what the masks define). Alpha that is 0
// throughout is no alpha (writers that leave it unset): such pixels, and
// those of a bitmap without an alpha mask, are opaque.
TEST_F(BmpScanTest, BitFieldsWithAlphaAreComposedOnWhite) {
  NEED_MAGICK();
  // ImageMagick rounds the composed colours one step apart, and reads 4-bit
  // channels without widening them (one step of 17).
  const std::pair<const char*, int> magick_cases[] = {{"", 1},
                                                      {"-define bmp:subtype=ARGB4444", 17}};
  for (const auto& [options, tolerance] : magick_cases) {
    const std::string file = Path("magick-alpha.bmp");
    ASSERT_TRUE(
        Magick("-alpha set -channel A -fx i/w +channel " + std::string(options), "BMP:" + file));
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << options;
    EXPECT_NE(raster.Image()->FBmpAlphaMask, 0u) << options;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << options;
    const Bytes reference = MagickRgb(file);
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << options;
    EXPECT_EQ(Differences(loaded.rgb, reference, tolerance), 0u) << options;
  }

  const Bytes rgb = SourcePixels();
  auto alpha_of = [](int x, int y) { return (x * 255 / (kW - 1) + y * 40) % 256; };
  auto on_white = [](int v, int a) {
    return static_cast<uint8_t>((v * a + 255 * (255 - a) + 127) / 255);
  };
  struct Case {
    const char* name;
    int bits, header;
    uint32_t masks[4];
    bool alpha_zero;  // every pixel's alpha 0
    bool composed;
  };
  const Case cases[] = {
      {"124-byte header", 32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false, true},
      {"40-byte header, four masks", 32, 40, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false, true},
      {"alpha 0 throughout", 32, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, true, false},
      {"no alpha mask", 32, 124, {0xFF0000, 0xFF00, 0xFF, 0}, false, false},
      {"1-5-5-5", 16, 124, {0x7C00, 0x3E0, 0x1F, 0x8000}, false, true},
  };
  for (const Case& c : cases) {
    Bytes rows, expected(size_t{kW} * kH * 3);
    for (int y = kH - 1; y >= 0; --y) {
      for (int x = 0; x < kW; ++x) {
        const size_t at = (static_cast<size_t>(y) * kW + x) * 3;
        const int a = c.alpha_zero ? 0 : c.bits == 16 ? ((x + y) % 2) * 255 : alpha_of(x, y);
        uint32_t p = 0;
        for (int k = 0; k < 3; ++k) {
          const int shift = std::countr_zero(c.masks[k]);
          const uint32_t max = c.masks[k] >> shift;
          const uint32_t v = static_cast<uint32_t>((uint64_t{rgb[at + k]} * max + 127) / 255);
          p |= v << shift;
          const int widened = static_cast<int>((v * 255 + max / 2) / max);
          expected[at + k] = c.composed ? on_white(widened, a) : static_cast<uint8_t>(widened);
        }
        // The alpha is stored where the pixel has room for it, also
        // without a mask that names it.
        const uint32_t alpha_bits = c.masks[3] ? c.masks[3] : 0xFF000000;
        const int shift = std::countr_zero(alpha_bits);
        const uint32_t max = alpha_bits >> shift;
        p |= static_cast<uint32_t>((a * max + 127) / 255) << shift;
        for (int b = 0; b < c.bits / 8; ++b) rows.push_back(static_cast<uint8_t>(p >> (8 * b)));
      }
      while (rows.size() % 4) rows.push_back(0);
    }
    const std::string file =
        Write("alpha-fields.bmp", AlphaFieldsBmp(kW, kH, c.bits, c.header, c.masks, rows));
    const TLoaded loaded = Load(file);
    ASSERT_EQ(loaded.image_status, 1) << c.name;
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, expected, 0), 0u) << c.name;
  }
}

// Run lengths with position changes: the skipped pixels are index 0, as
// ImageMagick reads them; code that places pixels beyond the last row is
// damage, and the rows before it stay.
TEST_F(BmpScanTest, RunLengthPositionChangesAreFollowed) {
  NEED_MAGICK();
  const std::vector<RGBQUAD> palette = {
      {40, 40, 40, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};
  constexpr int w = 8, h = 6;
  // Rows in file order (the bottom row first).
  const Bytes rle8 = {8, 1, 0, 0,              // row 0: all 1
                      2, 2, 0, 2, 3, 0, 3, 3,  // row 1: 2 2, three skipped, 3 3 3
                      0, 0,                    // end of line
                      0, 2, 2, 2, 2, 1, 0, 0,  // rows 2, 3 skipped up to x = 2 of row 4
                      8, 2, 0, 1};             // row 5: all 2
  const Bytes rle4 = {8, 0x11, 0, 0, 2, 0x22, 0,    2, 3, 0, 3,    0x33, 0,
                      0, 0,    2, 2, 2, 2,    0x11, 0, 0, 8, 0x22, 0,    1};
  const Bytes beyond = {8, 1, 0, 0, 0, 2, 0, 5, 4, 3, 0, 1};  // 4 pixels in row 6 of 6
  const std::string f8 = Write("delta8.bmp", BuildBmp(w, h, 8, BI_RLE8, palette, rle8));
  const std::string f4 = Write("delta4.bmp", BuildBmp(w, h, 4, BI_RLE4, palette, rle4));
  const std::string fb = Write("beyond8.bmp", BuildBmp(w, h, 8, BI_RLE8, palette, beyond));
  // Top row first.
  const uint8_t indices[h][w] = {{2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 1, 0, 0, 0, 0},
                                 {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
                                 {2, 2, 0, 0, 0, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1}};
  Bytes expected;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const RGBQUAD& c = palette[indices[y][x]];
      expected.insert(expected.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  const std::vector<Bytes> references =
      MagickRgbAll({f8, f4}, std::vector<size_t>(2, size_t{w} * h * 3));
  for (const std::string& file : {f8, f4}) {
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << file;
    EXPECT_EQ(loaded.rgb, expected) << file;
  }
  EXPECT_EQ(references[0], expected);
  EXPECT_EQ(references[1], expected);
  // Beyond the image: damaged, with the rows that were there.
  const TLoaded loaded = Load(fb);
  EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff);
  const RGBQUAD& one = palette[1];
  const size_t last_row = size_t{w} * (h - 1) * 3;
  for (int x = 0; x < w; ++x)
    EXPECT_EQ(Bytes(loaded.rgb.begin() + static_cast<long>(last_row + 3 * x),
                    loaded.rgb.begin() + static_cast<long>(last_row + 3 * x + 3)),
              (Bytes{one.rgbRed, one.rgbGreen, one.rgbBlue}))
        << x;
}

// A pixel offset that points into the colour table: the table has the
// header's count of colours, and the pixels follow it, as ImageMagick reads
// the file with the right offset (netpbm refuses such a file). A table
// shorter than its depth, with no count, keeps the offset: the rows fit
// only from there (ImageMagick and netpbm refuse the file as too short).
TEST_F(BmpScanTest, PixelOffsetInsideTheColourTable) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-colors 200 -type Palette -compress None", "BMP3:" + Path("base8.bmp")));
  const Bytes base = test_support::ReadBinaryFile(Path("base8.bmp"));
  const uint32_t count = Get32(base, 46);
  ASSERT_GE(count, 100u);
  ASSERT_EQ(Get32(base, 10), 54 + 4 * count);
  Bytes inside = base;
  Set32(inside, 10, 54 + 4 * 16);  // sixteen colours into the table
  const std::string file = Write("inside.bmp", inside);
  const Bytes reference = MagickRgb(Path("base8.bmp"));
  ASSERT_EQ(reference.size(), size_t{kW} * kH * 3);
  const TLoaded loaded = Load(file);
  EXPECT_EQ(loaded.decode_status, 1);
  EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u);
  TRaster raster(file, 0);
  EXPECT_EQ(raster.Image()->FPaletteCount, static_cast<int32_t>(count));

  // Sixteen colours of an 8-bit picture without a count: the offset stands.
  const TIndexed im = ParseBmp(base);
  Bytes rows, picture;
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) rows.push_back(im.index[static_cast<size_t>(y) * kW + x] % 16);
    while (rows.size() % 4) rows.push_back(0);
  }
  for (int i = 0; i < kW * kH; ++i) {
    const RGBQUAD& c = im.palette[im.index[static_cast<size_t>(i)] % 16];
    picture.insert(picture.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
  }
  Bytes shorter = BuildBmp(kW, kH, 8, BI_RGB,
                           std::vector<RGBQUAD>(im.palette.begin(), im.palette.begin() + 16), rows);
  Set32(shorter, 46, 0);
  const std::string short_file = Write("short-table.bmp", shorter);
  const TLoaded short_loaded = Load(short_file);
  EXPECT_EQ(short_loaded.decode_status, 1);
  EXPECT_EQ(short_loaded.rgb, picture);
}

// Bilevel bitmaps with two colours other than black and white: the darker
// colour is black, whichever index it has.
TEST_F(BmpScanTest, BilevelColoursFollowTheDarkerColourRule) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-monochrome -type Bilevel", "BMP3:" + Path("two.bmp")));
  const Bytes base = test_support::ReadBinaryFile(Path("two.bmp"));
  const uint32_t table = 14 + Get32(base, 14);
  struct Case {
    const char* name;
    RGBQUAD first, second;
    bool inverted;
  } cases[] = {
      {"black-white", {0, 0, 0, 0}, {255, 255, 255, 0}, false},
      {"white-black", {255, 255, 255, 0}, {0, 0, 0, 0}, true},
      {"blue-green", {255, 0, 0, 0}, {0, 255, 0, 0}, false},
      {"green-blue", {0, 255, 0, 0}, {255, 0, 0, 0}, true},
      {"grey-white", {60, 60, 60, 0}, {255, 255, 255, 0}, false},
  };
  for (const Case& c : cases) {
    Bytes f = base;
    for (int i = 0; i < 2; ++i) {
      const RGBQUAD& q = i == 0 ? c.first : c.second;
      f[table + 4 * i] = q.rgbBlue;
      f[table + 4 * i + 1] = q.rgbGreen;
      f[table + 4 * i + 2] = q.rgbRed;
    }
    const std::string file = Write(std::string("two-") + c.name + ".bmp", f);
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Image()->FInverted, c.inverted) << c.name;
    // ImageMagick shows the colours; the engine black where it shows the
    // darker one.
    const Bytes colours = MagickRgb(file);
    ASSERT_EQ(colours.size(), size_t{kW} * kH * 3) << c.name;
    const RGBQUAD& dark = c.inverted ? c.second : c.first;
    Bytes expected;
    for (size_t i = 0; i < colours.size(); i += 3) {
      const bool black = colours[i] == dark.rgbRed && colours[i + 1] == dark.rgbGreen &&
                         colours[i + 2] == dark.rgbBlue;
      expected.insert(expected.end(), 3, black ? 0 : 255);
    }
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(loaded.rgb, expected) << c.name;
  }
}

// The OS/2 2.x info header of 16 bytes holds size, planes and depth only:
// no compression, no resolution. ImageMagick, Pillow and netpbm refuse it;
// its pixels are those of the same bitmap with a 40-byte header.
TEST_F(BmpScanTest, ShortOs2HeaderHasNoResolution) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
  } cases[] = {{"24", "-compress None"}, {"8", "-colors 40 -type Palette -compress None"}};
  for (const Case& c : cases) {
    const std::string windows = Path(std::string("os2-base") + c.name + ".bmp");
    ASSERT_TRUE(
        Magick("-units PixelsPerInch -density 300 " + std::string(c.options), "BMP3:" + windows));
    const Bytes base = test_support::ReadBinaryFile(windows);
    // File header, the first 16 bytes of the info header (size 16), then
    // the colour table and the pixels as they were.
    Bytes f(base.begin(), base.begin() + 30);
    Set32(f, 14, 16);
    f.insert(f.end(), base.begin() + 54, base.end());
    Set32(f, 10, Get32(base, 10) - 24);
    Set32(f, 2, static_cast<uint32_t>(f.size()));
    const std::string file = Write(std::string("os2-") + c.name + ".bmp", f);
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << c.name;
    EXPECT_EQ(raster.Image()->XDpi(), 0) << c.name;
    EXPECT_EQ(raster.Image()->YDpi(), 0) << c.name;
    EXPECT_EQ(TRaster(windows, 0).GetDpi(), 300) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(loaded.rgb, MagickRgb(windows)) << c.name;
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
      {"run lengths beyond a whole image's block",
       [&] {
         return BuildBmp(128000, 128000, 8, BI_RLE8, grey2, {0, 1});
       },
       1, kRasterOutOfMemory},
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
    // Decoding what is there reads within the file (the sanitizers watch);
    // rows of a compression not decoded are none, not a wrong picture.
    const TLoaded loaded = Load(file);
    if (status == kRasterCompressionUnsupported) {
      EXPECT_EQ(loaded.decode_status, kRasterCompressionUnsupported) << c.name;
    }
  }
  // The run-length decoder itself refuses such a block before allocating.
  {
    TRaster raster(Write("huge-rle.bmp", BuildBmp(128000, 128000, 8, BI_RLE8, grey2, {0, 1})), 0);
    const uint8_t* base = raster.MapForDecode();
    const uint8_t* source = nullptr;
    EXPECT_FALSE(raster.BeginDecode(base, source, 0, 0));
    EXPECT_EQ(raster.DecodeStatus(), kRasterOutOfMemory);
    raster.UnmapForDecode(base);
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
  raster_test::RunCorpus(raster_test::CorpusFolder("png", __FILE__), png_reader_fuzz_FuzzOne);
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
