#include "rasterctl/ops/skew_detection.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"

namespace {

// A piece of a black run: its middle column (relative to the area's
// centre), its row and its length.
struct TPiece {
  float X;
  int32_t Y;
  int32_t Weight;
};

// Runs are cut into pieces of at most this many pixels, so that a long
// rule spreads over the rows it crosses when sheared.
constexpr int32_t kPieceLength = 16;
// Fewer black pixels than this give no angle.
constexpr int64_t kMinBlack = 64;
// At most this many pieces take part; denser pages are sampled by rows.
constexpr size_t kMaxPieces = 400000;

class TProfile {
 public:
  TProfile(const std::vector<TPiece>& pieces, int32_t top, int32_t bottom, double half_width,
           double limit)
      : pieces_(pieces) {
    const int32_t spread = static_cast<int32_t>(std::ceil(half_width * std::tan(limit))) + 2;
    base_ = top - spread;
    bins_.resize(static_cast<size_t>(bottom - top + 1 + 2 * spread));
  }
  // The sum of the squared row totals with the pieces sheared by angle
  // (radians).
  double Score(double angle) {
    std::fill(bins_.begin(), bins_.end(), 0);
    const double t = std::tan(angle);
    const int32_t last = static_cast<int32_t>(bins_.size()) - 1;
    for (const TPiece& p : pieces_) {
      const int32_t bin =
          std::clamp(static_cast<int32_t>(std::lround(p.Y + p.X * t)) - base_, 0, last);
      bins_[static_cast<size_t>(bin)] += p.Weight;
    }
    double sum = 0;
    for (int64_t v : bins_) sum += static_cast<double>(v) * static_cast<double>(v);
    return sum;
  }

 private:
  const std::vector<TPiece>& pieces_;
  int32_t base_ = 0;
  std::vector<int64_t> bins_;
};

}  // namespace

double DetectSkewAngle(TCRaster& raster, const TRect& rect, double limit_degrees) {
  if (raster.GetBitCount() != 1 || raster.FStatus <= 0 || raster.Count() == 0) return kNoSkewAngle;
  const int32_t w = raster.GetWidth(), h = raster.GetHeight();
  const int32_t left = std::clamp(std::min(rect.left, rect.right), 0, w - 1);
  const int32_t right = std::clamp(std::max(rect.left, rect.right), 0, w - 1);
  const int32_t top = std::clamp(std::min(rect.top, rect.bottom), 0, h - 1);
  const int32_t bottom = std::clamp(std::max(rect.top, rect.bottom), 0, h - 1);
  const double limit = std::clamp(limit_degrees, 0.1, 45.0) * std::numbers::pi / 180.0;
  const double centre = (left + right) / 2.0;

  // Pieces of the black runs; every row_step-th row when the area is dense.
  std::vector<TPiece> pieces;
  int64_t black = 0;
  int32_t row_step = 1;
  TRuns runs(raster, w, 0, 0);
  for (int32_t y = top; y <= bottom; y += row_step) {
    int32_t x0 = -1, x1 = -1;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) {
      const int32_t a = std::max(x0, left), b = std::min(x1, right);
      if (a > b) continue;
      black += b - a + 1;
      for (int32_t s = a; s <= b; s += kPieceLength) {
        const int32_t e = std::min(b, s + kPieceLength - 1);
        pieces.push_back(TPiece{static_cast<float>((s + e) / 2.0 - centre), y, e - s + 1});
      }
    }
    if (pieces.size() > kMaxPieces && row_step < 64) {
      // Thin out what was taken so far to the new row spacing.
      row_step *= 2;
      std::erase_if(pieces, [&](const TPiece& p) { return (p.Y - top) % row_step != 0; });
    }
  }
  if (black < kMinBlack || pieces.empty()) return kNoSkewAngle;

  TProfile profile(pieces, top, bottom, (right - left) / 2.0 + 1, limit);
  // A coarse search in steps of 0.1 degrees, then 0.01 around the best.
  const double coarse = 0.1 * std::numbers::pi / 180.0;
  const int32_t steps = static_cast<int32_t>(std::floor(limit / coarse));
  double best = 0, best_score = -1, worst_score = -1;
  for (int32_t i = -steps; i <= steps; ++i) {
    const double a = i * coarse;
    const double score = profile.Score(a);
    if (score > best_score || (score == best_score && std::fabs(a) < std::fabs(best)))
      best_score = score, best = a;
    if (worst_score < 0 || score < worst_score) worst_score = score;
  }
  // A flat profile: nothing lines up at any angle.
  if (best_score <= worst_score * 1.02) return kNoSkewAngle;
  const double fine = coarse / 10;
  double refined = best;
  for (int32_t i = -10; i <= 10; ++i) {
    const double a = best + i * fine;
    if (std::fabs(a) > limit + 1e-12) continue;
    const double score = profile.Score(a);
    if (score > best_score) best_score = score, refined = a;
  }
  // A line y = c + x tan(a) in image rows (y downwards) is level when
  // turned by a counter-clockwise on the screen; the profile found the
  // shear -a that levels it.
  return -refined * 180.0 / std::numbers::pi;
}

double DetectSkewAngleGlobal(TCRaster& raster) {
  return DetectSkewAngle(raster, TRect{0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1}, 5.0);
}
