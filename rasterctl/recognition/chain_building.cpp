#include "rasterctl/recognition/chain_building.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"

namespace {

// The candidate list's entries as candidates.
std::vector<TGCRTop*> CandidatesOf(const TGCRTopList& list) {
  std::vector<TGCRTop*> c;
  c.reserve(static_cast<size_t>(list.Count()));
  for (int32_t i = 0; i < list.Count(); ++i) c.push_back(list.GetCandidate(i));
  return c;
}

bool Overlaps(const TGCRTop& a, const TGCRTop& b, double tolerance) {
  return b.XMin <= a.XMax + tolerance && a.XMin <= b.XMax + tolerance;
}

// Fills A's neighbour record from the candidates near it; the directions
// are 12 * i, or First + 12 * i with any angle.
void ScoreNeighbours(TGCRTop& a, const std::vector<TGCRTop*>& c, size_t index, int32_t first,
                     const TTextRecognitionParams& params) {
  TFour& four = *a.Four;
  four = TFour{};
  const double tolerance = 2.0 * RoundHalfEven(a.PerpWidth);
  const double window =
      params.HorizontalOnly ? RoundHalfEven(a.PerpWidth) : static_cast<double>(params.MaxCharSize);
  // Candidates higher than A by more than the window and the largest
  // character cannot reach it: the scan starts below them.
  const double top_limit = a.YMin - window - params.MaxCharSize;
  size_t start = c.size();
  while (start > 0 && c[start - 1]->YMin < top_limit) --start;
  for (size_t jj = start; jj-- > 0;) {
    TGCRTop& b = *c[jj];
    if (b.YMin > a.YMax + window) break;
    if (jj == index || b.Deleted || b.Shape() == kShapeDot || b.Taken != a.Taken) continue;
    if (b.YMax < a.YMin - window) continue;
    if (!Overlaps(a, b, tolerance)) continue;
    for (int32_t i = 0; i < 4; ++i) {
      const size_t si = static_cast<size_t>(i);
      if (params.HorizontalOnly && (i == 0 || i == 2)) {
        four.Score[si] = -2;
        continue;
      }
      const int32_t w = (params.AnyAngle ? first : 0) + 12 * i;
      const int32_t u = w + 12, v = u + 24;
      const double s = a.Support(u) + a.Support(v) + b.Support(u) + b.Support(v) + 1;
      const double alignment =
          (s - std::fabs(a.Support(u) - b.Support(u)) - std::fabs(a.Support(v) - b.Support(v))) / s;
      double gap = 65535;
      if (b.Support(w) > a.Support(w) && a.Support(u) + b.Support(v) > 0 &&
          a.Support(v) + b.Support(u) > 0) {
        double g = 1e30;
        for (int32_t d = -2; d <= 2; ++d) g = std::min(g, a.Support(w + d) + b.Support(w + d + 24));
        gap = 2 * g > a.MinWidth ? 65535 : -2 * g / s;
      }
      const double score = gap > 65534 ? -1 : (std::max(1 - gap, 0.0) + alignment) / 2;
      if (score > four.Score[si]) {
        four.Score[si] = score;
        four.Neighbour[si] = &b;
        four.Gap[si] = gap;
        four.Alignment[si] = alignment;
      }
    }
  }
}

bool LinksTo(const TGCRTop& from, const TGCRTop* to) {
  const TFour& f = *from.Four;
  for (size_t i = 0; i < 4; ++i)
    if (f.Neighbour[i] == to && f.Score[i] > 0) return true;
  return false;
}

bool ValidLink(const TGCRTop& a, size_t i) {
  const TFour& f = *a.Four;
  const TGCRTop* n = f.Neighbour[i];
  if (!n || !n->Four || f.Score[i] <= 0 || f.Gap[i] >= 0.7 || f.Alignment[i] <= 0.6) return false;
  if (!LinksTo(*n, &a)) return false;
  if (a.PassNumber == 2 || n->PassNumber == 2) {
    if (!(f.Alignment[i] > 0.8 || (f.Alignment[i] > 0.7 && f.Gap[i] < 0.3))) return false;
    if (a.PerpWidth < 0.6 * n->PerpWidth || n->PerpWidth < 0.6 * a.PerpWidth) return false;
  }
  return true;
}

// The direction in which the outlines of two members match best, among
// the offsets -2..2 from k; the offset.
int32_t BestMatch(const TGCRTop& m, const TGCRTop& p, int32_t k) {
  int32_t best = 0;
  double best_difference = 1e30;
  for (int32_t d : {0, -1, 1, -2, 2}) {
    const double difference = std::fabs(m.Support(k + d) - p.Support(k + d));
    if (difference < best_difference) {
      best_difference = difference;
      best = d;
    }
  }
  return best;
}

// The chain's direction index from its centre line, refined by the votes of
// its members' outlines.
void ChooseDirection(TKette& chain, const TTextRecognitionParams& params) {
  const double angle = chain.CentreLineFit();
  const int32_t raw = RoundHalfEven((angle - std::numbers::pi / 2) * 48 / (2 * std::numbers::pi));
  const int32_t snapped = SnapDirection(WrapDirection(raw), params.AnyAngle);
  std::array<int32_t, 5> votes{};
  const size_t n = chain.Members.size();
  for (size_t i = 1; i < n; ++i) {
    for (size_t back = 1; back <= 2 && back <= i; ++back) {
      const TGCRTop& m = *chain.Members[i];
      const TGCRTop& p = *chain.Members[i - back];
      ++votes[static_cast<size_t>(BestMatch(m, p, snapped) + 2)];
      ++votes[static_cast<size_t>(BestMatch(m, p, snapped + 24) + 2)];
    }
  }
  // The most votes; of two best with equal votes the smaller offset.
  int32_t offset = 0;
  int32_t most = votes[2];
  for (int32_t d : {-1, 1, -2, 2}) {
    const int32_t v = votes[static_cast<size_t>(d + 2)];
    if (v > most) {
      most = v;
      offset = d;
    }
  }
  int32_t k = WrapDirection(snapped + offset);
  if (k >= 24) k -= 24;
  chain.Direction = k;
  chain.Angle = k * std::numbers::pi / 24;
  if (n >= 2 && chain.Members[0]->Support(k + 12) < chain.Members[1]->Support(k + 12))
    std::reverse(chain.Members.begin(), chain.Members.end());
}

}  // namespace

void SortCandidates(TGCRTopList& Candidates) {
  std::stable_sort(Candidates.Items.begin(), Candidates.Items.end(),
                   [](const TOwnedObject* a, const TOwnedObject* b) {
                     return static_cast<const TGCRTop*>(a)->YMin >
                            static_cast<const TGCRTop*>(b)->YMin;
                   });
}

int32_t BuildChains(TGCRTopList& Candidates, TKetten& Chains, const TTextRecognitionParams& Params,
                    const TRasterProgress& Progress) {
  std::vector<TGCRTop*> c = CandidatesOf(Candidates);
  const size_t n = c.size();
  // Framed characters: a candidate whose outline holds bodies inside it
  // on all four sides is a frame; it goes, the bodies are marked taken
  // (and link only among themselves).
  for (size_t i = n; i-- > 0;) {
    TGCRTop& a = *c[i];
    if (a.Deleted) continue;
    const int32_t m = a.MinWidthDirection;
    for (size_t j = i; j-- > 0;) {
      TGCRTop& b = *c[j];
      if (b.YMin > a.YMax) break;
      if (b.Deleted || b.Shape() != kShapeBody || !Overlaps(a, b, 0)) continue;
      if (b.Support(m) < a.Support(m) && b.Support(m + 12) < a.Support(m + 12) &&
          b.Support(m + 24) < a.Support(m + 24) && b.Support(m + 36) < a.Support(m + 36)) {
        a.Deleted = 1;
        b.Taken = 1;
      }
    }
  }
  for (TGCRTop* t : c) t->Four = std::make_unique<TFour>();
  // Neighbours in four directions.
  for (size_t i = n; i-- > 0;) {
    TGCRTop& a = *c[i];
    if (!a.Deleted) {
      int32_t first = a.MinWidthDirection;
      ScoreNeighbours(a, c, i, first, Params);
      if (Params.AnyAngle) {
        const TFour& f = *a.Four;
        bool same = false;
        for (size_t d = 0; d < 4; ++d)
          if (f.Neighbour[d] && f.Neighbour[d] == f.Neighbour[(d + 1) % 4]) same = true;
        if (same) {
          first += 6;
          ScoreNeighbours(a, c, i, first, Params);
        }
      }
    }
    if (Progress && Progress(static_cast<int32_t>(n - i), static_cast<int32_t>(n), 1))
      return kRasterCancelled;
  }
  // One axis per candidate; the links along the other go, on both sides,
  // and the kept ones are made mutual.
  for (size_t i = n; i-- > 0;) {
    TGCRTop& a = *c[i];
    if (a.Deleted) continue;
    TFour& f = *a.Four;
    const bool across = std::max(f.Score[1], f.Score[3]) > std::max(f.Score[0], f.Score[2]);
    const size_t drop[2] = {across ? 0u : 1u, across ? 2u : 3u};
    const size_t keep[2] = {across ? 1u : 0u, across ? 3u : 2u};
    for (size_t d : drop) {
      if (TGCRTop* nb = f.Neighbour[d]) {
        TFour& g = *nb->Four;
        for (size_t e = 0; e < 4; ++e)
          if (g.Neighbour[e] == &a) g.Score[e] = -1;
      }
      f.Score[d] = -1;
    }
    for (size_t d : keep) {
      TGCRTop* nb = f.Neighbour[d];
      if (!nb || f.Score[d] <= 0) continue;
      TFour& g = *nb->Four;
      const size_t back = (d + 2) % 4;
      g.Neighbour[back] = &a;
      g.Score[back] = f.Score[d];
      g.Gap[back] = f.Gap[d];
      g.Alignment[back] = f.Alignment[d];
    }
  }
  // Tracing from the ends of the lines.
  int32_t chain_number = 0;
  std::vector<std::unique_ptr<TKette>> traced;
  for (size_t i = n; i-- > 0;) {
    TGCRTop& a = *c[i];
    if (a.Deleted || a.Chain >= 0 || (a.Shape() != kShapeBody && a.Shape() != kShapeStroke))
      continue;
    int32_t valid = 0;
    for (size_t d = 0; d < 4; ++d) valid += ValidLink(a, d) ? 1 : 0;
    if (valid > 1) continue;
    auto next = [](const TGCRTop& t) -> TGCRTop* {
      for (size_t d = 0; d < 4; ++d)
        if (ValidLink(t, d) && t.Four->Neighbour[d]->Chain < 0 && !t.Four->Neighbour[d]->Deleted)
          return t.Four->Neighbour[d];
      return nullptr;
    };
    TGCRTop* b = next(a);
    if (!b) continue;
    auto chain = std::make_unique<TKette>();
    TGCRTop* t = &a;
    while (t) {
      t->Chain = chain_number;
      chain->Members.push_back(t);
      chain->Include(*t);
      t = next(*t);
    }
    ++chain_number;
    traced.push_back(std::move(chain));
  }
  for (std::unique_ptr<TKette>& chain : traced) {
    ChooseDirection(*chain, Params);
    Chains.AddSorted(std::move(chain));
  }
  // Every body left on its own is a chain of its own.
  const int32_t main = Params.MainDirection % 24;
  for (size_t i = n; i-- > 0;) {
    TGCRTop& a = *c[i];
    if (a.Deleted || a.Chain >= 0 || a.Shape() != kShapeBody) continue;
    auto chain = std::make_unique<TKette>();
    a.Chain = chain_number++;
    chain->Members.push_back(&a);
    chain->Include(a);
    chain->Direction = main;
    chain->Angle = main * std::numbers::pi / 24;
    Chains.AddSorted(std::move(chain));
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Merging

namespace {

bool OnlyDigitsAndO(const TKette& chain) {
  auto fits = [](uint8_t ch) { return ch == 0 || ch == 'O' || (ch >= '0' && ch <= '9'); };
  for (const TGCRTop* m : chain.Members)
    if (!fits(m->Char) || (m->Second != '*' && !fits(m->Second))) return false;
  return true;
}

// Whether First ends in a decimal comma or point (a mark attached to its
// last member).
bool EndsInDecimalMark(const TKette& first) {
  return !first.Members.empty() &&
         (first.Members.back()->ShapeClass & (kMarkComma | kMarkPeriod)) != 0;
}

// A chain of one member that another chain took as its mark (a comma
// standing alone) joins no line.
bool Mergeable(const TKette& chain) {
  return !chain.Rejected && !chain.Members.empty() &&
         !(chain.Count() == 1 && (chain.Score > 40 || chain.Members[0]->Mark));
}

// Whether B continues A on its line.
bool Continues(const TKette& a, const TKette& b, double d, const TTextRecognitionParams& params) {
  if (!Mergeable(b)) return false;
  // A line never runs on across the gutter into the next column. The
  // blocks are cut across the page's rows: a line set across them (a
  // dimension along a wall) is cut at every wider gap between its
  // characters, its blocks no columns.
  const int32_t off = WrapDirection(a.Direction - params.MainDirection) % 24;
  if (a.Block != b.Block && (off <= 2 || off >= 22)) return false;
  if (!(b.XMin <= a.XMax + d && a.XMin <= b.XMax + d && b.YMin <= a.YMax + d)) return false;
  if (AngleDistance(a.Angle, b.Angle) >= 0.2) return false;
  // A height from guessed lines (a short piece without a character that
  // tells its x-height) does not count: the piece is built anew with its
  // line.
  const double mm_per_pixel = 25.4 / (params.Dpi > 0 ? params.Dpi : 400);
  if (!a.GuessedLines && !b.GuessedLines && std::fabs(a.Height - b.Height) * mm_per_pixel > 0.5)
    return false;
  // B's start across A's reading direction, against A's base line.
  const double nx = -std::sin(a.Angle), ny = std::cos(a.Angle);
  if (std::fabs(b.StartX * nx + b.StartY * ny - a.Base) > a.Height / 4) return false;
  const int32_t r = a.Direction + 12;
  const bool a_first = a.Support(r) > b.Support(r);
  const double gap =
      a_first ? -b.Support(r) - a.Support(r + 24) : -a.Support(r) - b.Support(r + 24);
  // Numbers side by side stay apart (the columns of a table), but the
  // digits after a decimal comma or point close behind it belong to the
  // number before ("12,00", "1,50").
  if (OnlyDigitsAndO(a) && OnlyDigitsAndO(b) &&
      !(EndsInDecimalMark(a_first ? a : b) && gap < a.Height))
    return false;
  return 2 * a.Height > gap;
}

// The gap along A's reading direction from member m to member next.
double JoinGap(const TKette& a, const TGCRTop& m, const TGCRTop& next) {
  const int32_t r = a.Direction + 12;
  return -next.Support(r) - std::max(m.Support(r + 24), m.MarkRight);
}

// Marks the member before a join as the end of a word when the gap is a
// word gap, and clears the mark when it is not (a line may come apart
// inside a word, and a piece may fill a gap of the line).
void MarkJoin(const TKette& a, TGCRTop& m, const TGCRTop& next) {
  if (JoinGap(a, m, next) > a.Height / 3)
    m.ShapeClass |= kMarkWordGap;
  else
    m.ShapeClass &= static_cast<uint8_t>(~kMarkWordGap);
}

void Merge(TKette& a, TKette& b) {
  const int32_t r = a.Direction + 12;
  // B's members go where they lie along the line: before the first of A's
  // members that begins after B's first.
  const double b_left = b.Members.front()->Support(r);
  size_t at = 0;
  while (at < a.Members.size() && a.Members[at]->Support(r) >= b_left) ++at;
  if (at == 0) {
    a.StartX = b.StartX;
    a.StartY = b.StartY;
  }
  a.Members.insert(a.Members.begin() + static_cast<std::ptrdiff_t>(at), b.Members.begin(),
                   b.Members.end());
  const size_t last = at + b.Members.size() - 1;
  if (at > 0) {
    // The mark after the member before the join may lie after the
    // members put in: it goes to the last of them that it follows.
    TGCRTop& before = *a.Members[at - 1];
    TGCRTop& end = *a.Members[last];
    if (before.MarkRight > end.Support(r + 24)) {
      constexpr uint8_t kMarks = kMarkPeriod | kMarkComma;
      end.ShapeClass |= before.ShapeClass & kMarks;
      before.ShapeClass &= static_cast<uint8_t>(~kMarks);
      end.Follows = before.Follows;
      end.MarkRight = before.MarkRight;
      before.Follows = 0;
      before.MarkRight = -65536.0;
    }
    MarkJoin(a, before, *a.Members[at]);
  }
  if (last + 1 < a.Members.size()) MarkJoin(a, *a.Members[last], *a.Members[last + 1]);
  a.XMin = std::min(a.XMin, b.XMin);
  a.YMin = std::min(a.YMin, b.YMin);
  a.XMax = std::max(a.XMax, b.XMax);
  a.YMax = std::max(a.YMax, b.YMax);
  for (size_t k = 0; k < a.H.size(); ++k) a.H[k] = std::max(a.H[k], b.H[k]);
  if (b.Count() > a.Count() - b.Count()) {
    a.Direction = b.Direction;
    a.Angle = b.Angle;
    a.Upper = b.Upper;
    a.Lower = b.Lower;
    a.Height = b.Height;
  }
  a.Changed = true;
  a.Merged = true;
  b.Members.clear();
  b.Rejected = true;
}

}  // namespace

void MergeChains(TKetten& Chains, const TTextRecognitionParams& Params) {
  // A chain only takes in the chains after it, so the pieces of a line
  // that grew from both ends meet only in a further pass: the passes go
  // on while they merge.
  const int32_t n = Chains.Count();
  for (int32_t pass = 0; pass < n; ++pass) {
    bool merged = false;
    for (int32_t i = 0; i < n; ++i) {
      TKette& a = *Chains.Get(i);
      if (!Mergeable(a)) continue;
      const double d = 2 * (a.Lower + a.Upper);
      for (int32_t j = i + 1; j < n; ++j) {
        TKette& b = *Chains.Get(j);
        if (b.YMin > a.YMax + d) break;
        if (Continues(a, b, d, Params)) {
          Merge(a, b);
          merged = true;
        }
      }
    }
    // The changed chains are put back in order.
    bool changed = false;
    for (const std::unique_ptr<TKette>& c : Chains.Chains) {
      changed = changed || c->Changed;
      c->Changed = false;
    }
    if (changed) Chains.Sort();
    if (!merged) break;
  }
}
