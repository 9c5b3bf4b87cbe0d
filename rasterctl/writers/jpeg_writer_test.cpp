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
    int Components;
  } cases[] = {{1, false, 1}, {8, false, 1}, {8, true, 3}, {24, false, 3}};
  for (const auto& c : cases) {
    // smooth content, so that the loss stays small
    TRows rows;
    rows.Width = 64;
    rows.Height = 48;
    rows.BitCount = c.Bits;
    rows.Stride = static_cast<size_t>((64 * c.Bits + 31) / 32 * 4);
    rows.Bits.assign(rows.Stride * 48, 0xFF);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* row = rows.Bits.data() + rows.Stride * y;
        if (c.Bits == 1 && x >= 32) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        if (c.Bits == 8) row[x] = static_cast<uint8_t>(c.Palette ? (y < 24 ? 10 : 200) : x * 4);
        if (c.Bits == 24)
          row[3 * x] = BYTE(x * 4), row[3 * x + 1] = BYTE(y * 5), row[3 * x + 2] = 90;
      }
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path = File("out" + std::to_string(c.Bits) + (c.Palette ? "p" : "") + ".jpg");
    ASSERT_EQ(SaveAs(*r, path, 0xD8FF, 0, nullptr, nullptr), 1);
    JpegParams params{};
    ASSERT_EQ(DecompressJPG(path.c_str(), &params, 0), nullptr);
    EXPECT_EQ(params.Width, 64);
    EXPECT_EQ(params.XDensity, 300);
    EXPECT_EQ(params.Grey != 0, c.Components == 1);
    if (!ToolOnPath("convert")) continue;
    const std::vector<uint8_t> got = MagickRgb(path, File("j.rgb"));
    const std::vector<uint8_t> expect = RowsAsRgb(rows, c.Palette ? &pal : nullptr);
    ASSERT_EQ(got.size(), expect.size());
    double err = 0;
    for (size_t i = 0; i < got.size(); ++i) err += std::abs(int(got[i]) - int(expect[i]));
    EXPECT_LT(err / got.size(), 4.0) << path;
  }
}

}  // namespace
