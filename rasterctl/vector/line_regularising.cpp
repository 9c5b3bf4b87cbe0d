// Regularising lines to the drawing's main direction: the main direction
// of a list with its outliers set aside, and the snapping of line offsets
// to the peaks of their histogram.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// Of the normal and its perpendicular, either way round, the direction
// nearest to the reference.
void NearestTurn(double nx, double ny, double rx, double ry, double& ox, double& oy) {
  // For unit vectors the dot product is at least -1, so the start value of -2 lets the first
  // candidate in; on a tie the earlier one stays.
  const double candidates[4][2] = {{nx, ny}, {-nx, -ny}, {-ny, nx}, {ny, -nx}};
  double best = -2;
  for (const auto& c : candidates) {
    const double d = c[0] * rx + c[1] * ry;
    if (d > best) best = d, ox = c[0], oy = c[1];
  }
}

}  // namespace

// Finds the direction the lines share, quarter turns counting as equal, as a length-weighted mean
// that drops its worst outlier and starts again until none is left. The remaining lines are then
// refitted to it and get layer_to_give. Marked serves as the outlier flag and is cleared at the
// end. Returns degrees from 0 to below 90; 0 also stands for an empty list or no usable direction.
double TVecList::AlignToMainAxes(int32_t layer_filter, int32_t layer_to_give, bool angle_selector,
                                 bool width_flag) {
  PackList(*this);
  if (Count() == 0) return 0;
  std::vector<TOwnedObject*> order;
  if (width_flag) {
    order = Items;
    SetWidthAll(5);
  }
  auto restore = [&]() {
    if (!width_flag) return;
    Items = order;
    SetWidthAll(1);
  };
  auto on_filter = [layer_filter](const TVec& v) {
    return layer_filter < 0 || v.Layer == layer_filter;
  };
  SortByLength();
  double mx = GetVec(0)->NX, my = GetVec(0)->NY;
  if (Count() > 1) {
    MarkAll(0);
    for (int32_t round = 0; round < Count(); ++round) {
      const TVec* reference = nullptr;
      for (int32_t i = 0; i < Count() && !reference; ++i)
        if (!GetVec(i)->Marked && on_filter(*GetVec(i))) reference = GetVec(i);
      double sx = 0, sy = 0;
      for (int32_t i = 0; i < Count() && reference; ++i) {
        const TVec& v = *GetVec(i);
        if (v.Marked || !on_filter(v)) continue;
        double tx = 0, ty = 0;
        NearestTurn(v.NX, v.NY, reference->NX, reference->NY, tx, ty);
        sx += v.Length() * tx, sy += v.Length() * ty;
      }
      const double length = std::hypot(sx, sy);
      if (!reference || length < 1e-9) {
        MarkAll(0);
        restore();
        return 0;
      }
      mx = sx / length, my = sy / length;
      const double px = -my, py = mx;  // perpendicular
      int32_t outlier = -1;
      double worst = -1;
      for (int32_t i = 0; i < Count(); ++i) {
        const TVec& v = *GetVec(i);
        if (v.Marked || !on_filter(v)) continue;
        const double dx = v.X1 - v.X2, dy = v.Y1 - v.Y2;
        // The lesser extent of the line along the two axes. A line that strays by no more than its
        // own width passes as aligned whatever its angle, which spares short thick lines.
        const double span = std::min(std::fabs(dx * px + dy * py), std::fabs(dx * mx + dy * my));
        if (span <= v.Width) continue;
        // The sine of the angle to the nearer axis: 0 when aligned, about 0.71 at 45 degrees.
        const double deviation =
            std::min(std::fabs(v.NX * px + v.NY * py), std::fabs(v.NX * mx + v.NY * my));
        if (deviation > worst) worst = deviation, outlier = i;
      }
      if (outlier < 0) break;
      GetVec(outlier)->Marked = 1;
    }
  }
  TFitStream stream = FitStream();
  for (int32_t i = 0; i < Count(); ++i) {
    TVec& v = *GetVec(i);
    if (v.Marked || !on_filter(v)) {
      v.Marked = 0;
      continue;
    }
    double nx = 0, ny = 0;
    NearestTurn(mx, my, v.NX, v.NY, nx, ny);
    // The offset is taken at the midpoint, so the line turns about its middle and not about the
    // origin.
    v.SetLineFit(stream, nx, ny, v.MidX() * nx + v.MidY() * ny);
    v.Layer = static_cast<uint8_t>(layer_to_give);
  }
  restore();
  MarkAll(0);
  double ax = mx, ay = my;
  if (angle_selector) std::swap(ax, ay);
  // Quarter turns are folded away: a direction of 100 degrees gives 10, and so does one of -80.
  double angle = std::atan2(ay, ax);
  while (angle < 0) angle += std::numbers::pi / 2;
  while (angle >= std::numbers::pi / 2) angle -= std::numbers::pi / 2;
  return angle * 180 / std::numbers::pi;
}

// Cell range + k collects the lines whose rounded offset is k; offsets beyond the range are left
// out. A line weighs its length divided by width + 1, but at least 1: length 300 and width 1 add
// 150.
void TVecList::OffsetHistogram(TLongArray& histogram, int32_t range, bool cross) const {
  range = std::max(range, 0);
  histogram.assign(static_cast<size_t>(2 * int64_t{range} + 8), 0);
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec& v = *GetVec(i);
    if (!v.IsLine() ||
        !(cross ? v.IsOnCrossAxis(State.MainAngle) : v.IsOnMainAxis(State.MainAngle)))
      continue;
    const int64_t k = RoundHalfEven64(v.D);
    if (k < -range || k > range) continue;
    const int64_t add = std::max<int64_t>(1, RoundHalfEven64(v.Length() / (v.Width + 1)));
    int32_t& cell = histogram[static_cast<size_t>(range + k)];
    cell = static_cast<int32_t>(std::min<int64_t>(cell + add, 2147483647));
  }
}

// Needs a histogram built with the same range and axis, since a cell is read as range + offset.
// With range 50 and window 2 an offset of 10.4 looks at cells 58 to 62, and a peak in cell 61
// makes it 11.
void TVecList::SnapOffsetsToPeaks(const TLongArray& histogram, int32_t range, bool cross,
                                  int32_t grid_dpi, int32_t window) {
  if (histogram.empty()) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TVec& v = *GetVec(i);
    if (!v.IsLine() ||
        !(cross ? v.IsOnCrossAxis(State.MainAngle) : v.IsOnMainAxis(State.MainAngle)))
      continue;
    const int64_t k = std::clamp<int64_t>(RoundHalfEven64(v.D), -range, range);
    const int64_t centre = range + k;
    const int32_t m = IndexOfMaxInt(histogram, static_cast<int32_t>(centre - window),
                                    static_cast<int32_t>(centre + window));
    v.D = m - range;
    // Rounds to whole tenths of a millimetre, 254 to the inch: at 100 dpi an offset of 30 is 76.2
    // tenths, becomes 76 and returns as about 29.92 pixels.
    if (grid_dpi > 0) v.D = RoundHalfEven64(v.D * 254 / grid_dpi) * double(grid_dpi) / 254;
    v.ProjectEndpoints(0);
    v.UpdateBounds();
  }
}
