#include "rasterctl/recognition/text_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A chain's box in the frame of the text rows.
struct TLayoutBox {
  double Left, Top, Right, Bottom;
  int32_t Chain;
};

// The slope (dy / dx) of the page's text rows from the bottoms of the
// chains' members: the slope at which they project into the sharpest
// rows, within 5 degrees (0 with too few members).
double RowSlope(const TKetten& chains) {
  std::vector<std::pair<double, double>> points;
  double top = 1e300, bottom = -1e300, left = 1e300, right = -1e300;
  for (int32_t c = 0; c < chains.Count(); ++c) {
    const TKette& chain = *chains.Get(c);
    if (chain.Rejected) continue;
    for (const TGCRTop* m : chain.Members) {
      const double x = (m->XMin + m->XMax) / 2.0, y = m->YMax;
      points.emplace_back(x, y);
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  if (points.size() < 8) return 0;
  const double reach = (right - left) * std::tan(5.5 * 3.14159265358979323846 / 180) + 4;
  // Bins of 2 pixels across the projected rows.
  const size_t bins = static_cast<size_t>((bottom - top + 2 * reach) / 2) + 2;
  std::vector<double> profile(bins);
  auto energy = [&](double slope) {
    std::fill(profile.begin(), profile.end(), 0.0);
    for (const auto& [x, y] : points) {
      const double at = (y - top - (x - left) * slope + reach) / 2;
      const size_t i = static_cast<size_t>(std::clamp(at, 0.0, double(bins - 2)));
      const double f = std::clamp(at - double(i), 0.0, 1.0);
      profile[i] += 1 - f;
      profile[i + 1] += f;
    }
    double e = 0;
    for (double v : profile) e += v * v;
    return e;
  };
  auto slope_of = [](double degrees) { return std::tan(degrees * 3.14159265358979323846 / 180); };
  double best = 0, best_energy = -1;
  for (int32_t k = -20; k <= 20; ++k)
    if (const double e = energy(slope_of(k * 0.25)); e > best_energy)
      best_energy = e, best = k * 0.25;
  double fine = best;
  for (int32_t k = -5; k <= 5; ++k)
    if (const double e = energy(slope_of(best + k * 0.05)); e > best_energy)
      best_energy = e, fine = best + k * 0.05;
  return slope_of(fine);
}

// The typical character height of the boxes' chains (the median).
double TypicalHeight(const TKetten& chains, const std::vector<TLayoutBox>& boxes) {
  std::vector<double> heights;
  for (const TLayoutBox& b : boxes)
    if (const double h = chains.Get(b.Chain)->Height; h > 0) heights.push_back(h);
  if (heights.empty()) return 0;
  std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

// The white gaps of the boxes along one axis: (from, to) of each gap
// between the covered stretches, widest first.
struct TGap {
  double From, To;
  double Width() const { return To - From; }
};

std::vector<TGap> Gaps(std::vector<std::pair<double, double>> spans) {
  std::sort(spans.begin(), spans.end());
  std::vector<TGap> gaps;
  double reach = spans.empty() ? 0 : spans.front().second;
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first > reach) gaps.push_back({reach, spans[i].first});
    reach = std::max(reach, spans[i].second);
  }
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const TGap& a, const TGap& b) { return a.Width() > b.Width(); });
  return gaps;
}

class TBlockCutter {
 public:
  TBlockCutter(TKetten& chains, double height) : chains_(chains), height_(height) {}

  void Cut(std::vector<TLayoutBox> boxes) {
    if (boxes.size() <= 1) return Leaf(boxes);
    // A column gutter: white from the top of the region to its bottom, at
    // least a character height wide, with text of several lines and at
    // least eight characters' width on both sides (the columns of a table
    // of numbers stay rows).
    std::vector<std::pair<double, double>> across, down;
    for (const TLayoutBox& b : boxes) {
      across.emplace_back(b.Left, b.Right);
      down.emplace_back(b.Top, b.Bottom);
    }
    for (const TGap& g : Gaps(across)) {
      if (g.Width() < height_) break;
      const double at = (g.From + g.To) / 2;
      std::vector<TLayoutBox> left, right;
      for (const TLayoutBox& b : boxes) (b.Right < at ? left : right).push_back(b);
      if (!Column(left) || !Column(right)) continue;
      Cut(std::move(left));
      Cut(std::move(right));
      return;
    }
    // Otherwise the widest white band between lines.
    const std::vector<TGap> bands = Gaps(down);
    if (bands.empty()) return Leaf(boxes);
    const double at = (bands.front().From + bands.front().To) / 2;
    std::vector<TLayoutBox> upper, lower;
    for (const TLayoutBox& b : boxes) (b.Bottom < at ? upper : lower).push_back(b);
    Cut(std::move(upper));
    Cut(std::move(lower));
  }

 private:
  // Whether the boxes make a column: three lines or more (rows of boxes
  // that do not overlap) and at least eight character heights wide.
  bool Column(const std::vector<TLayoutBox>& boxes) const {
    if (boxes.empty()) return false;
    double left = 1e300, right = -1e300;
    std::vector<std::pair<double, double>> down;
    for (const TLayoutBox& b : boxes) {
      left = std::min(left, b.Left), right = std::max(right, b.Right);
      down.emplace_back(b.Top, b.Bottom);
    }
    return right - left >= 8 * height_ && Gaps(down).size() >= 2;
  }
  void Leaf(const std::vector<TLayoutBox>& boxes) {
    for (const TLayoutBox& b : boxes) chains_.Get(b.Chain)->Block = block_;
    ++block_;
  }

  TKetten& chains_;
  double height_;
  int32_t block_ = 0;
};

}  // namespace

void NumberTextBlocks(TKetten& Chains) {
  for (int32_t c = 0; c < Chains.Count(); ++c) Chains.Get(c)->Block = 0;
  const double slope = RowSlope(Chains);
  // The frame of the rows: x along them, y across them.
  std::vector<TLayoutBox> boxes;
  for (int32_t c = 0; c < Chains.Count(); ++c) {
    const TKette& chain = *Chains.Get(c);
    if (chain.Rejected || chain.Members.empty() || chain.XMax < chain.XMin) continue;
    TLayoutBox b{1e300, 1e300, -1e300, -1e300, c};
    for (double x : {double(chain.XMin), double(chain.XMax)})
      for (double y : {double(chain.YMin), double(chain.YMax)}) {
        const double u = x + y * slope, v = y - x * slope;
        b.Left = std::min(b.Left, u), b.Right = std::max(b.Right, u);
        b.Top = std::min(b.Top, v), b.Bottom = std::max(b.Bottom, v);
      }
    boxes.push_back(b);
  }
  const double height = TypicalHeight(Chains, boxes);
  if (boxes.empty() || height <= 0) return;
  TBlockCutter(Chains, height).Cut(std::move(boxes));
}
