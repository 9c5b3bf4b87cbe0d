#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class RegularisingTest : public VectorTest {
 protected:
  TVec* Line(TVecList& list, double x1, double y1, double x2, double y2, double width = 1) {
    return list.AddVec(TVec::CreateLine(1, x1, y1, x2, y2, width));
  }
};

TEST_F(RegularisingTest, MainDirectionWithAnOutlierSetAside) {
  TVecList list(engine);
  const double a = 10 * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  // A frame turned by 10 degrees, slightly off, and one diagonal.
  Line(list, 0, 0, 200 * c, 200 * s + 0.5);
  Line(list, 0, 0, -100 * s, 100 * c);
  Line(list, 50, 50, 50 + 150 * c, 50 + 150 * s - 0.4);
  TVec* diagonal = Line(list, 0, 0, 60, 60);
  const double angle = list.AlignToMainAxes(-1, 3, false, false);
  EXPECT_NEAR(angle, 10, 0.2);
  int32_t turned = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    if (&v == diagonal) {
      EXPECT_EQ(v.Layer, 1);  // the outlier keeps its layer
      continue;
    }
    ++turned;
    EXPECT_EQ(v.Layer, 3);
    const double along = std::fabs(v.NX * c + v.NY * s), across = std::fabs(-v.NX * s + v.NY * c);
    EXPECT_NEAR(std::min(along, across), 0, 1e-3);
    EXPECT_EQ(v.Marked, 0);
  }
  EXPECT_EQ(turned, 3);
  TVecList empty(engine);
  EXPECT_EQ(empty.AlignToMainAxes(-1, 3, false, false), 0);
}

TEST_F(RegularisingTest, OffsetsSnapToTheirPeak) {
  TVecList list(engine);
  // Horizontal lines lie on the cross axis of the main angle 0; D is their y.
  Line(list, 0, 10.4, 100, 10.4);
  Line(list, 0, 11, 300, 11);
  Line(list, 0, 11.3, 100, 11.3);
  Line(list, 0, 30, 100, 30);
  TLongArray histogram;
  list.OffsetHistogram(histogram, 50, true);
  ASSERT_EQ(histogram.size(), 108u);
  EXPECT_EQ(histogram[50 + 10], 50);
  EXPECT_EQ(histogram[50 + 11], 150 + 50);
  list.SnapOffsetsToPeaks(histogram, 50, true, 0, 2);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(list.GetVec(i)->D, 11);
    EXPECT_DOUBLE_EQ(list.GetVec(i)->Y1, 11);
  }
  EXPECT_DOUBLE_EQ(list.GetVec(3)->D, 30);
  // With a grid resolution of 254 dpi the offsets are whole pixels; at 100
  // dpi whole tenths of a millimetre.
  list.SnapOffsetsToPeaks(histogram, 50, true, 100, 0);
  EXPECT_NEAR(list.GetVec(3)->D, std::nearbyint(30 * 2.54) / 2.54, 1e-9);
}

TEST_F(RegularisingTest, DigitisedSegmentsSnapToNearbyLines) {
  TVecList list(engine);
  Line(list, 0, 100, 500, 100, 3);
  TAffinArray points(4);
  points[1] = {10, 104, 0};
  points[2] = {200, 97, 0};
  points[3] = {200, 300, 0};
  list.AddSnappedPolyline(points, 3, false);
  ASSERT_EQ(list.Count(), 2);  // the reference is consumed
  const TVec& snapped = *list.GetVec(0);
  EXPECT_EQ(snapped.Layer, 1);
  EXPECT_NEAR(snapped.Y1, 100, 1e-9);
  EXPECT_NEAR(snapped.Y2, 100, 1e-9);
  EXPECT_NEAR(snapped.X1, 10, 1e-9);
  const TVec& free = *list.GetVec(1);
  EXPECT_EQ(free.Layer, 1);  // types 0 and 0: the larger type + 1
  EXPECT_DOUBLE_EQ(free.Y2, 300);
}

}  // namespace
