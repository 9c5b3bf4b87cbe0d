#include "rasterctl/formats/jpeg_reader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstring>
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
// JPEG

using JpegScanTest = ScanFixture;

// libjpeg's own decoding of a file: RGB or grey bytes, top row first.
Bytes LibjpegDecode(const std::string& file, int& components) {
  Bytes out;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  components = cinfo.output_components;
  const size_t stride = size_t{cinfo.output_width} * cinfo.output_components;
  out.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return out;
}

TEST_F(JpegScanTest, ImageMagickJpegsLoadAsLibjpegDecodesThem) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
    bool grey;
    int dpi;
  };
  const Case cases[] = {
      {"colour.jpg", "-quality 85 -units PixelsPerInch -density 300", false, 300},
      {"grey.jpg", "-colorspace gray -type Grayscale -quality 70", true, 0},
      {"cm.jpg", "-quality 90 -units PixelsPerCentimeter -density 118", false, 300},
  };
  for (const Case& c : cases) {
    const std::string file = Path(c.name);
    ASSERT_TRUE(Magick(c.options, file)) << c.name;
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, kCompJpegFile);
    EXPECT_EQ(info.FGrey, c.grey) << c.name;
    EXPECT_EQ(info.BitCount(), c.grey ? 8 : 24) << c.name;
    EXPECT_EQ(raster.GetDpi(), c.dpi) << c.name;
    int components = 0;
    const Bytes decoded = LibjpegDecode(file, components);
    Bytes reference;
    for (size_t i = 0; i < decoded.size(); i += components)
      for (int k = 0; k < 3; ++k) reference.push_back(decoded[i + (components == 3 ? k : 0)]);
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.name;
  }
  // 118 dots per centimetre are 11800 pixels per metre before the header is
  // set in whole dpi.
  Bytes cm = test_support::ReadBinaryFile(Path("cm.jpg"));
  ASSERT_EQ(cm[13], 2);
  // Density unit 0: no resolution.
  cm[13] = 0;
  TRaster raster(Write("nounit.jpg", cm), 0);
  EXPECT_EQ(raster.GetDpi(), 0);
}

TEST_F(JpegScanTest, AFileLibjpegCannotReadHasNoSize) {
  Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  junk.resize(64, 0x33);
  TRaster raster(Write("junk.jpg", junk), 0);
  ASSERT_EQ(raster.Status(), 1);
  EXPECT_EQ(raster.Image()->FStatus, kRasterRectTooSmall);
  EXPECT_TRUE(Load(Path("junk.jpg")).rgb.empty());
}

}  // namespace
