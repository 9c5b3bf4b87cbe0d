#include "rasterctl/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "rasterctl/core/numbers.h"

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double PointDistance(double x1, double y1, double x2, double y2) {
  return std::hypot(x2 - x1, y2 - y1);
}

double DirectionAngle(double dx, double dy) {
  double a;
  if (std::fabs(dx) > 1e-9 && std::fabs(dx) >= std::fabs(dy)) {
    a = std::atan(dy / dx);
    if (dx <= 0) a += kPi;
  } else if (std::fabs(dy) > 1e-9) {
    a = dy > 0 ? kPi / 2 - std::atan(dx / dy) : -kPi / 2 - std::atan(dx / dy);
  } else {
    a = 0;
  }
  if (a < 0) a += 2 * kPi;
  if (a >= 2 * kPi) a -= 2 * kPi;
  return a;
}

void NormalizeRect(TRect& r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
}

void ClampRect(TRect& r, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
  auto cx = [&](LONG v) { return std::clamp<LONG>(v, min_x, std::max(min_x, max_x)); };
  auto cy = [&](LONG v) { return std::clamp<LONG>(v, min_y, std::max(min_y, max_y)); };
  r.left = cx(r.left);
  r.right = cx(r.right);
  r.top = cy(r.top);
  r.bottom = cy(r.bottom);
}

void NormalizeClampRect(TRect& r, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y) {
  NormalizeRect(r);
  ClampRect(r, min_x, min_y, max_x, max_y);
}

void InflateNormalized(TRect& r, int32_t margin) {
  NormalizeRect(r);
  r.left -= margin;
  r.top -= margin;
  r.right += margin;
  r.bottom += margin;
}

bool RectInsideRect(const TRect& inner, const TRect& outer) {
  TRect i = inner, o = outer;
  NormalizeRect(i);
  NormalizeRect(o);
  return i.left >= o.left && i.right <= o.right && i.top >= o.top && i.bottom <= o.bottom;
}

int32_t RectMinSide(const TRect& r) {
  int64_t w = std::llabs(int64_t{r.right} - r.left) + 1;
  int64_t h = std::llabs(int64_t{r.bottom} - r.top) + 1;
  return static_cast<int32_t>(std::min(w, h));
}

void ScaleRect(TRect& target, const TRect& s, int32_t offset_x, int32_t offset_y, double zoom) {
  target.left = RoundHalfEven(s.left * zoom) - offset_x;
  target.top = RoundHalfEven(s.top * zoom) - offset_y;
  target.right = RoundHalfEven(s.right * zoom) - offset_x;
  target.bottom = RoundHalfEven(s.bottom * zoom) - offset_y;
}

void ScaleRealRectOffset(TRect& target, int32_t offset_x, int32_t offset_y, double left, double top,
                         double right, double bottom, double zoom) {
  target.left = RoundHalfEven(left * zoom) - offset_x;
  target.top = RoundHalfEven(top * zoom) - offset_y;
  target.right = RoundHalfEven(right * zoom) - offset_x;
  target.bottom = RoundHalfEven(bottom * zoom) - offset_y;
}

void PointsBoundingRect(const TAffinArray& points, int32_t count, int32_t margin, TRect& rect) {
  int64_t n = std::min<int64_t>({count, 1024, static_cast<int64_t>(points.size()) - 1});
  if (count <= 0 || n < 1) {
    rect = {0, 0, 1, 1};
    return;
  }
  rect = {points[1].X, points[1].Y, points[1].X, points[1].Y};
  for (int64_t i = 2; i <= n; ++i) {
    rect.left = std::min(rect.left, points[i].X);
    rect.top = std::min(rect.top, points[i].Y);
    rect.right = std::max(rect.right, points[i].X);
    rect.bottom = std::max(rect.bottom, points[i].Y);
  }
  rect.left -= margin;
  rect.top -= margin;
  rect.right += margin;
  rect.bottom += margin;
}

void FitRectCentered(const TRect& outer, const TRect& inner, double aspect_x, double aspect_y,
                     TRect& rect) {
  const int64_t W = std::llabs(int64_t{outer.right} - outer.left);
  const int64_t H = std::llabs(int64_t{outer.bottom} - outer.top);
  int64_t w = std::llabs(int64_t{inner.right} - inner.left);
  int64_t h = std::llabs(int64_t{inner.bottom} - inner.top);
  if (aspect_y < aspect_x && aspect_x != 0)
    w = RoundHalfEven64(aspect_y * static_cast<double>(w) / aspect_x);
  else if (aspect_x < aspect_y && aspect_y != 0)
    h = RoundHalfEven64(static_cast<double>(h) * aspect_x / aspect_y);
  if ((w > W || h > H) && w > 0 && h > 0) {
    if (H > 0 && static_cast<double>(W) / H > static_cast<double>(w) / h) {
      w = RoundHalfEven64(static_cast<double>(w) * H / h);
      h = H;
    } else {
      h = RoundHalfEven64(static_cast<double>(h) * W / w);
      w = W;
    }
  }
  rect.left = static_cast<LONG>((int64_t{outer.left} + outer.right - w + 1) / 2);
  rect.top = static_cast<LONG>((int64_t{outer.top} + outer.bottom - h + 1) / 2);
  rect.right = static_cast<LONG>(rect.left + w - 1);
  rect.bottom = static_cast<LONG>(rect.top + h - 1);
}

double LineAngleDegrees(const TLine& line, bool swap) {
  double x1 = line.X1, y1 = line.Y1, x2 = line.X2, y2 = line.Y2;
  if (swap) {
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  double a = DirectionAngle(x2 - x1, y2 - y1);
  if (a > kPi) a -= 2 * kPi;
  if (swap) a = -a;
  return a * 180 / kPi;
}

double LineAngleToAxis(const TLine& line) {
  return LineAngleDegrees(line, std::fabs(line.Y2 - line.Y1) > std::fabs(line.X2 - line.X1));
}

void AffineSet(TAffine& m, double m0, double m1, double m2, double m3, double m4, double m5) {
  m.m[0] = m0;
  m.m[1] = m1;
  m.m[2] = m2;
  m.m[3] = m3;
  m.m[4] = m4;
  m.m[5] = m5;
}

void AffineIdentity(TAffine& m) {
  AffineSet(m, 1, 0, 0, 1, 0, 0);
}

void AffineRotate90(int sign, TAffine& m) {
  AffineSet(m, 0, sign, -sign, 0, 0, 0);
}

void AffineScale(const TAffine& m, TAffine& target, double factor) {
  for (int i = 0; i < 6; ++i) target.m[i] = m.m[i] * factor;
}

void AffineFromTwoPoints(TAffine& m, const double q1[2], const double q2[2], const double p1[2],
                         const double p2[2]) {
  if (std::fabs(p1[0] - p2[0]) < 1e-9 || std::fabs(p1[1] - p2[1]) < 1e-9) {
    AffineIdentity(m);
    return;
  }
  double sx = (q2[0] - q1[0]) / (p2[0] - p1[0]);
  double sy = (q2[1] - q1[1]) / (p2[1] - p1[1]);
  AffineSet(m, sx, 0, 0, sy, q1[0] - sx * p1[0], q1[1] - sy * p1[1]);
}

void AffineMultiply(const TAffine& a, const TAffine& b, TAffine& out) {
  const double* A = a.m;
  const double* B = b.m;
  TAffine r;
  r.m[0] = A[0] * B[0] + A[2] * B[1];
  r.m[1] = A[1] * B[0] + A[3] * B[1];
  r.m[2] = A[0] * B[2] + A[2] * B[3];
  r.m[3] = A[1] * B[2] + A[3] * B[3];
  r.m[4] = A[0] * B[4] + A[2] * B[5] + A[4];
  r.m[5] = A[1] * B[4] + A[3] * B[5] + A[5];
  out = r;
}

void AffineInvert(const TAffine& s, TAffine& target) {
  const double* m = s.m;
  double det = m[0] * m[3] - m[1] * m[2];
  if (std::fabs(det) < 1e-9) {
    AffineIdentity(target);
    return;
  }
  TAffine r;
  r.m[0] = m[3] / det;
  r.m[1] = -m[1] / det;
  r.m[2] = -m[2] / det;
  r.m[3] = m[0] / det;
  r.m[4] = -(r.m[0] * m[4] + r.m[2] * m[5]);
  r.m[5] = -(r.m[1] * m[4] + r.m[3] * m[5]);
  target = r;
}

double AffineMapX(const TAffine& m, double x, double y) {
  return m.m[0] * x + m.m[2] * y + m.m[4];
}
double AffineMapY(const TAffine& m, double x, double y) {
  return m.m[1] * x + m.m[3] * y + m.m[5];
}
void AffineTransformPoint(double& ox, double& oy, const TAffine& m, double x, double y) {
  ox = AffineMapX(m, x, y);
  oy = AffineMapY(m, x, y);
}
double AffineLinearX(const TAffine& m, double x, double y) {
  return m.m[0] * x + m.m[2] * y;
}
double AffineLinearY(const TAffine& m, double x, double y) {
  return m.m[1] * x + m.m[3] * y;
}

bool AffineIsScaling(const TAffine& m) {
  return m.m[0] > 0 && m.m[3] > 0 && std::fabs(m.m[1]) < 0.1 && std::fabs(m.m[2]) < 0.1 &&
         std::fabs(m.m[4]) < 0.1 && std::fabs(m.m[5]) < 0.1;
}

bool AffineNearlyAxisAligned(const TAffine& m) {
  return std::fabs(m.m[1]) < 0.1 && std::fabs(m.m[2]) < 0.1;
}

void AffineBoundingBox(const TAffine& m, double width, double height, int32_t& left, int32_t& top,
                       int32_t& right, int32_t& bottom) {
  const double cx[4] = {0, width, 0, width};
  const double cy[4] = {0, 0, height, height};
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (int i = 0; i < 4; ++i) {
    double x = AffineMapX(m, cx[i], cy[i]);
    double y = AffineMapY(m, cx[i], cy[i]);
    if (i == 0 || x < x0) x0 = x;
    if (i == 0 || x > x1) x1 = x;
    if (i == 0 || y < y0) y0 = y;
    if (i == 0 || y > y1) y1 = y;
  }
  left = RoundHalfEven(x0);
  top = RoundHalfEven(y0);
  right = RoundHalfEven(x1);
  bottom = RoundHalfEven(y1);
}

void TRectList::Clear() {
  rects_.clear();
  Bounds = {2147483647, 2147483647, -2147483647, -2147483647};
}

void TRectList::AddRect(const TRect& r) {
  rects_.push_back(r);
  Bounds.left = std::min({Bounds.left, r.left, r.right});
  Bounds.top = std::min({Bounds.top, r.top, r.bottom});
  Bounds.right = std::max({Bounds.right, r.left, r.right});
  Bounds.bottom = std::max({Bounds.bottom, r.top, r.bottom});
}

bool SegmentCrossesLeft(const TRect& s, double x, double y) {
  double x1 = s.left, y1 = s.top, x2 = s.right, y2 = s.bottom;
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  return y1 != y2 && y1 < y && y <= y2 && (y2 - y1) * (x - x1) - (y - y1) * (x2 - x1) >= 0;
}

int32_t CountCrossings(const TRectList& list, double x, double y) {
  int32_t n = 0;
  for (const auto& r : list.Items())
    if (SegmentCrossesLeft(r, x, y)) ++n;
  return n;
}
