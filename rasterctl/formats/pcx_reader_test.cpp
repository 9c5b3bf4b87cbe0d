#include "rasterctl/formats/pcx_reader.h"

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

namespace {

namespace fs = std::filesystem;
using namespace scan_test;

// ---------------------------------------------------------------------------
// PCX

using PcxScanTest = ScanFixture;

TEST_F(PcxScanTest, ImageMagickAndHandMadePcxLoadAsImageMagickReadsThem) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("", "PCX:" + Path("p24.pcx")));
  ASSERT_TRUE(Magick("-colors 200 -type Palette", "PCX:" + Path("p8.pcx")));
  ASSERT_TRUE(Magick("-colors 12 -type Palette -compress None", "BMP3:" + Path("base4.bmp")));
  const TIndexed four = ParseBmp(test_support::ReadBinaryFile(Path("base4.bmp")));
  const Bytes rgb = SourcePixels();

  // 16 colours in four bit planes (the EGA form), version 5.
  const int line = (kW + 15) / 16 * 2;
  std::vector<Bytes> planes4;
  for (int y = 0; y < kH; ++y)
    for (int p = 0; p < 4; ++p) {
      Bytes plane(line, 0);
      for (int x = 0; x < kW; ++x)
        if ((four.index[y * kW + x] >> p) & 1)
          plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      planes4.push_back(plane);
    }
  RGBQUAD palette16[16] = {};
  for (size_t i = 0; i < four.palette.size() && i < 16; ++i) palette16[i] = four.palette[i];
  const std::string p4 =
      Write("p4.pcx", BuildPcx(5, kW, kH, 1, 4, line, planes4, palette16, nullptr));

  // Black and white, 1 = white.
  std::vector<Bytes> planes1;
  for (int y = 0; y < kH; ++y) {
    Bytes plane(line, 0);
    for (int x = 0; x < kW; ++x)
      if (rgb[(y * kW + x) * 3] > 128) plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    planes1.push_back(plane);
  }
  RGBQUAD bw[16] = {};
  bw[1] = {255, 255, 255, 0};
  const std::string p1 = Write("p1.pcx", BuildPcx(5, kW, kH, 1, 1, line, planes1, bw, nullptr));

  // ImageMagick reads the bits of a one-plane bilevel PCX the other way
  // round (1 = black); the PCX convention, and ours, is 1 = white, so that
  // picture is compared with the pixels it was made of.
  Bytes p1_pixels;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      p1_pixels.insert(p1_pixels.end(), 3, rgb[(y * kW + x) * 3] > 128 ? 255 : 0);
  struct Case {
    std::string file;
    int delivered, file_bits;
    bool magick;
  };
  const Case cases[] = {{Path("p24.pcx"), 24, 24, true},
                        {Path("p8.pcx"), 8, 8, true},
                        {p4, 8, 4, true},
                        {p1, 1, 1, false}};
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.file;
    EXPECT_EQ(info.FFileCompression, kCompPcx) << c.file;
    EXPECT_EQ(info.FCompressionName, "RLE") << c.file;
    EXPECT_EQ(info.BitCount(), c.delivered) << c.file;
    EXPECT_EQ(info.FFileBitsPerPixel, c.file_bits) << c.file;
    const Bytes reference = c.magick ? MagickRgb(c.file) : p1_pixels;
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.file;
    const TLoaded loaded = Load(c.file);
    EXPECT_EQ(loaded.decode_status, 1) << c.file;
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.file;
  }
  TRaster raster(p1, 0);
  EXPECT_EQ(raster.GetDpi(), 200);
}

// netpbm's reading of a PCX file (pcxtoppm), as 8-bit RGB; empty when it
// refused the file.
Bytes NetpbmRgb(const std::string& file) {
  Bytes ppm;
  if (!RunPeer({"pcxtoppm", file}, &ppm)) return {};
  // "P6\n<w> <h>\n255\n": the pixels follow the third line break.
  size_t at = 0;
  for (int breaks = 0; at < ppm.size() && breaks < 3; ++at)
    if (ppm[at] == '\n') ++breaks;
  return Bytes(ppm.begin() + static_cast<long>(at), ppm.end());
}

// The packed layouts (one plane of 2 or 4 bits a pixel), two or three
// one-bit planes and four planes of bytes (red, green, blue, alpha) read as
// netpbm reads them (ImageMagick does not take the packed ones), the alpha
// composed on white as ImageMagick composes it.
TEST_F(PcxScanTest, PackedFewPlaneAndAlphaLayoutsLoadAsNetpbmReadsThem) {
  ASSERT_TRUE(OnPath("pcxtoppm")) << "pcxtoppm is not installed (netpbm, tools/packages.txt)";
  struct Case {
    const char* name;
    int plane_bits, planes;
  };
  const Case cases[] = {{"packed 4 bits", 4, 1},
                        {"packed 2 bits", 2, 1},
                        {"two planes", 1, 2},
                        {"three planes", 1, 3}};
  for (const Case& c : cases) {
    const int bits = c.plane_bits * c.planes, colours = 1 << bits;
    RGBQUAD palette[16] = {};
    for (int i = 0; i < colours; ++i)
      palette[i] = {static_cast<uint8_t>(17 * i), static_cast<uint8_t>(255 - 9 * i),
                    static_cast<uint8_t>(i * 97 % 256), 0};
    // An odd width, so that the last byte of each line is padded.
    const int line = (kW * c.plane_bits + 15) / 16 * 2;
    std::vector<Bytes> lines;
    Bytes expected;
    for (int y = 0; y < kH; ++y) {
      std::vector<Bytes> plane(c.planes, Bytes(line, 0));
      for (int x = 0; x < kW; ++x) {
        const int v = (x / 3 + y) % colours;
        for (int p = 0; p < c.planes; ++p) {
          const int bits_of_plane = (v >> (p * c.plane_bits)) & ((1 << c.plane_bits) - 1);
          const int bit = x * c.plane_bits;
          plane[p][bit / 8] |= static_cast<uint8_t>(bits_of_plane << (8 - c.plane_bits - bit % 8));
        }
        expected.insert(expected.end(),
                        {palette[v].rgbRed, palette[v].rgbGreen, palette[v].rgbBlue});
      }
      lines.insert(lines.end(), plane.begin(), plane.end());
    }
    const std::string file = Write(
        "layout.pcx", BuildPcx(5, kW, kH, c.plane_bits, c.planes, line, lines, palette, nullptr));
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << c.name;
    EXPECT_EQ(raster.Image()->BitCount(), 8) << c.name;
    EXPECT_EQ(raster.Image()->FFileBitsPerPixel, bits) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(loaded.rgb, expected) << c.name;
    EXPECT_EQ(NetpbmRgb(file), expected) << c.name;
  }

  // Red, green, blue and alpha, one plane each: by hand, and as ImageMagick
  // writes a picture with alpha.
  NEED_MAGICK();
  std::vector<Bytes> lines;
  Bytes on_white;
  const Bytes rgb = SourcePixels();
  for (int y = 0; y < kH; ++y) {
    std::vector<Bytes> plane(4, Bytes(kW + 1, 0));
    for (int x = 0; x < kW; ++x) {
      const int a = (x * 255 / (kW - 1) + y * 40) % 256;
      for (int k = 0; k < 3; ++k) {
        const int v = rgb[(y * kW + x) * 3 + k];
        plane[k][x] = static_cast<uint8_t>(v);
        on_white.push_back(static_cast<uint8_t>((v * a + 255 * (255 - a) + 127) / 255));
      }
      plane[3][x] = static_cast<uint8_t>(a);
    }
    lines.insert(lines.end(), plane.begin(), plane.end());
  }
  const std::string hand =
      Write("rgba.pcx", BuildPcx(5, kW, kH, 8, 4, kW + 1, lines, nullptr, nullptr));
  ASSERT_TRUE(Magick("-alpha set -channel A -fx i/w +channel", "PCX:" + Path("magick-rgba.pcx")));
  for (const std::string& file : {hand, Path("magick-rgba.pcx")}) {
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << file;
    EXPECT_EQ(raster.Image()->FStatus, 1) << file;
    EXPECT_EQ(raster.Image()->BitCount(), 24) << file;
    EXPECT_EQ(raster.Image()->FFileBitsPerPixel, 32) << file;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << file;
    const Bytes reference = MagickRgb(file);
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << file;
    EXPECT_EQ(Differences(loaded.rgb, reference, 1), 0u) << file;
    if (file == hand) {
      EXPECT_EQ(loaded.rgb, on_white);
    }
  }
}

// A PCX file cut short is damaged (-14), with the rows that were there.
TEST_F(PcxScanTest, TruncatedFilesAreDamagedWithTheRowsRead) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("", "PCX:" + Path("whole24.pcx")));
  ASSERT_TRUE(Magick("-colors 200 -type Palette", "PCX:" + Path("whole8.pcx")));
  for (const char* name : {"whole24.pcx", "whole8.pcx"}) {
    const Bytes whole = test_support::ReadBinaryFile(Path(name));
    const Bytes reference = MagickRgb(Path(name));
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << name;
    // Cut in the middle of the image data (the 8-bit palette goes with it).
    const Bytes cut(whole.begin(),
                    whole.begin() + static_cast<long>(128 + (whole.size() - 128 - 769) / 2));
    const std::string file = Write(std::string("cut-") + name, cut);
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.image_status, 1) << name;
    EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff) << name;
    ASSERT_EQ(loaded.rgb.size(), reference.size()) << name;
    // The top rows are those of the whole file (the 8-bit ones through the
    // initial palette, so only the 24-bit ones are compared).
    if (std::string(name) == "whole24.pcx") {
      const size_t top = size_t{kW} * 3 * 4;
      EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + static_cast<long>(top),
                             loaded.rgb.begin()))
          << name;
    }
  }
  // An 8-bit file cut before or inside its palette: the rows are all there,
  // but not the colours (ImageMagick and netpbm refuse such files); with
  // palette kind 2 (grey) as well.
  const Bytes whole = test_support::ReadBinaryFile(Path("whole8.pcx"));
  for (int kind : {1, 2}) {
    for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, size_t{400}, size_t{768}}) {
      Bytes cut(whole.begin(), whole.end() - static_cast<long>(769 - keep));
      cut[68] = static_cast<uint8_t>(kind);
      const TLoaded loaded = Load(Write("cut-palette.pcx", cut));
      EXPECT_EQ(loaded.image_status, 1) << kind << " " << keep;
      EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff) << kind << " " << keep;
    }
  }
  EXPECT_EQ(Load(Path("whole8.pcx")).decode_status, 1);
}

// A picture of 1 x 1 pixel at 65535 dpi whose data (one byte after the
// header: 129 bytes, as fuzzing found it) holds no whole first row: refused
// in every layout, as ImageMagick refuses it ("unexpected end-of-file"),
// the layouts it expands as well as those the row decoder takes. The same
// byte as a whole row of a one-byte line reads, as ImageMagick reads it.
TEST_F(PcxScanTest, DataWithoutItsFirstRowIsRefused) {
  NEED_MAGICK();
  const struct {
    int PlaneBits, Planes;
  } layouts[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {4, 1}, {8, 3}, {8, 4}};
  for (const auto& layout : layouts) {
    // A run byte without its value; a literal where a line of several
    // planes needs more.
    for (const uint8_t data : {uint8_t{0xC1}, uint8_t{0xC5}, uint8_t{0x00}}) {
      Bytes f =
          BuildPcx(5, 1, 1, layout.PlaneBits, layout.Planes, 1, {}, nullptr, nullptr, 1, 65535);
      f.push_back(data);
      ASSERT_EQ(f.size(), 129u);
      const std::string name = "cut" + std::to_string(layout.PlaneBits) + "x" +
                               std::to_string(layout.Planes) + "-" + std::to_string(data) + ".pcx";
      const std::string file = Write(name, f);
      const bool whole_row = data == 0x00 && layout.Planes == 1;
      SCOPED_TRACE(name);
      EXPECT_EQ(!MagickRgb("PCX:" + file).empty(), whole_row);
      const TLoaded loaded = Load(file);
      EXPECT_EQ(loaded.file_status, 1);
      EXPECT_EQ(loaded.image_status, whole_row ? 1 : kRasterUnusualTiff);
      if (whole_row) {
        EXPECT_EQ(loaded.decode_status, 1);
      }
    }
  }
}

// The file of the PCX corpus made as ImageMagick writes an 8-bit PCX and cut
// before its colour table: damaged, with its rows.
TEST_F(PcxScanTest, FileCutBeforeItsColourTableIsDamaged) {
  const std::string file =
      (raster_test::CorpusFolder("pcx", __FILE__) / "cut_before_colour_table.pcx").string();
  const TLoaded loaded = Load(file);
  EXPECT_EQ(loaded.file_status, 1);
  EXPECT_EQ(loaded.image_status, 1);
  EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff);
  EXPECT_EQ(loaded.width, 16);
  EXPECT_EQ(loaded.height, 8);
}

TEST_F(PcxScanTest, PaletteVersionAndDamagedHeaders) {
  const std::vector<RGBQUAD> ramp = [] {
    std::vector<RGBQUAD> p;
    for (int i = 0; i < 256; ++i)
      p.push_back({static_cast<uint8_t>(255 - i), 0, static_cast<uint8_t>(i), 0});
    return p;
  }();
  const std::vector<Bytes> rows(4, Bytes(8, 3));
  // Palette taken from the end of the file, stored blue, green, red.
  {
    TRaster raster(Write("pal.pcx", BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp)), 0);
    ASSERT_EQ(raster.Status(), 1);
    EXPECT_EQ(raster.Image()->FStatus, 1);
    EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 3, 3, 0, 252));
  }
  // Without the 12 marker the initial palette stays: black, white, then the
  // white filling.
  {
    Bytes f = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp);
    f[f.size() - 769] = 11;
    TRaster raster(Write("nomark.pcx", f), 0);
    const RGBQUAD* c = raster.Image()->Colors();
    EXPECT_TRUE(PaletteEntryIs(c, 0, 0, 0, 0));
    EXPECT_TRUE(PaletteEntryIs(c, 1, 255, 255, 255));
    EXPECT_TRUE(PaletteEntryIs(c, 2, 255, 255, 255));
  }
  // Palette kind 2 is a grey ramp.
  {
    TRaster raster(Write("grey.pcx", BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp, 2)), 0);
    EXPECT_TRUE(raster.Image()->FGrey);
    EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 3, 3, 3, 3));
  }
  struct Case {
    const char* name;
    Bytes file;
    int32_t file_status, image_status;
  };
  Bytes uncoded = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp);
  uncoded[2] = 0;
  Bytes reversed = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, nullptr);
  Set16(reversed, 4, 20);  // xmin beyond xmax
  const Case cases[] = {
      {"version 3 palette image", BuildPcx(3, 8, 4, 8, 1, 8, rows, nullptr, &ramp), 1,
       kRasterPcxPaletteVersion},
      {"no run-length coding", uncoded, 1, kRasterCompressionUnsupported},
      {"lines shorter than the row", BuildPcx(5, 80, 4, 8, 1, 8, rows, nullptr, &ramp), 1,
       kRasterUnusualTiff},
      {"more rows than the data can hold",
       BuildPcx(5, 60000, 60000, 8, 1, 60000, rows, nullptr, nullptr), 1, kRasterUnusualTiff},
      {"xmax below xmin", reversed, 1, kRasterRectTooSmall},
      {"two planes of bytes", BuildPcx(5, 8, 4, 8, 2, 8, rows, nullptr, nullptr), 1,
       kRasterCompressionUnsupported},
      {"three-bit pixels", BuildPcx(5, 8, 4, 3, 1, 3, rows, nullptr, nullptr), 1,
       kRasterCompressionUnsupported},
      {"two-bit lines shorter than the row", BuildPcx(5, 40, 4, 2, 1, 8, rows, nullptr, nullptr), 1,
       kRasterUnusualTiff},
      {"shorter than the header", Bytes(100, 0x0A), kRasterFileTooShort, 0},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.pcx", c.file);
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Status(), c.file_status) << c.name;
    if (c.file_status != 1) continue;
    EXPECT_EQ(raster.Image()->FStatus, c.image_status) << c.name;
    // Rows of a coding or layout not decoded are none, not a wrong picture.
    const TLoaded loaded = Load(file);
    if (c.image_status == kRasterCompressionUnsupported) {
      EXPECT_EQ(loaded.decode_status, kRasterCompressionUnsupported) << c.name;
    }
  }
}

}  // namespace
