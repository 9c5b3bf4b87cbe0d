#include "rasterctl/recognition/shape_capture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

using namespace recognition_test;

class ShapeCaptureTest : public RecognitionTest {
 protected:
  static TAffinArray Points(std::initializer_list<TAffinPoint> points) {
    TAffinArray a(1);
    a.insert(a.end(), points);
    return a;
  }
  // A ring of black pixels around (cx, cy), `width` pixels wide inside r.
  static void Ring(TCRaster& raster, double cx, double cy, double r, double width) {
    raster.OpenRowCacheDefault();
    for (int32_t y = 0; y < raster.GetHeight(); ++y)
      for (int32_t x = 0; x < raster.GetWidth(); ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= r && d > r - width) raster.SetPixelCached(x, y, 0);
      }
    raster.FlushRowCache();
  }
  // The largest distance of a line's end from the circle, or of a round
  // element's centre and radius from the circle's.
  static double WorstOffCircle(const TVecList& list, double cx, double cy, double r) {
    double worst = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      if (v.IsRound()) {
        worst = std::max(worst, std::hypot(v.NX - cx, v.NY - cy) + std::fabs(v.D - r));
        continue;
      }
      for (auto [x, y] : {std::pair{v.X1, v.Y1}, std::pair{v.X2, v.Y2}})
        worst = std::max(worst, std::fabs(std::hypot(x - cx, y - cy) - r));
    }
    return worst;
  }
};

// The mask keeps the black pixels within the band around the outline (in
// the coordinates of the raster the part was cut from) and clears the rest.
TEST_F(ShapeCaptureTest, PolygonMaskKeepsTheBandAroundTheOutline) {
  auto r = Blank(engine_, 120, 100);
  // On the outline's top side, near it inside, and far inside.
  Fill(*r, {{40, 20, 60, 21}, {40, 25, 41, 26}, {70, 55, 72, 57}});
  const TRect area{100, 200, 219, 299};  // the part's place in its raster
  const TAffinArray outline = Points({{120, 220, 0}, {200, 220, 0}, {200, 280, 0}, {120, 280, 0}});
  DrawPolygonMask(*r, outline, 4, 6, area);
  const TBlack black = BlackOf(*r);
  EXPECT_TRUE(black.count({50, 20}));
  EXPECT_TRUE(black.count({40, 25}));
  EXPECT_FALSE(black.count({71, 56}));
  // Fewer than two points leave the raster as it is.
  Fill(*r, {{70, 55, 72, 57}});
  DrawPolygonMask(*r, outline, 1, 6, area);
  EXPECT_TRUE(BlackOf(*r).count({71, 56}));
}

// A circle through three points, or of centre and radius point, lands as
// one circle on the capture layer; with snapping it moves onto the circle
// drawn near it, and nothing is added where none is drawn.
TEST_F(ShapeCaptureTest, CircleFromPointsAndSnappedOntoTheDrawing) {
  auto r = Blank(engine_, 240, 240);
  const struct {
    const char* Name;
    int32_t Mode;
    TAffinArray Points;
  } cases[] = {
      {"three points", 1, Points({{160, 120, 0}, {120, 80, 0}, {80, 120, 0}})},
      {"centre and radius", 2, Points({{120, 120, 0}, {120, 160, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList result(engine_);
    ASSERT_TRUE(CaptureCircle(*r, result, c.Mode, false, int32_t(c.Points.size()) - 1, c.Points));
    ASSERT_EQ(result.Count(), 1);
    const TVec& circle = *result.GetVec(0);
    EXPECT_TRUE(circle.IsCircle());
    EXPECT_NEAR(circle.NX, 120, 1e-6);
    EXPECT_NEAR(circle.NY, 120, 1e-6);
    EXPECT_NEAR(circle.D, 40, 1e-6);
    EXPECT_EQ(circle.Layer, TopGlobals(engine_).DigitizerOptions.CaptureLayer);
    EXPECT_GT(circle.Chain, 0);
  }
  // Snapping: clicked 6 pixels outside a drawn circle of radius 50.
  TVecList none(engine_);
  const TAffinArray clicked = Points({{176, 120, 0}, {120, 64, 0}, {64, 120, 0}});
  EXPECT_FALSE(CaptureCircle(*r, none, 1, true, 3, clicked));
  EXPECT_EQ(none.Count(), 0);
  Ring(*r, 120, 120, 52, 4);
  TVecList snapped(engine_);
  ASSERT_TRUE(CaptureCircle(*r, snapped, 1, true, 3, clicked));
  ASSERT_GE(snapped.Count(), 1);
  EXPECT_LT(WorstOffCircle(snapped, 120, 120, 50), 3);
  // Two points fit no circle through points.
  TVecList two(engine_);
  EXPECT_FALSE(CaptureCircle(*r, two, 1, false, 2, clicked));
}

// Arc points in a room outline (kind 2) make the side through them an arc
// through its corners; a room of arc points only is a closed circle.
TEST_F(ShapeCaptureTest, ArcPointsOfARoomBecomeArcs) {
  auto r = Blank(engine_, 300, 300);
  TopGlobals(engine_).DigitizerOptions.Arc = 10;
  TCaptureOptions o;
  // The side from (50, 150) over the arc point (150, 50) to (250, 150),
  // then straight down and back.
  TAffinArray p = Points({{50, 150, 0}, {150, 50, 2}, {250, 150, 0}, {250, 250, 0}, {50, 250, 0}});
  TVecList room(engine_);
  CaptureRoom(*r, nullptr, nullptr, o, 5, p, room);
  ASSERT_GT(room.Count(), 5);
  TVecList arc(engine_);
  int32_t straight = 0;
  for (int32_t i = 0; i < room.Count(); ++i) {
    const TVec& v = *room.GetVec(i);
    if (std::min(v.Y1, v.Y2) < 149.5)
      arc.AddVec(TVec::CreateCopy(v));
    else
      ++straight;
  }
  EXPECT_EQ(straight, 3);
  EXPECT_LT(WorstOffCircle(arc, 150, 150, 100), 1e-6);
  EXPECT_EQ(p[2].Flag, 2);  // the clicked points are given back

  TAffinArray all = Points({{250, 150, 2}, {150, 50, 2}, {50, 150, 2}});
  TVecList circle(engine_);
  CaptureRoom(*r, nullptr, nullptr, o, 3, all, circle);
  ASSERT_GT(circle.Count(), 3);
  EXPECT_LT(WorstOffCircle(circle, 150, 150, 100), 1e-6);
  const TVec& first = *circle.GetVec(0);
  const TVec& last = *circle.LastVec();
  EXPECT_NEAR(first.X1, last.X2, 1e-6);
  EXPECT_NEAR(first.Y1, last.Y2, 1e-6);
  EXPECT_GT(first.Chain, 0);
}

// The main direction taken from a side of the room: the side the drawing
// shows between the two points, not the clicked points' own slope.
TEST_F(ShapeCaptureTest, DrawingAngleFromTheCapturedSide) {
  auto r = Blank(engine_, 300, 200);
  Fill(*r, {{20, 98, 280, 101}});
  TAffinArray p = Points({{30, 92, 0}});
  const int32_t chains = VectorState(engine_).MaxChainNumber;
  const double a =
      SetDrawingAngleFromPoints(*r, nullptr, false, true, 1, p, TAffinPoint{270, 108, 0});
  EXPECT_LT(std::min(a, std::acos(0.0) - a), 0.02);  // the angle is kept within a quarter
  EXPECT_EQ(VectorState(engine_).MaxChainNumber, chains);
  // Without the room the clicked points' slope.
  const double b =
      SetDrawingAngleFromPoints(*r, nullptr, false, false, 1, p, TAffinPoint{270, 108, 0});
  EXPECT_NEAR(b, std::atan2(16.0, 240.0), 1e-9);
}

}  // namespace
