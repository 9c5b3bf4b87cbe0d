#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/formats/scan_fixture_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

using namespace tiff_test;

// Files of the TIFF fixtures in a folder of their own, read with an engine
// of the test's own.
class TRasterFixture : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    engine_.SilentMessages = true;
  }
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return Write(name, bytes);
  }

  TRasterEngine engine_;
  TQuietLibTiff quiet_;
};

// ---------------------------------------------------------------------------
// The rows of every image are stored as the raster's rows.

TEST_F(TRasterFixture, ReadRowsIntoStoresEveryRow) {
  TPage g4 = MakePage(1, COMPRESSION_CCITTFAX4);
  TPage tiled = MakePage(1, COMPRESSION_CCITTFAX4);
  tiled.Tiled = true;
  TPage grey = MakePage(8, COMPRESSION_LZW, 2);
  TPage colour = MakePage(24, COMPRESSION_DEFLATE);
  const std::string path = Path("load.tif");
  ASSERT_TRUE(WriteTiff(path, {g4, tiled, grey, colour}, false));
  // Grey and colour rows in memory (128 MB allowed), or in the row file
  // (nothing allowed).
  for (int pass = 0; pass < 8; ++pass) {
    const int page = pass % 4;
    engine_.RasterSettings.MaxColorMB = pass < 4 ? 128 : -1;
    auto raster = TCRaster::CreateFromFile(engine_, path, false, false, 24, page);
    ASSERT_EQ(raster->FStatus, 1) << pass;
    ASSERT_EQ(raster->ReadImage(), 1) << pass;
    EXPECT_EQ(raster->FStatus, page >= 2 && pass >= 4 ? 3 : 2) << pass;
    int w = 0, h = 0;
    const std::vector<TRgb> expected = LibTiffPixels(path, page, &w, &h);
    ASSERT_EQ(raster->GetWidth(), w);
    ASSERT_EQ(raster->GetHeight(), h);
    // A bilevel page read through libtiff is kept as 1-bit rows.
    EXPECT_EQ(raster->GetBitCount(), page < 2 ? 1 : page == 2 ? 8 : 24) << page;
    size_t differing = 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = raster->GetRowData(y);
      for (int x = 0; x < w; ++x) {
        TRgb px;
        if (raster->GetBitCount() == 1) {
          const uint8_t v = (row[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
          px = {v, v, v};
        } else if (raster->GetBitCount() == 8) {
          const RGBQUAD* c = raster->GetPaletteEntry(row[x]);
          px = {c->rgbRed, c->rgbGreen, c->rgbBlue};
        } else {
          px = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        }
        if (!(px == expected[size_t(y) * w + x])) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u) << "page " << page;
  }
}

TEST_F(TRasterFixture, ReadRowsIntoReportsDamageAndStop) {
  const std::vector<uint8_t> rows(8, 0x0F);
  // The strip lies beyond the end of the file.
  const std::string damaged =
      WriteBytes("cut.tif", BuildTiff(rows, {{PlainEntries(100000, 8, 1)}}));
  auto raster = TCRaster::CreateFromFile(engine_, damaged);
  ASSERT_EQ(raster->FStatus, 1);
  EXPECT_EQ(raster->ReadImage(), kRasterUnusualTiff);

  const std::string good = WriteBytes("fine.tif", BuildTiff(rows, {{PlainEntries(8, 8, 1)}}));
  auto fine = TCRaster::CreateFromFile(engine_, good);
  int calls = 0;
  EXPECT_EQ(fine->ReadImage([&](int32_t, int32_t, int32_t phase) {
    ++calls;
    return phase == 1;  // stop after the first row
  }),
            kRasterCancelled);
  EXPECT_EQ(calls, 3);  // start, first row, end
  EXPECT_EQ(fine->ReadImage(), 1);
}

// ---------------------------------------------------------------------------
// The in-memory raster loads each format with the rows the reader delivers,
// top row first whatever order the file keeps them in.

using ScanIntoRasterTest = scan_test::ScanFixture;
using scan_test::Bytes;
using scan_test::Differences;
using scan_test::kH;
using scan_test::kW;
using scan_test::Load;
using scan_test::TLoaded;

TEST_F(ScanIntoRasterTest, EveryFormatLoadsIntoTheInMemoryRaster) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"BMP3:ram8.bmp", "-colors 200 -type Palette -compress RLE"},  // bottom-up RLE8
      {"BMP3:ram1.bmp", "-monochrome -type Bilevel"},
      {"ram.pcx", ""},
      {"ram.gif", "-colors 16 -interlace GIF"},
      {"ram.jpg", "-colorspace gray -type Grayscale"},
      {"ram.png", "-alpha on -channel A -fx 0.5 +channel"},
  };
  TRasterEngine& engine = RasterEngine();
  TSilentMessages silent(engine);
  for (const Case& c : cases) {
    std::string name = c.name;
    const size_t colon = name.find(':');
    const std::string file = Path(colon == std::string::npos ? name : name.substr(colon + 1));
    ASSERT_TRUE(
        Magick(c.options, (colon == std::string::npos ? "" : name.substr(0, colon + 1)) + file))
        << name;
    const TLoaded expected = Load(file);
    ASSERT_EQ(expected.rgb.size(), size_t{kW} * kH * 3) << name;
    auto raster = TCRaster::CreateFromFile(engine, file);
    ASSERT_TRUE(raster) << name;
    ASSERT_EQ(raster->ReadImage(), 1) << name;
    ASSERT_EQ(raster->GetWidth(), kW) << name;
    ASSERT_EQ(raster->GetHeight(), kH) << name;
    const int bits = raster->GetBitCount();
    Bytes rgb;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = raster->GetRowData(y);
      ASSERT_NE(row, nullptr) << name;
      for (int x = 0; x < kW; ++x) {
        RGBQUAD c{};
        if (bits == 24)
          c = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
        else if (bits == 8)
          c = *raster->GetPaletteEntry(row[x]);
        else
          c = (row[x / 8] >> (7 - x % 8)) & 1 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{};
        rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
      }
    }
    EXPECT_EQ(Differences(rgb, expected.rgb, 0), 0u) << name;
  }
}

}  // namespace
