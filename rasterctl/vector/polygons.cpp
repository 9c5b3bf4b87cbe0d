// Room polygons: chain runs of a vector list (finding, deleting, selecting
// and reversing them), their areas, the area table and the scale from
// nominal values, rectangle chains, selection by rectangle and the painting
// of the closed polygons under the vectors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/room_texts.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

// Gives 0 for an empty list, so the result plus one is a free positive chain number in this list.
int32_t TVecList::MaxChain() const {
  int32_t m = 0;
  for (int32_t i = 0; i < Count(); ++i) m = std::max(m, GetVec(i)->Chain);
  return m;
}

// A run is a stretch of neighbouring elements with the same Chain; the same number further off in
// the list belongs to another run. An index outside the list comes back unchanged, so callers have
// to check it themselves.
int32_t TVecList::ChainRunStart(int32_t index) const {
  if (index < 0 || index >= Count()) return index;
  const int32_t chain = GetVec(index)->Chain;
  while (index > 0 && GetVec(index - 1)->Chain == chain) --index;
  return index;
}

int32_t TVecList::ChainRunEnd(int32_t index) const {
  if (index < 0 || index >= Count()) return index;
  const int32_t chain = GetVec(index)->Chain;
  while (index + 1 < Count() && GetVec(index + 1)->Chain == chain) ++index;
  return index;
}

// A chain is addressed by the start point of its first element, rounded to whole pixels. Elements
// that merely continue a run are passed over, and the first match in list order wins. Returns -1
// when no run starts there.
int32_t TVecList::ChainStartAt(int32_t x, int32_t y) const {
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec* v = GetVec(i);
    if (i > 0 && GetVec(i - 1)->Chain == v->Chain) continue;
    if (RoundHalfEven(v->X1) == x && RoundHalfEven(v->Y1) == y) return i;
  }
  return -1;
}

void TVecList::DeleteLastChain() {
  if (Count() == 0) return;
  // Read before the loop, which frees the last element too. Elements elsewhere in the list with
  // this number go as well, not just the final run.
  const int32_t chain = LastVec()->Chain;
  for (int32_t i = 0; i < Count(); ++i)
    if (GetVec(i) && GetVec(i)->Chain == chain) FreeItem(i);
  PackList(*this);
}

// Removes the run that starts at the point and, with it, the selected elements anywhere in the
// list. When no run starts there nothing is deleted, not even the selection.
void TVecList::DeleteChainAt(int32_t x, int32_t y) {
  const int32_t first = ChainStartAt(x, y);
  if (first < 0) return;
  // Both ends are fixed before anything is freed. The list is packed only after the loop, so the
  // indices stay valid while it runs.
  const int32_t last = ChainRunEnd(first);
  for (int32_t i = 0; i < Count(); ++i)
    if ((i >= first && i <= last) || GetVec(i)->Selection > 1) FreeItem(i);
  PackList(*this);
}

// Exchanges two runs of possibly different length and keeps what lies between them in order: A1 A2
// M B1 becomes B1 M A1 A2. The selection is cleared even when one of the points finds no chain.
void TVecList::SwapChains(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  for (int32_t i = 0; i < Count(); ++i) GetVec(i)->Selection = 0;
  int32_t a = ChainStartAt(x1, y1), b = ChainStartAt(x2, y2);
  if (a < 0 || b < 0 || a == b) return;
  // With a before b the three slices follow one another without overlap; the middle one may be
  // empty.
  if (a > b) std::swap(a, b);
  const int32_t a_end = ChainRunEnd(a), b_end = ChainRunEnd(b);
  // [a .. a_end] [between] [b .. b_end] becomes [b run] [between] [a run].
  std::vector<TOwnedObject*> run_a(Items.begin() + a, Items.begin() + a_end + 1);
  std::vector<TOwnedObject*> between(Items.begin() + a_end + 1, Items.begin() + b);
  std::vector<TOwnedObject*> run_b(Items.begin() + b, Items.begin() + b_end + 1);
  std::vector<TOwnedObject*> joined;
  joined.insert(joined.end(), run_b.begin(), run_b.end());
  joined.insert(joined.end(), between.begin(), between.end());
  joined.insert(joined.end(), run_a.begin(), run_a.end());
  // The three parts together are as long as the stretch they came from, so they fit exactly over a
  // to b_end and nothing behind them moves.
  std::copy(joined.begin(), joined.end(), Items.begin() + a);
}

// Takes the second chain out and puts it beside the first, on the side it has to cross to get
// there. For chains A B C, moving C to A gives C A B, and moving A to C gives B C A.
void TVecList::MoveChainNextTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  for (int32_t i = 0; i < Count(); ++i) GetVec(i)->Selection = 0;
  const int32_t first = ChainStartAt(x1, y1), moved = ChainStartAt(x2, y2);
  if (first < 0 || moved < 0 || first == moved) return;
  const int32_t moved_end = ChainRunEnd(moved);
  // The pointers are copied before the erase, which would otherwise lose the only record of the
  // run in the list.
  std::vector<TOwnedObject*> run(Items.begin() + moved, Items.begin() + moved_end + 1);
  const bool first_earlier = first < moved;
  Items.erase(Items.begin() + moved, Items.begin() + moved_end + 1);
  // The first run's place after the removal.
  const int32_t target =
      first_earlier ? first : ChainRunEnd(first - static_cast<int32_t>(run.size())) + 1;
  Items.insert(Items.begin() + target, run.begin(), run.end());
}

// Flags the chain through Marked, not Selection, and returns its bounding box. When no chain
// starts at the point the box stays inverted, with left greater than right, which a caller can
// test for.
void TVecList::SelectChain(int32_t x, int32_t y, TRect& rect) {
  rect = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), -65535, -65535};
  for (int32_t i = 0; i < Count(); ++i) GetVec(i)->Selection = 0, GetVec(i)->Marked = 0;
  const int32_t first = ChainStartAt(x, y);
  if (first < 0) return;
  for (int32_t i = first; i <= ChainRunEnd(first); ++i) {
    TVec* v = GetVec(i);
    v->Marked = 1;
    rect.left = std::min(rect.left, v->XMin), rect.top = std::min(rect.top, v->YMin);
    rect.right = std::max(rect.right, v->XMax), rect.bottom = std::max(rect.bottom, v->YMax);
  }
}

// Turning the order alone would leave the elements pointing the old way, so their ends are swapped
// too: A to B, B to C becomes C to B, B to A, and each end still meets the next start. The sign of
// ChainArea flips with it. A range that is invalid is ignored.
void TVecList::ReverseRun(int32_t first, int32_t last) {
  if (first < 0 || last >= Count() || first > last) return;
  std::reverse(Items.begin() + first, Items.begin() + last + 1);
  for (int32_t i = first; i <= last; ++i) {
    TVec* v = GetVec(i);
    std::swap(v->X1, v->X2);
    std::swap(v->Y1, v->Y2);
  }
}

// Signed area by the cross products of successive start points, the last one closing back to the
// first. The square (0,0), (10,0), (10,10), (0,10) sums to 200 and gives 100 at scale 1, or -100
// when run the other way. The index should be the start of a run, as summing begins there.
double TVecList::ChainArea(int32_t index, double scale) const {
  if (index < 0 || index >= Count()) return 0;
  const int32_t last = ChainRunEnd(index);
  // One or two elements enclose nothing, so the length of the element at index is returned
  // instead. It takes the scale once, where an area takes it squared.
  if (last - index + 1 < 3) return GetVec(index)->Length() * scale;
  double sum = 0;
  for (int32_t i = index; i <= last; ++i) {
    const TVec* a = GetVec(i);
    const TVec* b = GetVec(i == last ? index : i + 1);
    sum += a->X1 * b->Y1 - b->X1 * a->Y1;
  }
  return sum / 2 * scale * scale;
}

double TVecList::ChainAreaAbs(int32_t index, double scale) const {
  return std::fabs(ChainArea(index, scale));
}

// Writes one row per run under the header row and renumbers the chains from chain_base + 1 in list
// order. With chain_base 100, elements of chains 7, 7, 9 become 101, 101, 102. Residual receives
// the plain room number.
void TVecList::BuildAreaTable(TStringGrid& grid, int32_t decimals, double scale,
                              int32_t chain_base) {
  grid.SetSize(12, 2);
  grid.ClearRow(1);
  int32_t k = 0;
  std::vector<int32_t> rows(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    if (i == 0 || v->Chain != GetVec(i - 1)->Chain) {
      ++k;
      // The last row is the blank one waiting to be filled; AddRow below supplies the next.
      const int32_t row = grid.RowCount() - 1;
      grid.ClearRow(row);
      grid.SetCell(0, row, RoomNumber(k));
      grid.SetCell(2, row, FormatFixed(ChainAreaAbs(i, scale), std::clamp(decimals, 0, 20), ','));
      // The start point is rounded just as ChainStartAt rounds it, so these two cells are enough
      // to find the chain again.
      grid.SetCell(9, row, std::to_string(RoundHalfEven(v->X1)));
      grid.SetCell(10, row, std::to_string(RoundHalfEven(v->Y1)));
      grid.AddRow();
    }
    rows[static_cast<size_t>(i)] = k;
  }
  // A second pass, because the first one detects a new run by comparing Chain with the neighbour
  // before; renumbering on the way would upset that test.
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    v->Residual = rows[static_cast<size_t>(i)];
    v->Chain = chain_base + rows[static_cast<size_t>(i)];
  }
  // Drops the blank row left by the last AddRow. Without chains the header and one blank row
  // remain.
  if (grid.RowCount() > 2) grid.SetRowCount(grid.RowCount() - 1);
}

// Compares measured values with the nominal ones typed into a column and derives a factor for x
// and y. Chain k belongs to grid row k + 1, below the header. Cells that are unreadable or
// practically zero are skipped, and a later chain replaces the factor an earlier one gave.
void TVecList::ScaleFromNominal(const TGeoRef& georef, const TStringGrid& grid, int32_t column,
                                double& x_factor, double& y_factor) {
  x_factor = y_factor = 1;
  bool steep = false, flat = false, area = false;
  double common = 1;
  auto poly = TPolyList::CreateFromVecList(*this);
  for (int32_t k = 0; k < poly->Count(); ++k) {
    const TVecList& chain = *poly->GetChain(k);
    std::string cell = grid.Cell(column, k + 1);
    double nominal;
    if (!ParseDecimal(cell, nominal, ',') && !ParseDecimal(cell, nominal, '.')) continue;
    if (std::fabs(nominal) < 1e-4 || chain.Count() == 0) continue;
    if (chain.Count() <= 2) {
      const TVec* v = chain.GetVec(0);
      const double world = std::hypot(georef.PixelToWorldX(v->X2) - georef.PixelToWorldX(v->X1),
                                      georef.PixelToWorldY(v->Y2) - georef.PixelToWorldY(v->Y1));
      const double ratio = std::fabs(world / nominal);
      if (ratio < 1e-4) continue;
      // A normal pointing mostly along x belongs to a steep line, whose length says something
      // about the y scale; a flat line settles x.
      if (std::fabs(v->NX) >= std::fabs(v->NY)) {
        y_factor = ratio, steep = true;
      } else {
        x_factor = ratio, flat = true;
      }
    } else {
      const double ratio = chain.ChainAreaAbs(0, georef.UnitsPerPixel) / nominal;
      if (ratio < 1e-4) continue;
      // An area grows with the square of the scale: 121 measured against 100 nominal is 1.21,
      // which makes a factor of 1.1.
      common = std::sqrt(ratio), area = true;
    }
  }
  // The loop above skips with continue and does not return, so the chains reach this call in every
  // case.
  poly->MoveAllTo(*this);
  // One known direction also serves for the other. Lengths take precedence over areas: the area
  // factor counts only when neither a steep nor a flat line gave a value.
  if (steep && !flat) {
    x_factor = y_factor;
  } else if (flat && !steep) {
    y_factor = x_factor;
  } else if (!steep && !flat) {
    x_factor = y_factor = area ? common : 1;
  }
}

namespace {

// The corners of the run that holds the element are joined again.
void JoinRunCorners(TVecList& list, int32_t index) {
  // The run holds pointers to the list's own elements, so the corners joined here change the list
  // itself.
  TVecList run(list.Engine);
  run.Borrowing = true;
  for (int32_t i = list.ChainRunStart(index); i <= list.ChainRunEnd(index); ++i)
    run.BorrowVec(list.GetVec(i));
  run.JoinCorners(true);
}

}  // namespace

// Gives the side nearest to the pick new end points. The line is derived from the ends first, then
// optionally snapped to the main axis, and the corners come last because they depend on the final
// position of the side.
void TVecList::SetChainSide(bool ortho, double pick_x, double pick_y, double x1, double y1,
                            double x2, double y2) {
  const int32_t i = NearestLineAt(pick_x, pick_y);
  if (i < 0) return;
  TVec& v = *GetVec(i);
  v.X1 = x1, v.Y1 = y1, v.X2 = x2, v.Y2 = y2;
  v.SetLineFromEnds();
  v.ProjectEndpoints(0);
  v.UpdateBounds();
  if (ortho) v.SnapToMainAxis(State.MainAngle);
  JoinRunCorners(*this, i);
}

void TVecList::ShiftChainSide(const TGeoRef* georef, double pick_x, double pick_y, double x,
                              double y, double nx, double ny) {
  const int32_t i = NearestLineAt(pick_x, pick_y);
  if (i < 0) return;
  TVec& v = *GetVec(i);
  // The given normal is used only when it has unit length; otherwise, as with (0, 0), the side
  // keeps its direction.
  if (std::fabs(std::hypot(nx, ny) - 1) <= 1e-9) v.NX = nx, v.NY = ny;
  // The former offset, measured along the normal the side has now.
  const double former = v.NX * v.X1 + v.NY * v.Y1;
  const double wanted = v.NX * x + v.NY * y;
  const double offset = State.Digitizer.SideOffset;
  // With a fixed side offset the target decides only the direction: from 100 with a step of 20, a
  // target at 130 gives 120, since 80 is further away. Without one the side goes through the
  // target itself.
  if (std::fabs(offset) > 1e-9) {
    const double step = georef ? georef->UnitsToPixels(offset) : offset;
    const double a = former + step, b = former - step;
    v.D = std::fabs(a - wanted) <= std::fabs(b - wanted) ? a : b;
  } else {
    v.D = wanted;
  }
  v.ProjectEndpoints(0);
  v.UpdateBounds();
  JoinRunCorners(*this, i);
}

void TVecList::AddRectangleChain(int32_t layer, int32_t chain, double ax, double ay, double bx,
                                 double by, double width) {
  if (chain < 1) chain = NewChainNumber(State);
  // Five points for four sides, the first repeated at the end, so that the chain closes exactly.
  const double xs[5] = {ax, bx, bx, ax, ax}, ys[5] = {ay, ay, by, by, ay};
  for (int i = 0; i < 4; ++i) {
    auto v = TVec::CreateLine(layer, xs[i], ys[i], xs[i + 1], ys[i + 1], width);
    v->Chain = chain;
    AddVec(std::move(v));
  }
}

// Selects whole chains: with touching set, one element overlapping the rectangle is enough;
// otherwise every element of the chain has to lie inside. The elements are judged singly by their
// bounds, then the chains are evened out.
void TVecList::SelectByRectangle(const TRect& r, bool touching) {
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    v->Marked = 0;
    v->Selection = 0;
    const bool overlaps =
        v->XMax >= r.left && v->XMin <= r.right && v->YMax >= r.top && v->YMin <= r.bottom;
    const bool inside =
        v->XMin >= r.left && v->XMax <= r.right && v->YMin >= r.top && v->YMax <= r.bottom;
    if (touching ? overlaps : inside) v->Selection = 2.0;
  }
  auto poly = TPolyList::CreateFromVecList(*this);
  for (int32_t k = 0; k < poly->Count(); ++k) {
    if (touching)
      poly->GetChain(k)->SpreadSelection();
    else
      poly->GetChain(k)->RequireFullSelection();
  }
  poly->MoveAllTo(*this);
}

void TVecList::SpreadSelection() {
  bool any = false;
  for (int32_t i = 0; i < Count(); ++i) any = any || GetVec(i)->Selection > 1;
  if (any)
    for (int32_t i = 0; i < Count(); ++i) GetVec(i)->Selection = 2.0;
}

void TVecList::RequireFullSelection() {
  bool all = true;
  for (int32_t i = 0; i < Count(); ++i) all = all && GetVec(i)->Selection > 1;
  if (!all)
    for (int32_t i = 0; i < Count(); ++i) GetVec(i)->Selection = 0;
}

// Fills the closed chains that reach into the visible area. Either a polygon is painted at once in
// a colour taken from its last element, or the polygons are gathered and painted together in one
// colour. The first element of the list decides for both cases whether this is a layer 0 list.
void TVecList::DrawChains(IVectorPainter& painter, int32_t off_x, const TRect& visible, double zoom,
                          int32_t off_y) {
  if (Count() == 0) return;
  static constexpr COLORREF kCategoryColours[6] = {RGB(255, 255, 255), RGB(127, 255, 127),
                                                   RGB(127, 127, 255), RGB(255, 255, 128),
                                                   RGB(255, 128, 0),   RGB(192, 192, 192)};
  static constexpr int32_t kCodeColours[24] = {11,  51,  91,  131, 171, 211, 23,  63,
                                               103, 143, 183, 223, 15,  55,  95,  135,
                                               175, 215, 27,  67,  107, 147, 187, 227};
  const TDigitizerView& d = State.Digitizer;
  const bool layer0 = GetVec(0)->Layer == 0;
  const bool by_category = !d.CaptureMode && !layer0;
  auto device = [&](double v, int32_t off) { return RoundHalfEven(v * zoom) - off; };
  std::vector<TDevicePolygon> accumulated;
  // The clip goes through the same zoom and offset as the corners, so that both are in device
  // coordinates.
  const TRect clip{device(visible.left, off_x), device(visible.top, off_y),
                   device(visible.right, off_x), device(visible.bottom, off_y)};
  for (int32_t first = 0; first < Count();) {
    const int32_t last = ChainRunEnd(first);
    TDevicePolygon polygon;
    // The box starts inverted, so the first element sets all four edges. It stays in list
    // coordinates, like the visible rectangle it is compared with.
    int32_t x0 = std::numeric_limits<int32_t>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (int32_t i = first; i <= last; ++i) {
      const TVec* v = GetVec(i);
      polygon.push_back({device(v->X1, off_x), device(v->Y1, off_y)});
      x0 = std::min(x0, v->XMin), y0 = std::min(y0, v->YMin);
      x1 = std::max(x1, v->XMax), y1 = std::max(y1, v->YMax);
    }
    const TVec* head = GetVec(first);
    const TVec* tail = GetVec(last);
    // The end of the last element has to meet the start of the first within 0.001; open runs are
    // not filled.
    const bool closed = std::hypot(head->X1 - tail->X2, head->Y1 - tail->Y2) <= 0.001;
    const bool overlaps =
        x1 >= visible.left && x0 <= visible.right && y1 >= visible.top && y0 <= visible.bottom;
    if (overlaps && head->Chain > 0 && closed) {
      if (by_category) {
        if (tail->Layer == 4 || tail->Layer == 7) {
          COLORREF colour;
          if (d.ColouringMode == 2) {
            const int64_t code = RoundHalfEven64(tail->CategoryIndex);
            // Codes start at 1 and repeat after 24: code 1 and code 25 both take the first entry.
            // Zero and below give white.
            colour = code <= 0 ? RGB(255, 255, 255) : DxfColorToRgb(kCodeColours[(code - 1) % 24]);
          } else {
            // A layer 7 chain with a negative Color counts as category 0. Categories outside 0 to
            // 5 would overrun the colour table and turn white instead.
            const int32_t category = tail->Layer == 7 && tail->Color < 0 ? 0 : tail->FitPos;
            colour =
                category >= 0 && category <= 5 ? kCategoryColours[category] : RGB(255, 255, 255);
          }
          painter.FillPolygons({polygon}, clip, colour, TPenMix::MaskPen);
        }
      } else {
        accumulated.push_back(std::move(polygon));
      }
    }
    first = last + 1;
  }
  if (by_category || accumulated.empty()) return;
  // The order of the tests is the precedence: grey for layer 0 wins over green for 0 and 90
  // degrees only, which wins over blue for ortho.
  COLORREF colour = RGB(255, 210, 210);
  if (layer0)
    colour = RGB(128, 128, 128);
  else if (d.OnGrid && d.Only0And90)
    colour = RGB(210, 255, 210);
  else if (d.OnGrid && d.Ortho)
    colour = RGB(210, 210, 255);
  painter.FillPolygons(accumulated, clip, colour, TPenMix::MaskPen);
}

// Drops elements shorter than 1e-4 and then merges collinear neighbours. Lists of fewer than three
// elements are left as they are.
void TVecList::RemoveTinyElements() {
  if (Count() < 3) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    v->Deleted = v->Length() < 1e-4 ? 1 : 0;
  }
  PurgeDeleted();
  // One merge can make the next possible, so it repeats until nothing merges or two elements are
  // left.
  while (Count() > 2 && MergeCollinearSides()) {
  }
}

namespace {

// Every chain of the list loses its tiny elements and collinear joints.
void RemoveTinyElementsPerChain(TVecList& list) {
  // Split into chains first, so that sides of different chains are not taken for neighbours and
  // merged.
  auto poly = TPolyList::CreateFromVecList(list);
  for (int32_t k = 0; k < poly->Count(); ++k) poly->GetChain(k)->RemoveTinyElements();
  poly->MoveAllTo(list);
}

// A working list borrowing the lines of the source that pass the test.
template <class Test>
void BorrowLines(TVecList& into, const TVecList& source, Test test) {
  for (int32_t i = 0; i < source.Count(); ++i)
    if (TVec* v = source.GetVec(i); v->IsLine() && test(*v)) into.BorrowVec(v);
}

// For unit normals this is the sine of the angle between the lines; below 0.1 they are parallel to
// within about 5.7 degrees.
double NormalCross(const TVec& a, const TVec& b) {
  return a.NX * b.NY - a.NY * b.NX;
}
// The cosine of the angle for unit normals; below 0.1 in size the lines are perpendicular to
// within about 5.7 degrees.
double NormalDot(const TVec& a, const TVec& b) {
  return a.NX * b.NX + a.NY * b.NY;
}

}  // namespace

// Lays the picked side onto the nearly parallel line nearest to the target, from this list or the
// other. Nothing changes when no side or no such line is found.
void TVecList::SnapSideToParallel(const TVecList& other, double pick_x, double pick_y,
                                  double target_x, double target_y, double tolerance) {
  const int32_t i = NearestLineAt(pick_x, pick_y);
  if (i < 0) return;
  TVec& side = *GetVec(i);
  TVecList candidates(Engine);
  candidates.Borrowing = true;
  auto parallel = [&](const TVec& v) {
    return &v != &side && std::fabs(NormalCross(v, side)) < 0.1;
  };
  BorrowLines(candidates, *this, parallel);
  BorrowLines(candidates, other, parallel);
  const int32_t c = candidates.NearestLineTo(-1, target_x, target_y, tolerance);
  if (c < 0) return;
  const TVec& model = *candidates.GetVec(c);
  // The side takes over the whole line, normal and offset, and so ends up exactly collinear with
  // the model. Its ends are still the old ones until they are projected.
  side.NX = model.NX, side.NY = model.NY, side.D = model.D;
  side.ProjectEndpoints(0);
  side.UpdateBounds();
  JoinRunCorners(*this, i);
  // Last, because joining the corners can shrink neighbouring sides to nothing. This may delete
  // elements, so neither side nor i may be used after it.
  RemoveTinyElementsPerChain(*this);
}

void TVecList::SnapCorner(const TVecList& other, double corner_x, double corner_y, double target_x,
                          double target_y, double tolerance) {
  // The side that starts at the corner and the one that ends there; at an open end just one of
  // them exists, which is enough.
  const int32_t a = NearestLineStart(corner_x, corner_y, tolerance);
  const int32_t b = NearestLineEnd(corner_x, corner_y, tolerance);
  if (a < 0 && b < 0) return;
  // The corner goes to the end point (start or end) nearest the target,
  // of this list or the other.
  bool found = false;
  double best = 0, px = 0, py = 0;
  // Both lists compete by distance. This list is asked first and the comparison is strict, so it
  // wins a tie.
  for (const TVecList* list : {static_cast<const TVecList*>(this), &other}) {
    const int32_t k = list->NearestLineEndpoint(target_x, target_y, tolerance);
    if (k < 0) continue;
    const TVec& v = *list->GetVec(k);
    const double ds = v.DistanceToStart(target_x, target_y);
    const double de = v.DistanceToEnd(target_x, target_y);
    const double d = std::min(ds, de);
    if (!found || d < best) {
      found = true, best = d;
      // The coordinates are copied, because the end point found may belong to one of the sides
      // changed below.
      px = ds <= de ? v.X1 : v.X2;
      py = ds <= de ? v.Y1 : v.Y2;
    }
  }
  if (!found) return;
  // Only the end at the corner moves and the line is recomputed from both ends, so the far corners
  // stay where they are while the sides turn.
  if (a >= 0) {
    TVec& v = *GetVec(a);
    v.X1 = px, v.Y1 = py;
    v.SetLineFromEnds();
    v.UpdateBounds();
  }
  if (b >= 0) {
    TVec& v = *GetVec(b);
    v.X2 = px, v.Y2 = py;
    v.SetLineFromEnds();
    v.UpdateBounds();
  }
  RemoveTinyElementsPerChain(*this);
}

// Shifts this list so that one of its corners falls on a corner of the other list. The move is a
// pure translation: a corner at (100, 50) meant for (103, 48) gives a shift of (3, -2). On false
// nothing has been moved, since every check comes before the move.
bool TVecList::AlignToOtherList(bool move_marked, bool also_selected, double x, double y,
                                double other_x, double other_y, double tolerance,
                                const TVecList& other) {
  const int32_t i1 = NearestLineTo(-1, x, y, tolerance);
  const int32_t i2 = i1 < 0 ? -1 : NearestLineTo(i1, x, y, tolerance);
  if (i2 < 0) return false;
  double px, py, unused_x, unused_y;
  if (GetVec(i1)->Intersect(*GetVec(i2), px, py, unused_x, unused_y) != 1) return false;
  const int32_t j1 = other.NearestLineTo(-1, other_x, other_y, tolerance);
  if (j1 < 0) return false;
  const TVec& first = *other.GetVec(j1);
  // The second line of the other corner is sought only among lines roughly perpendicular to the
  // first, so that the two meet in a well-defined point.
  TVecList perpendicular(Engine);
  perpendicular.Borrowing = true;
  BorrowLines(perpendicular, other,
              [&](const TVec& v) { return &v != &first && std::fabs(NormalDot(v, first)) < 0.1; });
  const int32_t j2 = perpendicular.NearestLineTo(-1, other_x, other_y, tolerance);
  if (j2 < 0) return false;
  double qx, qy;
  if (first.Intersect(*perpendicular.GetVec(j2), qx, qy, unused_x, unused_y) != 1) return false;
  if (move_marked)
    MoveMarked(also_selected, qx - px, qy - py);
  else
    MoveAll(qx - px, qy - py);
  return true;
}
