/*
 * Saves generated rasters through SaveAs and checks the files in two ways. The first test has
 * outside programs decode BMP and PCX files and compares their pixels with the source rows. The
 * second reads the bytes of a tiny BMP directly, which pins down the header fields and the row
 * order that a tolerant decoder might let pass.
 */
#include "rasterctl/writers/bmp_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/save_test_support.h"

using namespace save_test;
namespace {

TEST_F(RasterSaveTest, BmpAndPcxReadByImageMagick) {
  // Without both tools nothing below is run.
  if (!RequireTools({"convert", "pcxtoppm"})) return;
  std::vector<RGBQUAD> pal = TestPalette();
  struct {
    int32_t Format, Bits;
    bool Palette;
    bool Rect;
  } cases[] = {
      {kSignatureBmp, 1, false, false}, {kSignatureBmp, 8, false, false},
      {kSignatureBmp, 8, true, true},   {kSignatureBmp, 24, false, false},
      {kSignatureBmp, 1, false, true},  {kSignatureBmp, 24, false, true},
      {kSignaturePcx, 1, false, false}, {kSignaturePcx, 8, false, false},
      {kSignaturePcx, 8, true, false},  {kSignaturePcx, 24, false, false},
      {kSignaturePcx, 24, false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A width of 77 leaves every depth with an incomplete row end: 10 bytes at 1 bit, 77 at 8 bits
    // and 231 at 24 bits, none of them a multiple of 4, so wrong padding would shift the picture.
    TRows rows = MakeRows(77, 43, c.Bits, 21);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path =
        File("out" + std::to_string(n++) + (c.Format == kSignatureBmp ? ".bmp" : ".pcx"));
    // Inclusive on all sides: columns 3 to 60 are 58 and rows 7 to 30 are 24, the size expected
    // below. The left edge of 3 also makes the 1-bit case start inside a byte.
    const TRect rect{3, 7, 60, 30};
    ASSERT_EQ(SaveAs(*r, path, c.Format, 0, c.Rect ? &rect : nullptr, nullptr), 1) << path;
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const std::vector<uint8_t> expect =
        c.Rect ? RowsAsRgb(rows, c.Palette ? &pal : nullptr, 3, 7, 58, 24)
               : RowsAsRgb(rows, c.Palette ? &pal : nullptr);
    if (c.Format == kSignaturePcx && c.Bits == 1) {
      // ImageMagick 6 reads 1-bit PCX inverted whatever the header's two
      // colours say; netpbm follows them.
      EXPECT_EQ(NetpbmRgb(path, File("netpbm.ppm")), expect) << path;
      continue;
    }
    EXPECT_EQ(MagickRgb(path, File("magick.rgb")), expect) << path;
  }
}

TEST_F(RasterSaveTest, BmpHeaderAndRowOrder) {
  TRows rows = MakeRows(5, 3, 24, 2);
  auto r = RasterOf(engine_, rows, false, nullptr, 254);
  const std::string path = File("small.bmp");
  ASSERT_EQ(SaveAs(*r, path, kSignatureBmp, 0, nullptr, nullptr), 1);
  const std::vector<uint8_t> f = ReadBytes(path);
  // Five pixels take 15 bytes, padded to 16 for each of the three rows, which gives 102 bytes with
  // the headers.
  ASSERT_EQ(f.size(), 14u + 40 + 3 * 16);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(Get(f, 2, 4), f.size());
  // The pixels start right behind the two headers, as 24 bits have no palette.
  EXPECT_EQ(Get(f, 10, 4), 54u);
  EXPECT_EQ(Get(f, 14, 4), 40u);
  EXPECT_EQ(Get(f, 22, 4), 3u);  // positive height: bottom-up rows
  EXPECT_EQ(Get(f, 28, 2), 24u);
  // the first stored row is the raster's last
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.begin() + 54 + 15),
            std::vector<uint8_t>(rows.At(2), rows.At(2) + 15));
}

}  // namespace
