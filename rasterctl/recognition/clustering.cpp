/*
 * Numeric helpers that work in place on small value lists and character bitmaps. A cluster must be
 * sorted before it is split, because the split tries cuts by position, and the later group test
 * reads only the two means the split leaves. A profile list carries a value and a work copy per
 * entry; smoothing reads one while writing the other, whereas scaling and binning use the value
 * alone. The bitmap operations first save the old pixels, so their writes do not influence later
 * reads.
 */
#include "rasterctl/recognition/clustering.h"

#include <algorithm>
#include <cmath>

#include "rasterctl/core/numbers.h"

// ---------------------------------------------------------------------------
// TCluster

void TCluster::Sort() {
  std::sort(Values.begin(), Values.end());
}

void TCluster::Split() {
  const size_t n = Values.size();
  if (n == 0) {
    LowerMean = UpperMean = 0;
    return;
  }
  if (n == 1) {
    LowerMean = UpperMean = Values[0];
    return;
  }
  auto mean = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += Values[i];
    return sum / static_cast<double>(to - from);
  };
  auto deviation = [&](size_t from, size_t to, double m) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += std::fabs(Values[i] - m);
    return sum;
  };
  double best = 65535.0;
  size_t split = 0;
  // Tries every cut that leaves both groups non-empty, so no mean divides by zero. For 1, 2, 10,
  // 11 the costs are about 11.3, 2 and 11.3, which gives the means 1.5 and 10.5.
  for (size_t s = 0; s + 1 < n; ++s) {
    const double cost = deviation(0, s + 1, mean(0, s + 1)) + deviation(s + 1, n, mean(s + 1, n));
    // Strict comparison: the earliest of equal cuts wins, and if no cost is below 65535 the first
    // value stands alone.
    if (cost < best) {
      best = cost;
      split = s;
    }
  }
  LowerMean = static_cast<float>(mean(0, split + 1));
  UpperMean = static_cast<float>(mean(split + 1, n));
}

bool TCluster::IsLower(double x) const {
  // With equal means, as after zero or one value, both distances agree and every finite x counts
  // as lower.
  return std::fabs(x - LowerMean) <= std::fabs(x - UpperMean);
}

// ---------------------------------------------------------------------------
// TCuts

void TCuts::Smooth(bool Clamp) {
  if (Clamp) {
    // Work keeps the unclamped number, which a later unclamped smoothing would read.
    for (TOneCut& c : Cuts) c.Value = std::min(c.Value, 2);
    return;
  }
  const size_t n = Cuts.size();
  if (n == 0) return;
  Cuts.front() = {1, 1};
  Cuts.back() = {1, 1};
  if (n < 3) return;
  for (size_t i = 1; i + 1 < n; ++i) {
    const int32_t l = Cuts[i - 1].Value, v = Cuts[i].Value, r = Cuts[i + 1].Value;
    // Only Work changes here, so each test sees its neighbours' original values. A plateau is no
    // extreme, since both comparisons are strict.
    if ((v > l && v > r) || (v < l && v < r)) Cuts[i].Work = (l + r) / 2;
  }
  for (size_t i = 1; i + 1 < n; ++i) {
    const int32_t sum = Cuts[i - 1].Work + Cuts[i].Work + Cuts[i + 1].Work;
    Cuts[i].Value = RoundHalfEven(sum / 3.0);
  }
}

void TCuts::Quantise(int32_t Size) {
  if (Cuts.empty() || Size <= 0) return;
  int32_t m = Cuts.front().Value;
  for (const TOneCut& c : Cuts) m = std::min(m, c.Value);
  // Nothing goes below 0 because m is the minimum. With Size 8, values 3 to 11 give 0 to 8, and
  // the last is cut to 7.
  for (TOneCut& c : Cuts) c.Value = std::min(7, RoundHalfEven(8.0 / Size * (c.Value - m)));
}

void TCuts::Resample(std::array<uint8_t, 32>& Target) const {
  const size_t n = Cuts.size();
  if (n == 0) return;
  Target.fill(0);
  std::array<int32_t, 32> counter{};
  for (size_t c = 0; c < n; ++c) {
    const size_t b = static_cast<size_t>(
        std::min(31, RoundHalfEven(static_cast<double>(c) * 32 / static_cast<double>(n))));
    // The bin holds a mean already rounded to a byte, so the order of entries can affect the
    // result.
    const int32_t k = counter[b];
    const double mean = (Cuts[c].Value + static_cast<double>(Target[b]) * k) / (k + 1.0);
    Target[b] = static_cast<uint8_t>(std::clamp(RoundHalfEven(mean), 0, 255));
    counter[b] = k + 1;
  }
  // Entry 0 lands in bin 0, so the copying has a start and runs across several empty bins. From 32
  // entries on, no bin stays empty.
  if (n < 32)
    for (size_t b = 1; b < 32; ++b)
      if (counter[b] == 0) Target[b] = Target[b - 1];
}

// ---------------------------------------------------------------------------
// Bitmap operations

int32_t ThinPass(TCharBitmap& Bitmap) {
  const int32_t w = Bitmap.Width, h = Bitmap.Height;
  // The state before the pass; outside it every pixel is white.
  const TCharBitmap before = Bitmap;
  auto b = [&](int32_t x, int32_t y) { return before.Black(x, y); };
  int32_t black = 0, boundary = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      if (!b(x, y)) continue;
      ++black;
      const bool n = b(x, y - 1), s = b(x, y + 1), e = b(x + 1, y), wv = b(x - 1, y);
      const bool ne = b(x + 1, y - 1), nw = b(x - 1, y - 1), se = b(x + 1, y + 1),
                 sw = b(x - 1, y + 1);
      // A pixel with eight black neighbours is interior and stays.
      if (n && s && e && wv && ne && nw && se && sw) continue;
      ++boundary;
      const bool above = n || ne || nw, below = s || se || sw;
      const bool left = wv || nw || sw, right = e || ne || se;
      const bool white_two_left = !b(x - 2, y - 1) || !b(x - 2, y) || !b(x - 2, y + 1);
      const bool white_two_right = !b(x + 2, y - 1) || !b(x + 2, y) || !b(x + 2, y + 1);
      const bool white_two_up = !b(x - 1, y - 2) || !b(x, y - 2) || !b(x + 1, y - 2);
      const bool white_two_down = !b(x - 1, y + 2) || !b(x, y + 2) || !b(x + 1, y + 2);
      // Keeps a pixel that continues a stroke up and down and is at most about two pixels thick
      // there. Along a three pixel wide vertical stroke both outer columns go and the middle
      // stays; a line's end pixel fails both tests and goes.
      const bool vertical = above && below && (!wv || white_two_left) && (!e || white_two_right);
      const bool horizontal = left && right && (!n || white_two_up) && (!s || white_two_down);
      if (!vertical && !horizontal) Bitmap.Set(x, y, 0);
    }
  }
  // Counts are from before the removal; the added 1 avoids dividing by zero on a blank bitmap.
  return RoundHalfEven(static_cast<double>(boundary) / (black + 1) * 100);
}

int32_t RotateBitmap(TCharBitmap& Bitmap, double Angle, TRect& Box) {
  std::vector<std::pair<int32_t, int32_t>> black;
  for (int32_t y = 0; y < Bitmap.Height; ++y)
    for (int32_t x = 0; x < Bitmap.Width; ++x)
      if (Bitmap.Black(x, y)) black.emplace_back(x, y);
  std::fill(Bitmap.Pixels.begin(), Bitmap.Pixels.end(), 0);
  Box = TRect{65535, 65535, -1, -1};
  const double c = std::cos(Angle), s = std::sin(Angle);
  const int32_t cx = Bitmap.Width / 2, cy = Bitmap.Height / 2;
  auto plot = [&](double x, double y) {
    const int32_t px = RoundHalfEven(x), py = RoundHalfEven(y);
    // Pixels turned out of the bitmap are lost and do not widen Box.
    if (px < 0 || py < 0 || px >= Bitmap.Width || py >= Bitmap.Height) return;
    Bitmap.Set(px, py, 1);
    Box.left = std::min<LONG>(Box.left, px);
    Box.top = std::min<LONG>(Box.top, py);
    Box.right = std::max<LONG>(Box.right, px);
    Box.bottom = std::max<LONG>(Box.bottom, py);
  };
  for (const auto& [x, y] : black) {
    const double rx = c * (x - cx) - s * (y - cy) + cx;
    const double ry = s * (x - cx) + c * (y - cy) + cy;
    plot(rx, ry);
    // Closes the gaps that the rounding leaves.
    plot(rx + 0.3, ry + 0.3);
    plot(rx - 0.3, ry + 0.3);
  }
  return 1;
}
