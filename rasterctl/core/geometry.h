// The geometry of the raster engine: rectangles (TRect) and their
// normalising, clamping and scaling, lines and their angles, direction
// angles and distances, the affine matrix TAffine with its routines, and
// the rectangle list TRectList with its crossing counts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_types.h"

// Rectangles: Left, Top, Right, Bottom (inclusive unless said otherwise).
using TRect = RECT;

double PointDistance(double x1, double y1, double x2, double y2);
// Angle of the vector in radians, 0 <= a < 2*pi.
double DirectionAngle(double dx, double dy);

void NormalizeRect(TRect& rect);
void ClampRect(TRect& rect, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y);
void NormalizeClampRect(TRect& rect, int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y);
void InflateNormalized(TRect& rect, int32_t margin);
bool RectInsideRect(const TRect& inner, const TRect& outer);
int32_t RectMinSide(const TRect& rect);
void ScaleRect(TRect& target, const TRect& source, int32_t offset_x, int32_t offset_y, double zoom);
void ScaleRealRectOffset(TRect& target, int32_t offset_x, int32_t offset_y, double left, double top,
                         double right, double bottom, double zoom);
// Points 1 .. min(count, 1024) of the array (index 0 is not used).
void PointsBoundingRect(const TAffinArray& points, int32_t count, int32_t margin, TRect& rect);
void FitRectCentered(const TRect& outer, const TRect& inner, double aspect_x, double aspect_y,
                     TRect& rect);

// A line as two points.
struct TLine {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
double LineAngleDegrees(const TLine& line, bool swap);
double LineAngleToAxis(const TLine& line);

// Affine matrix m0..m5: x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5.
struct TAffine {
  double m[6] = {1, 0, 0, 1, 0, 0};
};
void AffineSet(TAffine& m, double m0, double m1, double m2, double m3, double m4, double m5);
void AffineIdentity(TAffine& m);
void AffineRotate90(int sign, TAffine& m);
void AffineScale(const TAffine& m, TAffine& target, double factor);
void AffineFromTwoPoints(TAffine& m, const double q1[2], const double q2[2], const double p1[2],
                         const double p2[2]);
// out = a after b: out(p) = a(b(p)). out may be a or b.
void AffineMultiply(const TAffine& a, const TAffine& b, TAffine& out);
void AffineInvert(const TAffine& source, TAffine& target);
double AffineMapX(const TAffine& m, double x, double y);
double AffineMapY(const TAffine& m, double x, double y);
void AffineTransformPoint(double& out_x, double& out_y, const TAffine& m, double x, double y);
double AffineLinearX(const TAffine& m, double x, double y);
double AffineLinearY(const TAffine& m, double x, double y);
bool AffineIsScaling(const TAffine& m);
bool AffineNearlyAxisAligned(const TAffine& m);
void AffineBoundingBox(const TAffine& m, double width, double height, int32_t& left, int32_t& top,
                       int32_t& right, int32_t& bottom);

// A list of rectangles with their bounding rectangle.
class TRectList {
 public:
  TRectList() { Clear(); }
  void Clear();
  void AddRect(const TRect& rect);
  size_t Count() const { return rects_.size(); }
  const TRect& operator[](size_t i) const { return rects_[i]; }
  const std::vector<TRect>& Items() const { return rects_; }
  TRect Bounds;

 private:
  std::vector<TRect> rects_;
};

// Segment (Left, Top)-(Right, Bottom) crossed by the ray left of the point.
bool SegmentCrossesLeft(const TRect& segment, double x, double y);
// Number of segments of the list that SegmentCrossesLeft accepts.
int32_t CountCrossings(const TRectList& list, double x, double y);
