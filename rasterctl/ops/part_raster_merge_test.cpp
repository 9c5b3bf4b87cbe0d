#include "rasterctl/ops/part_raster_merge.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

using ops_test::PixelsOf;
using ops_test::TPixels;

uint32_t Black(int32_t, int32_t) {
  return 0;
}
uint32_t White(int32_t, int32_t) {
  return 255;
}

// The merge modes on 1-bit rasters: a white part pixel over black stays
// black in mode 0 and becomes white in mode 1; mode 2 without Extend
// changes nothing; a part reaching left of the raster is cut at column 0.
TEST_F(RasterOpsTest, MonoMergeModes) {
  struct Case {
    int32_t mode;
    uint8_t inside;
  };
  for (const Case c : {Case{0, 0}, Case{1, 255}, Case{2, 0}, Case{6, 0}}) {
    auto r = Make(40, 30, 1, Black);
    r->SetPartRaster(Make(10, 10, 1, White), 5, 5);
    EXPECT_EQ(MergePartRasterMono(*r, c.mode, nullptr, false, TRect{}), 1) << c.mode;
    const TPixels p = PixelsOf(*r);
    EXPECT_EQ(*p.At(8, 8), c.inside) << c.mode;
    EXPECT_EQ(*p.At(20, 20), 0) << c.mode;
  }
  auto r = Make(40, 30, 1, Black);
  r->SetPartRaster(Make(10, 10, 1, White), -4, 0);
  ASSERT_EQ(MergePartRasterMono(*r, 1, nullptr, false, TRect{}), 1);
  const TPixels p = PixelsOf(*r);
  EXPECT_EQ(*p.At(0, 3), 255);
  EXPECT_EQ(*p.At(5, 3), 255);
  EXPECT_EQ(*p.At(6, 3), 0);
  auto grey = Make(10, 10, 8, White);
  EXPECT_EQ(MergePartRasterMono(*grey, 1, nullptr, false, TRect{}), kRasterInternalError);
}

// A vertical cut at x = 100 with the part's centre at 150: columns 100 and
// above take the part, those below keep the raster. Equal points are no
// line and merge as mode 1; an oblique line keeps the part's side.
TEST_F(RasterOpsTest, MonoMergeCutLines) {
  const TRect vertical{100, 0, 100, 50};
  auto r = Make(200, 60, 1, Black);
  r->SetPartRaster(Make(100, 40, 1, White), 100, 10);  // columns 100..199, centre 149.5
  ASSERT_EQ(MergePartRasterMono(*r, 3, &vertical, false, TRect{}), 1);
  TPixels p = PixelsOf(*r);
  EXPECT_EQ(*p.At(99, 20), 0);
  EXPECT_EQ(*p.At(100, 20), 255);

  auto wide = Make(200, 60, 1, Black);
  wide->SetPartRaster(Make(120, 40, 1, White), 40, 10);  // centre 99.5: the left side
  const TRect at150{150, 0, 150, 59};
  ASSERT_EQ(MergePartRasterMono(*wide, 3, &at150, false, TRect{}), 1);
  p = PixelsOf(*wide);
  EXPECT_EQ(*p.At(149, 20), 255);
  EXPECT_EQ(*p.At(151, 20), 0);

  auto same = Make(60, 60, 1, Black);
  same->SetPartRaster(Make(20, 20, 1, White), 10, 10);
  const TRect point{30, 30, 30, 30};
  ASSERT_EQ(MergePartRasterMono(*same, 5, &point, false, TRect{}), 1);
  EXPECT_EQ(*PixelsOf(*same).At(12, 12), 255);

  auto oblique = Make(60, 60, 1, Black);
  oblique->SetPartRaster(Make(40, 40, 1, White), 10, 10);
  const TRect diagonal{0, 0, 59, 59};  // the centre (29.5, 29.5) lies on it: no line
  ASSERT_EQ(MergePartRasterMono(*oblique, 5, &diagonal, false, TRect{}), 1);
  auto cut = Make(60, 60, 1, Black);
  cut->SetPartRaster(Make(40, 30, 1, White), 10, 10);  // centre (29.5, 24.5): above the diagonal
  ASSERT_EQ(MergePartRasterMono(*cut, 5, &diagonal, false, TRect{}), 1);
  p = PixelsOf(*cut);
  EXPECT_EQ(*p.At(30, 15), 255);  // above the diagonal: the part
  EXPECT_EQ(*p.At(15, 30), 0);    // below: the raster
}

// SRCAND pasting of a 24-bit part: onto white it gives the part's pixels,
// onto black black; on top it covers.
TEST_F(RasterOpsTest, ColourMergeAndsOrCovers) {
  const auto part_pixels = [](int32_t x, int32_t) -> uint32_t {
    return x < 5 ? 0x204060u : 0xFFFFFFu;
  };
  for (const uint32_t base : {0xFFFFFFu, 0x000000u}) {
    auto r = Make(30, 20, 24, [base](int32_t, int32_t) { return base; });
    r->SetPartRaster(Make(10, 10, 24, part_pixels), 4, 4);
    ASSERT_EQ(MergePartRasterColor(*r, 0, nullptr, false, TRect{}), 1);
    const TPixels p = PixelsOf(*r);
    EXPECT_EQ(p.At(6, 6)[0], base ? 0x20 : 0);
    EXPECT_EQ(p.At(12, 6)[0], base ? 255 : 0);
    EXPECT_EQ(PasteMode(engine_), kPasteWhiteness);
  }
  auto r = Make(30, 20, 24, [](int32_t, int32_t) { return 0u; });
  r->SetPartRaster(Make(10, 10, 24, part_pixels), 4, 4);
  ASSERT_EQ(MergePartRasterColor(*r, 1, nullptr, false, TRect{}), 1);
  EXPECT_EQ(PixelsOf(*r).At(12, 6)[0], 255);
  auto other = Make(30, 20, 8, White);
  other->SetPartRaster(Make(10, 10, 24, part_pixels), 0, 0);
  EXPECT_EQ(MergePartRasterColor(*other, 1, nullptr, false, TRect{}), kRasterInternalError);
}

// A rectangle half outside the raster gives white for the outside half;
// the bitmap pasted back is the same rectangle.
TEST_F(RasterOpsTest, MonoRectAndBitmap) {
  auto r = Make(20, 20, 1, Black);
  QImage bitmap;
  ASSERT_EQ(MonoRectToBitmap(*r, bitmap, TRect{10, 5, 29, 9}), 1);
  ASSERT_EQ(bitmap.size(), QSize(20, 5));
  EXPECT_EQ(qGray(bitmap.pixel(9, 2)), 0);
  EXPECT_EQ(qGray(bitmap.pixel(10, 2)), 255);
  auto target = Make(30, 10, 1, White);
  ASSERT_EQ(PasteBitmapMono(*target, bitmap, TRect{2, 1, 21, 5}, "Einfügen", nullptr), 1);
  const TPixels p = PixelsOf(*target);
  EXPECT_EQ(*p.At(2, 1), 0);
  EXPECT_EQ(*p.At(11, 5), 0);
  EXPECT_EQ(*p.At(12, 5), 255);
  EXPECT_EQ(*p.At(2, 6), 255);
}

}  // namespace
