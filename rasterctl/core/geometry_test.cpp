#include "rasterctl/core/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(RasterUtils, DirectionAngle) {
  EXPECT_NEAR(DirectionAngle(0, -1), 3 * kPi / 2, 1e-12);
  EXPECT_EQ(DirectionAngle(0, 0), 0);
  EXPECT_NEAR(DirectionAngle(-1, 0), kPi, 1e-12);
  EXPECT_NEAR(DirectionAngle(1, 1), kPi / 4, 1e-12);
  EXPECT_NEAR(DirectionAngle(1, -1e-12), 2 * kPi - 1e-12, 1e-9);
  EXPECT_LT(DirectionAngle(1, -1e-300), 2 * kPi);
}

TEST(RasterUtils, PointsBoundingRectUsesAtMost1024Points) {
  TAffinArray points(2001);
  for (int i = 1; i <= 2000; ++i) points[i] = {i, -i, 0};
  TRect r;
  PointsBoundingRect(points, 2000, 1, r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1025);
  EXPECT_EQ(r.top, -1025);
  EXPECT_EQ(r.bottom, 0);
  PointsBoundingRect(points, 0, 1, r);
  EXPECT_EQ(r.right, 1);
  // A count beyond the array reads only what is there.
  TAffinArray few(3);
  few[1] = {5, 5, 0};
  few[2] = {7, 9, 0};
  PointsBoundingRect(few, 500, 0, r);
  EXPECT_EQ(r.right, 7);
  EXPECT_EQ(r.bottom, 9);
}

TEST(RasterUtils, AffineInverseAndProduct) {
  TAffine m, inv, id;
  AffineSet(m, 2, 0.5, -1, 3, 10, -4);
  AffineInvert(m, inv);
  AffineMultiply(m, inv, id);
  const double expect[6] = {1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(id.m[i], expect[i], 1e-12);
  TAffine singular;
  AffineSet(singular, 1, 2, 2, 4, 5, 6);
  AffineInvert(singular, inv);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(inv.m[i], expect[i]);
  // a after b: apply b first.
  TAffine a, b, ab;
  AffineSet(a, 1, 0, 0, 1, 5, 0);  // shift x by 5
  AffineSet(b, 2, 0, 0, 2, 0, 0);  // scale by 2
  AffineMultiply(a, b, ab);
  EXPECT_EQ(AffineMapX(ab, 1, 1), 7);
  TAffine r;
  AffineRotate90(1, r);
  EXPECT_EQ(AffineMapX(r, 1, 2), -2);
  EXPECT_EQ(AffineMapY(r, 1, 2), 1);
  const double q1[2] = {0, 0}, q2[2] = {10, 20}, p1[2] = {1, 1}, p2[2] = {2, 3};
  AffineFromTwoPoints(m, q1, q2, p1, p2);
  EXPECT_EQ(AffineMapX(m, 2, 3), 10);
  EXPECT_EQ(AffineMapY(m, 1, 1), 0);
}

TEST(RasterUtils, FitRectCentered) {
  TRect outer{0, 0, 100, 50}, inner{0, 0, 200, 200}, r;
  FitRectCentered(outer, inner, 1, 1, r);
  EXPECT_EQ(r.right - r.left + 1, 50);
  EXPECT_EQ(r.bottom - r.top + 1, 50);
  EXPECT_EQ(r.left, 25);
  TRect empty{0, 0, 0, 0};
  FitRectCentered(outer, empty, 1, 1, r);  // no division by zero
  EXPECT_EQ(r.left, 50);
}

TEST(RasterUtils, RectListAndCrossings) {
  TRectList list;
  EXPECT_EQ(list.Bounds.left, 2147483647);
  // A square as four segments.
  list.AddRect({0, 0, 10, 0});
  list.AddRect({10, 0, 10, 10});
  list.AddRect({10, 10, 0, 10});
  list.AddRect({0, 10, 0, 0});
  EXPECT_EQ(list.Bounds.right, 10);
  EXPECT_EQ(CountCrossings(list, 5, 5) % 2, 1);
  EXPECT_EQ(CountCrossings(list, 15, 5) % 2, 0);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Bounds.bottom, -2147483647);
}

}  // namespace
