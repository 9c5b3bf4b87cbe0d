/*
 * Turns many short vector pieces of one direction into a few long lines. Each accepted piece adds
 * its length to a row of distance cells and widens their extents along the line; then the
 * strongest cell is repeatedly picked, blanked together with its falling flanks and made into a
 * line. FindMax sets the BestCell that SuppressAround and MakeLine work on, so it has to come
 * first. Suppression changes votes but not extents, which is why the line can still be built after
 * it.
 */
#include "rasterctl/recognition/hough_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr double kHoughPi = 3.14159265358979323846;
// An untouched cell has its minimum above its maximum: the first voter replaces both, and MakeLine
// can tell that nobody voted.
constexpr int32_t kNoMin = 2147483647;
constexpr int32_t kNoMax = -2147483647;

}  // namespace

THoughLine::THoughLine(int32_t Width, double AngleStep, int32_t Window, int32_t FixedAngle,
                       int32_t DistStep, int32_t Height, double DrawingAngle)
    : dist_step_(std::max(1, DistStep)),
      window_(Window),
      fixed_angle_(FixedAngle),
      drawing_angle_(DrawingAngle) {
  const double diagonal = std::hypot(double(Width), double(Height));
  // Cells lie on both sides of distance 0: 200 x 200 pixels with 3-pixel cells give 282.8 / 3,
  // rounded to 94, so 188 cells from -94 to 93.
  dist_count_ = std::max(1, RoundHalfEven(diagonal / dist_step_));
  const double step = AngleStep > 0 ? AngleStep : 1.0;
  const int32_t row = RoundHalfEven((((FixedAngle % 180) + 180) % 180) / step);
  const double a = row * step * kHoughPi / 180 + DrawingAngle;
  cos_ = std::cos(a), sin_ = std::sin(a);
  const size_t cells = static_cast<size_t>(2 * dist_count_);
  votes_.assign(cells, 0);
  min_pos_.assign(cells, kNoMin);
  max_pos_.assign(cells, kNoMax);
}

void THoughLine::AddVectors(const TVecList& Vectors) {
  const double s = std::fabs(std::sin(drawing_angle_));
  for (TOwnedObject* item : Vectors.Items) {
    if (!item) continue;
    const TVec& v = *static_cast<const TVec*>(item);
    if (!v.IsLine()) continue;
    const bool parallel = std::fabs(std::fabs(v.NY) - s) < 1e-9;
    // Row 90 takes the lines that fail the parallel test, whatever their slope; another row takes
    // those that pass it.
    if (parallel != (fixed_angle_ != 90)) continue;
    // The distance as the row's normal counts it.
    const double d = v.NX * cos_ + v.NY * sin_ < 0 ? -v.D : v.D;
    const int32_t c = RoundHalfEven(d / dist_step_);
    // The cap keeps the doubled length, at most 2e9, within int32.
    const int32_t length = RoundHalfEven(std::min(v.Length(), 1e9));
    const int32_t t1 = RoundHalfEven(-v.X1 * sin_ + v.Y1 * cos_);
    const int32_t t2 = RoundHalfEven(-v.X2 * sin_ + v.Y2 * cos_);
    // Neighbour cells get half the weight but the full extent, so pieces on both sides of a cell
    // border support each other.
    for (int32_t k = c - 1; k <= c + 1; ++k) {
      if (k < -dist_count_ || k >= dist_count_) continue;
      const size_t i = Index(k);
      votes_[i] += length * (k == c ? 2 : 1);
      min_pos_[i] = std::min({min_pos_[i], t1, t2});
      max_pos_[i] = std::max({max_pos_[i], t1, t2});
    }
  }
  // Smoothing from the lowest inner cell upwards, in place.
  for (size_t i = 1; i + 1 < votes_.size(); ++i)
    if (votes_[i - 1] > 0 && votes_[i] > 0 && votes_[i + 1] > 0)
      votes_[i] = static_cast<int32_t>((int64_t{votes_[i - 1]} + votes_[i] + votes_[i + 1]) / 3);
}

void THoughLine::FindMax() {
  Max = -1;
  // The strict comparison keeps the lowest of equal cells, and suppressed cells at -1 or -2 cannot
  // win again.
  for (int32_t c = -dist_count_; c < dist_count_; ++c)
    if (votes_[Index(c)] > Max) Max = votes_[Index(c)], BestCell = c;
}

void THoughLine::SuppressAround() {
  const size_t best = Index(BestCell);
  for (int32_t direction : {-1, 1}) {
    int32_t previous = votes_[best];
    for (int32_t k = 1; k < 5 && k < window_; ++k) {
      const int64_t i = static_cast<int64_t>(best) + direction * k;
      if (i < 0 || i >= static_cast<int64_t>(votes_.size())) break;
      const int32_t value = votes_[static_cast<size_t>(i)];
      // A rising value belongs to another peak, which is left for a later round.
      if (value > previous) break;
      previous = value;
      votes_[static_cast<size_t>(i)] = -1;
    }
  }
  votes_[best] = -2;
}

void THoughLine::MakeLine(TVecList& Vectors, int32_t Layer, double Width) const {
  const size_t i = Index(BestCell);
  const double d = double(BestCell) * dist_step_;
  const double t_max = max_pos_[i], t_min = min_pos_[i];
  if (t_max < t_min) return;
  // An end is d along the normal (cos, sin) plus t along (-sin, cos): at angle 0, d = 30 and t =
  // 150 give (30, 150).
  auto v = TVec::CreateLine(Layer, d * cos_ - t_max * sin_, d * sin_ + t_max * cos_,
                            d * cos_ - t_min * sin_, d * sin_ + t_min * cos_, Width);
  v->NX = cos_, v->NY = sin_, v->D = d;
  v->ProjectEndpoints(0);
  v->UpdateBounds();
  Vectors.AddVec(std::move(v));
}

int32_t HoughLines(TCRaster& Raster, const TVecList& Pieces, TVecList& Lines, int32_t Layer,
                   double Width, int32_t Window, int32_t FixedAngle) {
  if (Raster.GetBitCount() != 1) return 1;
  TRasterEngine& engine = Raster.Engine();
  const THoughParams& p = TopGlobals(engine).HoughParams;
  THoughLine hough(Raster.GetWidth(), 1.0, Window, FixedAngle, p.Fak, Raster.GetHeight(),
                   VectorState(engine).MainAngle);
  hough.AddVectors(Pieces);
  for (int32_t k = 0; k < p.pTotal; ++k) {
    hough.FindMax();
    // Suppression only lowers votes, so no later round could reach the minimum either.
    if (hough.Max < p.pMaxMin) break;
    hough.SuppressAround();
    hough.MakeLine(Lines, Layer, Width);
  }
  return 1;
}
