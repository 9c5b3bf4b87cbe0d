#include "rasterctl/ops/grey_filters.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::PixelsOf;
using ops_test::TPixels;

// A single black pixel on white: the 3 by 3 mean gives rnd(8 x 255 / 9) =
// 227 at the pixel and its eight neighbours; the border keeps its values.
TEST_F(RasterOpsTest, Mean3OfOneBlackPixel) {
  auto r =
      Make(7, 7, 8, [](int32_t x, int32_t y) -> uint32_t { return x == 3 && y == 3 ? 0 : 255; });
  ASSERT_EQ(GreyMean3(*r), 1);
  const TPixels p = PixelsOf(*r);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x)
      EXPECT_EQ(*p.At(x, y), std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 ? 227 : 255) << x << y;
  auto edge = Make(7, 7, 8, [](int32_t x, int32_t) -> uint32_t { return x == 0 ? 0 : 255; });
  ASSERT_EQ(GreyMean3(*edge), 1);
  EXPECT_EQ(edge->GetRowData(3)[0], 0);
  EXPECT_EQ(edge->GetRowData(3)[1], 170);
}

// The cases of the mean filters: uniform grey stays, rasters lower than the
// window stay, non-grey rasters are refused.
TEST_F(RasterOpsTest, MeanFiltersLeaveWhatTheyCannotChange) {
  struct Case {
    int32_t h, window, bits;
    int32_t result;
  };
  const Case cases[] = {{10, 5, 8, 1},
                        {4, 5, 8, 1},
                        {2, 3, 8, 1},
                        {10, 3, 8, 1},
                        {10, 3, 24, kRasterFileNotFound},
                        {10, 5, 1, kRasterFileNotFound}};
  for (const Case& c : cases) {
    auto r = Make(9, c.h, c.bits,
                  [](int32_t x, int32_t y) -> uint32_t { return x >= 0 && y >= 0 ? 77 : 0; });
    const TPixels before = PixelsOf(*r);
    EXPECT_EQ(c.window == 3 ? GreyMean3(*r) : GreyMean5(*r, 0), c.result) << c.h;
    EXPECT_EQ(PixelsOf(*r), before) << c.h;
  }
}

// Levels 4: the means 0..63 become 0, 64..127 80, 128..191 160, 192..255 240.
TEST_F(RasterOpsTest, Mean5WithLevels) {
  for (const auto& [value, level] : {std::pair{0, 0},
                                     {63, 0},
                                     {64, 80},
                                     {127, 80},
                                     {128, 160},
                                     {191, 160},
                                     {192, 240},
                                     {255, 240}}) {
    auto r = Make(5, 5, 8, [v = value](int32_t, int32_t) { return static_cast<uint32_t>(v); });
    ASSERT_EQ(GreyMean5(*r, 4), 1);
    EXPECT_EQ(r->GetRowData(2)[2], level) << value;
    EXPECT_EQ(r->GetRowData(2)[1], value) << value;
  }
}

// The contours of an all-white raster are all white; a dark block gives
// grey edges; a bilevel raster is refused; the undo step restores colour.
TEST_F(RasterOpsTest, ContoursOfWhiteStayWhite) {
  auto white = Make(20, 12, 24, [](int32_t, int32_t) { return 0xFFFFFFu; });
  TFuncList undo(true);
  ASSERT_EQ(GreyContours(*white, &undo), 1);
  EXPECT_TRUE(white->IsGrey8());
  for (uint8_t v : PixelsOf(*white).Values) ASSERT_EQ(v, 255);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(white->GetBitCount(), 24);

  auto block = Make(30, 30, 8, [](int32_t x, int32_t y) -> uint32_t {
    return x >= 8 && x < 22 && y >= 8 && y < 22 ? 0 : 255;
  });
  ASSERT_EQ(GreyContours(*block, nullptr), 1);
  int32_t dark = 0;
  for (uint8_t v : PixelsOf(*block).Values) dark += v < 255;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(block->GetRowData(15)[15], 255);  // the inside has no edge
  auto mono = Make(10, 10, 1, ops_test::BilevelPattern);
  EXPECT_EQ(GreyContours(*mono, nullptr), kRasterInternalError);
}

TEST_F(RasterOpsTest, GreySpanIsClampedAndTrimmed) {
  auto r = Make(12, 3, 8, [](int32_t x, int32_t) -> uint32_t {
    static const uint8_t row[12] = {255, 250, 200, 120, 60, 10, 10, 60, 120, 200, 250, 255};
    return row[x];
  });
  FillGreySpan(*r, 5, 6, 1, 0, false);
  EXPECT_EQ(r->GetRowData(1)[5], 0);
  EXPECT_EQ(r->GetRowData(1)[4], 60);
  FillGreySpan(*r, -4, 1, 0, 7, false);
  EXPECT_EQ(r->GetRowData(0)[0], 7);
  EXPECT_EQ(r->GetRowData(0)[2], 200);
  // Outward from the span the values rise; those above 100 become white.
  FillGreySpan(*r, 5, 6, 2, 0, true, 1, 100);
  const uint8_t* p = r->GetRowData(2);
  EXPECT_EQ(p[4], 60);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[8], 255);
}

}  // namespace
