/*
 * Checks the stroke passes on small painted rasters and hand-made lists whose results can be
 * worked out from the coordinates. Each building block is tested alone first: fit limits,
 * extraction, joining, covering, painting and the ink trace. VectorizeStrokes then runs as a whole
 * on a rectangle, and the last test checks the time limit of the component extraction. Options and
 * limits sit in the fixture's engine, so tests set them there before calling a pass.
 */
#include "rasterctl/recognition/vector_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using namespace recognition_test;

class VectorGeometryTest : public RecognitionTest {
 protected:
  void SetUp() override { ResetVectorizeOptions(VecFunctions(engine_).VecOptions); }
  // Two vertical pieces of a 3-pixel stroke, x 20..22, rows 10..39 and
  // 45..79, with the five rows between them as `bridge` paints them.
  std::unique_ptr<TCRaster> TwoPieces(bool dotted_bridge) {
    // Rows 40 to 44 are white. The bridge inks only row 42, which splits the gap of five into two
    // gaps of two.
    auto r = Blank(engine_, 50, 100);
    Fill(*r, {{20, 10, 22, 39}, {20, 45, 22, 79}});
    if (dotted_bridge) Fill(*r, {{20, 42, 22, 42}});
    return r;
  }
};

// Checks both ends and the middle of the tolerance range. The last case shows that FreeForm holds
// the fit limit at 0.35 while the circle limit still follows the tolerance.
TEST_F(VectorGeometryTest, FitLimitsFollowTheTolerance) {
  auto r = Blank(engine_, 10, 10, 300);
  TVectorizeOptions& o = VecFunctions(engine_).VecOptions;
  const struct {
    int32_t tolerance;
    bool free_form;
    double fit, circle;
  } cases[] = {{0, false, 0.35, 1.2},
               {100, false, 0.85, 1.6},
               {50, false, 0.6, 1.4},
               {100, true, 0.35, 1.6}};
  for (const auto& c : cases) {
    o.Tolerance = c.tolerance;
    o.FreeForm = c.free_form;
    SetFitLimits(*r);
    EXPECT_NEAR(TopGlobals(engine_).FitResidualLimit, c.fit, 1e-12) << c.tolerance;
    EXPECT_NEAR(TopGlobals(engine_).CircleResidualLimit, c.circle, 1e-12) << c.tolerance;
  }
  o.MinArcDiameterMM = 10;
  SetFitLimits(*r);
  // Half of 10 mm less the 0.1 mm allowance is 4.9 mm.
  EXPECT_EQ(VecFunctions(engine_).MinArcRadius, MmToRasterPixels(*r, 4.9));
}

// The bar covers columns 10 to 100 and rows 20 to 22. Transposed, it stands upright with its
// centre at x = 21 and a length of 90.
TEST_F(VectorGeometryTest, HorizontalLineOnlyOnTheTransposedRaster) {
  auto r = Blank(engine_, 120, 40);
  Fill(*r, {{10, 20, 100, 22}});
  TVecList lines(engine_);
  EXPECT_EQ(VectorizeLines(*r, Whole(*r), lines, {}), 1);
  EXPECT_EQ(lines.Count(), 0);
  std::unique_ptr<TCRaster> t;
  ASSERT_EQ(CreateTransposed(*r, t, {}), 1);
  EXPECT_EQ(VectorizeLines(*t, Whole(*t), lines, {}), 1);
  ASSERT_EQ(lines.Count(), 1);
  const TVec& v = *lines.GetVec(0);
  EXPECT_NEAR(v.X1, 21, 0.6);
  EXPECT_NEAR(std::fabs(v.Y1 - v.Y2), 90, 1.1);
}

// The same two pieces stay apart over five white rows, join over the bridge, and join without it
// once the ink test is off. A joined element must span both pieces, from row 10 to row 79.
TEST_F(VectorGeometryTest, PiecesJoinOverADottedBridgeOnly) {
  struct {
    bool bridge;
    bool no_ink_test;
    int32_t expected;
  } cases[] = {{false, false, 2}, {true, false, 1}, {false, true, 1}};
  for (const auto& c : cases) {
    auto r = TwoPieces(c.bridge);
    TVecList lines(engine_);
    ASSERT_EQ(VectorizeLines(*r, Whole(*r), lines, {}), 1);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(JoinSegments(*r, lines, false, {}, c.no_ink_test), 1);
    EXPECT_EQ(lines.Count(), c.expected) << c.bridge << c.no_ink_test;
    if (lines.Count() == 1) {
      const TVec& v = *lines.GetVec(0);
      EXPECT_NEAR(std::max(v.Y1, v.Y2), 79, 1.1);
      EXPECT_NEAR(std::min(v.Y1, v.Y2), 10, 1.1);
    }
  }
}

// The inner line lies half a pixel beside the outer one and within its ends. Widths 5 and 3 differ
// by exactly the tolerance of 2 and still count as covered; 6 and 3 differ by 3, so both stay.
TEST_F(VectorGeometryTest, CoveredElementsGoWithinTheWidthTolerance) {
  struct {
    double outer_width, inner_width;
    int32_t expected;
  } cases[] = {{5, 3, 1}, {5, 5, 1}, {6, 3, 2}};
  for (const auto& c : cases) {
    TVecList list(engine_);
    list.AddVec(TVec::CreateLine(1, 10, 100, 10, 10, c.outer_width));
    list.AddVec(TVec::CreateLine(1, 10.5, 80, 10.5, 30, c.inner_width));
    list.SortByTopDesc();
    EXPECT_EQ(RemoveCovered(list, {}), 1);
    ASSERT_EQ(list.Count(), c.expected) << c.outer_width << " " << c.inner_width;
    if (c.expected == 1) {
      // A length of 90 shows that the outer line survived, not the inner one of 50.
      EXPECT_NEAR(list.GetVec(0)->Length(), 90, 1e-9);
    }
  }
}

TEST_F(VectorGeometryTest, EraseVectorsPaintsEveryOtherSample) {
  auto r = Blank(engine_, 20, 5);
  TVecList list(engine_);
  list.AddVec(TVec::CreateLine(1, 0, 2, 10, 2, 1));
  EraseVectors(*r, 0, list, -1, 0);
  // Squares of half-size 1 at x = 0, 2, ..., 10: black from 0 to 11, rows 1..3.
  const TBlack black = BlackOf(*r);
  // The square at x = 0 would begin at column -1, which is off the raster, so 12 columns remain
  // instead of 13.
  EXPECT_EQ(black.size(), 12u * 3u);
  EXPECT_TRUE(black.count({11, 2}));
  EXPECT_FALSE(black.count({12, 2}));
  // Only the layer asked for, only elements long enough.
  auto r2 = Blank(engine_, 20, 5);
  EraseVectors(*r2, 0, list, 3, 0);
  // The line is 10 long, so a minimum of 11 leaves it out.
  EraseVectors(*r2, 0, list, -1, 11);
  EXPECT_TRUE(BlackOf(*r2).empty());
}

TEST_F(VectorGeometryTest, CoverageStopsAtAGapLongerThanAllowed) {
  auto r = Blank(engine_, 60, 10);
  Fill(*r, {{0, 4, 19, 6}, {23, 4, 59, 6}});
  // TraceCoverage needs the row cache open, and no pass opens it here.
  r->OpenRowCacheDefault();
  // A gap of three white columns: two bad steps pass, three not.
  EXPECT_TRUE(TraceCoverage(*r, false, 0, 3, 0, 1, 5, 3, 0, 5, 59, 5));
  // Steps 20 and 21 are tolerated and step 22 breaks the walk, with 22 of 59 steps done. A slack
  // of 41 asks for only 18, so the next trace passes.
  EXPECT_FALSE(TraceCoverage(*r, false, 0, 2, 0, 1, 5, 3, 0, 5, 59, 5));
  // Slack lets the walk end short of the end.
  EXPECT_TRUE(TraceCoverage(*r, false, 41, 2, 0, 1, 5, 3, 0, 5, 59, 5));
  r->FlushRowCache();
}

TEST_F(VectorGeometryTest, StrokesOfARectangleGiveItsFourSides) {
  auto r = Blank(engine_, 200, 150);
  Fill(*r, {{20, 20, 180, 22}, {20, 120, 180, 122}, {20, 20, 22, 122}, {178, 20, 180, 122}});
  TVecList lines(engine_);
  TStrokeSteps steps;
  // The filter is left out, so the strokes keep the exact pixels painted above.
  steps.NoFilter = true;
  EXPECT_GE(VectorizeStrokes(*r, lines, nullptr, steps, {}), 0);
  int vertical = 0, horizontal = 0;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const TVec& v = *lines.GetVec(i);
    // Short leftovers, for instance at the corners, are ignored; the sides are about 100 and 160
    // long. Anything not clearly vertical counts as horizontal.
    if (v.Length() < 60) continue;
    (std::fabs(v.NX) > 0.99 ? vertical : horizontal)++;
  }
  EXPECT_EQ(vertical, 2);
  EXPECT_EQ(horizontal, 2);
}

// The time limit of an extraction counts the thread's processor time; 0
// runs without a limit, so that the result does not depend on the machine.
TEST_F(VectorGeometryTest, TimeLimitZeroIsDeterministic) {
  auto r = Blank(engine_, 200, 400);
  std::vector<TRect> dots;
  // Dots of 3 by 3 pixels at a pitch of 8 never touch, so each is a component of its own: 50 rows
  // of 25 make 1250.
  for (int32_t y = 2; y < 400; y += 8)
    for (int32_t x = 2; x < 200; x += 8) dots.push_back({x, y, x + 2, y + 2});
  Fill(*r, dots);
  TTopList all, limited;
  TopGlobals(engine_).TimeLimit = 0;
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &all, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_EQ(all.Count(), static_cast<int32_t>(dots.size()));
  // A tiny limit stops the extraction early. It still answers 1, and only the shorter list shows
  // the cut.
  TopGlobals(engine_).TimeLimit = 1e-8;
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &limited, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_LT(limited.Count(), all.Count());
  TopGlobals(engine_).TimeLimit = 0;
}

}  // namespace
