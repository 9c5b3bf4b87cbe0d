#include "rasterctl/raster/RA_Utils.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rasterctl/raster/RA_Context.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(RasterUtils, RoundsHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
  EXPECT_EQ(RoundHalfEven(1e20), 2147483647);
}

TEST(RasterUtils, DirectionAngle) {
  EXPECT_NEAR(DirectionAngle(0, -1), 3 * kPi / 2, 1e-12);
  EXPECT_EQ(DirectionAngle(0, 0), 0);
  EXPECT_NEAR(DirectionAngle(-1, 0), kPi, 1e-12);
  EXPECT_NEAR(DirectionAngle(1, 1), kPi / 4, 1e-12);
  EXPECT_NEAR(DirectionAngle(1, -1e-12), 2 * kPi - 1e-12, 1e-9);
  EXPECT_LT(DirectionAngle(1, -1e-300), 2 * kPi);
}

TEST(RasterUtils, RowBytesAligned) {
  EXPECT_EQ(RowBytesAligned(10, 1, 32), 4);
  EXPECT_EQ(RowBytesAligned(10, 24, 32), 32);
  EXPECT_EQ(RowBytesAligned(10, 1, 8), 2);
  EXPECT_EQ(RowBytesAligned(128000, 32, 32), 512000);
}

TEST(RasterUtils, DinFormats) {
  struct Case {
    double w, h;
    const char* name;
  };
  const Case cases[] = {
      {210, 297, "A4"},   {297, 210, "A4"},  {300, 212, "A4"},   {330, 230, "kein DIN"},
      {841, 2500, "A0+"}, {841, 1189, "A0"}, {594, 1400, "A1+"}, {10, 10, "kein DIN"},
  };
  for (const auto& c : cases) EXPECT_EQ(DetectDinFormat(c.w, c.h, 5), c.name) << c.w << "x" << c.h;
}

TEST(RasterUtils, NormalizeDate) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"3.4.05", "03.04.2005"},
      {"3.4.07", "03.04.1907"},
      {"12.10.1998", "12.10.1998"},
      {"1O.1O.99", "10.10.1999"},
      {"3.4.1998", "03.04.1998"},
      {"12.3.05", "12.03.2005"},
      {"abcdefgh", "ab.cd.efgh"},
      {"x", ""},
      {"123", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeDate(c.in), c.out) << c.in;
}

TEST(RasterUtils, OcrCharacters) {
  EXPECT_EQ(OcrCharToDigit(U'O'), '0');
  EXPECT_EQ(OcrCharToDigit(U'\u00DF'), '8');
  EXPECT_EQ(OcrCharToDigit(U'\\'), '1');
  EXPECT_EQ(OcrCharToDigit(U'x'), '-');
  EXPECT_EQ(DigitsOnly("S\xC3\x9F-lO"), "5810");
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

TEST(RasterUtils, SmoothAndIndexes) {
  TLongArray v = {9, 3, 6, 9, 3, 0};
  SmoothLongArray(v, 0, 5, 3);
  EXPECT_EQ(v, (TLongArray{0, 6, 6, 6, 4, 0}));
  TLongArray w = {1, 2};
  SmoothLongArray(w, 0, 1, 0);  // no division by zero
  TDoubleArray d = {5, 2, 2, 7};
  EXPECT_EQ(IndexOfMinReal(d, 0, 3), 1);
  EXPECT_EQ(IndexOfMinReal(TDoubleArray{3e9}, 0, 0), 0);
  EXPECT_EQ(IndexOfMaxInt(TLongArray{1, 8, 8}, 0, 10), 1);
  EXPECT_EQ(DinSizeClass(210, 297), 4);
  EXPECT_EQ(DinSizeClass(841, 1189), 0);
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

TEST(RasterUtils, CursorSwitches) {
  struct Host : IRasterHost {
    void SetBusyCursor(bool busy) override { calls.push_back(busy); }
    std::vector<bool> calls;
  } host;
  TRasterEngine engine;
  engine.SetHost(&host);
  ShowWaitCursor(engine);
  RestoreCursor(engine);
  engine.NoWaitCursor = true;
  engine.KeepCursor = true;
  ShowWaitCursor(engine);
  RestoreCursor(engine);
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
}

TEST(RasterUtils, ScratchRowsHoldTheWidestRow) {
  TRasterEngine engine;
  engine.ScratchRow3()[kScratchRowBytes - 1] = 1;
  EXPECT_NE(engine.ScratchRow1(), engine.ScratchRow2());
}

}  // namespace
