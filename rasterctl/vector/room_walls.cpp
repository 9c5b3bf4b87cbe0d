// Walls from room outlines ("Wände", "Erzeugen"): the sides of neighbouring
// room and floor outlines snapped onto each other, and the outlines turned
// into wall outlines on their own layer.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

bool IsOutlineLayer(int32_t layer) {
  return layer >= 3 && layer <= 5;
}

// The first element's layer stands for the whole chain.
bool IsOutline(const TVecList& chain) {
  return chain.Count() > 0 && chain.GetVec(0) && IsOutlineLayer(chain.GetVec(0)->Layer);
}

// The x ranges of the two chains overlap, with the margin.
bool OverlapInX(TVecList& a, TVecList& b, double margin) {
  // Earlier snaps may have moved sides, so the bounds are renewed before each comparison.
  a.UpdateBounds();
  b.UpdateBounds();
  return a.XMin <= b.XMax + margin && b.XMin <= a.XMax + margin;
}

// A setting of 0 still works as 1.
double WallTolerance(const TVectorState& state) {
  return std::clamp(state.Digitizer.WallTolerance, 1, 63);
}

bool SnapPair(TVecList& later, TVecList& earlier, double tolerance) {
  double lx, ly, ex, ey;
  later.CenterOfMass(lx, ly);
  earlier.CenterOfMass(ex, ey);
  return later.SnapOutlines(earlier, tolerance, lx, ly, ex, ey);
}

}  // namespace

void TVecList::SnapAllOutlines() {
  PackList(*this);
  const double t = WallTolerance(State);
  auto poly = TPolyList::CreateFromVecList(*this);
  // Each pair is met once, with the later chain's sides tried first, so between equally long sides
  // the later one moves onto the earlier.
  for (int32_t k = 1; k < poly->Count(); ++k) {
    TVecList& later = *poly->GetChain(k);
    if (!IsOutline(later)) continue;
    for (int32_t l = 0; l < k; ++l) {
      TVecList& earlier = *poly->GetChain(l);
      if (IsOutline(earlier) && OverlapInX(later, earlier, t + 1)) SnapPair(later, earlier, t);
    }
  }
  poly->MoveAllTo(*this);
  UpdateBounds();
}

void TVecList::MakeWalls() {
  PackList(*this);
  // Adding the largest chain number lifts the copies above the originals: chains 1 to 3 become 4
  // to 6. The sum is 64-bit and capped so that it cannot overflow.
  int64_t raise = 0;
  for (TOwnedObject* item : Items)
    raise = std::max<int64_t>(raise, static_cast<TVec*>(item)->Chain);
  TVecList walls(Engine);
  int64_t largest = std::numeric_limits<int32_t>::min();
  for (TOwnedObject* item : Items) {
    const TVec& v = *static_cast<TVec*>(item);
    if (!IsOutlineLayer(v.Layer)) continue;
    auto copy = TVec::CreateCopy(v);
    copy->Layer = kLayerWalls;
    const int64_t chain = std::min<int64_t>(int64_t{v.Chain} + raise, INT32_MAX);
    copy->Chain = static_cast<int32_t>(chain);
    copy->Text.clear();
    largest = std::max(largest, chain);
    walls.AddVec(std::move(copy));
  }
  // Leaves before the chain counter or any original is touched.
  if (walls.Count() == 0) return;
  // New chain numbers (the traced rings) lie above the copies'.
  State.MaxChainNumber = static_cast<int32_t>(
      std::min<int64_t>(std::max<int64_t>(State.MaxChainNumber, largest) + 1, INT32_MAX));
  const double t = WallTolerance(State);
  auto poly = TPolyList::CreateFromVecList(walls);
  for (int32_t k = poly->Count() - 1; k >= 0; --k) {
    TVecList& a = *poly->GetChain(k);
    a.Modified = 0;
    for (int32_t l = k - 1; l >= 0; --l) {
      TVecList& b = *poly->GetChain(l);
      // SnapPair also returns true for sides that already coincide, so rooms sharing a wall line
      // are still split below.
      if (!OverlapInX(a, b, t + 1) || !SnapPair(a, b, t)) continue;
      // Both chains are split before FindSharedSide runs, since either may have corners along the
      // other's side.
      a.SplitAtVertices(b);
      b.SplitAtVertices(a);
      a.FindSharedSide(b);
    }
  }
  poly->MoveAllTo(walls);
  walls.RetraceOutlines();
  // One pass can leave a pair over: if a ring's first side was merged into its second, the last
  // side meets a deleted neighbour and is skipped until the next pass.
  for (int32_t k = 0; k < 3 && walls.MergeCollinearSides(); ++k) {
  }
  MoveAllFrom(walls, false);
  // The originals go only after their copies have become walls; layer 3 outlines stay.
  for (int32_t i = 0; i < Count(); ++i)
    if (TVec* v = GetVec(i); v && (v->Layer == kLayerRoomOutline || v->Layer == kLayerFloorOutline))
      FreeItem(i);
  PackList(*this);
  // The copies inherited the marks of their originals.
  MarkAll(0);
  UpdateBounds();
}
