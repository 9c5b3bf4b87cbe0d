/*
 * Checks the moment accumulator against shapes with known answers, then the sequence split and the
 * record of an element's ends. Line and circle fits are compared with exact geometry, and merging
 * and subtracting with adding the same points one by one.
 */
#include "rasterctl/vector/fit_accumulator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FitAccumulator, CollinearPointsFitALineAndNoCircle) {
  TAus fit;
  // On the x axis Syy and Sxy are 0, so the determinant in FitCircle is 0 and the circle is
  // refused.
  for (double x : {0.0, 1.0, 2.0}) fit.AddPoint(x, 0);
  double nx, ny, d;
  EXPECT_NEAR(fit.FitLine(nx, ny, d), 0, 1e-12);
  // The sign of the normal is not fixed, hence the absolute values.
  EXPECT_NEAR(std::fabs(nx), 0, 1e-12);
  EXPECT_NEAR(std::fabs(ny), 1, 1e-12);
  EXPECT_NEAR(d, 0, 1e-12);
  double cx, cy, r;
  EXPECT_EQ(fit.FitCircle(cx, cy, r), kNoFit);
}

TEST(FitAccumulator, PointsOnACircleGiveItsCentreAndRadius) {
  TAus fit;
  // Twelve points 30 degrees apart, away from the zero point so that the means matter.
  for (int k = 0; k < 12; ++k) {
    const double a = k * 3.14159265358979323846 / 6;
    fit.AddPoint(10 + 5 * std::cos(a), 10 + 5 * std::sin(a));
  }
  double cx, cy, r;
  EXPECT_NEAR(fit.FitCircle(cx, cy, r), 0, 1e-6);
  EXPECT_NEAR(cx, 10, 1e-9);
  EXPECT_NEAR(cy, 10, 1e-9);
  EXPECT_NEAR(r, 5, 1e-9);
}

TEST(FitAccumulator, MergeEqualsAddingAndSubtractRestores) {
  TAus a, b, all;
  const double pa[][2] = {{0, 1}, {2, 3}, {4, 4}, {7, 1}};
  const double pb[][2] = {{1, 9}, {3, 8}, {5, 2}};
  for (auto& p : pa) a.AddPoint(p[0], p[1]), all.AddPoint(p[0], p[1]);
  for (auto& p : pb) b.AddPoint(p[0], p[1]), all.AddPoint(p[0], p[1]);
  TAus merged;
  merged.CopyFrom(a);
  merged.Merge(b);
  for (auto [x, y] : {std::pair{merged.Sxx, all.Sxx},
                      {merged.Sxy, all.Sxy},
                      {merged.Srr, all.Srr},
                      {merged.MeanR, all.MeanR},
                      {merged.Syr, all.Syr}})
    EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(y)));
  EXPECT_EQ(merged.Count, 7);
  merged.Subtract(b);
  EXPECT_EQ(merged.Count, 4);
  EXPECT_NEAR(merged.Sxx, a.Sxx, 1e-9);
  EXPECT_NEAR(merged.MeanY, a.MeanY, 1e-12);
}

TEST(FitAccumulator, SplitOnlyLongerSequences) {
  TAus2 five;
  // Points on a parabola do not fit a line; only their number prevents the split.
  for (int i = 0; i < 5; ++i) five.AddSequencePoint(i, i * i);
  EXPECT_EQ(TAus2::CreateSplit(five)->Count, 0);
  EXPECT_EQ(five.Count, 5);
  TAus2 six;
  // Two legs meet at (2, 0). Cutting after the third point leaves two straight parts.
  for (double p : {0.0, 1.0, 2.0}) six.AddSequencePoint(p, 0);
  for (double p : {1.0, 2.0, 3.0}) six.AddSequencePoint(2, p);
  auto tail = TAus2::CreateSplit(six);
  EXPECT_GE(six.Count, 3);
  EXPECT_LE(six.Count, 4);
  EXPECT_EQ(six.Count + tail->Count, 6);
}

TEST(FitAccumulator, CutRecordKeepsTheBestConnection) {
  TCut cut;
  int dummy;
  // The pointer is only stored and never followed, so it needs no real element.
  TVec* neighbour = reinterpret_cast<TVec*>(&dummy);
  cut.UpdateConnection(neighbour, 1, 3.0);
  EXPECT_EQ(cut.StartKind, 1);
  EXPECT_FLOAT_EQ(cut.StartValue, 3.0f);
  // 5 is not below the stored 3, so the first entry stays; the forced kind below ignores that
  // comparison.
  cut.UpdateConnection(neighbour, 3, 5.0);
  EXPECT_EQ(cut.StartKind, 1);
  cut.UpdateConnection(neighbour, -3, 9.0);
  EXPECT_EQ(cut.StartKind, -3);
  EXPECT_EQ(cut.EndKind, -1);
}

}  // namespace
