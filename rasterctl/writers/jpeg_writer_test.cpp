/*
 * Checks the JPEG writer through files it has saved. The first test compares the decoded pixels
 * with the source within a tolerance, as JPEG does not keep them exactly. The second runs the
 * preview on a half black, half white picture and checks its size, its grey levels and the engine
 * settings it borrows. DecompressJPG reads the headers in both, so those checks need no outside
 * program.
 */
#include "rasterctl/writers/jpeg_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/save_test_support.h"

using namespace save_test;
namespace {

TEST_F(RasterSaveTest, JpegWithinItsLoss) {
  std::vector<RGBQUAD> pal = TestPalette();
  struct {
    int32_t Bits;
    bool Palette;
    // One component for a grey file, three for colour; the bilevel case is expected as grey.
    int Components;
  } cases[] = {{1, false, 1}, {8, false, 1}, {8, true, 3}, {24, false, 3}};
  for (const auto& c : cases) {
    // smooth content, so that the loss stays small
    TRows rows;
    rows.Width = 64;
    rows.Height = 48;
    rows.BitCount = c.Bits;
    // Rows are rounded up to 4 bytes: 8 bytes at 1 bit, 64 at 8 bits, 192 at 24 bits.
    rows.Stride = static_cast<size_t>((64 * c.Bits + 31) / 32 * 4);
    rows.Bits.assign(rows.Stride * 48, 0xFF);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* row = rows.Bits.data() + rows.Stride * y;
        // All bits start as 1, and this clears those of the right half, highest bit first: x = 33
        // clears 0x40 in byte 4.
        if (c.Bits == 1 && x >= 32) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        // The palette case uses two flat areas, index 10 above and 200 below, because neighbouring
        // indexes need not have similar colours. The grey case is a ramp from 0 to 252.
        if (c.Bits == 8) row[x] = static_cast<uint8_t>(c.Palette ? (y < 24 ? 10 : 200) : x * 4);
        if (c.Bits == 24)
          row[3 * x] = BYTE(x * 4), row[3 * x + 1] = BYTE(y * 5), row[3 * x + 2] = 90;
      }
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path = File("out" + std::to_string(c.Bits) + (c.Palette ? "p" : "") + ".jpg");
    ASSERT_EQ(SaveAs(*r, path, 0xD8FF, 0, nullptr, nullptr), 1);
    JpegParams params{};
    // With 0 as the last argument a null result is expected and only the parameters are filled in.
    ASSERT_EQ(DecompressJPG(path.c_str(), &params, 0), nullptr);
    EXPECT_EQ(params.Width, 64);
    EXPECT_EQ(params.XDensity, 300);
    EXPECT_EQ(params.Grey != 0, c.Components == 1);
    // Only the pixel comparison needs the tool; the checks above have already run for this case.
    if (!RequireTools({"convert"})) continue;
    const std::vector<uint8_t> got = MagickRgb(path, File("j.rgb"));
    const std::vector<uint8_t> expect = RowsAsRgb(rows, c.Palette ? &pal : nullptr);
    ASSERT_EQ(got.size(), expect.size());
    double err = 0;
    for (size_t i = 0; i < got.size(); ++i) err += std::abs(int(got[i]) - int(expect[i]));
    // The mean difference over all channel bytes, so single bytes may be further off.
    EXPECT_LT(err / got.size(), 4.0) << path;
  }
}

// The preview: a bilevel and a colour raster become grey JPEGs of the asked
// width (the raster itself is changed to that grey picture), the quality
// setting and the cursor switch keep their values, also when a step fails.
TEST_F(RasterSaveTest, JpegPreviewIsAGreyPictureOfTheWidth) {
  for (int32_t bits : {1, 24}) {
    TRows rows;
    rows.Width = 120;
    rows.Height = 60;
    rows.BitCount = bits;
    rows.Stride = static_cast<size_t>((120 * bits + 31) / 32 * 4);
    rows.Bits.assign(rows.Stride * 60, 0xFF);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        uint8_t* row = rows.Bits.data() + rows.Stride * y;
        // Clears the left half only, which leaves the right half white.
        if (bits == 1) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        if (bits == 24) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
      }
    auto r = RasterOf(engine_, rows, false, nullptr);
    // Both passes use the same raster. The first leaves it grey and 30 wide, so the second starts
    // from an 8-bit picture, skips the depth changes and scales by 1.
    for (const bool cursor : {false, true}) {
      engine_.NoWaitCursor = cursor;
      const std::string path = File("preview" + std::to_string(bits) + ".jpg");
      ASSERT_EQ(WriteJpegPreview(*r, path, 30), 1);
      EXPECT_EQ(engine_.NoWaitCursor, cursor);
      // The setting from before the call, not the 60 used for the preview.
      EXPECT_EQ(engine_.RasterSettings.JpegQuality, 75);
      EXPECT_TRUE(r->IsGrey8());
      JpegParams params{};
      ASSERT_EQ(DecompressJPG(path.c_str(), &params, 0), nullptr);
      EXPECT_EQ(params.Grey != 0, true);
      EXPECT_EQ(params.Width, 30);
      // The one factor of 30 / 120 applies to both sides, so 60 rows become 15.
      EXPECT_EQ(params.Height, 15);
      // Row 7 is the middle one. Columns 3 and 25 lie well away from the edge near column 15,
      // where smoothing mixes black and white.
      EXPECT_LT(r->GetRowData(7)[3], 40);    // the black half
      EXPECT_GT(r->GetRowData(7)[25], 220);  // the white half
    }
  }
  // A failing step returns at once and still restores the switch.
  engine_.NoWaitCursor = false;
  // No such file was written, so the raster holds no picture and the preview has to report a
  // negative status.
  auto r = TCRaster::CreateFromFile(engine_, File("none.tif"));
  EXPECT_LT(WriteJpegPreview(*r, File("none.jpg"), 10), 0);
  EXPECT_FALSE(engine_.NoWaitCursor);
}

}  // namespace
