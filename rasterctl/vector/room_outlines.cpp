// Room outline editing: merging consecutive collinear sides of one chain.
#include <cmath>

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
    // Same direction of travel, not only the same line: a side that runs
    // back over its predecessor is no continuation of it.
    const double cross = a.NX * b.NY - a.NY * b.NX;
    const double dot = a.NX * b.NX + a.NY * b.NY;
    if (std::fabs(cross) >= 1e-4 || dot <= 0 || std::fabs(a.D - b.D) >= 1e-4) continue;
    b.X1 = a.X1, b.Y1 = a.Y1;
    b.UpdateBounds();
    a.Deleted = 1;
    merged = true;
  }
  if (merged) PurgeDeleted();
  UpdateBounds();
  return merged;
}
