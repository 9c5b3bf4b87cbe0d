// Joining room outlines: splitting sides at the neighbour's corners,
// pairing the sides two outlines share, joining along them, tracing the
// remaining sides into rings, and the two joins of the digitiser ("Polygone
// verbinden"): two touching rooms, and two rooms through a passage across
// the wall between them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr double kSame = 1e-4;  // points and lines closer than this coincide
constexpr int32_t kMaxRingSteps = 1000;

bool Near(double x1, double y1, double x2, double y2) {
  return std::hypot(x1 - x2, y1 - y2) <= kSame;
}

// Each one's start lies on the other's end: the two run back over each
// other.
bool Cancel(const TVec& a, const TVec& b) {
  return Near(a.X1, a.Y1, b.X2, b.Y2) && Near(b.X1, b.Y1, a.X2, a.Y2);
}

// References of the kept elements to freed ones are cleared.
void ForgetFreed(const std::vector<TVec*>& kept, const std::unordered_set<const TVec*>& freed) {
  if (freed.empty()) return;
  for (TVec* v : kept) {
    if (freed.count(v->StartJunction)) v->StartJunction = nullptr;
    if (freed.count(v->EndJunction)) v->EndJunction = nullptr;
  }
}

std::vector<TVec*> Elements(const TVecList& list) {
  std::vector<TVec*> out;
  out.reserve(static_cast<size_t>(list.Count()));
  for (TOwnedObject* item : list.Items)
    if (item) out.push_back(static_cast<TVec*>(item));
  return out;
}

// The list takes the elements in the given order (it owns them).
void Refill(TVecList& list, const std::vector<TVec*>& elements) {
  list.ReleaseAll();
  for (TVec* v : elements) list.BorrowVec(v);
  list.UpdateBounds();
}

void CopyChain(const TVecList& list, int32_t chain, TVecList& into) {
  for (TOwnedObject* item : list.Items)
    if (item && static_cast<TVec*>(item)->Chain == chain)
      into.AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
}

void FreeChain(TVecList& list, int32_t chain) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (TVec* v = list.GetVec(i); v && v->Chain == chain) list.FreeItem(i);
  PackList(list);
  list.UpdateBounds();
}

}  // namespace

void TVecList::SplitAtVertices(const TVecList& other) {
  PackList(*this);
  const std::vector<TVec*> corners = Elements(other);
  for (int32_t i = 0; i < Count(); ++i) {
    for (const TVec* o : corners) {
      if (!o->IsLine()) continue;
      for (int32_t end = 0; end < 2; ++end) {
        TVec& s = *GetVec(i);
        if (!s.IsLine()) break;
        const double px = end == 0 ? o->X1 : o->X2, py = end == 0 ? o->Y1 : o->Y2;
        if (std::fabs(s.NX * o->NY - s.NY * o->NX) >= kSame) break;
        if (s.CurveDistance(px, py) > kSame || !s.PointWithinSegment(px, py)) continue;
        if (s.DistanceToStart(px, py) <= kSame || s.DistanceToEnd(px, py) <= kSame) continue;
        // The piece keeps the side's attributes (its room text among them,
        // so that the room still contains its points).
        auto piece = TVec::CreateCopy(s);
        piece->X1 = px, piece->Y1 = py;
        piece->Width = 1;
        piece->UpdateBounds();
        s.X2 = px, s.Y2 = py;
        s.UpdateBounds();
        Insert(i + 1, piece.release());
      }
    }
  }
  UpdateBounds();
}

bool TVecList::FindSharedSide(TVecList& other) {
  PackList(*this);
  PackList(other);
  enum { kNone, kReversed, kSameWay } last = kNone;
  const std::vector<TVec*> others = Elements(other);
  for (TVec* s : Elements(*this)) {
    if (s->StartJunction) continue;
    for (TVec* o : others) {
      if (o->StartJunction) continue;
      const bool same = Near(s->X1, s->Y1, o->X1, o->Y1) && Near(s->X2, s->Y2, o->X2, o->Y2);
      if (!same && !Cancel(*s, *o)) continue;
      s->StartJunction = o;
      o->StartJunction = s;
      last = same ? kSameWay : kReversed;
      break;
    }
  }
  if (last == kNone) return false;
  if (last == kReversed) return true;
  if (other.Modified) {
    if (Modified) {
      ClearJunctions();
      other.ClearJunctions();
      return false;
    }
    ReverseRun(0, Count() - 1);
    Modified = 1;
  } else {
    other.ReverseRun(0, other.Count() - 1);
    other.Modified = 1;
  }
  return true;
}

bool TVecList::JoinAlongSharedSide(TVecList& other) {
  ClearJunctions();
  other.ClearJunctions();
  if (!FindSharedSide(other)) return false;
  const std::vector<TVec*> mine = Elements(*this), theirs = Elements(other);
  const auto m = std::find_if(mine.begin(), mine.end(), [](TVec* v) { return v->StartJunction; });
  const auto p = std::find(theirs.begin(), theirs.end(), (*m)->StartJunction);
  if (p == theirs.end()) return false;
  // This outline from the side after m round to m, then the other from
  // m's partner round.
  std::vector<TVec*> ring;
  ring.reserve(mine.size() + theirs.size());
  const size_t im = static_cast<size_t>(m - mine.begin());
  const size_t ip = static_cast<size_t>(p - theirs.begin());
  for (size_t k = 1; k <= mine.size(); ++k) ring.push_back(mine[(im + k) % mine.size()]);
  for (size_t k = 0; k < theirs.size(); ++k) ring.push_back(theirs[(ip + k) % theirs.size()]);
  // The shared sides cancel pairwise, and so do the sides that run back
  // and forth once they are gone.
  std::vector<TVec*> kept = ring, cancelled;
  for (bool found = true; found && kept.size() >= 2;) {
    found = false;
    for (size_t i = 0; i < kept.size(); ++i) {
      const size_t j = (i + 1) % kept.size();
      if (!Cancel(*kept[i], *kept[j])) continue;
      cancelled.push_back(kept[i]);
      cancelled.push_back(kept[j]);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(std::max(i, j)));
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(std::min(i, j)));
      found = true;
      break;
    }
  }
  // Two outlines that cancel out completely are one room digitised twice:
  // both stay.
  if (kept.empty()) {
    ClearJunctions();
    other.ClearJunctions();
    return false;
  }
  ReleaseAll();
  other.ReleaseAll();
  const std::unordered_set<const TVec*> freed(cancelled.begin(), cancelled.end());
  for (TVec* v : cancelled) delete v;
  ring = std::move(kept);
  ForgetFreed(ring, freed);
  const int32_t chain = ring.empty() ? 0 : ring.front()->Chain;
  for (TVec* v : ring) v->Chain = chain, v->Marked = 0;
  Refill(*this, ring);
  other.UpdateBounds();
  return true;
}

void TVecList::RetraceOutlines() {
  PackList(*this);
  std::vector<TVec*> sides;
  std::unordered_set<const TVec*> freed;
  for (TVec* v : Elements(*this)) {
    if (v->StartJunction) {
      freed.insert(v);
    } else {
      sides.push_back(v);
    }
  }
  for (const TVec* v : freed) delete v;
  for (TVec* v : sides) v->StartJunction = v->EndJunction = nullptr, v->Deleted = 0;
  // Successors: the side that starts where a side ends, the last in list
  // order; the starts sorted by x make this a search of a narrow window.
  std::vector<size_t> by_x(sides.size());
  for (size_t i = 0; i < by_x.size(); ++i) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(), [&](size_t a, size_t b) {
    return sides[a]->X1 < sides[b]->X1 || (sides[a]->X1 == sides[b]->X1 && a < b);
  });
  for (size_t i = 0; i < sides.size(); ++i) {
    const TVec& s = *sides[i];
    auto it = std::lower_bound(by_x.begin(), by_x.end(), s.X2 - kSame,
                               [&](size_t k, double x) { return sides[k]->X1 < x; });
    size_t best = sides.size();
    for (; it != by_x.end() && sides[*it]->X1 <= s.X2 + kSame; ++it)
      if (*it != i && Near(sides[*it]->X1, sides[*it]->Y1, s.X2, s.Y2) &&
          (best == sides.size() || *it > best))
        best = *it;
    sides[i]->StartJunction = best < sides.size() ? sides[best] : nullptr;
  }
  // Rings: each followed until it closes, its link ends or reaches a side
  // already traced, at most kMaxRingSteps steps.
  NewChainNumber(State);
  std::vector<TVec*> order;
  order.reserve(sides.size());
  for (TVec* first : sides) {
    if (first->Deleted) continue;
    const int32_t chain = State.MaxChainNumber;
    TVec* current = first;
    for (int32_t steps = 0;; ++steps) {
      current->Deleted = 1;
      current->Chain = chain;
      order.push_back(current);
      TVec* next = current->StartJunction;
      if (!next || next == first || next->Deleted || steps >= kMaxRingSteps) break;
      current = next;
    }
    NewChainNumber(State);
  }
  // The links were working data of the trace: none stays behind.
  for (TVec* v : order) v->StartJunction = v->EndJunction = nullptr, v->Deleted = 0;
  Refill(*this, order);
}

void TVecList::PutBackMerged(TVecList& merged, int32_t chain) {
  const std::vector<TVec*> sides = Elements(merged);
  if (std::any_of(sides.begin(), sides.end(), [](const TVec* v) { return v->StartJunction; }))
    merged.RetraceOutlines();
  while (merged.MergeCollinearSides()) {
  }
  ReplaceChain(merged, chain);
}

bool TVecList::AlignNeighbourChains(int32_t a, int32_t b, double tolerance, double p1x, double p1y,
                                    double p2x, double p2y) {
  PackList(*this);
  int32_t layer = -1;
  if (a < 0 || b < 0) {
    std::vector<TVec*> found;
    ChainsContaining(RoundHalfEven(p1x), RoundHalfEven(p1y), &found);
    ChainsContaining(RoundHalfEven(p2x), RoundHalfEven(p2y), &found);
    std::vector<std::pair<int32_t, int32_t>> chains;  // chain, layer
    for (const TVec* v : found)
      if (std::none_of(chains.begin(), chains.end(),
                       [v](const auto& c) { return c.first == v->Chain; }))
        chains.emplace_back(v->Chain, v->Layer);
    if (chains.size() == 2) {
      a = chains[0].first, b = chains[1].first;
      layer = std::max(chains[0].second, chains[1].second);
    } else if (chains.size() == 3) {
      const std::pair<size_t, size_t> pairs[] = {{0, 1}, {0, 2}, {1, 2}};
      const auto same = std::find_if(std::begin(pairs), std::end(pairs), [&](const auto& q) {
        return chains[q.first].second == chains[q.second].second;
      });
      if (same == std::end(pairs)) return false;
      a = chains[same->first].first, b = chains[same->second].first;
    } else {
      return false;
    }
  }
  if (a == b) return false;
  TVecList outline_a(Engine), outline_b(Engine);
  CopyChain(*this, a, outline_a);
  CopyChain(*this, b, outline_b);
  if (outline_a.Count() == 0 || outline_b.Count() == 0) return false;
  if (p1x < -65534) {
    outline_a.CenterOfMass(p1x, p1y);
    outline_b.CenterOfMass(p2x, p2y);
  }
  outline_a.SnapOutlines(outline_b, tolerance, p1x, p1y, p2x, p2y);
  outline_a.SplitAtVertices(outline_b);
  outline_b.SplitAtVertices(outline_a);
  outline_a.JoinAlongSharedSide(outline_b);
  if (layer >= 0) outline_a.SetLayerAll(layer);
  PutBackMerged(outline_a, a);
  ReplaceChain(outline_b, b);
  return true;
}

bool TVecList::ConnectThroughWall(double tolerance, double p1x, double p1y, double p2x,
                                  double p2y) {
  PackList(*this);
  const double m0x = (p1x + p2x) / 2, m0y = (p1y + p2y) / 2;
  if (CountChainsAt(m0x, m0y) == 0) return false;
  const int32_t gi = NearestLineAt(p1x, p1y), hi = NearestLineAt(p2x, p2y);
  if (gi < 0 || hi < 0) return false;
  const TVec& g = *GetVec(gi);
  const TVec& h = *GetVec(hi);
  if (g.Chain == h.Chain) return false;
  const double length = std::hypot(p2x - p1x, p2y - p1y);
  if (!(length > 1e-9)) return false;
  const double nx = (p1y - p2y) / length, ny = (p2x - p1x) / length;
  const double q1x = m0x + 12 * nx, q1y = m0y + 12 * ny;
  const double q2x = m0x - 12 * nx, q2y = m0y - 12 * ny;
  if (!g.FootWithinSegment(q1x, q1y) || !g.FootWithinSegment(q2x, q2y) ||
      !h.FootWithinSegment(q1x, q1y) || !h.FootWithinSegment(q2x, q2y))
    return false;
  // The passage: along g, across to h, along h and back across.
  const double xs[4] = {g.FootX(q1x, q1y), g.FootX(q2x, q2y), h.FootX(q2x, q2y), h.FootX(q1x, q1y)};
  const double ys[4] = {g.FootY(q1x, q1y), g.FootY(q2x, q2y), h.FootY(q2x, q2y), h.FootY(q1x, q1y)};
  // The joins below replace the rooms' elements: what is needed of g and h
  // is kept here.
  const double gnx = g.NX, gny = g.NY, hnx = h.NX, hny = h.NY;
  const std::string h_text = h.Text;
  const int32_t chain = NewChainNumber(State);
  const int32_t layer = std::clamp(State.Digitizer.Layer, 0, 255);
  // The passage carries a room's text: only sides with a text bound a room
  // for the point queries.
  for (int32_t k = 0; k < 4; ++k) {
    auto side = TVec::CreateLine(layer, xs[k], ys[k], xs[(k + 1) % 4], ys[(k + 1) % 4], 1);
    side->Chain = chain;
    side->Text = h_text;
    AddVec(std::move(side));
  }
  const double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
  const double c1x = (xs[1] + xs[2]) / 2, c1y = (ys[1] + ys[2]) / 2;
  const double c2x = (xs[3] + xs[0]) / 2, c2y = (ys[3] + ys[0]) / 2;
  if (!AlignNeighbourChains(-1, -1, tolerance, mx, my, mx, my)) {
    FreeChain(*this, chain);
    return false;
  }
  // The passage joins the room at p2, else the room at p1; a point on the
  // room's side of the wall when the given one lies in one chain only. The
  // passage is no such chain (a point in the wall lies in it), and a join
  // is one when a chain is gone afterwards.
  auto chains_at = [&](double x, double y) {
    std::vector<TVec*> found;
    ChainsContaining(RoundHalfEven(x), RoundHalfEven(y), &found);
    std::unordered_set<int32_t> chains;
    for (const TVec* v : found)
      if (v->Chain != chain) chains.insert(v->Chain);
    return chains.size();
  };
  auto chain_count = [&] {
    std::unordered_set<int32_t> chains;
    for (const TOwnedObject* item : Items)
      if (item) chains.insert(static_cast<const TVec*>(item)->Chain);
    return chains.size();
  };
  auto join_at = [&](double x, double y) {
    const size_t before = chain_count();
    return AlignNeighbourChains(-1, -1, tolerance, x, y, mx, my) && chain_count() < before;
  };
  auto join_room = [&](double px, double py, double wnx, double wny) {
    if (chains_at(px, py) > 1) return join_at(px, py);
    for (const double sign : {1.0, -1.0}) {
      const double x = px + sign * 32 * wnx, y = py + sign * 32 * wny;
      if (chains_at(x, y) >= 2) return join_at(x, y);
    }
    return false;
  };
  if (!join_room(p2x, p2y, hnx, hny) && !join_room(p1x, p1y, gnx, gny)) return false;
  // The passage is part of that room now and takes its text (the room's
  // sides lead the joined outline).
  if (const int32_t joined = NearestLineAt(c1x, c1y); joined >= 0) {
    const int32_t room = GetVec(joined)->Chain;
    const TVec* lead = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
      TVec& v = *GetVec(i);
      if (v.Chain != room) continue;
      if (!lead) lead = &v;
      v.Text = lead->Text;
    }
  }
  // The two sides across the wall are pulled together to one pixel.
  const bool across_x = std::fabs(c1x - c2x) > std::fabs(c1y - c2y);
  const double ox = across_x ? 1 : 0, oy = across_x ? 0 : 1;
  const bool c2_first = across_x ? c1x < c2x : c1y < c2y;
  const double fx = c2_first ? c2x : c1x, fy = c2_first ? c2y : c1y;
  const double sx = c2_first ? c1x : c2x, sy = c2_first ? c1y : c2y;
  ShiftChainSide(nullptr, fx, fy, mx + ox, my + oy, 0, 0);
  ShiftChainSide(nullptr, sx, sy, mx, my, 0, 0);
  return true;
}
