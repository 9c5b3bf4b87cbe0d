/*
 * Works out the geometry by which characters are told apart and lined up: a candidate's extent in
 * 48 directions, its widths and shape class, and the base line of a chain. The support array H is
 * the common source: it is filled from the run end points when a candidate is created, and the
 * widths, the polygon area and the line fits read it. Fitting a chain needs its Direction and
 * Angle set and its members in reading order. Placing it on the base line comes after the fit,
 * once Base and Capital are known.
 */
#include "rasterctl/recognition/character_candidates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/fit_accumulator.h"

namespace {

struct TDirectionTables {
  std::array<double, kDirectionCount> Cos{};
  std::array<double, kDirectionCount> Sin{};
  TDirectionTables() {
    for (int32_t k = 0; k < kDirectionCount; ++k) {
      const double a = (90.0 + 7.5 * k) * std::numbers::pi / 180.0;
      Cos[static_cast<size_t>(k)] = std::cos(a);
      Sin[static_cast<size_t>(k)] = std::sin(a);
    }
    // The axes exactly.
    for (int32_t k = 0; k < kDirectionCount; k += 12) {
      // cos(90 degrees) comes out near 6e-17 in doubles; rounding at k = 0, 12, 24 and 36 makes
      // the supports along the axes whole pixel numbers.
      Cos[static_cast<size_t>(k)] = std::round(Cos[static_cast<size_t>(k)]);
      Sin[static_cast<size_t>(k)] = std::round(Sin[static_cast<size_t>(k)]);
    }
  }
};

const TDirectionTables& Tables() {
  static const TDirectionTables tables;
  return tables;
}

const double kSin15 = std::sin(std::numbers::pi / 12);
const double kCot15 = std::cos(std::numbers::pi / 12) / std::sin(std::numbers::pi / 12);
constexpr double kSin30 = 0.5;

double NormalisedAngle(double a) {
  // fmod keeps the sign of its argument, so -pi/2 stays negative and needs the full turn added to
  // become 3 pi/2.
  a = std::fmod(a, 2 * std::numbers::pi);
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

struct TTextRecognitionParamsState {
  TTextRecognitionParams Params;
};

}  // namespace

TTextRecognitionParams& TextRecognitionParams(TRasterEngine& Engine) {
  return Engine.State<TTextRecognitionParamsState>().Params;
}

double AngleDistance(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 2 * std::numbers::pi);
  return std::min(d, 2 * std::numbers::pi - d);
}

int32_t WrapDirection(int32_t k) {
  // The remainder of a negative k is negative: -49 gives -1, then 47.
  k %= kDirectionCount;
  return k < 0 ? k + kDirectionCount : k;
}

double DirectionCos(int32_t k) {
  return Tables().Cos[static_cast<size_t>(WrapDirection(k))];
}

double DirectionSin(int32_t k) {
  return Tables().Sin[static_cast<size_t>(WrapDirection(k))];
}

int32_t SnapDirection(int32_t k, bool AnyAngle) {
  if (AnyAngle) return k;
  // k must already lie in 0..47 here: 60, the same direction as 12, would fall through to 0.
  if (k >= 7 && k <= 18) return 12;
  if (k >= 19 && k <= 30) return 24;
  if (k >= 31 && k <= 42) return 36;
  return 0;
}

// ---------------------------------------------------------------------------
// TGCRTop

std::unique_ptr<TGCRTop> TGCRTop::Copy(const TTop& Source) {
  const int32_t n = Source.RunCount();
  const int32_t* r = Source.RunData();
  const int32_t limit = std::max<int32_t>(65536, (n + 1) * kRunTripleBytes);
  std::unique_ptr<TGCRTop> c;
  if (n == 0 || !r) {
    c.reset(new TGCRTop(Source.XMin, Source.XMin, Source.YMin, limit));
    c->RunEnd = 0;
  } else {
    c.reset(new TGCRTop(r[0], r[1], r[2], limit));
    // Starts at 1 because run 0 went in through the constructor.
    for (int32_t i = 1; i < n; ++i) c->AddRun(r[3 * i], r[3 * i + 1], r[3 * i + 2]);
  }
  // Set after the runs, so that the source's box and counts stand whatever the copying of the runs
  // did to them.
  c->XMin = Source.XMin;
  c->XMax = Source.XMax;
  c->YMin = Source.YMin;
  c->YMax = Source.YMax;
  c->Deleted = Source.Deleted;
  c->Overflow = Source.Overflow;
  c->PixelCount = Source.PixelCount;
  return c;
}

std::unique_ptr<TGCRTop> TGCRTop::CreateFromTop(const TTop& Source, int32_t Pass,
                                                const TTextRecognitionParams& Params) {
  std::unique_ptr<TGCRTop> c = Copy(Source);
  // The order matters: Classify reads H, PixelSum and RunSum, which ComputeSupport fills.
  // ResetState leaves the shape results alone.
  c->ComputeSupport();
  c->Classify(Pass, Params);
  c->ResetState();
  return c;
}

std::unique_ptr<TGCRTop> TGCRTop::CreateFromRows(const TTop& Source, int32_t Pass, int32_t Top,
                                                 int32_t Bottom, int32_t Left, int32_t Right,
                                                 const TTextRecognitionParams& Params) {
  const std::unique_ptr<TTop> band = TTop::CreateBand(Source, Left, Right, Top, Bottom);
  return CreateFromTop(*band, Pass, Params);
}

void TGCRTop::ComputeSupport() {
  H.fill(-65536.0);
  PixelSum = RunSum = 0;
  const TDirectionTables& t = Tables();
  const int32_t n = RunCount();
  const int32_t* r = RunData();
  if (n == 0 || !r) {
    // A component without runs keeps its box as its outline.
    for (int32_t k = 0; k < kDirectionCount; ++k) {
      const double c = t.Cos[static_cast<size_t>(k)], s = t.Sin[static_cast<size_t>(k)];
      H[static_cast<size_t>(k)] = std::max(
          {XMin * c + YMin * s, XMax * c + YMin * s, XMin * c + YMax * s, XMax * c + YMax * s});
    }
    // PixelSum and RunSum stay 0 here, so Classify uses its fixed fill ratio of 1.01.
    return;
  }
  // Directions 0..23 face left, 24..47 right: a row's two end points are
  // enough.
  auto fold = [&](int32_t left, int32_t right, int32_t y) {
    // The cosine is never positive in directions 0..23, so the smallest x of a row gives the
    // largest product; in 24..47 it is the largest x.
    for (size_t i = 0; i < 24; ++i) {
      H[i] = std::max(H[i], left * t.Cos[i] + y * t.Sin[i]);
      H[i + 24] = std::max(H[i + 24], right * t.Cos[i + 24] + y * t.Sin[i + 24]);
    }
  };
  int32_t row = r[2], left = r[0], right = r[1];
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x0 = r[3 * i], x1 = r[3 * i + 1], y = r[3 * i + 2];
    if (y != row) {
      fold(left, right, row);
      row = y;
      left = x0;
      right = x1;
    } else {
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
    PixelSum += x1 - x0 + 1;
    ++RunSum;
  }
  // No change of row follows the last one, so it is folded here.
  fold(left, right, row);
}

double TGCRTop::HullArea() const {
  double sum = 0;
  for (int32_t i = 0; i < 24; ++i) {
    const double h = Support(2 * i);
    // The sides' normals are 15 degrees apart, and sin 15 / sin 30 equals 1 / (2 cos 15). The
    // polygon runs through pixel centres: a solid block of 30 x 10 pixels gives 29 * 9 = 261, less
    // than its 300 pixels.
    sum += h * ((Support(2 * i - 2) + Support(2 * i + 2)) * kSin15 / kSin30 - h);
  }
  return kCot15 * sum;
}

double TGCRTop::DiagonalMeasure(int32_t a, int32_t b) const {
  const int32_t u = a + 24, v = b + 6, w = b + 12;
  // Direction v halves the right angle between b and w. A full square corner has the support
  // (Support(w) + Support(b)) * 0.7071 there, so it measures about 0, and a cut corner more.
  return std::fabs((Support(w) + Support(b)) * 0.7071 - Support(v)) * 32 /
         std::max(Support(u) + Support(a), 1.0);
}

void TGCRTop::Classify(int32_t Pass, const TTextRecognitionParams& Params) {
  MinWidth = Support(0) + Support(24);
  MinWidthDirection = 0;
  // Directions i and i + 24 share one width, so half the circle is enough. Among equal widths the
  // lowest index stays.
  for (int32_t i = 1; i < 24; ++i) {
    const double w = Support(i) + Support(i + 24);
    if (w < MinWidth) {
      MinWidth = w;
      MinWidthDirection = i;
    }
  }
  PerpWidth = Support(MinWidthDirection + 12) + Support(MinWidthDirection + 36);
  // Pixels per polygon area. Solid shapes come out above 1 (300 / 262 for a 30 x 10 block), and
  // tiny ones are given 1.01 so that they count as solid.
  const double f =
      PixelSum > 10 && PerpWidth > 8 ? PixelSum / (std::max(HullArea(), 0.0) + 1) : 1.01;
  Compactness = static_cast<uint8_t>(std::clamp(RoundHalfEven(f * 100), 0, 255));
  // A tenth of the elongation: below 0.2 means less than twice as long as wide, from 0.5 on at
  // least five times.
  const double e = (PerpWidth + 1) / (MinWidth + 1) / 10;
  const int64_t w = Width(), h = Height();
  const int64_t m = std::max(w, h);
  // Dots are tested first, since a 3 x 3 dot is also short enough for the stroke test below. The
  // run condition asks for fewer than 1.25 runs per pixel of the longer side.
  if (f > 1 && e < 0.2 && (m < 5 || (w < 2 * h && h < 2 * w)) &&
      (m < Params.DotSize || 4 * int64_t{RunSum} < 5 * m))
    ShapeClass = kShapeDot;
  else if ((e >= 0.5 && 4 * int64_t{RunSum} < 5 * m) || PerpWidth < 2.0 / 3 * Params.MinCharHeight)
    ShapeClass = kShapeStroke;
  else
    ShapeClass = kShapeBody;
  if (Pass == 2) {
    // Measured against the box, not the polygon: a 20 x 20 ring with 300 pixels fills 75 % and
    // turns from a body into a dot.
    const int32_t fill = RoundHalfEven(100.0 * PixelCount / static_cast<double>(Area()));
    if (fill > 70 && std::fabs(static_cast<double>(w - h)) / static_cast<double>(w + h) < 0.2 &&
        w < 40)
      ShapeClass = kShapeDot;
  }
  PassNumber = static_cast<uint8_t>(Pass);
}

void TGCRTop::ComputeExtents(double Angle) {
  // The upward normal of the reading direction (y downwards).
  const double ux = std::sin(Angle), uy = -std::cos(Angle);
  // Both are offsets from the raster origin, so either may be negative. Their sum is the extent:
  // rows 30..39 at angle 0 give -30 + 39 = 9.
  Upper = Lower = -65536.0;
  const int32_t n = RunCount();
  const int32_t* r = RunData();
  auto take = [&](double x, double y) {
    const double p = x * ux + y * uy;
    Upper = std::max(Upper, p);
    Lower = std::max(Lower, -p);
  };
  if (n == 0 || !r) {
    take(XMin, YMin);
    take(XMax, YMax);
    take(XMin, YMax);
    take(XMax, YMin);
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    take(r[3 * i], r[3 * i + 2]);
    take(r[3 * i + 1], r[3 * i + 2]);
  }
}

void TGCRTop::SupportPoint(int32_t k, double& X, double& Y) const {
  const double cx = (XMin + XMax) / 2.0, cy = (YMin + YMax) / 2.0;
  const double dx = DirectionCos(k), dy = DirectionSin(k);
  // The signed distance from the box centre to the support line. For the box 20..49 x 30..39 and k
  // = 0 it is 39 - 34.5 = 4.5, giving the point (34.5, 39).
  const double t = Support(k) - (cx * dx + cy * dy);
  X = cx + t * dx;
  Y = cy + t * dy;
}

void TGCRTop::ResetCandidates() {
  Upright = std::make_unique<TCandidateList>();
  Turned = std::make_unique<TCandidateList>();
  HalfMargins = {-1.0F, -1.0F};
}

void TGCRTop::FreeCandidates() {
  Upright.reset();
  Turned.reset();
  Raw.reset();
}

void TGCRTop::ResetState() {
  Taken = 0;
  // The lists are null from here on; ResetCandidates makes empty ones.
  FreeCandidates();
  Upper = Lower = -65536.0;
  Char = Second = 0;
  Quality = 60;
  Margin = SecondMargin = kEmptyScore;
  EngineRead = false;
  HalfMargins = {-1.0F, -1.0F};
  LeftHalfHeight = RightHalfHeight = 0;
  Four.reset();
  Chain = -1;
  Mark = false;
  Alone = false;
  Follows = 0;
  MarkRight = -65536.0;
}

// ---------------------------------------------------------------------------
// TKette

void TKette::Include(const TGCRTop& Member) {
  // The box and supports can only grow, and Members is left to the caller. Taking a member out
  // means building them anew.
  XMin = std::min(XMin, Member.XMin);
  YMin = std::min(YMin, Member.YMin);
  XMax = std::max(XMax, Member.XMax);
  YMax = std::max(YMax, Member.YMax);
  for (size_t k = 0; k < H.size(); ++k) H[k] = std::max(H[k], Member.H[k]);
}

double TKette::CentreLineFit() const {
  TAus fit;
  for (const TGCRTop* m : Members)
    fit.AddPoint((m->XMin + m->XMax) / 2.0, (m->YMin + m->YMax) / 2.0);
  // One centre gives no line, so the normal of the chain's own direction is returned. It may
  // exceed pi, unlike the result of atan2 below.
  if (fit.Count < 2) return (90.0 + 7.5 * Direction) * std::numbers::pi / 180.0;
  double nx = 0, ny = 1, d = 0;
  fit.FitLine(nx, ny, d);
  return std::atan2(ny, nx);
}

bool TKette::FitDirection(bool Pair) {
  if (Members.empty()) return false;
  const int32_t k = Direction;
  const double dx = DirectionCos(k), dy = DirectionSin(k);
  double nx = dx, ny = dy, d = Members.front()->Support(k);
  const size_t n = Members.size();
  if (!(n == 1 || (n == 2 && Pair))) {
    double jump = 0;
    for (size_t i = 1; i < n; ++i)
      jump = std::max(jump, std::fabs(Members[i]->Support(k) - Members[i - 1]->Support(k)));
    // Members are split into two groups wherever the support jumps by more than r, which keeps
    // descenders out of the fit. Supports 100, 100, 108, 100 give r = 4 and groups of three and
    // one; the larger is fitted, the first on a tie.
    const double r = std::max(jump / 2, 2.0);
    TAus fits[2];
    int active = 0;
    for (size_t i = 0; i < n; ++i) {
      const TGCRTop& m = *Members[i];
      if (i > 0 && std::fabs(m.Support(k) - Members[i - 1]->Support(k)) > r && !(Pair && i == 1))
        active ^= 1;
      double x = 0, y = 0;
      m.SupportPoint(k, x, y);
      fits[active].AddPoint(x, y);
    }
    const TAus& best = fits[1].Count > fits[0].Count ? fits[1] : fits[0];
    if (best.Count >= 2) {
      best.FitLine(nx, ny, d);
    } else {
      nx = dx;
      ny = dy;
      // With a single point the chain's direction is kept and the line is laid through that point.
      d = best.MeanX * dx + best.MeanY * dy;
    }
    // A fitted normal may point to either side of the line; it is turned to the chain's side, and
    // d must change sign with it.
    if (nx * dx + ny * dy < 0) {
      nx = -nx;
      ny = -ny;
      d = -d;
    }
  }
  const double fitted = NormalisedAngle(std::atan2(ny, nx) - std::numbers::pi / 2);
  if (AngleDistance(fitted, Angle) < 0.2) {
    Angle = fitted;
  } else if (AngleDistance(fitted + std::numbers::pi, Angle) < 0.2) {
    // The same line read the other way round: Angle keeps its half turn.
    Angle = NormalisedAngle(fitted + std::numbers::pi);
  } else if (!Pair) {
    // A pair does not get here: it keeps its old Angle and goes on.
    Rejected = true;
    return false;
  }
  double sx = 0, sy = 0;
  // k + 12 is the side where reading starts. That point is dropped onto the base line: (10, 64.5)
  // with the line at y = 79 becomes (10, 79).
  Members.front()->SupportPoint(k + 12, sx, sy);
  const double off = sx * nx + sy * ny - d;
  StartX = sx - off * nx;
  StartY = sy - off * ny;
  Upper = Lower = -65536.0;
  for (TGCRTop* m : Members) {
    // This also overwrites each member's own Upper and Lower for the new angle.
    m->ComputeExtents(Angle);
    Upper = std::max(Upper, m->Upper);
    Lower = std::max(Lower, m->Lower);
  }
  return true;
}

void TKette::PlaceOnBaseline() {
  const double ux = std::cos(Angle), uy = std::sin(Angle);
  const double along = StartX * ux + StartY * uy;
  // The downward normal of the reading direction.
  const double nx = -uy, ny = ux;
  // Keeps the position along the line and replaces the one across it by Base.
  StartX = along * ux + Base * nx;
  StartY = along * uy + Base * ny;
  // Base and Capital count along opposite normals, so their sum is the height: 79 + (-50) = 29.
  Height = Base + Capital;
}

// ---------------------------------------------------------------------------
// TKetten

void TKetten::AddSorted(std::unique_ptr<TKette> Chain) {
  // After the chains of the same or a smaller YMin: the order a stable
  // sort of the whole list gives.
  const auto at =
      std::upper_bound(Chains.begin(), Chains.end(), Chain->YMin,
                       [](int32_t y, const std::unique_ptr<TKette>& c) { return y < c->YMin; });
  // The search relies on the list being sorted. After a listed chain's YMin has changed, Sort must
  // run before the next insertion.
  Chains.insert(at, std::move(Chain));
}

void TKetten::Sort() {
  std::stable_sort(Chains.begin(), Chains.end(),
                   [](const std::unique_ptr<TKette>& a, const std::unique_ptr<TKette>& b) {
                     return a->YMin < b->YMin;
                   });
}
