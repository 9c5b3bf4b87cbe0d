/*
 * Turns clicked pixel points into the length, area, angle and texts of the measuring window.
 * MeasureTexts is the entry for the window: it passes the point array and its count to the three
 * calculations and picks what to show by the number of points. Length and area are taken in world
 * coordinates through the georeference, the angle in pixels. Nothing here keeps state, so the
 * texts can be rebuilt after each change of the points.
 */
#include "rasterctl/vector_dialogs/measuring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The number of usable points: at most the limit and what the array holds.
int32_t UsableCount(const std::vector<TInputPoint>& points, int32_t count) {
  // Raising the size to at least 1 before subtracting keeps the unsigned value from wrapping on an
  // empty array. An array of 1025 entries holds 1024 points, so a count of 5000 is cut to 1024.
  const int32_t held = static_cast<int32_t>(std::max<size_t>(points.size(), 1) - 1);
  return std::clamp(count, 0, std::min(kMeasurePointLimit, held));
}

void World(const TInputPoint& p, const TGeoRef& georef, double& x, double& y) {
  georef.PixelToWorld(p.X, p.Y, x, y);
}

}  // namespace

// Each point is converted before the distances are added, so the result is in the georeference's
// unit. Fewer than two usable points give 0. With closed set and only two points the segment would
// count twice; MeasureTexts asks for the closed length only from three points on.
double PolylineLength(const std::vector<TInputPoint>& points, int32_t count, bool closed,
                      const TGeoRef& georef) {
  const int32_t n = UsableCount(points, count);
  if (n < 2) return 0;
  double length = 0;
  double px = 0, py = 0;
  World(points[1], georef, px, py);
  const double first_x = px, first_y = py;
  for (int32_t i = 2; i <= n; ++i) {
    double x = 0, y = 0;
    World(points[static_cast<size_t>(i)], georef, x, y);
    length += std::hypot(x - px, y - py);
    px = x;
    py = y;
  }
  if (closed) length += std::hypot(first_x - px, first_y - py);
  return length;
}

// Sums the cross products of neighbouring corners and halves the total. For (0,0), (100,0),
// (100,100) the terms are 0, 10000 and 0, so the area is 5000. The absolute value makes the
// drawing direction irrelevant; loops of opposite direction in an outline that crosses itself
// cancel out.
double PolygonArea(const std::vector<TInputPoint>& points, int32_t count, const TGeoRef& georef) {
  const int32_t n = UsableCount(points, count);
  if (n <= 2) return 0;
  std::vector<double> xs(static_cast<size_t>(n) + 1), ys(static_cast<size_t>(n) + 1);
  for (int32_t i = 1; i <= n; ++i) World(points[static_cast<size_t>(i)], georef, xs[i], ys[i]);
  double sum = 0;
  for (int32_t i = 1; i < n; ++i) sum += xs[i] * ys[i + 1] - xs[i + 1] * ys[i];
  sum += xs[n] * ys[1] - xs[1] * ys[n];
  return std::fabs(sum) / 2;
}

double SegmentAngle(const std::vector<TInputPoint>& points, int32_t index) {
  if (index <= 1 || static_cast<size_t>(index) >= points.size()) return 0;
  const TInputPoint& a = points[static_cast<size_t>(index) - 1];
  const TInputPoint& b = points[static_cast<size_t>(index)];
  const double dx = static_cast<double>(b.X) - a.X;
  const double dy = static_cast<double>(a.Y) - b.Y;  // y counted upwards
  double degrees = DirectionAngle(dx, dy) * 180 / kPi;
  // A full turn is folded back to 0 to keep the result below 360.
  if (degrees >= 360) degrees -= 360;
  return degrees;
}

TMeasureTexts MeasureTexts(const TPointInput& input, const TGeoRef& georef, int32_t decimals,
                           bool wall_mode, const std::string& measure_caption) {
  const int32_t c = input.PointIndex;
  const int32_t d = std::clamp(decimals, 0, 8);
  TMeasureTexts t;
  t.Caption = measure_caption + " - " + georef.GetUnitScaleText();
  t.Prompt =
      "[" + std::to_string(c) + "] " +
      (c == 0 ? "Klicken Sie auf den Anfangspunkt >>" : "Klicken Sie auf den nächsten Punkt >>");
  // The measuring window shows a decimal comma.
  const auto number = [d](double v) { return FormatFixed(v, d, ','); };
  t.LengthText = number(PolylineLength(input.Points, c, false, georef));
  t.AreaText = number(PolygonArea(input.Points, c, georef));
  // From three points on the points enclose an area, so the perimeter replaces the angle and the
  // area becomes the result for the clipboard.
  if (c > 2) {
    t.MiddleLabel = "Umfang:";
    t.MiddleText = number(PolylineLength(input.Points, c, true, georef));
    t.Result = t.AreaText;
  } else {
    t.MiddleLabel = "Winkel:";
    t.MiddleText = number(SegmentAngle(input.Points, c)) + "°";
    t.Result = t.LengthText;
  }
  if (wall_mode && c == 2 && input.Points.size() > 2) {
    const TInputPoint& a = input.Points[1];
    const TInputPoint& b = input.Points[2];
    const int32_t dx = std::abs(b.X - a.X), dy = std::abs(b.Y - a.Y);
    // Half the longer side plus 8 pixels makes a square that holds both points with a margin. Two
    // clicks on the same pixel still give a frame 16 pixels wide.
    const int32_t half = std::max(dx, dy) / 2 + 8;
    const int32_t mx = (a.X + b.X) / 2, my = (a.Y + b.Y) / 2;
    t.ZoomFrame = TRect{mx - half, my - half, mx + half, my + half};
  }
  return t;
}
