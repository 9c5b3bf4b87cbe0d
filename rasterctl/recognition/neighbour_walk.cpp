/*
 * Walks backwards through a sorted element list while looking only at vertical strips near the
 * current element. The index files every element's list position under each strip it meets, at
 * several strip widths. A walk keeps one cursor per strip and merges them, so positions come out
 * in falling order and once each. Next picks level and strips afresh from the element's present
 * extent; Walk then moves the cursors over, and CursorBelow finds those of new strips from the
 * last position visited.
 */
#include "rasterctl/recognition/neighbour_walk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

const TRectObject& NeighbourRectAt(const TAtList& list, int32_t index) {
  return *static_cast<const TRectObject*>(list.Items[static_cast<size_t>(index)]);
}

}  // namespace

int32_t TNeighbourIndex::TLevel::StripOf(double X, int32_t Left) const {
  const double s = std::floor((X - Left) / Width);
  // Clamping comes before the cast, so a far-off X cannot overflow; it lands in the first or last
  // strip.
  return static_cast<int32_t>(std::clamp(s, 0.0, static_cast<double>(Strips.size()) - 1));
}

TNeighbourIndex::TNeighbourIndex(const TAtList& List) {
  const int32_t n = static_cast<int32_t>(List.Items.size());
  // An empty list leaves no levels, which Next takes as having no neighbours.
  if (n == 0) return;
  int32_t left = std::numeric_limits<int32_t>::max(), right = std::numeric_limits<int32_t>::min();
  for (int32_t i = 0; i < n; ++i) {
    const TRectObject& r = NeighbourRectAt(List, i);
    left = std::min(left, r.XMin);
    right = std::max(right, r.XMax);
  }
  Left_ = left;
  // Levels until a few strips cover the whole list.
  for (int64_t width = kStripWidth;; width *= 8) {
    // An extent of 20000 gives 79 strips of 256, 10 of 2048 and 2 of 16384, where the loop ends.
    // Even the full int32 range ends at width 2^29, so the width fits its field.
    const int64_t strips = (int64_t{right} - left) / width + 1;
    TLevel& level = Levels_.emplace_back();
    level.Width = static_cast<int32_t>(width);
    level.Strips.resize(static_cast<size_t>(strips));
    for (int32_t i = 0; i < n; ++i) {
      const TRectObject& r = NeighbourRectAt(List, i);
      const int32_t last = level.StripOf(r.XMax, left);
      for (int32_t s = level.StripOf(r.XMin, left); s <= last; ++s)
        level.Strips[static_cast<size_t>(s)].push_back(i);
    }
    if (strips <= kMostStrips) break;
  }
}

TNeighbourWalk::TNeighbourWalk(const TNeighbourIndex& Index, int32_t Element)
    : Index_(Index), Element_(Element), Position_(Element) {}

void TNeighbourWalk::Restart() {
  Position_ = Element_;
  Level_ = 0;
  Low_ = 0, High_ = -1;
}

int32_t TNeighbourWalk::CursorBelow(int32_t Strip) const {
  const std::vector<int32_t>& s =
      Index_.Levels_[static_cast<size_t>(Level_)].Strips[static_cast<size_t>(Strip)];
  // For a strip holding 2, 5, 9 and Position_ 9 this gives 1, the slot of 5; with nothing below it
  // gives -1.
  return static_cast<int32_t>(std::lower_bound(s.begin(), s.end(), Position_) - s.begin()) - 1;
}

void TNeighbourWalk::Walk(int32_t Level, int32_t Low, int32_t High) {
  std::array<int32_t, TNeighbourIndex::kMostStrips> cursors;
  const bool same_level = Level == Level_ && High_ >= Low_;
  // Set before the loop, because CursorBelow reads the strips of Level_.
  Level_ = Level;
  for (int32_t s = Low; s <= High; ++s)
    cursors[static_cast<size_t>(s - Low)] = same_level && s >= Low_ && s <= High_
                                                ? Cursors_[static_cast<size_t>(s - Low_)]
                                                : CursorBelow(s);
  // Slots count from Low_, so the cursors go through a copy: widening 3..4 to 2..4 moves strip 3
  // from slot 0 to slot 1.
  Cursors_ = cursors;
  Low_ = Low, High_ = High;
}

int32_t TNeighbourWalk::Next(const TRectObject& E, double Reach) {
  if (Index_.Levels_.empty()) return -1;
  // The strips of the reach, with those walked so far, at the narrowest
  // level that has few enough of them.
  const bool walking = High_ >= Low_;
  int32_t level = Level_, low = 0, high = 0;
  // The level only rises until Restart. The last one has at most kMostStrips strips, so the range
  // fits Cursors_ on either exit.
  for (;; ++level) {
    const TNeighbourIndex::TLevel& l = Index_.Levels_[static_cast<size_t>(level)];
    low = l.StripOf(E.XMin - Reach, Index_.Left_);
    high = l.StripOf(E.XMax + Reach, Index_.Left_);
    if (walking && level == Level_) low = std::min(low, Low_), high = std::max(high, High_);
    if (high - low < TNeighbourIndex::kMostStrips ||
        level + 1 == static_cast<int32_t>(Index_.Levels_.size()))
      break;
  }
  if (!walking || level != Level_ || low != Low_ || high != High_) Walk(level, low, high);
  const TNeighbourIndex::TLevel& l = Index_.Levels_[static_cast<size_t>(Level_)];
  int32_t best = -1;
  for (int32_t s = Low_; s <= High_; ++s) {
    const int32_t c = Cursors_[static_cast<size_t>(s - Low_)];
    // The highest position under the cursors is the nearest element before the last visit.
    if (c >= 0) best = std::max(best, l.Strips[static_cast<size_t>(s)][static_cast<size_t>(c)]);
  }
  if (best < 0) return -1;
  // An element over several strips is visited once.
  for (int32_t s = Low_; s <= High_; ++s) {
    int32_t& c = Cursors_[static_cast<size_t>(s - Low_)];
    if (c >= 0 && l.Strips[static_cast<size_t>(s)][static_cast<size_t>(c)] == best) --c;
  }
  Position_ = best;
  return best;
}
