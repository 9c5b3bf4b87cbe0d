/*
 * Checks the vectorising commands on small drawings made of filled rectangles, whose line
 * positions, hole centres and lengths can be worked out by hand. Each test draws its own raster in
 * the fixture's engine, calls one or more entry points and compares the returned corners, elements
 * or shared state, with tolerances where tracing may shift an end.
 */
#include "rasterctl/recognition/vectorise_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

using namespace recognition_test;

class VectoriseCommandsTest : public RecognitionTest {
 protected:
  // A cross of two 3-pixel lines through (60, 50) with a white hole of
  // 9 x 9 pixels in a black block at (20, 80).
  std::unique_ptr<TCRaster> Drawing() {
    auto r = Blank(engine_, 160, 120);
    // The rectangles include both edges, so 49 to 51 is a line three pixels thick with its centre
    // at 50.
    Fill(*r, {{10, 49, 110, 51}, {59, 5, 61, 100}, {10, 75, 40, 105}});
    Fill(*r, {{21, 86, 29, 94}}, 255);
    return r;
  }
};

TEST_F(VectoriseCommandsTest, SnapsFindCrossingsHolesAndLines) {
  auto r = Drawing();
  const auto crossing = Corners(SnapPointToRaster(*r, nullptr, POINT{66, 55}, false, 0, 32));
  EXPECT_NEAR(crossing[0], 60, 1);
  EXPECT_NEAR(crossing[1], 50, 1);
  EXPECT_EQ(crossing[0], crossing[2]);
  const auto crossing3 = Corners(SnapPointToRaster(*r, nullptr, POINT{66, 55}, false, 3, 32));
  EXPECT_NEAR(crossing3[0], 60, 1);
  EXPECT_NEAR(crossing3[1], 50, 1);
  // The hole spans 21 to 29 and 86 to 94, so its centre is exactly (25, 90) and no tolerance is
  // needed.
  EXPECT_EQ(Corners(SnapPointToRaster(*r, nullptr, POINT{22, 84}, false, 2, 16)),
            (std::vector<int32_t>{25, 90, 25, 90}));
  // The square covers x from 66 to 114 only, so the left end near 10 is reached by following the
  // ink. Steps of 8 pixels can stop short, hence the tolerance of 9.
  const auto line = Corners(SnapLineAtPoint(*r, nullptr, POINT{90, 51}, 1.0, 24));
  EXPECT_NEAR(std::min(line[0], line[2]), 10, 9);
  EXPECT_NEAR(std::max(line[0], line[2]), 110, 9);
  EXPECT_NEAR(line[1], 50, 1);
}

TEST_F(VectoriseCommandsTest, AnEmptySquareSnapsToNothing) {
  auto r = Blank(engine_, 200, 200);
  const std::vector<int32_t> none{-65535, 0, 0, 0};
  for (int32_t mode : {0, 1, 2, 3})
    EXPECT_EQ(Corners(SnapPointToRaster(*r, nullptr, POINT{100, 100}, false, mode, 32)), none)
        << mode;
  EXPECT_EQ(Corners(SnapLineAtPoint(*r, nullptr, POINT{100, 100}, 1.0, 32)), none);
  // A raster of 8 bits is turned away by the bit depth test before any hole is looked for.
  auto grey = TCRaster::CreateBlank(engine_, 50, 50, 8, 300, 255, true);
  EXPECT_EQ(Corners(SnapToHole(*grey, POINT{10, 10}, 8)), none);
}

TEST_F(VectoriseCommandsTest, NothingAskedLeavesTheResultAndEmptiesTheTexts) {
  auto r = Drawing();
  TVecList result(engine_);
  result.AddVec(TVec::CreateLine(1, 0, 0, 5, 5, 1));
  TTextList texts;
  texts.AddText(TText::Create(1, 1, engine_.RasterSettings));
  // With both texts and vectors off neither list is cleared, so the status stays at its initial 1
  // and the element and the text survive.
  EXPECT_EQ(VectorizeRaster(*r, result, nullptr, {}, false, false, false, texts), 1);
  EXPECT_EQ(result.Count(), 1);
  EXPECT_EQ(texts.Count(), 1);
}

TEST_F(VectoriseCommandsTest, GuideLinesAreTheLongLinesOnLayerZero) {
  auto r = Blank(engine_, 400, 300, 300);
  // The third bar is only 31 pixels long, below the limit of 60 at 300 dpi, so it must not appear
  // among the guides.
  Fill(*r, {{20, 100, 380, 105}, {200, 20, 205, 280}, {50, 200, 80, 202}});
  std::unique_ptr<TVecList> guides;
  EXPECT_EQ(GuideLinePass(guides, *r, {}), 1);
  EXPECT_EQ(VecFunctions(engine_).MinLineLength, 60);
  EXPECT_EQ(VecFunctions(engine_).StrokeMode, 3);
  EXPECT_FALSE(VecFunctions(engine_).LayerByLength);
  ASSERT_TRUE(guides);
  ASSERT_GT(guides->Count(), 0);
  for (int32_t i = 0; i < guides->Count(); ++i) {
    EXPECT_EQ(guides->GetVec(i)->Layer, 0);
    EXPECT_GE(guides->GetVec(i)->Length(), 60);
  }
}

TEST_F(VectoriseCommandsTest, VectorisingARectangleGivesItsFourSides) {
  auto r = Blank(engine_, 300, 200, 300);
  Fill(*r, {{30, 30, 270, 32}, {30, 170, 270, 172}, {30, 30, 32, 172}, {268, 30, 270, 172}});
  engine_.RasterSettings.Vectorize.Intensive = false;
  TVecList result(engine_);
  EXPECT_EQ(VectorizeRaster(*r, result, nullptr, {}, false, true, false, result.Texts), 1);
  EXPECT_EQ(result.Count(), 4);
  EXPECT_TRUE(result.Modified);
  for (int32_t i = 0; i < result.Count(); ++i) {
    const TVec& v = *result.GetVec(i);
    // The sides measure about 238 and 140 between the centre lines of the strokes; NY near 1 marks
    // a horizontal side.
    EXPECT_NEAR(v.Length(), std::fabs(v.NY) > 0.99 ? 240 : 140, 4);
  }
}

}  // namespace
