#include "rasterctl/core/raster_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "rasterctl/core/corpus_test_support.h"

namespace {

int32_t IntAt(const std::vector<uint8_t>& b, size_t off) {
  int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}
void SetIntAt(std::vector<uint8_t>& b, size_t off, int32_t v) {
  std::memcpy(b.data() + off, &v, 4);
}

TEST(RasterSettingsTest, LayoutOffsetsOfTheFile) {
  TRasterSettings s;
  s.LzwRowsPerStrip = 24;
  s.JpegQuality = 90;
  s.ImportFolder = "/daten/äöü";
  s.ZoomXY = 2.5;
  s.Vectorize.Tolerance = 77;
  s.Batch.Filter = "pdf";
  s.TableColumnWidths[1] = 99;
  std::vector<uint8_t> b = SettingsToBytes(s);
  ASSERT_EQ(b.size(), 5530u);
  EXPECT_EQ(b[0], 6);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 7), "080220");
  EXPECT_EQ(IntAt(b, 2089), 24);
  EXPECT_EQ(IntAt(b, 2093), 90);
  EXPECT_EQ(IntAt(b, 2104), 640);
  EXPECT_EQ(IntAt(b, 2686 + 20), 77);
  EXPECT_EQ(IntAt(b, 4934 + 4), 99);
  EXPECT_EQ(b[1047], 10);  // the umlauts are one byte each in the file
  EXPECT_EQ(b[1047 + 9], 0xF6);
  EXPECT_EQ(b[3048 + 544], 3);
  double zoom;
  std::memcpy(&zoom, b.data() + 2154, 8);
  EXPECT_EQ(zoom, 2.5);
  TRasterSettings back;
  ASSERT_TRUE(SettingsFromBytes(b.data(), b.size(), back));
  EXPECT_EQ(back.ImportFolder, "/daten/äöü");
  EXPECT_EQ(back.Vectorize.Tolerance, 77);
  EXPECT_EQ(SettingsToBytes(back), b);
}

TEST(RasterSettingsTest, BadValuesFallBackToTheirDefaults) {
  std::vector<uint8_t> b = SettingsToBytes(TRasterSettings{});
  SetIntAt(b, 2089, 0);      // rows per strip 0
  SetIntAt(b, 2093, 0);      // JPEG quality 0
  SetIntAt(b, 2100, 99);     // DXF decimals
  SetIntAt(b, 2266, 12);     // eraser width neither 8, 16 nor 32
  SetIntAt(b, 2686 + 4, 0);  // alignment degrees
  b[2082] = 7;               // a flag that is neither 0 nor 1
  const double nan = std::nan("");
  std::memcpy(b.data() + 2190, &nan, 8);
  b[1047] = 255;  // fits: capacity 255
  std::memset(b.data() + 1048, 'x', 255);
  b[2120] = 200;  // ZoomXText has room for 16 characters only
  b[2358] = 255;  // ProtocolEditor: 5
  int repaired = 0;
  TRasterSettings s;
  ASSERT_TRUE(SettingsFromBytes(b.data(), b.size(), s, &repaired));
  EXPECT_EQ(s.LzwRowsPerStrip, 16);
  EXPECT_EQ(s.JpegQuality, 75);
  EXPECT_EQ(s.DxfDecimals, 4);
  EXPECT_EQ(s.EraserWidth, 16);
  EXPECT_EQ(s.Vectorize.AlignMaxDegrees, 2);
  EXPECT_TRUE(s.SmoothDisplay);
  EXPECT_EQ(s.ScaleNumerator, 1.0);
  EXPECT_EQ(s.ImportFolder.size(), 255u);
  EXPECT_EQ(s.ZoomXText.size(), 16u);
  EXPECT_EQ(s.ProtocolEditor.size(), 5u);
  EXPECT_EQ(repaired, 9);
}

TEST(RasterSettingsTest, StoredWindowsPathsBecomeNative) {
  TRasterSettings s;
  s.ImportFolder = "C:\\Daten\\Plaene";
  std::vector<uint8_t> b = SettingsToBytes(s);
  TRasterSettings back;
  ASSERT_TRUE(SettingsFromBytes(b.data(), b.size(), back));
  EXPECT_EQ(back.ImportFolder, "/Daten/Plaene");
}

// The corpus of the fuzz entry ("zev.cfg" as the engine saves it, written
// by tools/make_raster_corpus): every file reads, and goes through the
// entry, which checks that it stores and reads back unchanged.
extern "C" int raster_settings_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(RasterSettingsTest, CorpusReadsAndRunsThroughTheFuzzEntry) {
  test_support::RunCorpusFiles(
      raster_test::CorpusFolder("zev_cfg", __FILE__),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        TRasterSettings s;
        EXPECT_TRUE(SettingsFromBytes(data, size, s)) << path;
        EXPECT_EQ(raster_settings_fuzz_FuzzOne(data, size), 0);
      });
}

}  // namespace
