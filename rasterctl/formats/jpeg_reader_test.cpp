/*
 * Checks the JPEG reader against independent decoders, on files that ImageMagick writes or that
 * are assembled here byte by byte. Each test puts a file in the fixture's folder, opens it as a
 * TRaster to look at its description, or passes it to Load to compare status and pixels. Expected
 * pixels come from LibjpegDecode, expected resolutions from written-out numbers that ImageMagick's
 * identify must confirm. Apart from the junk file, the cases need ImageMagick and start with
 * NEED_MAGICK.
 */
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
  // The standard error manager ends the process on a fatal error, so this helper is for files
  // whose header libjpeg can read. Data that merely ends early gives a warning, and the missing
  // part is filled in.
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  components = cinfo.output_components;
  // The output width and component count are settled by jpeg_start_decompress, so the buffer can
  // be sized only after it.
  const size_t stride = size_t{cinfo.output_width} * cinfo.output_components;
  out.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the row address is worked out anew on each
    // pass.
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
    // The reference has three bytes a pixel whatever the file holds: a grey sample g becomes g, g,
    // g, while a colour pixel is copied as it is.
    for (size_t i = 0; i < decoded.size(); i += components)
      for (int k = 0; k < 3; ++k) reference.push_back(decoded[i + (components == 3 ? k : 0)]);
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.name;
  }
  // 118 dots per centimetre are 11800 pixels per metre before the header is
  // set in whole dpi.
  Bytes cm = test_support::ReadBinaryFile(Path("cm.jpg"));
  // Byte 13 is the JFIF density unit: 2 bytes of start marker, 2 of segment marker, 2 of length, 5
  // of identifier and 2 of version precede it. 2 means dots per centimetre.
  ASSERT_EQ(cm[13], 2);
  // Density unit 0: no resolution.
  cm[13] = 0;
  TRaster raster(Write("nounit.jpg", cm), 0);
  EXPECT_EQ(raster.GetDpi(), 0);
}

// A JPEG file cut short: damaged (-14), with the rows that were there (the
// rest is libjpeg's grey, as the peers show it).
TEST_F(JpegScanTest, TruncatedFileIsDamagedWithTheRowsRead) {
  NEED_MAGICK();
  // In a baseline file the cut loses the lower rows; in a progressive one it loses later scans,
  // which refine the whole picture.
  for (const char* options : {"-quality 90", "-quality 90 -interlace JPEG"}) {
    const std::string whole = Path("whole.jpg");
    ASSERT_TRUE(Magick(options, whole)) << options;
    const Bytes data = test_support::ReadBinaryFile(whole);
    const std::string cut = Write(
        "cut.jpg", Bytes(data.begin(), data.begin() + static_cast<long>(data.size() * 2 / 3)));
    int components = 0;
    const Bytes decoded = LibjpegDecode(cut, components);
    ASSERT_EQ(components, 3);
    const TLoaded loaded = Load(cut);
    EXPECT_EQ(loaded.image_status, 1) << options;
    EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff) << options;
    EXPECT_EQ(loaded.rgb, decoded) << options;
    // The uncut file must decode with status 1, which shows that the damage reported above comes
    // from the cut alone.
    EXPECT_EQ(Load(whole).decode_status, 1) << options;
  }
}

// Where the JFIF header names no unit, the resolution comes from the Exif
// block, else from the Photoshop resolution, as ImageMagick reads them.
TEST_F(JpegScanTest, ResolutionFromExifAndPhotoshopBlocks) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-quality 80 -strip", Path("plain.jpg")));
  const Bytes plain = test_support::ReadBinaryFile(Path("plain.jpg"));
  // A segment after the start of image: marker, big-endian length, data.
  auto with_segment = [&](uint8_t marker, const Bytes& body) {
    Bytes f(plain.begin(), plain.begin() + 2);
    f.push_back(0xFF);
    f.push_back(marker);
    // The length counts its own two bytes but not the marker: the 72-byte Exif body below is
    // written as 74.
    PutBE16(f, static_cast<uint32_t>(body.size() + 2));
    f.insert(f.end(), body.begin(), body.end());
    f.insert(f.end(), plain.begin() + 2, plain.end());
    return f;
  };
  // Exif: a big-endian TIFF structure whose first directory holds the
  // resolutions (300 and 200 per inch) and the unit.
  Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3};
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
    PutBE16(exif, tag);
    PutBE16(exif, type);
    PutBE32(exif, 1);
    PutBE32(exif, value);
  };
  // Offsets count from the "MM" mark: 8 bytes of TIFF header, 2 of entry count, three entries of
  // 12 and 4 for the next-directory link put the first fraction at 50 and the second at 58.
  entry(282, 5, 8 + 2 + 36 + 4);
  entry(283, 5, 8 + 2 + 36 + 4 + 8);
  // A 16-bit value sits in the first half of the four-byte field, hence the shift; unit 2 is the
  // inch.
  entry(296, 3, 2u << 16);
  PutBE32(exif, 0);
  // The fractions are 300/1 and 400/2, so the expected 200 comes out only if the denominator is
  // used.
  for (uint32_t v : {300u, 1u, 400u, 2u}) PutBE32(exif, v);
  // Photoshop: resource 0x03ED, 150 by 75 per inch in 16.16 fixed point.
  Bytes photoshop = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o',  'p',  ' ', '3',
                     '.', '0', 0,   '8', 'B', 'I', 'M', 0x03, 0xED, 0,   0};
  PutBE32(photoshop, 16);
  for (uint32_t v : {150u << 16, 0x00010001u, 75u << 16, 0x00010001u}) PutBE32(photoshop, v);
  struct Case {
    const char* name;
    Bytes file;
    int x, y;
  } cases[] = {{"exif.jpg", with_segment(0xE1, exif), 300, 200},
               {"photoshop.jpg", with_segment(0xED, photoshop), 150, 75}};
  for (const Case& c : cases) {
    const std::string file = Write(c.name, c.file);
    Bytes density;
    // ImageMagick has to find the same numbers first, so a wrongly built segment fails here and is
    // not blamed on the reader.
    ASSERT_TRUE(RunPeer({"identify", "-units", "PixelsPerInch", "-format",
                         "%[fx:round(resolution.x)] %[fx:round(resolution.y)]", file},
                        &density));
    EXPECT_EQ(std::string(density.begin(), density.end()),
              std::to_string(c.x) + " " + std::to_string(c.y))
        << c.name;
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Image()->XDpi(), c.x) << c.name;
    EXPECT_EQ(raster.Image()->YDpi(), c.y) << c.name;
    EXPECT_EQ(Load(file).decode_status, 1) << c.name;
  }
}

TEST_F(JpegScanTest, AFileLibjpegCannotReadHasNoSize) {
  Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  // The segment announces 16 bytes and the filling holds no 0xFF, so no frame header follows to
  // give a size.
  junk.resize(64, 0x33);
  TRaster raster(Write("junk.jpg", junk), 0);
  // The file itself is still accepted; the failure shows in the status of the image.
  ASSERT_EQ(raster.Status(), 1);
  EXPECT_EQ(raster.Image()->FStatus, kRasterRectTooSmall);
  EXPECT_TRUE(Load(Path("junk.jpg")).rgb.empty());
}

}  // namespace
