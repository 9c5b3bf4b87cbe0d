#include <gtest/gtest.h>

#include "rasterctl/ops/grey_filters.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"

namespace component_passes_test {

using recognition_test::BlackOf;
using recognition_test::Blank;
using recognition_test::Corners;
using recognition_test::Fill;
using recognition_test::FromPicture;
using recognition_test::PictureOf;
using recognition_test::RecognitionTest;
using recognition_test::TBlack;
using recognition_test::TPicture;
using recognition_test::Whole;

using PassesTest = RecognitionTest;

int32_t Mono(TCRaster& r, int32_t code, int32_t value, int32_t flags) {
  return ApplyMonoFunction(r, code, value, flags, nullptr, nullptr, nullptr, {}, "", nullptr);
}

// Spot removal (function 11, black): specks that fit in Size x Size go,
// larger ones stay; with the colour white, holes that fit are filled.
TEST_F(PassesTest, SpecksAndHoles) {
  auto r = Blank(engine_, 30, 20);
  Fill(*r, {{1, 1, 1, 1}, {4, 1, 6, 3}, {10, 1, 13, 4}, {20, 5, 28, 15}});
  Fill(*r, {{23, 8, 24, 9}, {21, 11, 25, 14}}, 255);
  ASSERT_EQ(Mono(*r, kMonoRemoveSpots, 3, 0), 1);
  TBlack black = BlackOf(*r);
  EXPECT_FALSE(black.count({1, 1}));
  EXPECT_FALSE(black.count({5, 2}));   // 3 x 3 fits
  EXPECT_TRUE(black.count({11, 2}));   // 4 x 4 stays
  EXPECT_FALSE(black.count({23, 8}));  // a hole is no black spot
  // White holes: the 2 x 2 hole is filled, the 5 x 4 one stays, and the
  // white around everything is far too large.
  ASSERT_EQ(Mono(*r, kMonoRemoveSpots, 3, 255), 1);
  black = BlackOf(*r);
  EXPECT_TRUE(black.count({23, 8}));
  EXPECT_TRUE(black.count({24, 9}));
  EXPECT_FALSE(black.count({22, 12}));
  EXPECT_FALSE(black.count({0, 0}));
}

// The convex hull of an L (function 14, black) fills the triangle between
// its arms.
TEST_F(PassesTest, HullOfAnL) {
  auto r = Blank(engine_, 24, 24);
  Fill(*r, {{0, 0, 2, 19}, {0, 17, 19, 19}});
  ASSERT_EQ(Mono(*r, kMonoComponentType14, 100, 0), 1);
  const TBlack black = BlackOf(*r);
  for (int32_t y = 0; y <= 16; ++y) {
    EXPECT_TRUE(black.count({2 + y, y})) << y;
    EXPECT_FALSE(black.count({3 + y, y})) << y;
  }
  EXPECT_TRUE(black.count({19, 19}));
  EXPECT_FALSE(black.count({21, 21}));
  // Too large for the size: nothing changes.
  auto small = Blank(engine_, 24, 24);
  Fill(*small, {{0, 0, 2, 19}, {0, 17, 19, 19}});
  ASSERT_EQ(FillComponentHulls(*small, 10, 0, 0, {}), 1);
  EXPECT_FALSE(BlackOf(*small).count({10, 8}));
}

// The marking pass (function 13): the outline of a small black component
// is painted white (black, not white, colour off), or on an eroded copy
// the grown white hole is painted into the raster.
TEST_F(PassesTest, MarkingPass) {
  auto r = FromPicture(engine_, {".....", ".###.", ".###.", ".###.", "....."});
  ASSERT_EQ(Mono(*r, kMonoComponentFill, 5, 0), 1);
  EXPECT_EQ(PictureOf(*r), (TPicture{".....", ".....", "..#..", ".....", "....."}));
  // White components, black colour: a black halo around the hole.
  auto hole = FromPicture(
      engine_, {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"});
  ASSERT_EQ(RemoveComponentsMarked(*hole, 3, true, true, false, {}), 1);
  EXPECT_EQ(PictureOf(*hole), (TPicture{"#######", "#######", "#######", "###.###", "#######",
                                        "#######", "#######"}));
  // An eroded copy: the hole of 2 x 2 grows to 4 x 4 there and is painted
  // white into the raster.
  auto eroded = Blank(engine_, 12, 12);
  Fill(*eroded, {{1, 1, 10, 10}});
  Fill(*eroded, {{5, 5, 6, 6}}, 255);
  ASSERT_EQ(Mono(*eroded, kMonoComponentFill, 6, 4), 1);
  const TBlack black = BlackOf(*eroded);
  EXPECT_FALSE(black.count({4, 4}));
  EXPECT_FALSE(black.count({7, 7}));
  EXPECT_TRUE(black.count({3, 3}));
  EXPECT_TRUE(black.count({8, 8}));
  EXPECT_EQ(TopGlobals(engine_).RedirectRaster, nullptr);
  EXPECT_EQ(TopGlobals(engine_).PaintColour, 255);
}

// On a grey raster the component pass finds the pixels of a grey range and
// paints them with the fill value, into another raster when one is given.
TEST_F(PassesTest, GreyComponents) {
  engine_.RasterSettings.MaxColorMB = 64;
  auto r = TCRaster::CreateBlank(engine_, 20, 10, 8, 300, 255, true);
  r->OpenRowCacheDefault();
  r->FillRect({1, 1, 2, 2}, 40);
  r->FillRect({8, 1, 18, 8}, 60);
  r->FillRect({4, 6, 5, 7}, 200);
  r->FlushRowCache();
  ASSERT_EQ(RemoveGreyComponents(*r, 4, 0, 100, 255, nullptr, {}), 1);
  r->OpenRowCacheDefault();
  EXPECT_EQ(r->GetPixel(1, 1), 255);
  EXPECT_EQ(r->GetPixel(10, 5), 60);
  EXPECT_EQ(r->GetPixel(4, 6), 200);
  r->FlushRowCache();
  const TTopGlobals& g = TopGlobals(engine_);
  EXPECT_EQ(g.GreyRunHigh, 0);
  EXPECT_EQ(g.PaintColour, 255);
  // The colour spot removal of the raster engine: dark spots of the copy
  // painted with the background.
  auto spots = TCRaster::CreateBlank(engine_, 20, 10, 8, 300, 255, true);
  spots->OpenRowCacheDefault();
  spots->FillRect({1, 1, 2, 2}, 10);
  spots->FillRect({8, 1, 18, 8}, 10);
  spots->FlushRowCache();
  ASSERT_EQ(RemoveSpotsColor(*spots, 5, 0, 240, {}, "", nullptr), 1);
  spots->OpenRowCacheDefault();
  EXPECT_EQ(spots->GetPixel(1, 1), spots->GetBackgroundIndex());
  EXPECT_NE(spots->GetPixel(10, 5), spots->GetBackgroundIndex());
  spots->FlushRowCache();
}

// The content rectangle of the raster engine leaves specks out through the
// spot removal.
TEST_F(PassesTest, ContentRectangleWithoutSpecks) {
  auto r = Blank(engine_, 50, 40);
  Fill(*r, {{1, 1, 1, 1}, {10, 10, 30, 20}, {45, 38, 46, 38}});
  TRect rect{};
  ASSERT_EQ(FindContentRect(*r, rect, 4, {}), 1);
  EXPECT_EQ(Corners(rect), (std::vector<int32_t>{10, 10, 30, 20}));
  ASSERT_EQ(FindContentRect(*r, rect, 0, {}), 1);
  EXPECT_EQ(Corners(rect), (std::vector<int32_t>{1, 1, 46, 38}));
}

// The title-block score: a single component scores 0 with an empty area;
// a block of letter-like marks in lines scores their squareness.
TEST_F(PassesTest, TextBlockScore) {
  auto one = Blank(engine_, 200, 200, 400);
  Fill(*one, {{50, 50, 70, 70}});
  TRect area = Whole(*one);
  EXPECT_EQ(TextBlockScore(*one, area, {}), 0.0);
  EXPECT_EQ(Corners(area), (std::vector<int32_t>{0, 0, 0, 0}));
  // Three lines of five square marks 20 pixels high, further apart in a
  // line than their reach (width + height): every mark with a mark below
  // it counts, the lowest line does not.
  auto block = Blank(engine_, 340, 200, 400);
  std::vector<TRect> letters;
  for (int32_t line = 0; line < 3; ++line)
    for (int32_t k = 0; k < 5; ++k)
      letters.push_back({20 + 70 * k, 20 + 40 * line, 39 + 70 * k, 39 + 40 * line});
  Fill(*block, letters);
  area = Whole(*block);
  EXPECT_DOUBLE_EQ(TextBlockScore(*block, area, {}), 10.0);
  EXPECT_EQ(Corners(area), (std::vector<int32_t>{20, 20, 319, 79}));
  // Flat marks lower than 16 pixels at 400 dpi (rules) do not count.
  auto rules = Blank(engine_, 340, 200, 400);
  Fill(*rules, {{20, 20, 200, 30}, {20, 45, 200, 55}});
  area = Whole(*rules);
  EXPECT_EQ(TextBlockScore(*rules, area, {}), 0.0);
}

// Installed passes answer for the raster engine; the stand-in answered
// "not available" before.
TEST_F(PassesTest, PassesAreInstalled) {
  TRasterEngine bare;
  auto r = Blank(bare, 10, 10);
  EXPECT_EQ(RecognitionPasses(bare).RemoveSmallComponents(*r, 3, 0, 0, {}), kRasterNotAvailable);
  StartRecognition(bare);
  EXPECT_EQ(RecognitionPasses(bare).RemoveSmallComponents(*r, 3, 0, 0, {}), 1);
}

}  // namespace component_passes_test
