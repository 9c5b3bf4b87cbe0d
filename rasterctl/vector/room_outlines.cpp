// Room outline editing: snapping the sides of neighbouring outlines onto
// each other, merging consecutive collinear sides of one chain, putting
// chains back, making outlines orthogonal, and the one-step undo copy.
#include <cmath>
#include <memory>

#include "rasterctl/vector/vector_list.h"

bool TVecList::MergeCollinearSides() {
  const int32_t n = Count();
  if (n < 2) return false;
  for (int32_t i = 0; i < n; ++i) GetVec(i)->Deleted = 0;
  bool merged = false;
  for (int32_t i = 0; i < n; ++i) {
    TVec& a = *GetVec(i);
    TVec& b = *GetVec((i + 1) % n);
    if (&a == &b || a.Deleted || b.Deleted || !a.IsLine() || !b.IsLine()) continue;
    if (a.Chain != b.Chain) continue;
    // One line, and the same direction of travel: a side that runs back
    // over its predecessor is no continuation of it. The ends decide, not
    // the sign of the normals: a reversed outline or a side snapped onto a
    // neighbour's line keeps a normal that points the other way.
    const double cross = a.NX * b.NY - a.NY * b.NX;
    const double travel = (a.X2 - a.X1) * (b.X2 - b.X1) + (a.Y2 - a.Y1) * (b.Y2 - b.Y1);
    if (std::fabs(cross) >= 1e-4 || travel <= 0 || a.CurveDistance(b.X1, b.Y1) >= 1e-4 ||
        a.CurveDistance(b.X2, b.Y2) >= 1e-4)
      continue;
    b.X1 = a.X1, b.Y1 = a.Y1;
    b.UpdateBounds();
    a.Deleted = 1;
    merged = true;
  }
  if (merged) PurgeDeleted();
  UpdateBounds();
  return merged;
}

bool SnapSideOntoNeighbour(TVecList& list, const TVec& fixed, const TVec& moved, double cx,
                           double cy, double tolerance) {
  if (!fixed.IsLine() || !moved.IsLine()) return false;
  if (moved.Length() > fixed.Length()) return false;
  if (std::fabs(std::fabs(fixed.NX) - std::fabs(moved.NX)) >= 0.1) return false;
  if (fixed.CurveDistance(moved.X1, moved.Y1) > tolerance ||
      fixed.CurveDistance(moved.X2, moved.Y2) > tolerance)
    return false;
  if (!fixed.HitTest(moved.X1, moved.Y1, tolerance) &&
      !fixed.HitTest(moved.X2, moved.Y2, tolerance))
    return false;
  // The moved side must face the fixed one: its outline lies behind it.
  if (!(fixed.CurveDistance(cx, cy) > fixed.CurveDistance(moved.X1, moved.Y1))) return false;
  const double mx = (moved.X1 + moved.X2) / 2, my = (moved.Y1 + moved.Y2) / 2;
  list.ShiftChainSide(nullptr, mx, my, fixed.FootX(mx, my), fixed.FootY(mx, my), fixed.NX,
                      fixed.NY);
  return true;
}

bool TVecList::SnapOutlines(TVecList& other, double tolerance, double cx, double cy,
                            double other_cx, double other_cy) {
  bool moved = false;
  for (int32_t i = 0; i < Count(); ++i)
    for (int32_t j = 0; j < other.Count(); ++j)
      moved |= SnapSideOntoNeighbour(*this, *other.GetVec(j), *GetVec(i), cx, cy, tolerance);
  for (int32_t j = 0; j < other.Count(); ++j)
    for (int32_t i = 0; i < Count(); ++i)
      moved |=
          SnapSideOntoNeighbour(other, *GetVec(i), *other.GetVec(j), other_cx, other_cy, tolerance);
  return moved;
}

TVec* TVecList::NextCyclic(const TVec* element) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetVec(i) == element) return GetVec((i + 1) % Count());
  return nullptr;
}

void TVecList::ReplaceChain(TVecList& elements, int32_t chain) {
  PackList(*this);
  std::vector<TVec*> kept;
  int32_t place = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    if (v->Chain == chain) {
      if (place < 0) place = static_cast<int32_t>(kept.size());
      delete v;
    } else {
      kept.push_back(v);
    }
  }
  ReleaseAll();
  if (place < 0) place = static_cast<int32_t>(kept.size());
  std::vector<TVec*> added;
  for (int32_t i = 0; i < elements.Count(); ++i)
    if (TVec* v = elements.GetVec(i)) added.push_back(v);
  elements.ReleaseAll();
  kept.insert(kept.begin() + place, added.begin(), added.end());
  for (TVec* v : kept) BorrowVec(v);
  UpdateBounds();
}

void TVecList::OrthogonalizeOutlines() {
  auto poly = TPolyList::CreateFromVecList(*this);
  for (int32_t k = 0; k < poly->Count(); ++k) {
    TVecList& chain = *poly->GetChain(k);
    const bool closed = chain.IsClosed();
    chain.SetWidthAll(16);
    chain.SnapToMainAxesAll(5, 0, 0);
    chain.SetWidthAll(1);
    chain.JoinCorners(closed);
  }
  poly->MoveAllTo(*this);
}

void TVecList::SaveUndo() {
  UndoList = std::make_unique<TVecList>(Engine);
  for (int32_t i = 0; i < Count(); ++i)
    if (const TVec* v = GetVec(i)) UndoList->AddVec(TVec::CreateCopy(*v));
}

bool TVecList::RestoreUndo() {
  if (!UndoList) return false;
  FreeAll();
  MoveAllFrom(*UndoList, false);
  UndoList.reset();
  UpdateBounds();
  return true;
}

void TVecList::ClearUndo() {
  UndoList.reset();
}
