/*
 * Loads PNG files through TRaster and Load and checks status, header fields and pixels. WritePng
 * makes well-formed images through libpng, ImageMagick makes the one that carries a resolution,
 * and hand-built chunks give files whose header promises more than their data holds. Expected
 * pixels and densities come from ImageMagick, so those tests begin with NEED_MAGICK; the damaged
 * files are judged by status codes alone.
 */
#include "rasterctl/formats/png_reader.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/formats/scan_fixture_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace scan_test;

// ---------------------------------------------------------------------------
// PNG

using PngScanTest = ScanFixture;

// A PNG written by libpng: rows of samples as the colour type takes them.
bool WritePng(const std::string& file, int w, int h, int depth, int colour, bool interlaced,
              const std::function<uint16_t(int x, int y, int channel)>& sample,
              const std::vector<png_color>& palette = {}, const Bytes& alpha = {}) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With null handlers libpng's default error routine jumps back here, so the write structure and
  // the file are both released before the failure is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colour,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alpha.empty())
    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  png_write_info(png, info);
  // libpng derives this from the header: 1 for grey and palette images, 2 for grey with alpha, 3
  // for RGB, 4 for RGBA. For a palette image the sample is therefore an index, asked for with
  // channel 0.
  const int channels = png_get_channels(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  // The rows must start at zero, because samples of up to 8 bits are ORed into them.
  std::vector<Bytes> rows(h, Bytes(stride, 0));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint16_t v = sample(x, y, c);
        const size_t bit = (size_t(x) * channels + c) * depth;
        if (depth == 16) {
          // PNG stores 16-bit samples high byte first.
          rows[y][bit / 8] = static_cast<uint8_t>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<uint8_t>(v);
        } else {
          // Samples are packed from the high end of each byte: at depth 4 pixel 0 shifts by 4 and
          // pixel 1 by 0, and at depth 8 the shift is 0. A value wider than its depth would spill
          // into the pixel to its left.
          rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
      }
    // The outer vector already has its full length, so these row pointers stay valid until the
    // image is written.
    pointers.push_back(rows[y].data());
  }
  // For an interlaced image libpng makes the Adam7 passes itself, so the same full rows serve both
  // layouts.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

TEST_F(PngScanTest, PngsLoadAsImageMagickReadsThemOnWhite) {
  NEED_MAGICK();
  const std::vector<png_color> palette = {
      {255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {200, 200, 0}, {10, 20, 30}};
  // Gives each channel its own gradient over the 16-bit range, wrapping at the top. 8-bit cases
  // take the high byte: x 10, y 5, c 2 gives 50500, or 197 after the shift.
  auto ramp = [](int x, int y, int c) {
    return static_cast<uint16_t>((x * 1800 + y * 2900 + c * 9000) & 0xFFFF);
  };
  struct Case {
    const char* name;
    int depth, colour;
    // The value FGrey must have after the scan: true for the grey colour types, with or without
    // alpha.
    bool interlaced, grey;
    std::function<uint16_t(int, int, int)> sample;
    std::vector<png_color> palette;
    // Alpha of the first palette entries; later entries are opaque. With {255, 128, 0} over five
    // colours the third is fully transparent and the last two are solid.
    Bytes alpha;
  };
  const Case cases[] = {
      {"rgb8.png",
       8,
       PNG_COLOR_TYPE_RGB,
       false,
       false,
       [&](int x, int y, int c) { return ramp(x, y, c) >> 8; },
       {},
       {}},
      {"rgba8.png",
       8,
       PNG_COLOR_TYPE_RGB_ALPHA,
       false,
       false,
       [&](int x, int y, int c) {
         // Alpha is 0 in the first column, where the result must be pure white, and grows by 7 a
         // column.
         return static_cast<uint16_t>(c == 3 ? x * 7 : ramp(x, y, c) >> 8);
       },
       {},
       {}},
      {"grey8.png",
       8,
       PNG_COLOR_TYPE_GRAY,
       false,
       true,
       [](int x, int y, int) { return static_cast<uint16_t>(x * 6 + y); },
       {},
       {}},
      {"grey1.png",
       1,
       PNG_COLOR_TYPE_GRAY,
       false,
       true,
       [](int x, int y, int) { return static_cast<uint16_t>((x + y) % 3 == 0); },
       {},
       {}},
      {"palette4.png",
       4,
       PNG_COLOR_TYPE_PALETTE,
       false,
       false,
       [](int x, int y, int) { return static_cast<uint16_t>((x / 3 + y) % 5); },
       palette,
       {255, 128, 0}},
      {"rgb16.png", 16, PNG_COLOR_TYPE_RGB, false, false, ramp, {}, {}},
      {"greyalpha16.png",
       16,
       PNG_COLOR_TYPE_GRAY_ALPHA,
       false,
       true,
       [&](int x, int y, int c) {
         // Alpha starts opaque and falls by 1500 a column, so compositing at 16 bits is exercised
         // with values that do not fit in 8.
         return static_cast<uint16_t>(c ? 65535 - x * 1500 : ramp(x, y, 0));
       },
       {},
       {}},
      {"interlaced.png",
       8,
       PNG_COLOR_TYPE_RGB,
       true,
       false,
       [&](int x, int y, int c) { return ramp(x, y, c) >> 8; },
       {},
       {}},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(Path(c.name));
    ASSERT_TRUE(WritePng(files.back(), kW, kH, c.depth, c.colour, c.interlaced, c.sample, c.palette,
                         c.alpha))
        << c.name;
  }
  // The files are all written first, so that one call can fetch every reference as 3 bytes per
  // pixel.
  const std::vector<Bytes> references =
      MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{kW} * kH * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const Case& c = cases[k];
    const std::string& file = files[k];
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, kCompPng);
    // The scanner stores the depth of one sample, not of a whole pixel: rgb8.png reports 8 here
    // although its delivered rows have 24 bits.
    EXPECT_EQ(info.FFileBitsPerPixel, c.depth) << c.name;
    EXPECT_EQ(info.BitCount(), 24) << c.name;
    EXPECT_EQ(info.FGrey, c.grey) << c.name;
    const Bytes& reference = references[k];
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    // Compositing and 16-bit rounding may differ by one step.
    EXPECT_EQ(Differences(loaded.rgb, reference, 1), 0u) << c.name;
  }
}

// A bilevel palette PNG is a bilevel page: of its two colours the darker is
// black, whichever index it has (a blue and green page is no blank page).
TEST_F(PngScanTest, BilevelPalettesMakeTheDarkerColourBlack) {
  NEED_MAGICK();
  const png_color blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255}, black{0, 0, 0};
  const std::vector<std::vector<png_color>> palettes = {
      {blue, green}, {green, blue}, {black, white}, {white, black}};
  // Blocks 3 wide and 2 high alternate between the two indices: (0, 0) gives 0, (3, 0) gives 1,
  // (3, 2) gives 0 again.
  auto bit = [](int x, int y, int) -> uint16_t { return (x / 3 + y / 2) % 2; };
  int n = 0;
  for (const std::vector<png_color>& palette : palettes) {
    const std::string file = Path("two" + std::to_string(n++) + ".png");
    ASSERT_TRUE(WritePng(file, kW, kH, 1, PNG_COLOR_TYPE_PALETTE, false, bit, palette));
    const Bytes shown = MagickRgb(file);
    ASSERT_EQ(shown.size(), size_t{kW} * kH * 3);
    // Weighted brightness in thousandths, kept in integers: pure blue gives 29070 and pure green
    // 149685, so blue must turn black.
    const auto luminance = [](const png_color& c) {
      return 299 * c.red + 587 * c.green + 114 * c.blue;
    };
    const png_color& dark = luminance(palette[1]) < luminance(palette[0]) ? palette[1] : palette[0];
    Bytes expected;
    // ImageMagick shows the palette's real colours; each pixel is mapped to black or white by
    // whether it matches the darker one in all three channels.
    for (size_t i = 0; i < shown.size(); i += 3) {
      const bool is_dark =
          shown[i] == dark.red && shown[i + 1] == dark.green && shown[i + 2] == dark.blue;
      expected.insert(expected.end(), 3, is_dark ? 0 : 255);
    }
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << n;
    // No tolerance is given, since the reader replaces the palette with exact black and white. n
    // was advanced when the file was named, so message 1 belongs to two0.png.
    EXPECT_EQ(loaded.rgb, expected) << n;
  }
}

// The resolution of the pHYs chunk (pixels per metre), as ImageMagick reads it.
TEST_F(PngScanTest, ResolutionComesFromThePhysicalPixelSize) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-units PixelsPerInch -density 300x200", Path("dpi.png")));
  Bytes density;
  ASSERT_TRUE(RunPeer({"identify", "-units", "PixelsPerInch", "-format",
                       "%[fx:round(resolution.x)] %[fx:round(resolution.y)]", Path("dpi.png")},
                      &density));
  // Confirms that the file really carries the resolution before the reader is judged by it. PNG
  // keeps whole pixels per metre, 11811 for 300 dpi, hence the rounding in the query.
  EXPECT_EQ(std::string(density.begin(), density.end()), "300 200");
  TRaster raster(Path("dpi.png"), 0);
  EXPECT_EQ(raster.Image()->XDpi(), 300);
  EXPECT_EQ(raster.Image()->YDpi(), 200);
  // Where the axes differ a single figure is expected, here 200, the lower of the two.
  EXPECT_EQ(raster.GetDpi(), 200);
  // Without the chunk, or with an aspect ratio only: no resolution.
  ASSERT_TRUE(WritePng(Path("plain.png"), 4, 4, 8, PNG_COLOR_TYPE_GRAY, false,
                       [](int, int, int) -> uint16_t { return 7; }));
  EXPECT_EQ(TRaster(Path("plain.png"), 0).GetDpi(), 0);
}

TEST_F(PngScanTest, DamagedAndOversizedPngs) {
  // A bare header chunk (with a correct check sum) and the end chunk.
  auto header_only = [](uint32_t w, uint32_t h) {
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The type is kept together with the data because the check sum covers both, while the length
    // field counts the data alone (13 bytes).
    Bytes chunk = {'I', 'H', 'D', 'R'};
    PutBE32(chunk, w);
    PutBE32(chunk, h);
    // 8 bits per sample and colour type 2 (RGB), then compression, filter and interlace methods 0.
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    PutBE32(f, 13);
    f.insert(f.end(), chunk.begin(), chunk.end());
    PutBE32(f, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    // Image data of one zero byte: far fewer rows than the header promises.
    Bytes idat = {'I', 'D', 'A', 'T'};
    const Bytes zlib_zero = {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    idat.insert(idat.end(), zlib_zero.begin(), zlib_zero.end());
    PutBE32(f, static_cast<uint32_t>(zlib_zero.size()));
    f.insert(f.end(), idat.begin(), idat.end());
    PutBE32(f, static_cast<uint32_t>(crc32(0, idat.data(), static_cast<uInt>(idat.size()))));
    const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    f.insert(f.end(), end.begin(), end.end());
    return f;
  };
  Bytes bad_crc = header_only(10, 10);
  // Offset 29 is the first byte of the header's check sum: 8 of signature, 4 of length, 4 of type
  // and 13 of data precede it. libpng then rejects the header, the scanner sets the size to 0 by
  // 0, and the status is that of a too small image.
  bad_crc[29] ^= 1;
  struct Case {
    const char* name;
    Bytes file;
    int32_t status;
  };
  // The scanner tests the memory limit before the data estimate, so 40000 by 40000 (4.8 billion
  // bytes of delivered rows) reports memory although its data is short too. A 10 by 10 image needs
  // only 310 filtered bytes, under the 65536 allowed on top of the estimate, so it passes the
  // scan.
  const Case cases[] = {
      {"rows beyond what the data can hold", header_only(20000, 20000), kRasterUnusualTiff},
      {"rows beyond the decoder's limit", header_only(40000, 40000), kRasterOutOfMemory},
      {"wider than the engine takes", header_only(200000, 10), kRasterWidthTooLarge},
      {"a damaged header chunk", bad_crc, kRasterRectTooSmall},
      {"no image data", header_only(10, 10), 1},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.png", c.file);
    TRaster raster(file, 0);
    // Opening succeeds even for a refused image; the refusal is found in the image's own FStatus.
    ASSERT_EQ(raster.Status(), 1) << c.name;
    EXPECT_EQ(raster.Image()->FStatus, c.status) << c.name;
    const TLoaded loaded = Load(file);
    if (c.status != 1) {
      EXPECT_TRUE(loaded.rgb.empty()) << c.name;
    }
  }
  // Rows that cannot be decoded are reported as damage.
  const TLoaded empty = Load(Write("hostile.png", header_only(10, 10)));
  // The first row needs 31 bytes and the data gives one, so the fault appears only while decoding,
  // after the scan has accepted the file.
  EXPECT_EQ(empty.decode_status, kRasterUnusualTiff);
}

}  // namespace
