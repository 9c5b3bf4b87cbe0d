/*
 * Checks the line search on hand-made pieces, and also the capture of rooms, arcs and the drawing
 * angle from clicked points. The line tests fill list_ with pieces, run HoughLines on a raster
 * that supplies size and bit depth, and inspect the lines it adds. The capture tests pass point
 * arrays whose first slot is unused. Parameters are changed through the fixture's engine_, which
 * the rasters and lists share.
 */
#include "rasterctl/recognition/hough_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/shape_capture.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

using namespace recognition_test;

class HoughLinesTest : public RecognitionTest {
 protected:
  TAffinArray Points(std::initializer_list<TAffinPoint> points) {
    // Slot 0 is a filler, so the clicked points count from 1.
    TAffinArray a(1);
    a.insert(a.end(), points);
    return a;
  }
  TVecList list_{engine_};
};

TEST_F(HoughLinesTest, ParallelPiecesOfOneCellGiveOneLineOverAllEnds) {
  auto r = Blank(engine_, 200, 200);
  // Vertical pieces at x = 30 and x = 31 (cells of 3 pixels: both cell 10).
  list_.AddVec(TVec::CreateLine(1, 30, 20, 30, 60, 1));
  // Lengths 40 and 60 give cell 10 a vote of 200 and its neighbours 100 each; smoothing leaves
  // (100 + 200 + 100) / 3 = 133 in cell 10.
  list_.AddVec(TVec::CreateLine(1, 31, 90, 31, 150, 1));
  for (TOwnedObject* item : list_.Items) {
    TVec* v = static_cast<TVec*>(item);
    // The vote reads the normal and distance rather than deriving them from the ends, so both are
    // set explicitly.
    v->NX = 1, v->NY = 0, v->D = v->X1;
  }
  TVecList lines(engine_);
  EXPECT_EQ(HoughLines(*r, list_, lines, 1, 1, 2, 0), 1);
  ASSERT_EQ(lines.Count(), 1);
  const TVec& v = *lines.GetVec(0);
  EXPECT_DOUBLE_EQ(v.NX, 1);
  // The line lies at the cell's distance, 10 * 3 = 30, not at the mean of the two pieces.
  EXPECT_NEAR(v.X1, 30, 1e-9);
  EXPECT_NEAR(std::min(v.Y1, v.Y2), 20, 1e-9);
  EXPECT_NEAR(std::max(v.Y1, v.Y2), 150, 1e-9);
  // Horizontal pieces do not vote in the row of the main direction.
  TVecList across(engine_);
  EXPECT_EQ(HoughLines(*r, list_, across, 1, 1, 2, 90), 1);
  EXPECT_EQ(across.Count(), 0);
}

TEST_F(HoughLinesTest, AShortPieceStaysBelowTheVoteMinimum) {
  auto r = Blank(engine_, 100, 100);
  TopGlobals(engine_).HoughParams.pMaxMin = 8;
  // Length 3 votes 6 in its own cell and 3 on either side, smoothed to 4, which is below 8.
  list_.AddVec(TVec::CreateLine(1, 40, 10, 40, 13, 1));
  list_.GetVec(0)->NX = 1, list_.GetVec(0)->NY = 0, list_.GetVec(0)->D = 40;
  TVecList lines(engine_);
  HoughLines(*r, list_, lines, 1, 1, 2, 0);
  EXPECT_EQ(lines.Count(), 0);
  // A colour raster is left alone.
  auto grey = TCRaster::CreateBlank(engine_, 100, 100, 8, 300, 255, true);
  // At length 80 the smoothed vote would be 106, so only the bit depth can keep the list empty
  // now.
  list_.GetVec(0)->Y2 = 90;
  HoughLines(*grey, list_, lines, 1, 1, 2, 0);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(HoughLinesTest, ThreeCornersAreCompletedToFour) {
  auto grey = TCRaster::CreateBlank(engine_, 300, 300, 8, 300, 255, true);
  TAffinArray p = Points({{10, 10, 0}, {110, 10, 0}, {110, 60, 0}});
  TCaptureOptions o;
  o.Complete = true;
  TVecList room(engine_);
  CaptureRoom(*grey, nullptr, nullptr, o, 3, p, room);
  ASSERT_EQ(room.Count(), 4);
  // The missing corner of the rectangle is first + third - second: (10 + 110 - 110, 10 + 60 - 10)
  // = (10, 60).
  EXPECT_DOUBLE_EQ(room.GetVec(2)->X2, 10);
  EXPECT_DOUBLE_EQ(room.GetVec(2)->Y2, 60);
  EXPECT_EQ(room.GetVec(0)->Layer, TopGlobals(engine_).DigitizerOptions.CaptureLayer);
  EXPECT_GT(room.GetVec(0)->Chain, 0);
  EXPECT_EQ(room.GetVec(3)->Chain, room.GetVec(0)->Chain);
  EXPECT_TRUE(room.Modified);
  // The clicked points are given back as they were.
  EXPECT_EQ(p.size(), 4u);
}

TEST_F(HoughLinesTest, ClickedCornersSnapOntoTheDrawnWalls) {
  auto r = Blank(engine_, 300, 240);
  Fill(*r, {{40, 40, 260, 43}, {40, 197, 260, 200}, {40, 40, 43, 200}, {257, 40, 260, 200}});
  // Every click lies 3.5 to 6.5 pixels from the wall's middle in both x and y, beyond the
  // tolerance of 1.5 below, so unsnapped corners would fail.
  TAffinArray p = Points({{46, 35, 0}, {252, 47, 0}, {264, 195, 0}, {37, 204, 0}});
  TCaptureOptions o;
  o.Ortho = true;
  TVecList room(engine_);
  CaptureRoom(*r, nullptr, nullptr, o, 4, p, room);
  ASSERT_EQ(room.Count(), 4);
  double xs[2] = {1e9, -1e9}, ys[2] = {1e9, -1e9};
  for (int32_t i = 0; i < room.Count(); ++i) {
    const TVec& v = *room.GetVec(i);
    for (double x : {v.X1, v.X2}) xs[0] = std::min(xs[0], x), xs[1] = std::max(xs[1], x);
    for (double y : {v.Y1, v.Y2}) ys[0] = std::min(ys[0], y), ys[1] = std::max(ys[1], y);
  }
  EXPECT_NEAR(xs[0], 41.5, 1.5);
  EXPECT_NEAR(xs[1], 258.5, 1.5);
  EXPECT_NEAR(ys[0], 41.5, 1.5);
  EXPECT_NEAR(ys[1], 198.5, 1.5);
}

TEST_F(HoughLinesTest, ArcStepComesFromTheArcOption) {
  auto r = Blank(engine_, 400, 400);
  TAffinArray p = Points({{300, 200, 0}, {200, 100, 0}, {100, 200, 0}});
  // The points span a half circle of radius 100 around (200, 200), so 12, 180 and 36 pieces mean
  // steps of 15, 1 and 5 degrees.
  const struct {
    int32_t option;
    int32_t pieces;
  } cases[] = {{30, 12}, {0, 180}, {5, 36}};
  for (const auto& c : cases) {
    TopGlobals(engine_).DigitizerOptions.Arc = c.option;
    TVecList arc(engine_);
    ASSERT_TRUE(CaptureArc(*r, arc, p, false, false, 3));
    EXPECT_EQ(arc.Count(), c.pieces) << c.option;
    // From the first point over the second to the last.
    EXPECT_NEAR(arc.GetVec(0)->X1, 300, 1e-6);
    EXPECT_NEAR(arc.LastVec()->X2, 100, 1e-6);
    // The middle piece starts near the clicked top at y = 100; the other half of the circle would
    // put it near 300.
    EXPECT_LT(arc.GetVec(arc.Count() / 2)->Y1, 110);
    EXPECT_EQ(arc.GetVec(0)->Chain, 0);
  }
  // Two points fit no circle.
  TVecList none(engine_);
  EXPECT_FALSE(CaptureArc(*r, none, p, true, false, 2));
  EXPECT_EQ(none.Count(), 0);
}

TEST_F(HoughLinesTest, DrawingAngleFromTwoPoints) {
  auto r = Blank(engine_, 100, 100);
  TAffinArray p = Points({{10, 10, 0}});
  const double a =
      SetDrawingAngleFromPoints(*r, nullptr, false, false, 1, p, TAffinPoint{60, 60, 0});
  EXPECT_NEAR(a, std::atan(1.0), 1e-12);
  // The second point is stored behind the first, although the array held only the filler and one
  // click.
  EXPECT_EQ(p[2].X, 60);
}

}  // namespace
