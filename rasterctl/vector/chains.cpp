// Polylines and chains: the chain container TPolyList, the linking of
// element ends, the orienting and marking of closed loops, the point-in-room
// queries and the layers by line width.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"

// --- TPolyList ----------------------------------------------------------------

std::unique_ptr<TPolyList> TPolyList::CreateFromVecList(TVecList& list) {
  auto poly = std::make_unique<TPolyList>(list.Engine);
  TVecList* current = nullptr;
  for (TOwnedObject* item : list.Items) {
    if (!item) continue;
    TVec* v = static_cast<TVec*>(item);
    if (!current || v->Chain != current->ChainNumber) {
      poly->chains_.push_back(std::make_unique<TVecList>(list.Engine));
      current = poly->chains_.back().get();
      current->Borrowing = true;
      current->ChainNumber = v->Chain;
    }
    current->BorrowVec(v);
  }
  list.Items.clear();
  for (auto& chain : poly->chains_) chain->UpdateBounds();
  return poly;
}

void TPolyList::MoveAllTo(TVecList& list) {
  for (auto& chain : chains_) {
    for (TOwnedObject* item : chain->Items)
      if (item) list.Add(item);
    chain->Items.clear();
  }
}

TPolyList::~TPolyList() {
  // The chains only borrow; elements still in them are freed here, so that
  // none is lost when a caller did not move them back.
  for (auto& chain : chains_) chain->Borrowing = false;
}

void ReverseElement(TVec& v) {
  std::swap(v.X1, v.X2);
  std::swap(v.Y1, v.Y2);
  std::swap(v.StartJunction, v.EndJunction);
  if (v.Kind == kVecArc)
    v.Kind = kVecReversedArc;
  else if (v.Kind == kVecReversedArc)
    v.Kind = kVecArc;
}

// --- Linking ---------------------------------------------------------------------

void TVecList::LinkEndpoints(bool lines_only, bool relink, double tolerance) {
  PackList(*this);
  const int32_t n = Count();
  for (int32_t i = 0; i < n; ++i) {
    TVec* v = GetVec(i);
    v->StartJunction = v->EndJunction = nullptr;
    v->Marked = 0;
  }
  auto takes_part = [lines_only](const TVec& v) {
    return !v.IsCircle() && !(lines_only && v.IsRound());
  };
  auto near = [tolerance](double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by) < tolerance;
  };
  for (int32_t ei = n - 1; ei >= 0; --ei) {
    TVec* e = GetVec(ei);
    if (!takes_part(*e)) continue;
    for (int32_t fi = ei - 1; fi >= 0; --fi) {
      TVec* f = GetVec(fi);
      if (e->StartsBelow(*f, 16)) break;
      if (!takes_part(*f)) continue;
      if (!relink && f->StartJunction && f->EndJunction) continue;
      if (e->SeparatedInX(*f, 16)) continue;
      if (relink && std::fabs(e->NX * f->NX) > 1e-9) continue;
      if (!relink && e->StartJunction && e->EndJunction) break;
      if (!e->StartJunction || relink) {
        if (near(e->X1, e->Y1, f->X1, f->Y1)) {
          e->StartJunction = f, f->StartJunction = e;
        } else if (near(e->X1, e->Y1, f->X2, f->Y2)) {
          e->StartJunction = f, f->EndJunction = e;
        }
      }
      if (!e->EndJunction || relink) {
        if (near(e->X2, e->Y2, f->X2, f->Y2)) {
          e->EndJunction = f, f->EndJunction = e;
        } else if (near(e->X2, e->Y2, f->X1, f->Y1)) {
          e->EndJunction = f, f->StartJunction = e;
        }
      }
    }
  }
}

void TVecList::MarkClosedLoops() {
  PackList(*this);
  const int32_t n = Count();
  std::unordered_map<const TVec*, int32_t> index;
  index.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) index.emplace(GetVec(i), i);
  // walk[i]: the walk that reached element i (-1: none yet). A walk stops
  // at an element an earlier walk reached: from there on the elements are
  // already oriented and the earlier walk's end holds, which never comes
  // back to this walk's start; a walk that closes has passed the whole
  // loop, every element of which would close its own walk. So every
  // element is passed once, and a ring that does not pass the start ends
  // the walk as well.
  std::vector<int32_t> walk(static_cast<size_t>(n), -1);
  for (int32_t ei = n - 1; ei >= 0; --ei) {
    if (walk[static_cast<size_t>(ei)] >= 0) continue;
    TVec* e = GetVec(ei);
    walk[static_cast<size_t>(ei)] = ei;
    TVec* previous = e;
    TVec* next = e->EndJunction;
    bool closed = false;
    std::vector<TVec*> passed{e};
    for (int32_t steps = 0; next && steps < n; ++steps) {
      if (next == e) {
        closed = true;
        break;
      }
      auto it = index.find(next);
      if (it == index.end()) break;  // a link out of the list
      int32_t& seen = walk[static_cast<size_t>(it->second)];
      if (seen >= 0) break;
      seen = ei;
      if (next->EndJunction == previous) ReverseElement(*next);
      passed.push_back(next);
      previous = next;
      next = next->EndJunction;
    }
    // A walk from any element of a closed loop comes back to it.
    if (closed)
      for (TVec* v : passed) v->Layer = kLayerClosedPolyline;
  }
}

// --- Point in chain -------------------------------------------------------------------

TVec* TVecList::ChainsContaining(int32_t x, int32_t y, std::vector<TVec*>* result) {
  struct TChainCount {
    int32_t right = 0;  // crossings at or right of the point
  };
  std::unordered_map<int32_t, TChainCount> counts;
  std::vector<TVec*> crossing;
  for (TOwnedObject* item : Items) {
    if (!item) continue;
    TVec* v = static_cast<TVec*>(item);
    if (!v->IsLine() || v->Text.empty() || !(std::fabs(v->NX) > 1e-9)) continue;
    if (!(v->YMin <= y && y < v->YMax)) continue;
    const double xc = (v->D - y * v->NY) / v->NX;
    if (!(x > xc)) ++counts[v->Chain].right;
    crossing.push_back(v);
  }
  TVec* best = nullptr;
  double best_d = 0;
  for (TVec* v : crossing) {
    if (counts[v->Chain].right % 2 == 0) continue;
    if (result) result->push_back(v);
    const double d = std::fabs(v->D - x * v->NX - y * v->NY);
    if (!best || d < best_d) best = v, best_d = d;
  }
  for (TOwnedObject* item : Items)
    if (item) {
      static_cast<TVec*>(item)->Deleted = 0;
      static_cast<TVec*>(item)->Pieces = 1;
    }
  return best;
}

std::string TVecList::ChainTextAt(int32_t x, int32_t y, std::vector<TVec*>* result) {
  const TVec* v = ChainsContaining(x, y, result);
  return v ? v->Text : std::string();
}

int32_t TVecList::ChainNumberAt(int32_t x, int32_t y, std::vector<TVec*>* result) {
  const TVec* v = ChainsContaining(x, y, result);
  return v ? v->Chain : -1;
}

int32_t TVecList::CountChainsAt(double x, double y) {
  std::vector<TVec*> found;
  ChainsContaining(RoundHalfEven(x), RoundHalfEven(y), &found);
  int32_t chains = 0;
  for (size_t i = 0; i < found.size(); ++i)
    if (i == 0 || found[i]->Chain != found[i - 1]->Chain) ++chains;
  return chains;
}

// --- Line width classes -------------------------------------------------------------------

void TVecList::ClassifyLineWidths(int32_t classes) {
  double H[52] = {};
  int32_t W = 0;
  auto classified = [](const TVec& v) { return v.Layer >= 1 && v.Layer <= 6; };
  for (TOwnedObject* item : Items) {
    if (!item) continue;
    const TVec& v = *static_cast<TVec*>(item);
    if (!classified(v)) continue;
    const int32_t w = std::min(RoundHalfEven(v.Width), 50);
    if (w <= 0) continue;
    H[w] += v.Length();
    W = std::max(W, w);
  }
  std::vector<int32_t> peaks;
  std::vector<double> weight(52, 0.0);
  for (int32_t j = 1; j <= W; ++j) {
    const bool left = j == 1 || H[j] > H[j - 1];
    const bool right = j == W || H[j] > H[j + 1];
    if (left && right) peaks.push_back(j), weight[static_cast<size_t>(j)] = H[j];
  }
  // Two peaks two apart from width 6 on are one peak between them.
  for (size_t i = 0; i + 1 < peaks.size(); ++i) {
    const int32_t j = peaks[i];
    if (j >= 6 && peaks[i + 1] == j + 2) {
      weight[static_cast<size_t>(j + 1)] =
          weight[static_cast<size_t>(j)] + weight[static_cast<size_t>(j + 2)];
      peaks[i] = j + 1;
      peaks.erase(peaks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
  }
  std::vector<int32_t> kept;
  const size_t n = static_cast<size_t>(std::max(classes, 0));
  for (int32_t p : peaks) {
    if (kept.size() < n) {
      kept.push_back(p);
      continue;
    }
    if (kept.empty()) break;
    auto smallest = std::min_element(kept.begin(), kept.end(), [&](int32_t a, int32_t b) {
      return weight[static_cast<size_t>(a)] < weight[static_cast<size_t>(b)];
    });
    if (weight[static_cast<size_t>(p)] > weight[static_cast<size_t>(*smallest)]) {
      kept.erase(smallest);
      kept.push_back(p);
    }
  }
  for (TOwnedObject* item : Items) {
    if (!item) continue;
    TVec& v = *static_cast<TVec*>(item);
    if (!classified(v)) continue;
    if (kept.empty()) {
      v.Layer = 0;
      continue;
    }
    size_t i = 0;
    while (i < kept.size() && kept[i] < v.Width) ++i;
    if (i == kept.size()) {
      v.Layer = static_cast<uint8_t>(kept.size());
    } else if (i > 0 && v.Width < (kept[i - 1] + kept[i]) / 2.0) {
      v.Layer = static_cast<uint8_t>(i);
    } else {
      v.Layer = static_cast<uint8_t>(i + 1);
    }
  }
}
