/*
 * Implements the element list of the vector module: ownership, bulk edits, sorting,
 * nearest-element searches, drawing, and building elements from digitised points. A list owns its
 * elements unless Borrowing is set, in which case it merely points into another list. Items may
 * hold null slots while elements are being dropped or moved; PackList closes them, and code that
 * works without null checks relies on a packed list. Settings such as MainAngle and SwapFits come
 * from the engine's vector state. The point-based builders end in AddVec, and JoinCorners then
 * expects the elements in the order of the polyline.
 */
#include "rasterctl/vector/vector_list.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

TVecList::TVecList(TRasterEngine& engine) : Engine(engine), State(VectorState(engine)) {}

// A borrowing list forgets its pointers here, because the elements belong to another list and
// would otherwise be freed twice.
TVecList::~TVecList() {
  CopyList.reset();
  UndoList.reset();
  Texts.FreeAllTexts();
  if (Borrowing) Items.clear();
}

// Steps to the following element and from the last one back to the first: with 5 elements, index 4
// gives 0, and -1 also gives 0. The sum is done in 64 bits so that the largest index does not
// overflow. An empty list gives null.
TVec* TVecList::NextVec(int32_t index) const {
  return Count() > 0 ? GetVec(static_cast<int32_t>((int64_t{index} + 1) % Count())) : nullptr;
}

// Accepts negative indices too. The remainder in C++ takes the sign of the dividend, so with 5
// elements -7 leaves -2, and adding 5 gives element 3.
TVec* TVecList::WrapVec(int32_t index) const {
  if (Count() == 0) return nullptr;
  int64_t i = index % Count();
  if (i < 0) i += Count();
  return GetVec(static_cast<int32_t>(i));
}

// Built afresh on each call, so it uses the SwapStream of the moment and reports failures into
// this list's own SwapError.
TFitStream TVecList::FitStream() {
  return TFitStream{SwapStream, &SwapError, State.SwapFits};
}

// The list takes ownership; the returned pointer is for further editing and must not be deleted by
// the caller.
TVec* TVecList::AddVec(std::unique_ptr<TVec> element) {
  TVec* v = element.release();
  Add(v);
  if (State.SwapFits && SwapStream) {
    // With swapping on, the fit goes to the slot of the element's index: element 3 is written at 3
    // * kFitRecordSize. An element without a fit writes an empty one, which keeps slots and
    // indices in step. The copy in memory is then given up, and FitPos tells where to read it.
    TAus empty;
    const int64_t position = int64_t{Count() - 1} * static_cast<int64_t>(kFitRecordSize);
    if (!FitStream().Write(position, v->Fit ? *v->Fit : empty)) SwapError = 1;
    v->Fit.reset();
    v->FitPos = static_cast<int32_t>(std::min<int64_t>(position, 2147483647));
  }
  return v;
}

void TVecList::FreeAll() {
  if (Borrowing)
    Items.clear();
  else
    TAtList::FreeAll();
  Modified = 0;
}

// The result shares its elements with source: changes made through it show in both lists, and it
// must not be used after source has freed them.
std::unique_ptr<TVecList> TVecList::CreateLayer(TVecList& source, int32_t layer) {
  auto list = std::make_unique<TVecList>(source.Engine);
  list->Borrowing = true;
  for (int32_t i = 0; i < source.Count(); ++i)
    if (TVec* v = source.GetVec(i); v && v->Layer == layer) list->BorrowVec(v);
  return list;
}

// Hands over pointers, not copies, and leaves source empty. It uses Add and not AddVec, so fits
// are not written to the swap file again. source must be a different list, as Add grows the Items
// being walked.
void TVecList::MoveAllFrom(TVecList& source, bool mark) {
  for (TOwnedObject* item : source.Items) {
    if (!item) continue;
    if (mark) static_cast<TVec*>(item)->Marked = 1;
    Add(item);
  }
  // Cleared without freeing, since the elements belong to this list now.
  source.Items.clear();
  PackList(source);
}

void TVecList::TakeTransposed(TVecList& source) {
  const bool swap = State.SwapFits;
  TFitStream from = source.FitStream();
  for (TOwnedObject* item : source.Items) {
    if (!item) continue;
    TVec* v = static_cast<TVec*>(item);
    // A swapped-out fit is brought back before Transpose and written out after it, so that this
    // list's swap file receives the state after the exchange of axes.
    if (swap && from.Usable() && !v->Fit) {
      v->Fit = std::make_unique<TAus>();
      if (!from.Read(v->FitPos, *v->Fit)) SwapError = 1;
    }
    v->Transpose();
    Add(v);
    if (swap && SwapStream) {
      TAus empty;
      // Append reports failure with a negative position; that sets SwapError, and the clamp keeps
      // FitPos from going negative.
      const int64_t position = FitStream().Append(v->Fit ? *v->Fit : empty);
      if (position < 0) SwapError = 1;
      v->FitPos = static_cast<int32_t>(std::clamp<int64_t>(position, 0, 2147483647));
      v->Fit.reset();
    }
  }
  source.Items.clear();
  // The source's swap file may be closed only now, because its fits were read from it inside the
  // loop.
  if (swap) source.CloseSwapFile();
  // Transposing turns the X extent into the Y extent, so an order by top edge from before no
  // longer holds.
  SortByTopDesc();
}

void TVecList::SwapAxesAll() {
  for (TOwnedObject* item : Items)
    if (item) static_cast<TVec*>(item)->Transpose();
  SortByTopDesc();
}

void TVecList::FreeFits() {
  for (TOwnedObject* item : Items)
    if (item) static_cast<TVec*>(item)->FreeFit();
}

void TVecList::FreeCuts() {
  for (TOwnedObject* item : Items)
    if (item) static_cast<TVec*>(item)->FreeCut();
}

// Replaces a cut that is already there, which frees the old object; ResetCuts keeps the object and
// clears it instead.
void TVecList::CreateCuts() {
  for (TOwnedObject* item : Items)
    if (item) static_cast<TVec*>(item)->Cut = std::make_unique<TCut>();
}

void TVecList::ResetCuts() {
  for (TOwnedObject* item : Items)
    if (item) {
      TVec* v = static_cast<TVec*>(item);
      if (v->Cut)
        v->Cut->Reset();
      else
        v->Cut = std::make_unique<TCut>();
    }
}

// --- Bulk values and transforms ---------------------------------------------------

void TVecList::UpdateBounds() {
  // The box starts inside out, so the first element sets all four sides. For a list without
  // elements it stays that way, with XMin greater than XMax.
  XMin = YMin = std::numeric_limits<int32_t>::max();
  XMax = YMax = -2147483647;
  for (TOwnedObject* item : Items) {
    if (!item) continue;
    const TVec* v = static_cast<TVec*>(item);
    XMin = std::min(XMin, v->XMin), YMin = std::min(YMin, v->YMin);
    XMax = std::max(XMax, v->XMax), YMax = std::max(YMax, v->YMax);
  }
}

// Widens the present box, so UpdateBounds has to run first; it resets the box and does not look at
// Texts.
void TVecList::IncludeTextBounds(const TGeoRef* g) {
  auto include = [this](double x, double y) {
    const int32_t ix = RoundHalfEven(x), iy = RoundHalfEven(y);
    XMin = std::min(XMin, ix), XMax = std::max(XMax, ix);
    YMin = std::min(YMin, iy), YMax = std::max(YMax, iy);
  };
  for (int32_t i = 0; i < Texts.Count(); ++i) {
    const TText* t = Texts.GetText(i);
    // The text's size is estimated as one square per character. PixelHeight 250 gives h = 2.5, and
    // "Ab" gives w = 5; at (5, 6) without g the box covers X 5 to 10 and Y 6 to 8, as 8.5 rounds
    // to the even 8.
    const double h = t->PixelHeight / 100.0;
    const double w = static_cast<double>(t->Text.size()) * h;
    if (g) {
      // With a georeference the size is added in world units and converted back, so the text
      // extends along the world axes even where pixel Y runs the other way.
      const double wx = g->PixelToWorldX(t->X), wy = g->PixelToWorldY(t->Y);
      include(g->WorldToPixelX(wx), g->WorldToPixelY(wy));
      include(g->WorldToPixelX(wx + g->PixelsToUnits(w)),
              g->WorldToPixelY(wy + g->PixelsToUnits(h)));
    } else {
      include(t->X, t->Y);
      include(t->X + w, t->Y + h);
    }
  }
}

// Averages the centres of the bounding boxes, weighted by length: 10 long centred at X 5 and 30
// long centred at X 25 give (50 + 750) / 40 = 20. A total length of nearly zero gives (0, 0) in
// place of a division by zero.
void TVecList::CenterOfMass(double& x, double& y) const {
  double sx = 0, sy = 0, total = 0;
  for (TOwnedObject* item : Items) {
    if (!item) continue;
    const TVec* v = static_cast<TVec*>(item);
    const double l = v->Length();
    sx += l * (double(v->XMin) + v->XMax) / 2;
    sy += l * (double(v->YMin) + v->YMax) / 2;
    total += l;
  }
  if (total <= 1e-9) {
    x = y = 0;
  } else {
    x = sx / total, y = sy / total;
  }
}

// Runs the following statement for each non-null element. The statement must not add or remove
// items, as that would invalidate the loop over Items, and an else after it would bind to the if
// inside the macro. A break leaves the whole loop.
#define FOR_EACH_VEC(v)              \
  for (TOwnedObject * item_ : Items) \
    if (TVec* v = static_cast<TVec*>(item_); v)

void TVecList::MarkAll(uint8_t value) {
  FOR_EACH_VEC(v) v->Marked = value;
}
void TVecList::SetDeletedAll(uint8_t value) {
  FOR_EACH_VEC(v) v->Deleted = value;
}
// Layer has 8 bits, so values outside 0 to 255 wrap: 257 would be stored as 1.
void TVecList::SetLayerAll(int32_t layer) {
  FOR_EACH_VEC(v) v->Layer = static_cast<uint8_t>(layer);
}
void TVecList::SetColorAll(int32_t color) {
  FOR_EACH_VEC(v) v->Color = static_cast<int16_t>(color);
}
void TVecList::SetWidthAll(double width) {
  FOR_EACH_VEC(v) v->Width = width;
}
void TVecList::WidenAll(double amount) {
  FOR_EACH_VEC(v) v->Width += amount;
}
void TVecList::SetChainAll(int32_t chain) {
  FOR_EACH_VEC(v) v->Chain = chain;
}
void TVecList::ClearJunctions() {
  FOR_EACH_VEC(v) v->StartJunction = v->EndJunction = nullptr;
}

double TVecList::MaxLength() const {
  double m = 0;
  for (TOwnedObject* item : Items)
    if (item) m = std::max(m, static_cast<TVec*>(item)->Length());
  return m;
}

// 65535 is both the answer for an empty list and the upper limit of the result.
double TVecList::MinWidth() const {
  double m = 65535;
  for (TOwnedObject* item : Items)
    if (item) m = std::min(m, static_cast<TVec*>(item)->Width);
  return m;
}

void TVecList::MoveAll(double dx, double dy) {
  FOR_EACH_VEC(v) v->Translate(dx, dy);
}

// A Selection of 1 is not enough to be moved along; it takes 2 or more.
void TVecList::MoveMarked(bool also_selected, double dx, double dy) {
  FOR_EACH_VEC(v) if (v->Marked || (also_selected && v->Selection > 1)) v->Translate(dx, dy);
}

void TVecList::ScaleAll(double s) {
  FOR_EACH_VEC(v) v->Scale(s);
}

void TVecList::ScaleAllXY(double sx, double sy) {
  FOR_EACH_VEC(v) v->ScaleXY(sx, sy);
}

void TVecList::WorldToPixelsAll(const TGeoRef& g) {
  FOR_EACH_VEC(v) v->WorldToPixels(g);
}

namespace {

// Frees the matching elements first and packs afterwards, so the indices stay put during the walk.
template <class Pred>
void DropIf(TVecList& list, Pred pred) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (TVec* v = list.GetVec(i); v && pred(*v)) list.FreeItem(i);
  PackList(list);
}

}  // namespace

void TVecList::DropShorter(double length) {
  DropIf(*this, [length](const TVec& v) { return v.Length() < length; });
}

// Drops elements that are short for their width: with factor 3 and width 2, anything shorter than
// 6.
void TVecList::DropThin(double factor) {
  DropIf(*this, [factor](const TVec& v) { return v.Length() < factor * v.Width; });
}

void TVecList::DropLayer(int32_t layer) {
  DropIf(*this, [layer](const TVec& v) { return v.Layer == layer; });
}

// A line along the main angle has the normal (-sin, cos), one across it (cos, sin), so one
// component of a kept line equals the sine in size. At angle 0 that leaves normals such as (0, 1)
// and (1, 0), within 1e-9.
void TVecList::DropNonAxis() {
  const double s = std::fabs(std::sin(State.MainAngle));
  DropIf(*this, [s](const TVec& v) {
    return std::fabs(std::fabs(v.NX) - s) > 1e-9 && std::fabs(std::fabs(v.NY) - s) > 1e-9;
  });
}

void TVecList::SnapAngles45(double angle_tolerance, double offset_tolerance) {
  const double a = State.MainAngle;
  FOR_EACH_VEC(v) v->SnapAngles45(a, angle_tolerance, offset_tolerance);
}

void TVecList::SnapToMainAxesAll(double angle_tolerance, double free_tolerance,
                                 double offset_tolerance) {
  const double a = State.MainAngle;
  FOR_EACH_VEC(v) v->SnapToMainAxes(a, angle_tolerance, free_tolerance, offset_tolerance);
}

void TVecList::AlignAllToAxes() {
  const double a = State.MainAngle, s = std::fabs(std::sin(a));
  FOR_EACH_VEC(v) {
    // Chooses the nearer of the two axis directions. At main angle 0, a normal of (0.1, 0.995) has
    // NX nearer to the sine 0 and becomes (0, 1).
    if (std::fabs(std::fabs(v->NX) - s) < std::fabs(std::fabs(v->NY) - s)) {
      v->NX = -std::sin(a), v->NY = std::cos(a);
    } else {
      v->NX = std::cos(a), v->NY = std::sin(a);
    }
    // D is taken from the start point, so the turned line still passes through it. This has to
    // follow the new normal and precede SetAlongExtent, which places the ends on the new line.
    v->D = v->X1 * v->NX + v->Y1 * v->NY;
    v->SetAlongExtent(v->AlongMin(), v->AlongMax());
  }
}

// A hidden element carries its colour as a negative number. Going through the absolute value makes
// repeated calls harmless: 5 hidden twice is -5 and shown again is 5. A negative layer means all
// layers.
void TVecList::ShowLayer(int32_t layer, bool show) {
  FOR_EACH_VEC(v) if (layer < 0 || v->Layer == layer) {
    const int16_t c = static_cast<int16_t>(std::abs(int32_t{v->Color}));
    v->Color = show ? c : static_cast<int16_t>(-c);
  }
}

// Replaces an earlier CopyList. Just the elements are copied here, not Texts.
void TVecList::MakeCopy() {
  CopyList = std::make_unique<TVecList>(Engine);
  FOR_EACH_VEC(v) CopyList->AddVec(TVec::CreateCopy(*v));
}

// Compares the start of the first element with the end of the last; gaps in between are not looked
// at. The elements must therefore run head to tail.
bool TVecList::IsClosed() const {
  if (Count() < 2) return false;
  const TVec* first = GetVec(0);
  const TVec* last = GetVec(Count() - 1);
  return std::hypot(first->X1 - last->X2, first->Y1 - last->Y2) <= 1e-4;
}

// Returns the layer of the first marked element. 0 means no mark or a marked element on layer 0,
// and callers cannot tell the two apart.
int32_t TVecList::MarkedLayer() const {
  for (TOwnedObject* item : Items)
    if (item && static_cast<TVec*>(item)->Marked) return static_cast<TVec*>(item)->Layer;
  return 0;
}

void TVecList::SetLayerOfMarked(int32_t layer) {
  FOR_EACH_VEC(v) if (v->Marked) v->Layer = static_cast<uint8_t>(layer);
}

namespace {

// Packing comes first because the comparison dereferences both pointers. The stable sort leaves
// elements that compare equal in their former order.
template <class Less>
void SortVecs(TVecList& list, Less less) {
  PackList(list);
  std::stable_sort(list.Items.begin(), list.Items.end(), [&](TOwnedObject* a, TOwnedObject* b) {
    return less(*static_cast<TVec*>(a), *static_cast<TVec*>(b));
  });
}

}  // namespace

void TVecList::SortByLength() {
  SortVecs(*this, [](const TVec& a, const TVec& b) { return a.Length() > b.Length(); });
}

void TVecList::SortByChain() {
  SortVecs(*this, [](const TVec& a, const TVec& b) { return a.Chain < b.Chain; });
}

void TVecList::SortByChainDesc() {
  SortVecs(*this, [](const TVec& a, const TVec& b) { return a.Chain > b.Chain; });
}

// --- Searching ----------------------------------------------------------------------

int32_t TVecList::NearestLineTo(int32_t excluded, double x, double y, double tolerance) const {
  // HitTest admits the candidates and CurveDistance ranks them. The strict comparison lets the
  // lower index win a tie, and -1 means that nothing was hit.
  int32_t best = -1;
  double best_d = 65535;
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec* v = GetVec(i);
    if (i == excluded || !v || !v->IsLine() || !v->HitTest(x, y, tolerance)) continue;
    const double d = v->CurveDistance(x, y);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

namespace {

// Like NearestLineTo, but ranked by dist. HitTest still checks the whole line, so a point near its
// middle makes it a candidate whose rank is the distance to an end.
template <class Dist>
int32_t NearestBy(const TVecList& list, double x, double y, double tolerance, Dist dist) {
  int32_t best = -1;
  double best_d = 65535;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec* v = list.GetVec(i);
    if (!v || !v->IsLine() || !v->HitTest(x, y, tolerance)) continue;
    const double d = dist(*v);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

}  // namespace

int32_t TVecList::NearestLineStart(double x, double y, double tolerance) const {
  return NearestBy(*this, x, y, tolerance, [&](const TVec& v) { return v.DistanceToStart(x, y); });
}

int32_t TVecList::NearestLineEnd(double x, double y, double tolerance) const {
  return NearestBy(*this, x, y, tolerance, [&](const TVec& v) { return v.DistanceToEnd(x, y); });
}

int32_t TVecList::NearestLineEndpoint(double x, double y, double tolerance) const {
  return NearestBy(*this, x, y, tolerance, [&](const TVec& v) {
    return std::min(v.DistanceToStart(x, y), v.DistanceToEnd(x, y));
  });
}

int32_t TVecList::NearestLineAt(double x, double y) const {
  int32_t best = -1;
  // There is no tolerance argument; lines at a distance of 128 or more are not found.
  double best_d = 128;
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec* v = GetVec(i);
    if (!v || !v->IsLine() || !v->WithinExtent(x, y)) continue;
    const double d = v->CurveDistance(x, y);
    if (d < best_d) best_d = d, best = i;
  }
  return best;
}

int32_t TVecList::MaxChainIndex() const {
  // Looks at GetVec(i) without a null check, so the list must be packed. Among equal chains the
  // first one is returned, and -1 for an empty list.
  int32_t best = -1;
  for (int32_t i = 0; i < Count(); ++i)
    if (best < 0 || GetVec(i)->Chain > GetVec(best)->Chain) best = i;
  return best;
}

// --- Drawing --------------------------------------------------------------------------

void TVecList::Draw(IVectorPainter& painter, int32_t off_x, int32_t off_y, double zoom,
                    const TRect& visible, bool end_marks, int32_t pen_width) {
  bool chains = false;
  FOR_EACH_VEC(v) if (v->Chain > 0) chains = true;
  if (chains) {
    // The chained elements are sorted into two borrowing lists so that the chains of layer 0 are
    // drawn first and those of the other layers over them. Borrowing must be set before the lists
    // go out of scope, or they would free the elements.
    TVecList layer0(Engine), others(Engine);
    layer0.Borrowing = others.Borrowing = true;
    FOR_EACH_VEC(v) {
      if (v->Chain <= 0) continue;
      (v->Layer == 0 ? layer0 : others).BorrowVec(v);
    }
    layer0.DrawChains(painter, off_x, visible, zoom, off_y);
    others.DrawChains(painter, off_x, visible, zoom, off_y);
  }
  TPainterState keep(painter);
  // Without a given width the pen is 1 wide up to zoom 1 and 3 above it; the small margin keeps a
  // zoom of 1 with a rounding error at 1.
  const int32_t w = pen_width != 0 ? pen_width : (zoom <= 1.000000001 ? 1 : 3);
  painter.SetPen({LayerColor(State, 1), w});
  painter.SetMix(TPenMix::CopyPen);
  FOR_EACH_VEC(v) {
    // Set again for every element, so that a pen chosen while drawing one does not carry over to
    // the next.
    painter.SetPen({LayerColor(State, 1), w});
    v->DrawElement(painter, State, off_x, off_y, zoom, visible, end_marks, pen_width);
  }
}

// --- Elements from digitised points -----------------------------------------------------

namespace {

// Points are counted from 1 and entry 0 is unused, so an array of 6 entries has 5 usable points
// whatever count says. An empty array gives 0, and more than 1024 points are cut off.
int32_t PointCount(const TAffinArray& points, int32_t count) {
  return std::clamp<int32_t>(std::min<int64_t>(count, int64_t(points.size()) - 1), 0, 1024);
}

}  // namespace

void TVecList::AddPolyline(const TAffinArray& points, int32_t count, bool closed) {
  const int32_t n = PointCount(points, count);
  auto segment = [&](const TAffinPoint& p, const TAffinPoint& q) {
    // The layer follows from the flags of both ends: 0 and 0 give 1, 2 and 0 give 3, but 0
    // followed by 2 gives 4, so the direction matters.
    const int32_t layer = p.Flag == 0 && q.Flag == 2 ? 4 : std::max(p.Flag, q.Flag) + 1;
    AddVec(TVec::CreateLine(layer, p.X, p.Y, q.X, q.Y, 1));
  };
  for (int32_t i = 1; i < n; ++i)
    segment(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)]);
  // Closing needs three points; with two it would just run back over the same segment.
  if (closed && n > 2) segment(points[static_cast<size_t>(n)], points[1]);
}

bool TVecList::AddCircleFromPoints(const TAffinArray& points, int32_t count, int32_t mode) {
  const int32_t n = PointCount(points, count);
  // Mode 2 takes the first point as the centre and the second as a point on the rim; a radius
  // below 1 is refused.
  if (mode == 2 && n == 2) {
    const TAffinPoint& c = points[1];
    const TAffinPoint& p = points[2];
    const double r = std::hypot(double(p.X) - c.X, double(p.Y) - c.Y);
    if (r < 1) return false;
    AddVec(TVec::CreateCircle(1, c.X, c.Y, r, 1));
    return true;
  }
  if (mode == 1 && n > 2) {
    TAus fit;
    for (int32_t i = 1; i <= n; ++i)
      fit.AddPoint(points[static_cast<size_t>(i)].X, points[static_cast<size_t>(i)].Y);
    double cx, cy, r;
    // A result of 65535 or more from FitCircle is treated as "no circle found".
    if (fit.FitCircle(cx, cy, r) >= 65535) return false;
    AddVec(TVec::CreateCircle(1, cx, cy, r, 1));
    return true;
  }
  return false;
}

void TVecList::JoinCorners(bool closed) {
  const int32_t n = Count();
  auto join = [](TVec& a, TVec& b) {
    // Moves the end of a and the start of b to their intersection. Pairs that include a curve, or
    // do not meet in exactly one point, stay as they are. Consecutive joins touch different ends
    // of the shared element, so a later one does not undo an earlier one.
    double x1, y1, x2, y2;
    if (!a.IsLine() || !b.IsLine() || a.Intersect(b, x1, y1, x2, y2) != 1) return;
    a.X2 = x1, a.Y2 = y1, b.X1 = x1, b.Y1 = y1;
    a.UpdateBounds();
    b.UpdateBounds();
  };
  for (int32_t i = 0; i + 1 < n; ++i) join(*GetVec(i), *GetVec(i + 1));
  if (closed && n > 1) join(*GetVec(n - 1), *GetVec(0));
}

bool TVecList::KeepMatchingCircle(const TAffinArray& points, int32_t count) {
  const int32_t n = PointCount(points, count);
  FOR_EACH_VEC(v) v->Deleted = v->IsLine() ? 1 : 0;
  PurgeDeleted();
  // Longest first, so that the longest curve fitting the points wins.
  SortByLength();
  const TVec* match = nullptr;
  FOR_EACH_VEC(v) {
    if (match) break;
    bool all = true;
    // A curve matches when all n points lie within 16 of it.
    for (int32_t i = 1; i <= n && all; ++i)
      all = v->CurveDistance(points[static_cast<size_t>(i)].X, points[static_cast<size_t>(i)].Y) <=
            16;
    if (all) match = v;
  }
  // For circles and arcs NX and NY hold the centre and D the radius. They are copied out before
  // FreeAll, which destroys the element match points to.
  const double cx = match ? match->NX : 0, cy = match ? match->NY : 0, r = match ? match->D : 0;
  FreeAll();
  if (!match) return false;
  AddVec(TVec::CreateCircle(1, cx, cy, r, 1));
  return true;
}

void TVecList::OrthoPolygon(bool closed, bool snap45, bool axes, double angle_tolerance,
                            int32_t layer) {
  const double a = State.MainAngle;
  auto on_layer = [layer](const TVec& v) { return layer < 0 || v.Layer == layer; };
  if (axes) {
    FOR_EACH_VEC(v) if (on_layer(*v) && v->IsLine()) v->SnapToMainAxis(a);
  } else if (snap45) {
    // The width of 16 holds while snapping; afterwards all elements, including those on other
    // layers, have width 1.
    SetWidthAll(16);
    FOR_EACH_VEC(v) if (on_layer(*v)) v->SnapAngles45(a, angle_tolerance, 0);
    SetWidthAll(1);
  }
  // Snapping turns each line by itself and pulls the corners apart, so the joining has to come
  // last.
  JoinCorners(closed);
}

void TVecList::AddSnappedPolyline(const TAffinArray& points, int32_t count, bool closed) {
  const int32_t n = PointCount(points, count);
  // The present elements become the references and are freed when the function returns; the list
  // is left with just the new segments.
  TVecList references(Engine);
  references.MoveAllFrom(*this, false);
  auto segment = [&](const TAffinPoint& p, const TAffinPoint& q) {
    const double px = p.X, py = p.Y, qx = q.X, qy = q.Y;
    const double pq = std::hypot(qx - px, qy - py);
    const TVec* winner = nullptr;
    if (p.Flag == 0 && q.Flag == 0 && pq > 4) {
      double best = 65535;
      for (int32_t i = 0; i < references.Count(); ++i) {
        const TVec* r = references.GetVec(i);
        if (!r->IsLine()) continue;
        // The difference across the reference line may be a tenth of the segment's length, about
        // 5.7 degrees: for 100 long, 8 passes and 12 does not. The next check wants the segment at
        // least 1.5 times as long as the reference is wide.
        if (std::fabs((px - qx) * r->NX + (py - qy) * r->NY) > 0.1 * pq) continue;
        if (1.5 * r->Width > pq || r->Length() <= 4) continue;
        const double reach = std::max(r->Width, 16.0);
        const double dp = r->CurveDistance(px, py), dq = r->CurveDistance(qx, qy);
        if (dp > reach || dq > reach) continue;
        // The score adds the distances from both points to the nearest ends of the reference, so a
        // line of matching extent beats one that merely passes by. References on layer 0 also pay
        // for their sideways distance and so lose to an otherwise equal one.
        double score = std::min(r->DistanceToStart(px, py), r->DistanceToEnd(px, py)) +
                       std::min(r->DistanceToStart(qx, qy), r->DistanceToEnd(qx, qy));
        if (r->Layer == 0) score += dp + dq;
        if (score < best) best = score, winner = r;
      }
    }
    if (winner) {
      auto v = TVec::CreateLine(1, winner->FootX(px, py), winner->FootY(px, py),
                                winner->FootX(qx, qy), winner->FootY(qx, qy), 1);
      // The normal and D are taken over from the reference, so the new segment lies on exactly the
      // same line and not on one recomputed from rounded end points.
      v->NX = winner->NX, v->NY = winner->NY, v->D = winner->D;
      v->UpdateBounds();
      AddVec(std::move(v));
    } else {
      const int32_t layer = p.Flag == 0 && q.Flag == 2 ? 4 : std::max(p.Flag, q.Flag) + 1;
      AddVec(TVec::CreateLine(layer, px, py, qx, qy, 1));
    }
  };
  for (int32_t i = 1; i < n; ++i)
    segment(points[static_cast<size_t>(i)], points[static_cast<size_t>(i + 1)]);
  if (closed && n > 2) segment(points[static_cast<size_t>(n)], points[1]);
}
