/*
 * Runs the wall, erosion, hatch and extension routines on small rasters painted in memory and
 * checks the status codes, lists and pixels they leave behind. A typical test paints ink from
 * inclusive rectangles or a character picture, calls one routine and compares counts, layers or
 * coordinates. The solid-wall test chains two calls, handing the measurement from MeasureWalls to
 * VectorizeWalls, while the failure test fills that measurement by hand. The rasters and lists of
 * a test share the fixture's engine, which also carries the vectorise options and the working
 * flag.
 */
#include "rasterctl/recognition/wall_vectorising.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

using namespace recognition_test;

class WallVectorisingTest : public RecognitionTest {
 protected:
  void SetUp() override { ResetVectorizeOptions(engine_.RasterSettings.Vectorize); }
};

TEST_F(WallVectorisingTest, ABarIsOneWallLineTwoLinesAreTwo) {
  struct {
    std::vector<TRect> ink;
    // Expected WallLines: 1 for the solid bar on rows 40 to 51, 2 for the strokes on rows 40 to 42
    // and 52 to 54 with nine blank rows between them.
    int32_t lines;
  } cases[] = {{{{0, 40, 199, 51}}, 1}, {{{0, 40, 199, 42}, {0, 52, 199, 54}}, 2}};
  for (const auto& c : cases) {
    auto r = Blank(engine_, 200, 100);
    Fill(*r, c.ink);
    TVecList work(engine_);
    // A leftover line, so that the count of 0 below proves the list was emptied.
    work.AddVec(TVec::CreateLine(1, 0, 0, 1, 1, 1));
    TWallResult m;
    // Rows 30 to 65 cross both shapes completely, with blank rows above and below the ink.
    const TRect area{80, 30, 120, 65};
    EXPECT_EQ(MeasureWalls(*r, work, &area, m), 1);
    EXPECT_EQ(m.WallLines, c.lines);
    EXPECT_EQ(work.Count(), 0);
  }
  // Without an area nothing is measured.
  auto r = Blank(engine_, 50, 50);
  TVecList work(engine_);
  work.AddVec(TVec::CreateLine(1, 0, 0, 1, 1, 1));
  TWallResult m;
  // A value the refused call must leave standing, as it must the line in the list.
  m.WallLines = 7;
  EXPECT_EQ(MeasureWalls(*r, work, nullptr, m), kRasterInternalError);
  EXPECT_EQ(m.WallLines, 7);
  EXPECT_EQ(work.Count(), 1);
}

TEST_F(WallVectorisingTest, ASolidWallIsOutlinedAndTheRestVectorised) {
  auto r = Blank(engine_, 600, 400, 300);
  Fill(*r, {{50, 100, 550, 115}, {300, 250, 301, 380}});
  TVecList work(engine_);
  TWallResult m;
  const TRect area{200, 90, 240, 125};
  ASSERT_EQ(MeasureWalls(*r, work, &area, m), 1);
  ASSERT_EQ(m.WallLines, 1);
  TVecList result(engine_);
  TTextList texts;
  engine_.RasterSettings.Vectorize.Intensive = false;
  EXPECT_EQ(VectorizeWalls(*r, result, texts, {}, false, true, m), 1);
  // The bar's four outlines on layer 6, the thin line on its own.
  int32_t walls = 0, long_walls = 0, others = 0;
  for (int32_t i = 0; i < result.Count(); ++i) {
    const TVec& v = *result.GetVec(i);
    if (v.Layer == 6) {
      ++walls;
      // The bar's long sides measure about 500 pixels and its ends about 15, so 400 separates them
      // clearly.
      long_walls += v.Length() > 400;
    } else {
      ++others;
      // The thin line covers columns 300 and 301, hence a centre near 300.5.
      EXPECT_NEAR(v.X1, 300.5, 1.5);
    }
  }
  EXPECT_EQ(walls, 4);
  EXPECT_EQ(long_walls, 2);
  EXPECT_EQ(others, 1);
}

TEST_F(WallVectorisingTest, AFailingWallPassReportsItsFailure) {
  auto r = Blank(engine_, 300, 200);
  Fill(*r, {{20, 50, 280, 62}});
  TWallResult m;
  m.WallLines = 1;
  m.MinWidthAfter = 12;
  TVecList result(engine_);
  TTextList texts;
  // Returning true asks for a stop, here in phase 1 only; the status must then be the
  // cancellation, not a missing wall.
  const TRasterProgress stop = [](int32_t, int32_t, int32_t phase) { return phase == 1; };
  EXPECT_EQ(VectorizeWalls(*r, result, texts, stop, false, true, m), kRasterCancelled);
  EXPECT_EQ(result.Count(), 0);
  // No wall measured: refused without touching anything.
  m.WallLines = 0;
  EXPECT_EQ(VectorizeWalls(*r, result, texts, {}, false, true, m), kRasterInternalError);
}

TEST_F(WallVectorisingTest, ErosionStopsWhenTheRatioSettles) {
  auto r = Blank(engine_, 120, 120);
  Fill(*r, {{10, 10, 110, 40}});
  const int64_t black = r->CountBlackPixels();
  // Undo mode 1 gives the raster back as it was.
  const int32_t steps = ErodeUntilStable(*r, 1, 6);
  EXPECT_GE(steps, 0);
  EXPECT_LE(steps, 6);
  EXPECT_EQ(r->CountBlackPixels(), black);
  // No step allowed: one erosion is still made and kept in mode 0.
  EXPECT_EQ(ErodeUntilStable(*r, 0, 0), 0);
  EXPECT_LT(r->CountBlackPixels(), black);
}

TEST_F(WallVectorisingTest, HatchOnlyTakesTheEvenRows) {
  // Counting from 0, rows 2 and 4 supply the lines; the ink on rows 1 and 3 must give none.
  auto r = FromPicture(engine_, {"........", ".####...", ".####...", "...##...", "...###.."});
  TVecList result(engine_);
  EXPECT_EQ(VectorizeHatchOnly(*r, result, {}), 1);
  ASSERT_GT(result.Count(), 0);
  for (int32_t i = 0; i < result.Count(); ++i) {
    const TVec& v = *result.GetVec(i);
    EXPECT_EQ(static_cast<int32_t>(v.Y1) % 2, 0);
    EXPECT_DOUBLE_EQ(v.Y1, v.Y2);
  }
  EXPECT_FALSE(WallVectorisingState(engine_).Vectorising);
  auto odd = FromPicture(engine_, {"......", "######", "......"});
  // The list still holds the lines of the first run, so the 0 below also shows that a run finding
  // nothing clears it.
  EXPECT_EQ(VectorizeHatchOnly(*odd, result, {}), 1);
  EXPECT_EQ(result.Count(), 0);
}

TEST_F(WallVectorisingTest, DenseComponentsAreHatchedAreas) {
  auto r = Blank(engine_, 200, 200);
  TVecList lines(engine_);
  for (int32_t k = 0; k < 4; ++k)
    lines.AddVec(TVec::CreateLine(1, 20 + 5 * k, 60, 20 + 5 * k, 30, 1));
  // The one line that must survive: alone within the second component, it does not make that a
  // hatched area.
  lines.AddVec(TVec::CreateLine(1, 150, 180, 150, 120, 1));
  lines.SortByTopDesc();
  TTopList components;
  components.Add(new TTop(10, 60, 25, 65536));
  TTop& dense = *components.Get(0);
  // One run per row fills the box solidly, around the four lines at columns 20, 25, 30 and 35.
  for (int32_t y = 26; y <= 70; ++y) dense.AddRun(10, 60, y);
  components.Add(new TTop(140, 141, 100, 65536));
  components.Get(1)->AddRun(140, 160, 190);
  EXPECT_EQ(ClassifyByComponents(lines, components, 100, {}), 1);
  EXPECT_EQ(lines.Count(), 1);
  int32_t hatched = 0;
  for (int32_t c = 0; c < components.Count(); ++c) {
    hatched += components.Get(c)->SpoolPos == 3;
    EXPECT_EQ(components.Get(c)->LengthDrift, 0);
  }
  EXPECT_EQ(hatched, 1);
}

TEST_F(WallVectorisingTest, LinesReachKeptWallsOverInkWithin32Pixels) {
  struct {
    // Distance from the line's left end to the wall at column 100: 32 is still reached, 32.5 is
    // not.
    double gap;
    bool reached;
  } cases[] = {{32, true}, {32.5, false}, {10, true}};
  for (const auto& c : cases) {
    auto r = Blank(engine_, 300, 300);
    Fill(*r, {{100, 40, 100, 260}});
    TVecList lines(engine_), walls(engine_);
    lines.AddVec(TVec::CreateLine(1, 100 + c.gap, 150, 250, 150, 1));
    walls.AddVec(TVec::CreateLine(4, 100, 40, 100, 260, 1));
    // The ink runs up to the wall in every case, so distance alone decides: an end at 132 moves to
    // 100, one at 132.5 stays.
    Fill(*r, {{100, 150, 250, 150}});
    EXPECT_EQ(ExtendToKept(*r, lines, walls), 1);
    EXPECT_NEAR(lines.GetVec(0)->X1, c.reached ? 100 : 100 + c.gap, 1e-9) << c.gap;
  }
}

}  // namespace
