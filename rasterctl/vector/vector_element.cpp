#include "rasterctl/vector/vector_element.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <vector>

#include "rasterctl/core/huge_pages.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/record_bytes.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

namespace {

double Deg(double radians) {
  return radians * 180.0 / std::numbers::pi;
}
double Rad(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

int32_t Round(double v) {
  return RoundHalfEven(v);
}

// Device coordinate of a pixel coordinate.
int32_t Device(double v, double zoom, int32_t offset) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{Round(v * zoom)} - offset,
                                                  std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

struct TGeometry {
  double X1, Y1, X2, Y2, NX, NY, D;
  uint8_t Kind;
};
TGeometry SaveGeometry(const TVec& v) {
  return {v.X1, v.Y1, v.X2, v.Y2, v.NX, v.NY, v.D, v.Kind};
}
void RestoreGeometry(TVec& v, const TGeometry& g) {
  v.X1 = g.X1, v.Y1 = g.Y1, v.X2 = g.X2, v.Y2 = g.Y2, v.NX = g.NX, v.NY = g.NY, v.D = g.D;
  v.Kind = g.Kind;
}

}  // namespace

// --- Allocation ----------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Each thread takes elements from its own stack of free ones, which is
// refilled from a new slab when empty; freed elements go to the freeing
// thread's stack. Slabs are never given back (they stay reachable from the
// list of slabs), so an element may be freed by any thread at any time.
// A stack of addresses, not a list threaded through the elements, so that
// taking one does not wait for the memory of the one before.
// A slab is two huge pages where the system offers them: a million
// elements then cost a hundred page faults instead of fifty thousand.
constexpr size_t kSlabBytes = 2 * kHugePageBytes;
constexpr size_t kStride = (sizeof(TVec) + alignof(TVec) - 1) / alignof(TVec) * alignof(TVec);
constexpr size_t kSlabElements = kSlabBytes / kStride;
// The stack is never destroyed: elements may still be freed while the
// program's static objects go, after the thread's own objects are gone.
thread_local std::vector<void*>* t_free_elements = nullptr;

std::vector<void*>& FreeElements() {
  if (!t_free_elements) t_free_elements = new std::vector<void*>();
  return *t_free_elements;
}
std::mutex g_slab_lock;
std::vector<void*>* g_slabs = nullptr;

// A slab aligned to a huge page and marked for huge pages; plain memory
// where mapping fails.
void* NewSlab() {
  if (uint8_t* slab = MapOnHugePages(kSlabBytes)) return slab;
  return ::operator new(kSlabBytes);
}

void RefillElements() {
  uint8_t* slab;
  {
    std::lock_guard<std::mutex> lock(g_slab_lock);
    if (!g_slabs) g_slabs = new std::vector<void*>();
    g_slabs->reserve(g_slabs->size() + 1);
    slab = static_cast<uint8_t*>(NewSlab());
    g_slabs->push_back(slab);
  }
  std::vector<void*>& free = FreeElements();
  free.reserve(free.size() + kSlabElements);
  for (size_t i = kSlabElements; i-- > 0;) free.push_back(slab + i * kStride);
}

}  // namespace

void* TVec::operator new(size_t size) {
  if (!kPooled || size != sizeof(TVec)) return ::operator new(size);
  std::vector<void*>& free = FreeElements();
  if (free.empty()) RefillElements();
  void* p = free.back();
  free.pop_back();
  return p;
}

void TVec::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size != sizeof(TVec)) {
    ::operator delete(p);
    return;
  }
  try {
    FreeElements().push_back(p);
  } catch (...) {
    // Without room to note it the element stays unused in its slab.
  }
}

// --- Construction ------------------------------------------------------------

void TVec::ResetAttributes() {
  Hint = 0;
  Color = 0;
  Chain = 0;
  Marked = 0;
  Pieces = 1;
  Residual = 0;
  Fit.reset();
  Cut.reset();
  FitPos = 0;
  StartJunction = EndJunction = nullptr;
  Text.clear();
}

void TVec::SetLineFromEnds() {
  const double l = std::hypot(X2 - X1, Y2 - Y1);
  if (l < 1e-9) {
    NX = 1, NY = 0;
  } else {
    NX = (Y1 - Y2) / l, NY = (X2 - X1) / l;
  }
  D = X1 * NX + Y1 * NY;
}

std::unique_ptr<TVec> TVec::CreateLine(int32_t layer, double x1, double y1, double x2, double y2,
                                       double width) {
  auto v = std::make_unique<TVec>();
  v->ResetAttributes();
  v->Layer = static_cast<uint8_t>(layer);
  v->Kind = kVecLine;
  v->X1 = x1, v->Y1 = y1, v->X2 = x2, v->Y2 = y2;
  v->Width = width;
  v->SetLineFromEnds();
  v->UpdateBounds();
  return v;
}

std::unique_ptr<TVec> TVec::CreateCircle(int32_t layer, double cx, double cy, double radius,
                                         double width) {
  auto v = std::make_unique<TVec>();
  v->ResetAttributes();
  v->Layer = static_cast<uint8_t>(layer);
  v->Kind = kVecCircle;
  v->X1 = v->X2 = v->NX = cx;
  v->Y1 = v->Y2 = v->NY = cy;
  v->D = radius;
  v->Width = width;
  v->UpdateBounds();
  return v;
}

std::unique_ptr<TVec> TVec::CreateFull(int32_t kind, double x1, double y1, double x2, double y2,
                                       double nx, double ny, double d, double width,
                                       double residual, std::unique_ptr<TAus> fit,
                                       int32_t projection_mode) {
  auto v = std::make_unique<TVec>();
  v->ResetAttributes();
  v->Kind = static_cast<uint8_t>(kind);
  v->Layer = 1;
  v->X1 = x1, v->Y1 = y1, v->X2 = x2, v->Y2 = y2;
  v->NX = nx, v->NY = ny, v->D = d;
  v->Width = width;
  v->Residual = residual;
  v->Fit = std::move(fit);
  v->Selection = 0;
  v->CategoryIndex = 0;
  v->ProjectEndpoints(projection_mode);
  v->UpdateBounds();
  return v;
}

std::unique_ptr<TVec> TVec::CreateLabeled(bool is_circle, double x1, double y1, double x2,
                                          double y2, double cx, double cy, double radius,
                                          double width, int32_t layer, int32_t color, int32_t chain,
                                          const std::string& text) {
  auto v = is_circle ? CreateCircle(layer, cx, cy, radius, width)
                     : CreateLine(layer, x1, y1, x2, y2, width);
  v->Color = static_cast<int16_t>(color);
  v->Chain = chain;
  v->Text = text;
  return v;
}

void TVec::WriteRecord(uint8_t* p) const {
  PutInt32(p + 0, XMin);
  PutInt32(p + 4, XMax);
  PutInt32(p + 8, YMin);
  PutInt32(p + 12, YMax);
  PutDouble(p + 16, X1);
  PutDouble(p + 24, Y1);
  PutDouble(p + 32, X2);
  PutDouble(p + 40, Y2);
  PutDouble(p + 48, NX);
  PutDouble(p + 56, NY);
  PutDouble(p + 64, D);
  PutDouble(p + 72, Width);
  p[80] = Kind;
  p[81] = Layer;
  p[82] = static_cast<uint8_t>(Hint);
  p[83] = static_cast<uint8_t>(Hint >> 8);
  PutInt16(p + 84, Color);
  PutInt32(p + 86, Chain);
}

std::unique_ptr<TVec> TVec::CreateFromRecord(const uint8_t* record, size_t size,
                                             TVectorState& state) {
  // The record's bytes go over those of the default line (0,0)-(1,0) of
  // width 1 on layer 1, as far as they reach.
  uint8_t bytes[kVecRecordSize];
  const uint8_t* p = record;
  if (size < kVecRecordSize) {
    CreateLine(1, 0, 0, 1, 0, 1)->WriteRecord(bytes);
    std::memcpy(bytes, record, size);
    p = bytes;
  }
  auto v = std::make_unique<TVec>();
  v->XMin = GetInt32(p + 0);
  v->XMax = GetInt32(p + 4);
  v->YMin = GetInt32(p + 8);
  v->YMax = GetInt32(p + 12);
  v->X1 = GetDouble(p + 16);
  v->Y1 = GetDouble(p + 24);
  v->X2 = GetDouble(p + 32);
  v->Y2 = GetDouble(p + 40);
  v->NX = GetDouble(p + 48);
  v->NY = GetDouble(p + 56);
  v->D = GetDouble(p + 64);
  v->Width = GetDouble(p + 72);
  v->Kind = p[80];
  v->Layer = p[81];
  v->Hint = static_cast<uint16_t>(p[82] | (p[83] << 8));
  v->Color = GetInt16(p + 84);
  v->Chain = GetInt32(p + 86);
  // A kind the model does not know reads as a line.
  if (v->Kind > kVecCircle) v->Kind = kVecLine;
  if (v->Layer >= LayerCount(state)) v->Layer = 1;
  if (v->Chain != 0) {
    int64_t chain = static_cast<uint32_t>(v->Chain) & 0xFFFFu;
    if (chain == 0) chain = 65536;
    chain = std::min<int64_t>(chain + state.ChainNumberBase, std::numeric_limits<int32_t>::max());
    v->Chain = static_cast<int32_t>(chain);
    state.MaxChainNumber = std::max(state.MaxChainNumber, v->Chain);
  }
  return v;
}

std::unique_ptr<TVec> TVec::CreateCopy(const TVec& s) {
  auto v = std::make_unique<TVec>();
  v->XMin = s.XMin, v->XMax = s.XMax, v->YMin = s.YMin, v->YMax = s.YMax;
  v->X1 = s.X1, v->Y1 = s.Y1, v->X2 = s.X2, v->Y2 = s.Y2;
  v->NX = s.NX, v->NY = s.NY, v->D = s.D, v->Width = s.Width;
  v->Kind = s.Kind, v->Layer = s.Layer;
  v->Hint = s.Hint;
  v->Color = s.Color, v->Chain = s.Chain, v->Marked = s.Marked, v->Pieces = s.Pieces;
  v->Residual = s.Residual, v->FitPos = s.FitPos, v->Text = s.Text;
  v->CategoryIndex = s.CategoryIndex;
  v->Selection = 0;
  return v;
}

std::unique_ptr<TVec> TVec::CreateFromFit(const TAus2& fit, double width, int32_t layer,
                                          bool keep_fit, int32_t projection_mode) {
  double nx, ny, d;
  fit.FitLine(nx, ny, d);
  const size_t n = std::min<size_t>(std::max(fit.Count, 1), fit.Xs.size());
  auto v = std::make_unique<TVec>();
  v->ResetAttributes();
  v->Kind = kVecLine;
  v->Layer = static_cast<uint8_t>(layer);
  v->Width = width;
  v->X1 = fit.Xs[0], v->Y1 = fit.Ys[0];
  v->X2 = fit.Xs[n - 1], v->Y2 = fit.Ys[n - 1];
  v->NX = nx, v->NY = ny, v->D = d;
  v->Residual = fit.Residual;
  v->ProjectEndpoints(projection_mode);
  v->UpdateBounds();
  if (keep_fit) {
    v->Fit = std::make_unique<TAus>();
    v->Fit->CopyFrom(fit);
  }
  return v;
}

// --- Measures ----------------------------------------------------------------

double TVec::EndAngle(int32_t which) const {
  const double start = DirectionAngle(X1 - NX, Y1 - NY);
  const double end = DirectionAngle(X2 - NX, Y2 - NY);
  const bool reversed = Kind == kVecReversedArc;
  if (which == 0) return reversed ? start : end;
  return reversed ? end : start;
}

double TVec::Length() const {
  switch (Kind) {
    case kVecLine:
      return std::hypot(X2 - X1, Y2 - Y1);
    case kVecCircle:
      return (2 * std::numbers::pi) * D;
    default: {
      double a = EndAngle(0) - EndAngle(1);
      if (a < 0) a += (2 * std::numbers::pi);
      return a * D;
    }
  }
}

double TVec::MeanPieceLength() const {
  return Length() / std::max(1, Pieces);
}

double TVec::DistanceToStart(double x, double y) const {
  return std::hypot(x - X1, y - Y1);
}

double TVec::DistanceToEnd(double x, double y) const {
  return std::hypot(x - X2, y - Y2);
}

void TVec::ArcMidpoint(double& x, double& y) const {
  if (Kind == kVecLine) {
    x = (X1 + X2) / 2, y = (Y1 + Y2) / 2;
    return;
  }
  const double a0 = EndAngle(1);
  double a1 = EndAngle(0);
  if (a1 < a0) a1 += (2 * std::numbers::pi);
  const double m = (a0 + a1) / 2;
  x = NX + D * std::cos(m), y = NY + D * std::sin(m);
}

double TVec::MidX() const {
  if (Kind == kVecLine) return (X1 + X2) / 2;
  if (Kind == kVecCircle) return X1;
  double x, y;
  ArcMidpoint(x, y);
  return x;
}

double TVec::MidY() const {
  if (Kind == kVecLine) return (Y1 + Y2) / 2;
  if (Kind == kVecCircle) return Y1;
  double x, y;
  ArcMidpoint(x, y);
  return y;
}

double TVec::CurveDistance(double x, double y) const {
  if (Kind == kVecLine) return std::fabs(NX * x + NY * y - D);
  return std::fabs(std::hypot(x - NX, y - NY) - D);
}

double TVec::FootX(double x, double y) const {
  const double t = -NY * x + NX * y;
  return NX * D - NY * t;
}

double TVec::FootY(double x, double y) const {
  const double t = -NY * x + NX * y;
  return NY * D + NX * t;
}

bool TVec::FootWithinSegment(double x, double y) const {
  if (DistanceToStart(x, y) < 1e-9 || DistanceToEnd(x, y) < 1e-9) return true;
  const double fx = FootX(x, y), fy = FootY(x, y);
  return (fx - X2) * (fx - X1) + (fy - Y2) * (fy - Y1) <= 0;
}

bool TVec::PointWithinSegment(double x, double y) const {
  if (DistanceToStart(x, y) < 1e-9 || DistanceToEnd(x, y) < 1e-9) return true;
  return (x - X2) * (x - X1) + (y - Y2) * (y - Y1) <= 0;
}

bool TVec::PointWithinArc(double x, double y) const {
  if (Kind == kVecCircle) return true;
  if (DistanceToStart(x, y) < 1e-9 || DistanceToEnd(x, y) < 1e-9) return true;
  const double a0 = EndAngle(1);
  double a1 = EndAngle(0);
  double a = DirectionAngle(x - NX, y - NY);
  // The angles are finite and below 2 pi, so one step raises each enough.
  if (a1 < a0) a1 += (2 * std::numbers::pi);
  if (a < a0) a += (2 * std::numbers::pi);
  return a <= a1;
}

bool TVec::WithinExtent(double x, double y) const {
  return Kind == kVecLine ? PointWithinSegment(x, y) : PointWithinArc(x, y);
}

bool TVec::HitTest(double x, double y, double tolerance) const {
  if (!(CurveDistance(x, y) <= tolerance)) return false;
  if (DistanceToStart(x, y) > tolerance && DistanceToEnd(x, y) > tolerance && !WithinExtent(x, y))
    return false;
  return true;
}

bool TVec::ContainsBox(const TVec& o, double t) const {
  return o.XMin >= XMin - t && o.XMax <= XMax + t && o.YMin >= YMin - t && o.YMax <= YMax + t;
}

bool TVec::LiesAlong(const TVec& o, double t) const {
  if (o.Kind == kVecCircle) return false;
  double mx, my;
  o.ArcMidpoint(mx, my);
  return HitTest(o.X1, o.Y1, t) && HitTest(o.X2, o.Y2, t) && HitTest(mx, my, t);
}

bool TVec::LiesAlongInBox(const TVec& o, double t) const {
  return ContainsBox(o, t) && LiesAlong(o, t);
}

bool TVec::EndpointsFit(bool is_circle, double cx, double cy, double radius, double t) const {
  auto fits = [&](double x, double y) {
    if (is_circle) return std::fabs(std::hypot(x - cx, y - cy) - radius) <= t;
    return std::fabs(cx * x + cy * y - radius) <= t;
  };
  return fits(X1, Y1) && fits(X2, Y2);
}

int32_t TVec::ClassifyOutside(double x, double y, double t) const {
  if (Kind == kVecCircle || WithinExtent(x, y)) return 0;
  const double ds = DistanceToStart(x, y), de = DistanceToEnd(x, y);
  if (ds <= de) return ds <= t ? 3 : 5;
  return de <= t ? 4 : 6;
}

void TVec::TangentAt(int32_t which, double& dx, double& dy) const {
  if (Kind == kVecLine) {
    // The segment's direction is the normal turned back by 90 degrees.
    if (which == 1)
      dx = -NY, dy = NX;
    else
      dx = NY, dy = -NX;
    return;
  }
  const bool at_start = which == 1;
  const double a = at_start ? DirectionAngle(X1 - NX, Y1 - NY) : DirectionAngle(X2 - NX, Y2 - NY);
  // The end of the covered range is left with rising angles, its beginning
  // with falling ones.
  const bool range_end = (Kind == kVecReversedArc) ? at_start : !at_start;
  if (range_end)
    dx = -std::sin(a), dy = std::cos(a);
  else
    dx = std::sin(a), dy = -std::cos(a);
}

double TVec::JunctionCosine(const TVec& other, double x, double y) const {
  const int32_t w1 = DistanceToEnd(x, y) > DistanceToStart(x, y) ? 1 : 2;
  const int32_t w2 = other.DistanceToEnd(x, y) > other.DistanceToStart(x, y) ? 1 : 2;
  double ax, ay, bx, by;
  TangentAt(w1, ax, ay);
  other.TangentAt(w2, bx, by);
  return -(ax * bx + ay * by);
}

int32_t TVec::Intersect(const TVec& o, double& x1, double& y1, double& x2, double& y2) const {
  x1 = y1 = x2 = y2 = kNoPoint;
  if (Kind == kVecLine && o.Kind == kVecLine) {
    const double det = NX * o.NY - o.NX * NY;
    if (!(std::fabs(det) > 1e-4)) return 0;
    x1 = (D * o.NY - o.D * NY) / det;
    y1 = (NX * o.D - o.NX * D) / det;
    return 1;
  }
  if (Kind == kVecLine || o.Kind == kVecLine) {
    const TVec& line = Kind == kVecLine ? *this : o;
    const TVec& round = Kind == kVecLine ? o : *this;
    const double cx = round.NX, cy = round.NY, r = round.D;
    const double b = line.D - line.NX * cx - line.NY * cy;
    if (!(r - 1e-9 > std::fabs(b))) return 0;
    const double h = std::sqrt(r * r - b * b);
    x1 = cx + line.NX * b - line.NY * h, y1 = cy + line.NY * b + line.NX * h;
    x2 = cx + line.NX * b + line.NY * h, y2 = cy + line.NY * b - line.NX * h;
    return 2;
  }
  const double dist = std::hypot(NX - o.NX, NY - o.NY);
  if (!(2 * dist > 1e-4)) return 0;
  const double ux = (NX - o.NX) / dist, uy = (NY - o.NY) / dist;
  const double r1 = D, r2 = o.D;
  const double s = (dist * dist + r2 * r2 - r1 * r1) / (2 * dist);
  if (!(r2 - 1e-9 > std::fabs(s))) return 0;
  const double m = std::sqrt(r2 * r2 - s * s);
  x1 = o.NX + s * ux - m * uy, y1 = o.NY + s * uy + m * ux;
  x2 = o.NX + s * ux + m * uy, y2 = o.NY + s * uy - m * ux;
  return 2;
}

double TVec::AlongMin() const {
  return std::min(-NY * X1 + NX * Y1, -NY * X2 + NX * Y2);
}

double TVec::AlongMax() const {
  return std::max(-NY * X1 + NX * Y1, -NY * X2 + NX * Y2);
}

bool TVec::IsOnMainAxis(double main_angle) const {
  return std::fabs(std::fabs(NY) - std::fabs(std::sin(main_angle))) < 1e-9;
}

bool TVec::IsOnCrossAxis(double main_angle) const {
  return std::fabs(std::fabs(NX) - std::fabs(std::sin(main_angle))) < 1e-9;
}

bool TVec::IsAxisParallel(double main_angle) const {
  return Kind == kVecLine && (IsOnMainAxis(main_angle) || IsOnCrossAxis(main_angle));
}

// --- Changes -----------------------------------------------------------------

void TVec::ProjectEndpoints(int32_t mode) {
  if (Kind != kVecLine) {
    auto radial = [&](double& x, double& y) {
      const double l = std::hypot(x - NX, y - NY);
      if (!(l >= 1e-9)) return;
      x = NX + (x - NX) * D / l, y = NY + (y - NY) * D / l;
    };
    radial(X1, Y1);
    radial(X2, Y2);
    return;
  }
  if (mode == 1 && std::fabs(NX) > 1e-5) {
    X1 = (D - NY * Y1) / NX;
    X2 = (D - NY * Y2) / NX;
    return;
  }
  const double fx1 = FootX(X1, Y1), fy1 = FootY(X1, Y1);
  const double fx2 = FootX(X2, Y2), fy2 = FootY(X2, Y2);
  X1 = fx1, Y1 = fy1, X2 = fx2, Y2 = fy2;
}

void TVec::SetBoundsToPoint(double x, double y) {
  XMin = XMax = Round(x);
  YMin = YMax = Round(y);
}

void TVec::IncludeInBounds(double x, double y) {
  const int32_t rx = Round(x), ry = Round(y);
  XMin = std::min(XMin, rx), XMax = std::max(XMax, rx);
  YMin = std::min(YMin, ry), YMax = std::max(YMax, ry);
}

void TVec::UpdateBounds() {
  if (Kind == kVecLine) {
    SetBoundsToPoint(X1, Y1);
    IncludeInBounds(X2, Y2);
    return;
  }
  if (Kind == kVecCircle) {
    SetBoundsToPoint(NX - D, NY - D);
    IncludeInBounds(NX + D, NY + D);
    return;
  }
  SetBoundsToPoint(X1, Y1);
  const double a0 = EndAngle(1);
  double a1 = EndAngle(0);
  if (!(a1 > a0)) a1 += (2 * std::numbers::pi);
  if (!std::isfinite(a0) || !std::isfinite(a1)) return;
  const double quarter = std::numbers::pi / 2;
  // Every quarter turn that the covered range passes through adds the arc's
  // points where the range enters and leaves it: the extremes of the arc lie
  // on those quarter boundaries or at its ends.
  for (int k = static_cast<int>(std::floor(a0 / quarter)); k * quarter < a1 && k < 16; ++k) {
    const double from = std::max(k * quarter, a0);
    const double to = std::min((k + 1) * quarter, a1);
    if (!(to > from)) continue;
    IncludeInBounds(NX + D * std::cos(from), NY + D * std::sin(from));
    IncludeInBounds(NX + D * std::cos(to), NY + D * std::sin(to));
  }
}

void TVec::Translate(double dx, double dy) {
  X1 += dx, Y1 += dy, X2 += dx, Y2 += dy;
  if (Kind == kVecLine)
    D += dx * NX + dy * NY;
  else
    NX += dx, NY += dy;
  const int32_t rx = Round(dx), ry = Round(dy);
  XMin += rx, XMax += rx, YMin += ry, YMax += ry;
}

void TVec::ScaleLine(double sx, double sy) {
  X1 *= sx, X2 *= sx, Y1 *= sy, Y2 *= sy;
  SetLineFromEnds();
  Width *= std::max(sx, sy);
  UpdateBounds();
}

void TVec::ScaleRound(double s) {
  X1 *= s, Y1 *= s, X2 *= s, Y2 *= s;
  NX *= s, NY *= s, D *= s;
  Width *= s;
  UpdateBounds();
}

void TVec::Scale(double s) {
  if (Kind == kVecLine)
    ScaleLine(s, s);
  else
    ScaleRound(s);
}

void TVec::ScaleXY(double sx, double sy) {
  if (Kind == kVecLine)
    ScaleLine(sx, sy);
  else
    ScaleRound((sx + sy) / 2);
}

void TVec::WorldToPixels(const TGeoRef& g) {
  X1 = g.WorldToPixelX(X1), Y1 = g.WorldToPixelY(Y1);
  X2 = g.WorldToPixelX(X2), Y2 = g.WorldToPixelY(Y2);
  Width = g.UnitsToPixels(Width);
  if (Kind == kVecLine) {
    SetLineFromEnds();
  } else {
    NX = g.WorldToPixelX(NX), NY = g.WorldToPixelY(NY);
    D = g.UnitsToPixels(D);
    // A mirrored axis turns the sense of an arc.
    const bool mirror_x = g.WorldToPixelX(1) < g.WorldToPixelX(0);
    const bool mirror_y = g.WorldToPixelY(1) < g.WorldToPixelY(0);
    if (mirror_x != mirror_y) {
      if (Kind == kVecArc)
        Kind = kVecReversedArc;
      else if (Kind == kVecReversedArc)
        Kind = kVecArc;
    }
  }
  UpdateBounds();
}

void TVec::SetAlongExtent(double t1, double t2) {
  X1 = NX * D - NY * t1, Y1 = NY * D + NX * t1;
  X2 = NX * D - NY * t2, Y2 = NY * D + NX * t2;
  UpdateBounds();
}

void TVec::Transpose() {
  std::swap(X1, Y1);
  std::swap(X2, Y2);
  std::swap(NX, NY);
  std::swap(XMin, YMin);
  std::swap(XMax, YMax);
  if (Kind == kVecArc)
    Kind = kVecReversedArc;
  else if (Kind == kVecReversedArc)
    Kind = kVecArc;
  if (Fit) Fit->Transpose();
}

// --- Snapping ------------------------------------------------------------------

void TVec::SnapToAngle(bool with_fit, const TFitStream& stream, double theta,
                       double angle_tolerance, double offset_tolerance, double free_tolerance) {
  if (Kind != kVecLine) return;
  const double t = Rad(theta);
  const double c = std::cos(t), s = std::sin(t);
  const double f = std::fabs(NX * c + NY * s);
  if (f > std::fabs(std::sin(Rad(angle_tolerance)))) return;
  if (f > std::fabs(std::sin(Rad(free_tolerance))) &&
      Width + offset_tolerance < std::fabs(s * (X1 - X2) - c * (Y1 - Y2)))
    return;
  double nx, ny;
  if (std::fabs(NX - s) >= std::fabs(NX + s))
    nx = -s, ny = c;
  else
    nx = s, ny = -c;
  const double d = MidX() * nx + MidY() * ny;
  if (with_fit) {
    SetLineFit(stream, nx, ny, d);
    return;
  }
  NX = nx, NY = ny, D = d;
  ProjectEndpoints(0);
  UpdateBounds();
}

void TVec::SnapToMainAxes(double main_angle, double angle_tolerance, double free_tolerance,
                          double offset_tolerance) {
  const TFitStream none;
  SnapToAngle(false, none, Deg(main_angle), angle_tolerance, offset_tolerance, free_tolerance);
  SnapToAngle(false, none, Deg(main_angle) + 90, angle_tolerance, offset_tolerance, free_tolerance);
}

void TVec::SnapAngles45(double main_angle, double angle_tolerance, double offset_tolerance) {
  const TFitStream none;
  for (int k = 0; k < 4; ++k)
    SnapToAngle(false, none, Deg(main_angle) + k * 45, angle_tolerance, offset_tolerance, 0);
}

void TVec::SnapToMainAxis(double main_angle) {
  const double c = std::cos(main_angle), s = std::sin(main_angle);
  const double mx = MidX(), my = MidY();
  if (std::fabs(NX * c + NY * s) > std::fabs(-NX * s + NY * c))
    NX = c, NY = s;
  else
    NX = -s, NY = c;
  D = mx * NX + my * NY;
  ProjectEndpoints(0);
  UpdateBounds();
}

// --- Fit records -----------------------------------------------------------------

void TVec::StoreFit(const TAus& fit, const TFitStream& stream) {
  if (!Fit) Fit = std::make_unique<TAus>();
  Fit->CopyFrom(fit);
  if (stream.Usable()) stream.Write(FitPos, *Fit);
}

bool TVec::CopyFitTo(TAus& target, const TFitStream& stream) {
  if (!Fit) {
    if (!stream.Usable()) {
      target.Clear();
      return false;
    }
    Fit = std::make_unique<TAus>();
    stream.Read(FitPos, *Fit);
  }
  target.CopyFrom(*Fit);
  return true;
}

bool TVec::MergeFitInto(TAus& target, const TFitStream& stream) {
  if (!Fit) {
    if (!stream.Usable()) return false;
    Fit = std::make_unique<TAus>();
    stream.Read(FitPos, *Fit);
  }
  target.Merge(*Fit);
  return true;
}

void TVec::SetLineFit(const TFitStream& stream, double nx, double ny, double d) {
  Kind = kVecLine;
  NX = nx, NY = ny, D = d;
  Residual = 0;
  ProjectEndpoints(0);
  UpdateBounds();
  std::unique_ptr<TAus> fresh = TAus::CreateFromLine(*this);
  StoreFit(*fresh, stream);
}

// --- Vectoriser support -------------------------------------------------------------

int32_t TVec::TestEndMove(TVec& other, int32_t which, double x, double y, double tolerance) {
  const TGeometry mine = SaveGeometry(*this), theirs = SaveGeometry(other);
  auto move_other = [&]() {
    if (which == 3) other.X1 = x, other.Y1 = y;
    if (which == 4) other.X2 = x, other.Y2 = y;
    if (other.Kind == kVecLine && (which == 3 || which == 4)) other.SetLineFromEnds();
  };
  auto try_end = [&](bool start) {
    RestoreGeometry(*this, mine);
    RestoreGeometry(other, theirs);
    move_other();
    if (start)
      X1 = x, Y1 = y;
    else
      X2 = x, Y2 = y;
    if (Kind == kVecLine) SetLineFromEnds();
    return LiesAlong(other, tolerance);
  };
  int32_t result = 0;
  if (try_end(true))
    result = 2;
  else if (try_end(false))
    result = 1;
  RestoreGeometry(*this, mine);
  RestoreGeometry(other, theirs);
  return result;
}

void TVec::ExtendToJunctions(bool only_once) {
  if (!Cut || Kind == kVecCircle) return;
  const double before = Length();
  bool moved = false;
  if ((Cut->StartKind == 1 || Cut->StartKind == 3) && !(only_once && StartJunction == this)) {
    X1 = Cut->StartX, Y1 = Cut->StartY;
    StartJunction = this;
    moved = true;
  }
  if ((Cut->EndKind == 2 || Cut->EndKind == 4) && !(only_once && EndJunction == this)) {
    X2 = Cut->EndX, Y2 = Cut->EndY;
    EndJunction = this;
    moved = true;
  }
  if (moved && Kind == kVecArc && before > 1.5 * std::numbers::pi * D &&
      Length() < 0.5 * std::numbers::pi * D)
    Kind = kVecCircle;
  UpdateBounds();
}

void TVec::ConnectToNeighbours(TVecList& list) {
  if (!Cut) return;
  auto connect = [&](double x1, double y1, double x2, double y2) {
    list.AddVec(CreateLine(1, x1, y1, x2, y2, Width));
  };
  auto clear_start = [](TCut& c) {
    c.StartNeighbour = nullptr, c.StartKind = -1, c.StartValue = -2.0f;
  };
  auto clear_end = [](TCut& c) { c.EndNeighbour = nullptr, c.EndKind = -1, c.EndValue = -2.0f; };
  if (TVec* n = Cut->StartNeighbour) {
    if (Cut->StartKind == 1) {
      connect(X1, Y1, n->X1, n->Y1);
      if (n->Cut && n->Cut->StartNeighbour == this) clear_start(*n->Cut);
    } else if (Cut->StartKind == 3) {
      connect(X1, Y1, n->X2, n->Y2);
      if (n->Cut && n->Cut->EndNeighbour == this) clear_end(*n->Cut);
    }
  }
  if (TVec* n = Cut->EndNeighbour) {
    if (Cut->EndKind == 2) {
      connect(X2, Y2, n->X1, n->Y1);
      if (n->Cut && n->Cut->StartNeighbour == this) clear_start(*n->Cut);
    } else if (Cut->EndKind == 4) {
      connect(X2, Y2, n->X2, n->Y2);
      if (n->Cut && n->Cut->EndNeighbour == this) clear_end(*n->Cut);
    }
  }
}

void TVec::PairEndpoints(const TVec& o, double& near_x, double& near_y, double& other_near_x,
                         double& other_near_y, double& far_x, double& far_y, double& other_far_x,
                         double& other_far_y) const {
  const double d[4] = {std::hypot(X1 - o.X1, Y1 - o.Y1), std::hypot(X1 - o.X2, Y1 - o.Y2),
                       std::hypot(X2 - o.X1, Y2 - o.Y1), std::hypot(X2 - o.X2, Y2 - o.Y2)};
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i] < d[best]) best = i;
  const bool this_start = best < 2, other_start = best % 2 == 0;
  near_x = this_start ? X1 : X2, near_y = this_start ? Y1 : Y2;
  far_x = this_start ? X2 : X1, far_y = this_start ? Y2 : Y1;
  other_near_x = other_start ? o.X1 : o.X2, other_near_y = other_start ? o.Y1 : o.Y2;
  other_far_x = other_start ? o.X2 : o.X1, other_far_y = other_start ? o.Y2 : o.Y1;
}

void TVec::MergeAsArc(const TVec& other, const TAus& fit, const TFitStream& stream, double cx,
                      double cy, double radius, double residual, double q1x, double q1y, double q2x,
                      double q2y, double p1x, double p1y, double p2x, double p2y) {
  const bool both_lines = Kind == kVecLine && other.Kind == kVecLine;
  const double former = Length();
  Kind = kVecArc;
  NX = cx, NY = cy, D = radius;
  Width = (Width + other.Width) / 2;
  Residual = residual;
  StoreFit(fit, stream);
  if (both_lines) {
    X1 = p1x, Y1 = p1y, X2 = p2x, Y2 = p2y;
    ProjectEndpoints(0);
    const double length = Length();
    const double mx = (q1x + q2x) / 2, my = (q1y + q2y) / 2;
    if (length > 1.5 * std::numbers::pi * radius ||
        (length > 0.5 * std::numbers::pi * radius && !WithinExtent(mx, my))) {
      std::swap(X1, X2);
      std::swap(Y1, Y2);
    }
  } else if (!WithinExtent(p2x, p2y)) {
    if (DistanceToStart(q1x, q1y) <= DistanceToEnd(q1x, q1y))
      X1 = p2x, Y1 = p2y;
    else
      X2 = p2x, Y2 = p2y;
    ProjectEndpoints(0);
    if (former > std::numbers::pi * radius && former > Length()) Kind = kVecCircle;
  }
  ProjectEndpoints(0);
  UpdateBounds();
}

void TVec::MergeAsLine(const TVec& other, const TAus& fit, const TFitStream& stream, double nx,
                       double ny, double d, double residual, double p1x, double p1y, double p2x,
                       double p2y) {
  Kind = kVecLine;
  NX = nx, NY = ny, D = d;
  Width = (Width + other.Width) / 2;
  Residual = residual;
  StoreFit(fit, stream);
  X1 = p1x, Y1 = p1y, X2 = p2x, Y2 = p2y;
  ProjectEndpoints(0);
  UpdateBounds();
}

void TVec::MergeAsCurve(const TVec& other, int32_t kind, const TFitStream& stream, const TAus& fit,
                        double residual, double radius, double cx, double cy) {
  const double h1 = static_cast<double>(Height()), h2 = static_cast<double>(other.Height());
  Kind = static_cast<uint8_t>(kind);
  NX = cx, NY = cy, D = radius;
  Residual = residual;
  StoreFit(fit, stream);
  Width = h1 + h2 > 0 ? (Width * h1 + other.Width * h2) / (h1 + h2) : (Width + other.Width) / 2;
  X1 = other.X1, Y1 = other.Y1;
  ProjectEndpoints(0);
  UpdateBounds();
}

// --- Drawing ---------------------------------------------------------------------

void TVec::DrawElement(IVectorPainter& painter, const TVectorState& state, int32_t off_x,
                       int32_t off_y, double zoom, const TRect& visible, bool end_marks,
                       int32_t pen_width) const {
  const bool selected = Chain > 0 && Selection > 1;
  if (Color < 0 && !Marked && !selected) return;
  if (XMax < visible.left || XMin > visible.right || YMax < visible.top || YMin > visible.bottom)
    return;
  const COLORREF color = Color != 0 ? DxfColorToRgb(std::abs(Color)) : LayerColor(state, Layer);
  int32_t w = pen_width != 0 ? pen_width : (zoom <= 1.000000001 ? 1 : 3);
  TPainterState keep(painter);
  if (Marked || color != LayerColor(state, 1)) {
    COLORREF pen_color = color;
    if (pen_width == 0) {
      if (Marked) {
        pen_color = RGB(0, 0, 255), w = std::max(w, 2);
      } else if (selected) {
        pen_color = RGB(255, 0, 255), w = std::max(w, 2);
      }
      if (Layer == 0 && zoom > 0.499999999) w += 2;
    }
    if (Kind == kVecCircle && (Layer == 12 || Layer == 13)) w += 2;
    painter.SetPen({pen_color, w});
  }
  auto dx = [&](double x) { return Device(x, zoom, off_x); };
  auto dy = [&](double y) { return Device(y, zoom, off_y); };

  if (Kind == kVecLine) {
    double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    const double extent =
        std::max(double(visible.right) - visible.left, double(visible.bottom) - visible.top);
    auto inside = [&](double x, double y) {
      return x >= visible.left && x <= visible.right && y >= visible.top && y <= visible.bottom;
    };
    // Both points lie beyond the same side of the visible rectangle.
    auto same_side = [&](double ax, double ay, double bx, double by) {
      return (ax < visible.left && bx < visible.left) ||
             (ax > visible.right && bx > visible.right) || (ay < visible.top && by < visible.top) ||
             (ay > visible.bottom && by > visible.bottom);
    };
    for (int guard = 0; guard < 2200; ++guard) {
      if (!(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1)) > 2 * extent)) break;
      bool shortened = false;
      for (double t : {0.5, 0.25, 0.75}) {
        const double cx = x1 + t * (x2 - x1), cy = y1 + t * (y2 - y1);
        if (inside(cx, cy)) continue;
        if (same_side(cx, cy, x1, y1)) {
          x1 = cx, y1 = cy, shortened = true;
        } else if (same_side(cx, cy, x2, y2)) {
          x2 = cx, y2 = cy, shortened = true;
        }
        if (shortened) break;
      }
      if (!shortened) break;
    }
    DrawLineWithEnd(painter, dx(x1), dy(y1), dx(x2), dy(y2), color);
  } else {
    const TRect box{dx(NX - D), dy(NY - D), dx(NX + D), dy(NY + D)};
    if (Kind == kVecCircle)
      painter.Ellipse(box);
    else if (Kind == kVecArc)
      painter.Arc(box, dx(X2), dy(Y2), dx(X1), dy(Y1));
    else
      painter.Arc(box, dx(X1), dy(Y1), dx(X2), dy(Y2));
  }

  if (pen_width == 0 && zoom > 1.000000001 && Layer != 0) end_marks = true;
  if (end_marks && Kind != kVecCircle) {
    painter.SetPen({RGB(255, 0, 0), 1});
    for (const auto& [px, py] : {std::pair{dx(X1), dy(Y1)}, std::pair{dx(X2), dy(Y2)}})
      for (int32_t h = 1; h <= w; ++h) DrawRectOutline(painter, {px - h, py - h, px + h, py + h});
  }
}

// --- Globals ---------------------------------------------------------------------

void SetDrawingAngle(TVectorState& state, double angle) {
  if (!std::isfinite(angle)) angle = 0;
  const double quarter = std::numbers::pi / 2;
  if (std::fabs(angle) > 1e6) angle = std::fmod(angle, quarter);
  while (angle < 0) angle += quarter;
  while (angle >= 1.5707963257948966) angle -= quarter;
  if (std::fabs(angle) < 1e-9) angle = 0;
  state.PreviousMainAngle = state.MainAngle;
  state.MainAngle = angle;
}

int32_t NewChainNumber(TVectorState& state) {
  if (state.MaxChainNumber < std::numeric_limits<int32_t>::max()) ++state.MaxChainNumber;
  return state.MaxChainNumber;
}
