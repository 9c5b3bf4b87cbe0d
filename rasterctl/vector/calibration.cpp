/*
 * Corrects positions on a plan by means of crosses, each pairing an actual position with a target.
 * TCrossList gathers them from clicks, a text file or the grid. FitCalibration solves for the used
 * ones, either as a Helmert transform or as a polynomial, stores the result in the engine's
 * TCalibration, writes the fitted positions back into those crosses and registers the mapping.
 * CalibX and CalibY then evaluate it in world coordinates, while CalibPixel goes from pixel to
 * world and back through the georeference given to the fit.
 */
#include "rasterctl/vector/calibration.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

// --- TCross ----------------------------------------------------------------------

namespace {

// Without a georeference the pixel coordinates serve as world coordinates, here and in the three
// functions below.
double WorldX(const TGeoRef* g, double px) {
  return g ? g->PixelToWorldX(px) : px;
}
double WorldY(const TGeoRef* g, double py) {
  return g ? g->PixelToWorldY(py) : py;
}
double PixelX(const TGeoRef* g, double x) {
  return g ? g->WorldToPixelX(x) : x;
}
double PixelY(const TGeoRef* g, double y) {
  return g ? g->WorldToPixelY(y) : y;
}

}  // namespace

std::unique_ptr<TCross> TCross::Create(int32_t x, int32_t y, const TGeoRef* georef) {
  auto c = std::make_unique<TCross>();
  c->X = x, c->Y = y;
  // All three positions start out equal, so Deviation and Residual are 0 until one of them
  // changes.
  c->SollX = WorldX(georef, x), c->SollY = WorldY(georef, y);
  c->TrafoX = c->SollX, c->TrafoY = c->SollY;
  // The actual position is the pixel's: with 0 here a cross within one
  // world unit of the origin would take (0, 0) as its actual position.
  c->IstX = c->SollX, c->IstY = c->SollY;
  return c;
}

double TCross::IstWorldX(const TGeoRef* georef) const {
  const double w = WorldX(georef, X);
  // The pixel decides where the cross is, and IstX only refines it. Without a georeference, X =
  // 100 and IstX = 100.4 give 100.4, but once X has been moved to 105 the stored value no longer
  // fits and 105 counts.
  return std::fabs(w - IstX) < 1 ? IstX : w;
}

double TCross::IstWorldY(const TGeoRef* georef) const {
  const double w = WorldY(georef, Y);
  return std::fabs(w - IstY) < 1 ? IstY : w;
}

void TCross::SetSollFromPixel(int32_t x, int32_t y, const TGeoRef* georef) {
  SollX = WorldX(georef, x), SollY = WorldY(georef, y);
}

void TCross::SnapSollToGrid(const TGeoRef* georef) {
  if (!georef || !georef->Grid.Visible) return;
  SollX = georef->PixelToWorldX(georef->Grid.NearestX(X));
  SollY = georef->PixelToWorldY(georef->Grid.NearestY(Y));
}

// To be called after IstX has been set: while the pixel is a world unit or more away, IstWorldX
// ignores the new value.
void TCross::SetPixelFromIstX(const TGeoRef* georef) {
  X = RoundHalfEven(PixelX(georef, IstX));
}

void TCross::SetPixelFromIstY(const TGeoRef* georef) {
  Y = RoundHalfEven(PixelY(georef, IstY));
}

double TCross::Deviation(const TGeoRef* georef) const {
  return std::hypot(SollX - IstWorldX(georef), SollY - IstWorldY(georef));
}

double TCross::Residual() const {
  return std::hypot(SollX - TrafoX, SollY - TrafoY);
}

void TCross::Paint(IVectorPainter& painter, int32_t scroll_x, double zoom, int32_t scroll_y,
                   const TGeoRef* georef, int32_t number) const {
  if (Hidden) return;
  TPainterState keep(painter);
  auto sx = [&](double x) { return RoundHalfEven(x * zoom) - scroll_x; };
  auto sy = [&](double y) { return RoundHalfEven(y * zoom) - scroll_y; };
  const COLORREF magenta = RGB(255, 0, 255);
  painter.SetMix(TPenMix::CopyPen);
  painter.SetPen({magenta, 1});
  // Magenta marks the target, with a line to the actual pixel; the cross there is drawn last,
  // green when the fit uses it and red when not.
  const int32_t tx = sx(PixelX(georef, SollX)), ty = sy(PixelY(georef, SollY));
  const int32_t px = sx(X), py = sy(Y);
  DrawCross(painter, {tx - 29, ty - 29, tx + 29, ty + 29}, magenta);
  DrawLineWithEnd(painter, tx, ty, px, py, magenta);
  const COLORREF own = Used ? RGB(0, 255, 0) : RGB(255, 0, 0);
  painter.SetPen({own, 1});
  DrawCross(painter, {px - 29, py - 29, px + 29, py + 29}, own);
  TPainterFont font;
  font.Stock = true;
  painter.Text(px + 7, py - 14, std::to_string(number), font, painter.TextColor());
}

// --- TCrossList --------------------------------------------------------------------

TCrossList::TCrossList(TRasterEngine& engine) : Engine(engine) {}

TCrossList::~TCrossList() {
  TVectorState& state = VectorState(Engine);
  // Only this list's own registration is withdrawn; another list that has become active since
  // stays so.
  if (state.ActiveCrosses == this) state.ActiveCrosses = nullptr;
}

const TGeoRef* TCrossList::ActiveGeoRef() const {
  return VectorState(Engine).ActiveGeoRef;
}

TCross* TCrossList::Adopt(std::unique_ptr<TCross> cross) {
  cross->Owner = this;
  crosses_.push_back(std::move(cross));
  // The pointer stays valid while the list grows, since the vector moves only the owning pointers;
  // Delete and Clear end it.
  return crosses_.back().get();
}

TCross* TCrossList::AddAtPixel(int32_t x, int32_t y) {
  const TGeoRef* g = ActiveGeoRef();
  auto c = TCross::Create(x, y, g);
  c->SnapSollToGrid(g);
  return Adopt(std::move(c));
}

TCross* TCrossList::AddWorld(double ist_x, double ist_y, double soll_x, double soll_y) {
  const TGeoRef* g = ActiveGeoRef();
  const double px = PixelX(g, ist_x), py = PixelY(g, ist_y);
  auto c = TCross::Create(RoundHalfEven(px), RoundHalfEven(py), g);
  // The exact value replaces the one from the rounded pixel. An actual x of 12.3 without a
  // georeference gives pixel 12, and IstWorldX still returns 12.3 because the two are less than 1
  // apart.
  c->IstX = ist_x, c->IstY = ist_y;
  c->SollX = soll_x, c->SollY = soll_y;
  return Adopt(std::move(c));
}

void TCrossList::Delete(int32_t index) {
  if (index >= 0 && index < Count()) crosses_.erase(crosses_.begin() + index);
}

void TCrossList::Clear() {
  crosses_.clear();
}

int32_t TCrossList::FindAt(int32_t x, int32_t y, double zoom) const {
  // Three screen pixels converted to image pixels: 6 at zoom 0.5 and 1 at zoom 4. The area is a
  // square, the first cross in the list wins, and the 64-bit differences cannot overflow.
  const int64_t r = zoom > 0 ? RoundHalfEven64(3 / zoom) : 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TCross& c = *crosses_[static_cast<size_t>(i)];
    if (std::llabs(int64_t{x} - c.X) <= r && std::llabs(int64_t{y} - c.Y) <= r) return i;
  }
  return -1;
}

int32_t TCrossList::CountUsed() const {
  return static_cast<int32_t>(
      std::count_if(crosses_.begin(), crosses_.end(), [](const auto& c) { return c->Used; }));
}

double TCrossList::RmsDeviation() const {
  const TGeoRef* g = ActiveGeoRef();
  double sum = 0;
  for (const auto& c : crosses_)
    if (c->Used) sum += std::pow(c->Deviation(g), 2);
  const int32_t n = CountUsed();
  // With no cross used the result is 0 instead of a division by zero. Deviations of 3 and 4 give
  // the root of 25 / 2, about 3.54.
  return n > 0 ? std::sqrt(sum / n) : 0;
}

double TCrossList::RmsResidual() const {
  double sum = 0;
  for (const auto& c : crosses_)
    if (c->Used) sum += std::pow(c->Residual(), 2);
  const int32_t n = CountUsed();
  return n > 0 ? std::sqrt(sum / n) : 0;
}

double TCrossList::MaxResidual() const {
  double m = 0;
  for (const auto& c : crosses_)
    if (c->Used) m = std::max(m, c->Residual());
  return m;
}

void TCrossList::SnapAllToGrid() {
  const TGeoRef* g = ActiveGeoRef();
  for (auto& c : crosses_) c->SnapSollToGrid(g);
  if (Changed) Changed();
  if (VectorState(Engine).CrossesChanged) VectorState(Engine).CrossesChanged();
}

void TCrossList::AutoFromGrid(TCRaster& raster, const TRect* marking, const TSnapPoint& snap) {
  const TGeoRef* g = ActiveGeoRef();
  // Checked before Clear, so without a georeference or a snap function the crosses already there
  // are kept.
  if (!g || !snap) return;
  Clear();
  const TRect area = marking ? *marking : TRect{0, 0, raster.GetWidth(), raster.GetHeight()};
  const TGrid& grid = g->Grid;
  // The limits hold each loop to at most 35 steps, however small the spacing. Origin 100, extent
  // 1100 and spacing 250 give 4, so i runs from -1 to 5 and x from -150 to 1350, one spacing
  // beyond on either side.
  const int64_t nx =
      std::clamp<int64_t>(RoundHalfEven64((grid.ExtentX - grid.OriginX) / grid.SpacingX), -2, 32);
  const int64_t ny =
      std::clamp<int64_t>(RoundHalfEven64((grid.ExtentY - grid.OriginY) / grid.SpacingY), -2, 32);
  const int32_t mode = Engine.RasterSettings.CalibSnap;
  for (int64_t j = -1; j <= ny + 1; ++j)
    for (int64_t i = -1; i <= nx + 1; ++i) {
      const int32_t x = RoundHalfEven(double(i) * grid.SpacingX + grid.OriginX);
      const int32_t y = RoundHalfEven(double(j) * grid.SpacingY + grid.OriginY);
      if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) continue;
      int32_t fx, fy;
      // The pixel found becomes the actual position; AddAtPixel moves the target to the nearest
      // grid position, provided the grid is visible.
      if (snap(raster, x, y, mode, 32, fx, fy)) AddAtPixel(fx, fy);
    }
}

std::string TCrossList::FileText() const {
  const TGeoRef* g = ActiveGeoRef();
  std::string t;
  for (int32_t i = 0; i < Count(); ++i) {
    const TCross& c = *crosses_[static_cast<size_t>(i)];
    // Five lines a cross: number, actual x and y, target x and y. ReadFileText counts on this
    // order. Used and Hidden are not written.
    t += std::to_string(i + 1) + "\r\n";
    for (double v : {c.IstWorldX(g), c.IstWorldY(g), c.SollX, c.SollY})
      t += FormatFixed(v, 13, '.', 13) + "\r\n";
  }
  return t;
}

bool TCrossList::SaveToFile(const std::string& file_name) const {
  return WriteFileAtomically(file_name, FileText());
}

void TCrossList::ReadFileText(const std::string& text) {
  // The old crosses go in any case. A number that cannot be parsed ends the reading, and the
  // crosses completed before it stay.
  Clear();
  double values[4] = {};
  size_t start = 0;
  for (int64_t line = 0; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view l = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    // The place in the group of five decides what a line means, so blank lines count too; the
    // number line is not parsed. A group cut short at the end adds no cross.
    const int64_t k = line % 5;
    if (k == 0) continue;
    // The numbers carry "." whatever the user's settings say.
    if (!ParseDecimal(l, values[k - 1], '.')) return;
    if (k == 4) AddWorld(values[0], values[1], values[2], values[3]);
  }
}

bool TCrossList::LoadFromFile(const std::string& file_name) {
  std::string text;
  // An unreadable file leaves the crosses untouched. True says only that the text was read, not
  // that each line could be parsed.
  if (!ReadWholeFile(file_name, text)) return false;
  ReadFileText(text);
  return true;
}

void TCrossList::Paint(IVectorPainter& painter, int32_t scroll_x, double zoom,
                       int32_t scroll_y) const {
  const TGeoRef* g = ActiveGeoRef();
  for (int32_t i = 0; i < Count(); ++i)
    crosses_[static_cast<size_t>(i)]->Paint(painter, scroll_x, zoom, scroll_y, g, i + 1);
}

// --- Fitting -------------------------------------------------------------------------

void CalibrationTerms(double u, double v, int32_t n, double* t) {
  const double u2 = u * u, v2 = v * v, u3 = u2 * u, v3 = v2 * v;
  // The first n entries form the model: 3 are linear, 4 add u * v, 9 go up to u2 * v2 and 16 up to
  // u3 * v3. The order must match kTermDegree. For u = 2 and v = 3 the first four are 1, 2, 3 and
  // 6.
  const double all[kCalibMaxTerms] = {1,       u,       v,       u * v, u2,     v2,
                                      u2 * v,  u * v2,  u2 * v2, u3,    u3 * v, u3 * v2,
                                      u3 * v3, u2 * v3, u * v3,  v3};
  for (int32_t k = 0; k < n; ++k) t[k] = all[k];
}

double TCalibration::CalibX(double x, double y) const {
  if (Helmert) return TX + A * x - B * y;
  double t[kCalibMaxTerms];
  CalibrationTerms(x - MeanX, y - MeanY, Terms, t);
  // The terms are taken about the centroid of the actual positions, and the fit measures its
  // targets from the same point, so MeanX is added back here.
  double s = MeanX;
  for (int32_t k = 0; k < Terms; ++k) s += CoefX[k] * t[k];
  return s;
}

double TCalibration::CalibY(double x, double y) const {
  if (Helmert) return TY + B * x + A * y;
  double t[kCalibMaxTerms];
  CalibrationTerms(x - MeanX, y - MeanY, Terms, t);
  double s = MeanY;
  for (int32_t k = 0; k < Terms; ++k) s += CoefY[k] * t[k];
  return s;
}

void TCalibration::CalibPixel(double px, double py, int32_t& tx, int32_t& ty) const {
  if (!GeoRef) {
    tx = RoundHalfEven(px), ty = RoundHalfEven(py);
    return;
  }
  const double x = GeoRef->PixelToWorldX(px), y = GeoRef->PixelToWorldY(py);
  double X, Y;
  // The same formulas as in CalibX and CalibY, with the terms worked out once for both axes; a
  // change there has to be made here too.
  if (Helmert) {
    X = TX + A * x - B * y;
    Y = TY + B * x + A * y;
  } else {
    double t[kCalibMaxTerms];
    CalibrationTerms(x - MeanX, y - MeanY, Terms, t);
    X = MeanX, Y = MeanY;
    for (int32_t k = 0; k < Terms; ++k) X += CoefX[k] * t[k], Y += CoefY[k] * t[k];
  }
  tx = RoundHalfEven(GeoRef->WorldToPixelX(X));
  ty = RoundHalfEven(GeoRef->WorldToPixelY(Y));
}

int32_t TCalibration::CalibPixelX(double px, double py) const {
  int32_t x, y;
  CalibPixel(px, py, x, y);
  return x;
}

int32_t TCalibration::CalibPixelY(double px, double py) const {
  int32_t x, y;
  CalibPixel(px, py, x, y);
  return y;
}

TCalibration& CalibrationState(TRasterEngine& engine) {
  return engine.State<TCalibration>();
}

namespace {

// Smallest pivot of the factorisation, relative to the trace of the normal
// matrix (of the terms in coordinates scaled to unit spread): below it the
// crosses (nearly) fail to determine a term and the coefficients would be
// noise.
constexpr double kPivotEpsilon = 1e-12;

// The degree of each term.
constexpr int32_t kTermDegree[kCalibMaxTerms] = {0, 1, 1, 2, 2, 2, 3, 3, 4, 3, 4, 5, 6, 5, 4, 3};

// The normal equations are summed, factorised and inverted in extended
// precision: the normal matrix squares the condition of the fit, and the
// higher-order models would otherwise lose digits that a least-squares
// solve of the crosses themselves keeps.
using TWide = long double;
using TWideMatrix = TWide[kCalibMaxTerms][kCalibMaxTerms];

// Inverts the leading n x n block of the normal matrix through its Cholesky
// factorisation. A pivot that is not positive or at most kPivotEpsilon
// times the trace is a failure. The factorisation itself runs on the matrix
// equilibrated by its diagonal, which keeps rounding small when the terms
// differ much in size.
bool InvertNormal(TWideMatrix& N, int32_t n) {
  TWide scale[kCalibMaxTerms];
  TWide trace = 0;
  for (int32_t i = 0; i < n; ++i) {
    // The negated comparison makes NaN fail as well.
    if (!(N[i][i] > 0) || !std::isfinite(static_cast<double>(N[i][i]))) return false;
    scale[i] = 1 / std::sqrt(N[i][i]);
    trace += N[i][i];
  }
  TWideMatrix M = {};
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) M[i][j] = N[i][j] * scale[i] * scale[j];
  TWideMatrix L = {};
  for (int32_t k = 0; k < n; ++k)
    for (int32_t i = k; i < n; ++i) {
      TWide s = M[i][k];
      for (int32_t j = 0; j < k; ++j) s -= L[i][j] * L[k][j];
      // The diagonal entry comes first in each column because the rows below divide by it. For N
      // with rows (4, 2) and (2, 5) the second one leaves s = 0.8, and 0.8 * 5 = 4 equals 5 - 2 *
      // 2 / 4, the pivot without scaling.
      if (i == k) {
        // s * N[k][k] is the pivot of N itself.
        if (!(s > 0) || !(s * N[k][k] > kPivotEpsilon * trace)) return false;
        L[k][k] = std::sqrt(s);
      } else {
        L[i][k] = s / L[k][k];
      }
    }
  // L^-1 by forward substitution (lower triangular).
  TWideMatrix Li = {};
  for (int32_t i = 0; i < n; ++i) {
    Li[i][i] = 1 / L[i][i];
    for (int32_t j = 0; j < i; ++j) {
      TWide s = 0;
      for (int32_t k = j; k < i; ++k) s -= L[i][k] * Li[k][j];
      Li[i][j] = s / L[i][i];
    }
  }
  // M^-1 = (L^-1)^T L^-1, then N^-1 = S M^-1 S.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      TWide s = 0;
      // Li is zero above its diagonal, so products before the larger index add nothing.
      for (int32_t k = std::max(i, j); k < n; ++k) s += Li[k][i] * Li[k][j];
      N[i][j] = s * scale[i] * scale[j];
      if (!std::isfinite(static_cast<double>(N[i][j]))) return false;
    }
  return true;
}

bool FitHelmert(TCalibration& c, const std::vector<const TCross*>& used, const TGeoRef* g) {
  c.TX = c.TY = c.A = c.B = 0;
  const double m = static_cast<double>(used.size());
  // Sums about the centroid: the same solution as the raw sums, without
  // their cancellation for coordinates far from the origin.
  double cx = 0, cy = 0, cX = 0, cY = 0;
  for (const TCross* p : used) {
    cx += p->IstWorldX(g), cy += p->IstWorldY(g), cX += p->SollX, cY += p->SollY;
  }
  cx /= m, cy /= m, cX /= m, cY /= m;
  // S is the squared spread of the actual positions, P and Q their dot and cross products with the
  // targets. Crosses from (0, 0) to (10, 0) and from (2, 0) to (10, 4) give S = 2, P = 0 and Q =
  // 4, hence A = 0, B = 2, TX = 10 and TY = 0.
  double S = 0, P = 0, Q = 0;
  for (const TCross* p : used) {
    const double x = p->IstWorldX(g) - cx, y = p->IstWorldY(g) - cy;
    const double X = p->SollX - cX, Y = p->SollY - cY;
    S += x * x + y * y, P += x * X + y * Y, Q += x * Y - y * X;
  }
  // o = -m * S about the centroid; the crosses must not (nearly) coincide.
  const double o = -m * S;
  double spread = 0;
  for (const TCross* p : used)
    spread = std::max({spread, std::fabs(p->IstWorldX(g)), std::fabs(p->IstWorldY(g))});
  // The second test is relative: the root mean square distance from the centroid must exceed 1e-10
  // of the largest coordinate, which counts as at least 1.
  if (std::fabs(o) < 1e-9 || S <= 1e-20 * std::max(1.0, spread * spread) * m) return false;
  c.A = P / S;
  c.B = Q / S;
  c.TX = cX - (c.A * cx - c.B * cy);
  c.TY = cY - (c.A * cy + c.B * cx);
  return std::isfinite(c.A) && std::isfinite(c.B) && std::isfinite(c.TX) && std::isfinite(c.TY);
}

}  // namespace

bool FitCalibration(TRasterEngine& engine, TCrossList& crosses, const TGeoRef& georef, int32_t n) {
  TCalibration& c = CalibrationState(engine);
  // The mapping is taken out before the state changes and set again only at the end, so a failed
  // fit leaves none registered.
  SetCalibrationMapping(engine, nullptr);
  // Only the address is kept and CalibPixel uses it later, so georef must live as long as the
  // calibration is in use.
  c.GeoRef = &georef;
  const TGeoRef* g = crosses.ActiveGeoRef();
  std::vector<const TCross*> used;
  for (int32_t i = 0; i < crosses.Count(); ++i)
    if (crosses.Items(i)->Used) used.push_back(crosses.Items(i));
  if (n != 2 && n != 3 && n != 4 && n != 9 && n != 16) return false;
  // Each cross gives one equation for x and one for y, so n terms per axis need at least n
  // crosses; for Helmert, two crosses give four equations for TX, TY, A and B.
  if (static_cast<int32_t>(used.size()) < n) return false;
  c.Terms = n;
  c.Helmert = false;
  if (n == 2) {
    c.Helmert = true;
    if (!FitHelmert(c, used, g)) return false;
  } else {
    c.MeanX = c.MeanY = 0;
    for (const TCross* p : used) c.MeanX += p->IstWorldX(g), c.MeanY += p->IstWorldY(g);
    c.MeanX /= static_cast<double>(used.size());
    c.MeanY /= static_cast<double>(used.size());
    // The terms are built from coordinates scaled to unit spread, so that
    // the singularity test does not depend on the unit or the size of the
    // plan; the coefficients are scaled back afterwards.
    double spread = 0;
    for (const TCross* p : used)
      spread += std::pow(p->IstWorldX(g) - c.MeanX, 2) + std::pow(p->IstWorldY(g) - c.MeanY, 2);
    spread = std::sqrt(spread / static_cast<double>(used.size()));
    const double size = std::max({1.0, std::fabs(c.MeanX), std::fabs(c.MeanY)});
    // Crosses that all lie on one spot have no spread, which is a divisor below.
    if (!(spread > 1e-12 * size) || !std::isfinite(spread)) return false;
    TWideMatrix N = {};
    TWide bx[kCalibMaxTerms] = {}, by[kCalibMaxTerms] = {};
    double t[kCalibMaxTerms];
    for (const TCross* p : used) {
      CalibrationTerms((p->IstWorldX(g) - c.MeanX) / spread, (p->IstWorldY(g) - c.MeanY) / spread,
                       n, t);
      // Targets are taken relative to the centroid of the actual positions, not their own, to
      // match CalibX and CalibY.
      const TWide dx = TWide(p->SollX) - c.MeanX, dy = TWide(p->SollY) - c.MeanY;
      for (int32_t l = 0; l < n; ++l) {
        for (int32_t k = 0; k < n; ++k) N[l][k] += TWide(t[l]) * t[k];
        bx[l] += t[l] * dx;
        by[l] += t[l] * dy;
      }
    }
    for (int32_t l = 0; l < kCalibMaxTerms; ++l)
      c.BX[l] = static_cast<double>(bx[l]), c.BY[l] = static_cast<double>(by[l]);
    if (!InvertNormal(N, n)) return false;
    for (int32_t k = 0; k < kCalibMaxTerms; ++k) c.CoefX[k] = c.CoefY[k] = 0;
    for (int32_t k = 0; k < n; ++k) {
      TWide sx = 0, sy = 0;
      for (int32_t l = 0; l < n; ++l) {
        sx += N[k][l] * bx[l];
        sy += N[k][l] * by[l];
      }
      // A term of degree d was built from coordinates divided by spread, so its coefficient is
      // divided by spread to the power d. With a spread of 500, that of u * v is divided by
      // 250,000.
      const TWide unit = std::pow(TWide(spread), kTermDegree[k]);
      c.CoefX[k] = static_cast<double>(sx / unit);
      c.CoefY[k] = static_cast<double>(sy / unit);
      if (!std::isfinite(c.CoefX[k]) || !std::isfinite(c.CoefY[k])) return false;
    }
    // Normal takes the inverse that InvertNormal left in N, still for the scaled coordinates,
    // unlike CoefX and CoefY.
    for (int32_t l = 0; l < kCalibMaxTerms; ++l)
      for (int32_t k = 0; k < kCalibMaxTerms; ++k) c.Normal[l][k] = static_cast<double>(N[l][k]);
  }
  for (const TCross* p : used) {
    // The cast is allowed because the list creates its crosses as non-const objects. Unused
    // crosses keep their former TrafoX and TrafoY.
    TCross* q = const_cast<TCross*>(p);
    const double x = p->IstWorldX(g), y = p->IstWorldY(g);
    q->TrafoX = c.CalibX(x, y);
    q->TrafoY = c.CalibY(x, y);
  }
  SetCalibrationMapping(engine, &c);
  return true;
}

// This function and the three below read whatever state the last FitCalibration left, even after a
// failed fit, so its result has to be checked first.
double CalibX(TRasterEngine& engine, double x, double y) {
  return CalibrationState(engine).CalibX(x, y);
}

double CalibY(TRasterEngine& engine, double x, double y) {
  return CalibrationState(engine).CalibY(x, y);
}

int32_t CalibPixelX(TRasterEngine& engine, double px, double py) {
  return CalibrationState(engine).CalibPixelX(px, py);
}

int32_t CalibPixelY(TRasterEngine& engine, double px, double py) {
  return CalibrationState(engine).CalibPixelY(px, py);
}
