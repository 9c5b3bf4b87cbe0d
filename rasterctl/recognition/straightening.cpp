#include "rasterctl/recognition/straightening.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vector_passes.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr double kSkewPi = 3.14159265358979323846;

double SkewDegrees(double radians) {
  return radians * 180 / kSkewPi;
}

// The deviation of a line from the vertical in degrees, with the sign of
// the turn that makes it vertical.
double VerticalDeviation(const TVec& v) {
  double nx = v.NX, ny = v.NY;
  if (nx < 0) nx = -nx, ny = -ny;
  return 90 - SkewDegrees(std::atan2(nx, ny));
}

// The deviation of a line from the horizontal, likewise: a row that falls
// to the right is turned back counter-clockwise.
double HorizontalDeviation(const TVec& v) {
  double nx = v.NX, ny = v.NY;
  if (ny < 0) nx = -nx, ny = -ny;
  return SkewDegrees(std::atan2(ny, nx)) - 90;
}

// Values that a skew measurement changes for its run and gives back.
class TSkewRun {
 public:
  TSkewRun(TRasterEngine& engine, double time_limit)
      : state_(VectorState(engine)), globals_(TopGlobals(engine)), vec_(VecFunctions(engine)) {
    swap_ = state_.SwapFits;
    mode_ = vec_.StrokeMode;
    state_.SwapFits = false;
    vec_.StrokeMode = 3;
    globals_.TimeLimit = time_limit;
  }
  ~TSkewRun() {
    state_.SwapFits = swap_;
    vec_.StrokeMode = mode_;
    globals_.TimeLimit = 0;
  }
  TSkewRun(const TSkewRun&) = delete;
  TSkewRun& operator=(const TSkewRun&) = delete;

 private:
  TVectorState& state_;
  TTopGlobals& globals_;
  TVecFunctionsState& vec_;
  bool swap_;
  int32_t mode_;
};

// The length-weighted mean deviation of the lines within one degree of
// the centre; false when none is.
bool MeanAround(const std::vector<std::pair<double, double>>& lines, double centre, double& mean) {
  double sum = 0, weight = 0;
  for (const auto& [deviation, length] : lines)
    if (std::fabs(deviation - centre) <= 1) sum += deviation * length, weight += length;
  if (weight <= 0) return false;
  mean = sum / weight;
  return true;
}

}  // namespace

TStraighteningState& StraighteningState(TRasterEngine& Engine) {
  return Engine.State<TStraighteningState>();
}

double DetectSkew(TCRaster& Raster, TVecList* Lines, const TRect* Area, double MaxSkew) {
  if (Raster.GetBitCount() != 1) return kNoSkew;
  TRasterEngine& engine = Raster.Engine();
  const TStraighteningState& st = StraighteningState(engine);
  TSkewRun run(engine, Area ? st.AreaTimeLimit : st.WholeTimeLimit);
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  std::vector<TRect> regions;
  if (Area) {
    TRect a = *Area;
    NormalizeRect(a);
    a.left = std::clamp<LONG>(a.left, 0, w - 1), a.right = std::clamp<LONG>(a.right, 0, w - 1);
    a.top = std::clamp<LONG>(a.top, 0, h - 1), a.bottom = std::clamp<LONG>(a.bottom, 0, h - 1);
    regions = {TRect{0, 0, w - 1, a.top - 1}, TRect{0, a.bottom + 1, w - 1, h - 1},
               TRect{0, a.top, a.left - 1, a.bottom}, TRect{a.right + 1, a.top, w - 1, a.bottom}};
  } else {
    regions = {TRect{0, 0, w - 1, h - 1}};
  }
  TVecList all(engine);
  auto deviates = [MaxSkew](const TVec& v) {
    return SkewDegrees(std::atan2(std::fabs(v.NY), std::fabs(v.NX))) > MaxSkew;
  };
  // The near-vertical lines of the regions of a raster, each with its
  // deviation (the sign of the turn that makes it vertical) in Residual.
  auto collect = [&](TCRaster& raster, const std::vector<TRect>& areas, double sign) {
    for (const TRect& region : areas) {
      if (region.right < region.left || region.bottom < region.top) continue;
      TVecList lines(engine);
      if (VectorizeLines(raster, region, lines, TRasterProgress()) < 0) continue;
      for (TOwnedObject* item : lines.Items)
        if (deviates(*static_cast<TVec*>(item))) static_cast<TVec*>(item)->Deleted = 1;
      lines.PurgeDeleted();
      if (JoinSegments(raster, lines, false, TRasterProgress(), true) < 0) continue;
      for (TOwnedObject* item : lines.Items) {
        TVec& v = *static_cast<TVec*>(item);
        if (v.Length() < 8 * v.Width || deviates(v)) {
          v.Deleted = 1;
          continue;
        }
        v.Residual = sign * VerticalDeviation(v);
      }
      lines.PurgeDeleted();
      all.MoveAllFrom(lines, false);
    }
  };
  collect(Raster, regions, 1);
  // The horizontal lines are the vertical ones of the transposed raster,
  // which mirrors the sense of turning: a page of ruled lines is measured
  // by its rules as a drawing is by its walls.
  {
    std::unique_ptr<TCRaster> transposed;
    if (CreateTransposed(Raster, transposed, TRasterProgress()) > 0 && transposed) {
      std::vector<TRect> swapped;
      for (const TRect& r : regions) swapped.push_back(TRect{r.top, r.left, r.bottom, r.right});
      TVecList horizontal(engine);
      collect(*transposed, swapped, -1);
    }
  }
  std::vector<std::pair<double, double>> measured;
  double histogram[101] = {};
  for (TOwnedObject* item : all.Items) {
    const TVec& v = *static_cast<TVec*>(item);
    measured.emplace_back(v.Residual, v.Length());
    histogram[std::clamp(RoundHalfEven(v.Residual) + 50, 0, 100)] += v.Length();
  }
  if (Lines) Lines->MoveAllFrom(all, false);
  const int32_t best =
      static_cast<int32_t>(std::max_element(histogram, histogram + 101) - histogram);
  if (histogram[best] < 256) return kNoSkew;
  double mean = best - 50, refined = mean;
  if (!MeanAround(measured, best - 50, mean)) return kNoSkew;
  if (!MeanAround(measured, mean, refined)) refined = mean;
  return refined;
}

double DetectSkewFromText(TCRaster& Raster, TVecList* Lines) {
  if (Raster.GetBitCount() != 1) return kNoSkew;
  TRasterEngine& engine = Raster.Engine();
  const int32_t width = Raster.GetWidth(), height = Raster.GetHeight();
  const int32_t strip_mm = std::max(1, MmToRasterPixels(Raster, 20));
  const int32_t strips = std::max(1, width / strip_mm);
  const int32_t strip = std::max(1, width / strips);
  // The black pixels of every row, smoothed over 7 rows.
  std::vector<int64_t> profile(static_cast<size_t>(height), 0);
  {
    TRuns runs(Raster, width, 0, 0);
    for (int32_t y = 0; y < height; ++y) {
      int32_t x0 = 0, x1 = 0;
      for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1))
        profile[size_t(y)] += x1 - x0 + 1;
    }
    std::vector<int64_t> smooth(profile.size(), 0);
    int64_t window = 0;
    for (int32_t y = 0; y < height + 3; ++y) {
      if (y < height) window += profile[size_t(y)];
      if (y - 7 >= 0) window -= profile[size_t(y - 7)];
      const int32_t centre = y - 3;
      if (centre >= 0 && centre < height) smooth[size_t(centre)] = window / 7;
    }
    profile.swap(smooth);
  }
  const int32_t samples[5] = {0, height / 4, height / 2, height * 3 / 4, height};
  TVecList found(engine);
  TRuns runs(Raster, width, 0, 0);
  for (int32_t band = 0; band < 4; ++band) {
    const int32_t from = samples[band], to = std::min(samples[band + 1], height);
    if (to <= from) continue;
    const int32_t peak = static_cast<int32_t>(
        std::max_element(profile.begin() + from, profile.begin() + to) - profile.begin());
    const int64_t top_count = profile[size_t(peak)];
    if (top_count <= 0) continue;
    auto widen = [&](int32_t y, int32_t step) {
      while (y + step >= from && y + step < to) {
        const int64_t next = profile[size_t(y + step)];
        if (next <= 0 || !(next <= profile[size_t(y)] || 3 * next > 2 * top_count)) break;
        y += step;
      }
      return y;
    };
    const int32_t top = widen(peak, -1), bottom = widen(peak, 1);
    for (int32_t s = 0; s < strips; ++s) {
      const int32_t left = s * strip, right = s == strips - 1 ? width - 1 : left + strip - 1;
      // The least-squares line y = a + b x through the black pixels (the
      // rows' offsets measured vertically, so that several parallel rows
      // in the band give their common slope).
      double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (int32_t y = top; y <= bottom; ++y) {
        int32_t x0 = 0, x1 = 0;
        for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) {
          const int32_t a = std::max(x0, left), b = std::min(x1, right);
          if (b < a) continue;
          // The sums over the run's pixels a..b in closed form.
          const double k = b - a + 1, sum = (double(a) + b) * k / 2;
          const double squares =
              (double(b) * (b + 1) * (2.0 * b + 1) - (a - 1.0) * a * (2.0 * a - 1)) / 6;
          n += k, sx += sum, sy += k * y, sxx += squares, sxy += sum * y;
        }
      }
      if (n < 16) continue;
      const double var = sxx - sx * sx / n;
      if (var < 1e-9) continue;
      const double slope = (sxy - sx * sy / n) / var;
      const double intercept = (sy - slope * sx) / n;
      auto y_at = [&](double x) { return intercept + slope * x; };
      auto v = TVec::CreateLine(band + 1, left, y_at(left), right, y_at(right), 1);
      v->Chain = static_cast<int32_t>(std::min(n, 2e9));
      found.AddVec(std::move(v));
    }
    for (int32_t y = from; y < to; ++y) profile[size_t(y)] = 0;
  }
  // SkewDegrees within 5 of the horizontal collect the point counts.
  double totals[11] = {};
  for (TOwnedObject* item : found.Items) {
    TVec& v = *static_cast<TVec*>(item);
    v.Residual = HorizontalDeviation(v);
    const int32_t degree = RoundHalfEven(v.Residual);
    if (std::abs(degree) <= 5) totals[degree + 5] += v.Chain / 64.0;
  }
  const int32_t best = static_cast<int32_t>(std::max_element(totals, totals + 11) - totals);
  double result = kNoSkew;
  if (totals[best] > 0) {
    double sum = 0, weight = 0;
    for (TOwnedObject* item : found.Items) {
      const TVec& v = *static_cast<TVec*>(item);
      if (RoundHalfEven(v.Residual) != best - 5) continue;
      sum += v.Residual * v.Chain, weight += v.Chain;
    }
    if (weight > 0) result = sum / weight;
  }
  for (TOwnedObject* item : found.Items) static_cast<TVec*>(item)->Chain = 0;
  if (Lines) Lines->MoveAllFrom(found, false);
  return result;
}

// --- Registration --------------------------------------------------------------------

namespace {

// A feature of one raster: a component's box centre, size, pixel count,
// colour mark and the 64 x 64 pixels around its centre.
struct TMatchFeature {
  int32_t X = 0, Y = 0, W = 0, H = 0, Pixels = 0;
  bool White = false;
  std::array<uint64_t, 64> Window{};
};

std::vector<TMatchFeature> MatchFeatures(TCRaster& raster, uint8_t colour) {
  std::vector<TMatchFeature> features;
  const TRect whole{0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1};
  auto collect = [&](bool white) {
    TTopList tops;
    ExtractComponents(raster, whole, &tops, nullptr, 16, 256, 2, 1, white, TRasterProgress());
    tops.SortByTopDesc();
    for (int32_t i = 0; i < tops.Count(); ++i) {
      const TTop& t = *tops.Get(i);
      TMatchFeature f;
      f.X = t.CenterX(), f.Y = t.CenterY();
      f.W = static_cast<int32_t>(t.Width()), f.H = static_cast<int32_t>(t.Height());
      f.Pixels = t.PixelCount;
      f.White = white;
      features.push_back(f);
    }
  };
  if (colour != 255) collect(false);
  if (colour != 0) collect(true);
  TRowCacheScope cache(raster, 128);
  for (TMatchFeature& f : features)
    for (int32_t row = 0; row < 64; ++row) {
      uint64_t bits = 0;
      for (int32_t col = 0; col < 64; ++col)
        if (raster.GetPixel(f.X - 32 + col, f.Y - 32 + row) == 0) bits |= uint64_t{1} << col;
      f.Window[size_t(row)] = bits;
    }
  return features;
}

struct TPartMatch {
  const TMatchFeature* A;
  const TMatchFeature* B;
  double Score;
  double DX, DY;
  int32_t Support = 0;
  bool Valid = false;
};

// The differing pixels of the two windows as a score (below 128 for at
// most 256 differing pixels of 4096).
double WindowScore(const TMatchFeature& a, const TMatchFeature& b) {
  int64_t differing = 0;
  for (size_t r = 0; r < 64; ++r) differing += std::popcount(a.Window[r] ^ b.Window[r]);
  return differing * 255.0 / 512.0;
}

bool PairsAgree(const TPartMatch& p, const TPartMatch& q, bool& turned) {
  const double da = std::hypot(double(p.A->X - q.A->X), double(p.A->Y - q.A->Y));
  const double db = std::hypot(double(p.B->X - q.B->X), double(p.B->Y - q.B->Y));
  if (da < 1 || db < 1) return false;
  const double ratio = da / db;
  if (ratio > 1.1 || ratio < 1 / 1.1) return false;
  const double aa = std::atan2(double(q.A->Y - p.A->Y), double(q.A->X - p.A->X));
  const double ab = std::atan2(double(q.B->Y - p.B->Y), double(q.B->X - p.B->X));
  double turn = std::fabs(aa - ab);
  if (turn > kSkewPi) turn = 2 * kSkewPi - turn;
  if (SkewDegrees(turn) >= 3) return false;
  turned = SkewDegrees(turn) > 0.05 || std::fabs(ratio - 1) > 0.002;
  return true;
}

void FillPartMatch(TPartRasterMatch& out, const TPartMatch& m) {
  out.RasterPoint = POINT{m.A->X, m.A->Y};
  out.PartPoint = POINT{m.B->X, m.B->Y};
  out.Offset = POINT{RoundHalfEven(m.DX), RoundHalfEven(m.DY)};
  out.Score = m.Score;
}

}  // namespace

int32_t RegisterImages(TCRaster& Raster, TPartRasterMatch& PairA, TPartRasterMatch& PairB,
                       bool& Rotated, uint8_t Colour) {
  Rotated = false;
  TCRaster* part = Raster.FPartRaster.get();
  if (!part || Raster.GetBitCount() != 1 || part->GetBitCount() != 1) return kRegistrationFailed;
  const std::vector<TMatchFeature> a = MatchFeatures(Raster, Colour),
                                   b = MatchFeatures(*part, Colour);
  std::vector<TPartMatch> matches;
  for (const TMatchFeature& fa : a) {
    for (const TMatchFeature& fb : b) {
      if (fa.White != fb.White) continue;
      if (std::abs(fa.W - fb.W) > std::max(fa.W / 32, 1) ||
          std::abs(fa.H - fb.H) > std::max(fa.H / 32, 1))
        continue;
      const double pa = fa.Pixels, pb = fb.Pixels;
      if (pa > 1.1 * pb || pb > 1.1 * pa) continue;
      const double score = WindowScore(fa, fb);
      if (score >= 128) continue;
      matches.push_back(TPartMatch{&fa, &fb, score, double(fa.X - fb.X), double(fa.Y - fb.Y)});
      if (matches.size() >= 256) break;
    }
    if (matches.size() >= 256) break;
  }
  // A match holds when others show the same displacement; it takes their
  // mean.
  for (TPartMatch& m : matches) {
    const double ox = m.DX, oy = m.DY;
    const double limit = std::max(8.0, 0.001 * std::hypot(ox, oy));
    double sx = 0, sy = 0;
    int32_t n = 0;
    for (const TPartMatch& o : matches) {
      if (&o == &m) continue;
      if (std::hypot(o.DX - ox, o.DY - oy) > limit) continue;
      sx += o.DX, sy += o.DY, ++n;
    }
    m.Support = n;
    m.Valid = n > 0;
    if (n > 0) m.DX = (ox + sx) / (n + 1), m.DY = (oy + sy) / (n + 1);
  }
  std::vector<const TPartMatch*> valid;
  for (const TPartMatch& m : matches)
    if (m.Valid) valid.push_back(&m);
  if (valid.size() < 2) return kRegistrationFailed;
  std::sort(valid.begin(), valid.end(),
            [](const TPartMatch* p, const TPartMatch* q) { return p->Score < q->Score; });
  // Spread more along x or along y decides the first split.
  TAus spread;
  for (const TPartMatch* m : valid) spread.AddPoint(m->A->X, m->A->Y);
  double nx = 1, ny = 0, d = 0;
  spread.FitLine(nx, ny, d);
  const bool along_x = std::fabs(ny) >= std::fabs(nx);
  for (bool split_x : {along_x, !along_x}) {
    const double middle = split_x ? Raster.GetWidth() / 2.0 : Raster.GetHeight() / 2.0;
    std::vector<const TPartMatch*> low, high;
    for (const TPartMatch* m : valid)
      ((split_x ? m->A->X : m->A->Y) < middle ? low : high).push_back(m);
    for (size_t i = 0; i < std::min<size_t>(low.size(), 16); ++i)
      for (size_t j = 0; j < std::min<size_t>(high.size(), 16); ++j) {
        bool turned = false;
        if (!PairsAgree(*low[i], *high[j], turned)) continue;
        FillPartMatch(PairA, *low[i]);
        FillPartMatch(PairB, *high[j]);
        Rotated = turned;
        return 1;
      }
  }
  return kRegistrationFailed;
}

// --- Automatic calibration -----------------------------------------------------------------

int32_t MeasureCellAngles(TCRaster& Raster, int32_t Rounds, const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  TStraighteningState& st = StraighteningState(engine);
  st.CellAngles.fill(0);
  ResetVectorizeOptions(s.VecOptions);
  SetFitLimits(Raster);
  TVectorState& state = VectorState(engine);
  const bool swap = state.SwapFits;
  state.SwapFits = false;
  Rounds = std::clamp(Rounds, 0, 16);
  RemoveSmallComponents(Raster, MmToRasterPixels(Raster, 10), 1, 0, TRasterProgress());
  auto lines_of = [&](TCRaster& raster, TVecList& lines) {
    int32_t status =
        VectorizeLines(raster, TRect{0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1}, lines,
                       StagedProgress(engine, Progress));
    if (status >= 0)
      status = JoinSegments(raster, lines, false, StagedProgress(engine, Progress), false);
    if (status >= 0) {
      lines.WidenAll(2);
      lines.SortByTopDesc();
    }
    return status;
  };
  auto angles = [&](TVecList& lines, size_t base) {
    for (int32_t k = 0; k < Rounds; ++k)
      st.CellAngles[base + size_t(k)] =
          lines.Count() > 0 ? lines.AlignToMainAxes(-1, 1, false, false) : 0;
  };
  TVecList vertical(engine), horizontal(engine);
  int32_t status = lines_of(Raster, vertical);
  if (status >= 0) {
    std::unique_ptr<TCRaster> transposed;
    status = CreateTransposed(Raster, transposed, TRasterProgress());
    if (status >= 0 && transposed) {
      status = lines_of(*transposed, horizontal);
      horizontal.SwapAxesAll();
    }
  }
  if (status >= 0) {
    TVecList both(engine);
    for (TVecList* l : {&vertical, &horizontal})
      for (TOwnedObject* item : l->Items) both.AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
    angles(vertical, 0);
    angles(horizontal, 16);
    angles(both, 32);
  }
  state.SwapFits = swap;
  return status;
}

void AddCalibrationCross(TCrossList& List, const TGeoRef* GeoRef, double X1, double Y1, double X2,
                         double Y2) {
  TCross* cross = List.AddAtPixel(RoundHalfEven(X1), RoundHalfEven(Y1));
  if (!cross) return;
  cross->SetSollFromPixel(RoundHalfEven(X2), RoundHalfEven(Y2), GeoRef);
  cross->Hidden = true;
}

bool ApplyCalibration(TCRaster& Raster, TGeoRef& GeoRef, TCrossList& Crosses, int32_t Terms) {
  const bool done = FitCalibration(Raster.Engine(), Crosses, GeoRef, Terms);
  if (done) Raster.FModified = true;
  Crosses.Clear();
  return done;
}

namespace {

// The deviation (degrees) of the first angle of the group within one degree
// of the axes; 0 when none is.
double GroupDeviation(const std::array<double, 48>& angles, size_t base, int32_t rounds) {
  for (int32_t k = 0; k < rounds; ++k) {
    const double a = angles[base + size_t(k)];
    if (a <= 1) return a;
    if (std::fabs(a - 90) <= 1) return a - 90;
  }
  return 0;
}

}  // namespace

int32_t AutoCalibrate(TCRaster& Raster, TGeoRef& GeoRef, TCrossList& Crosses,
                      const TRasterProgress& Progress, int32_t Terms) {
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  TRasterEngine& engine = Raster.Engine();
  int32_t columns = 6, rows = Terms == 16 ? 4 : 3;
  const int32_t width = Raster.GetWidth(), height = Raster.GetHeight();
  if (height > width) std::swap(columns, rows);
  ProgressBeginStages(engine, std::min(99, columns * 6 * rows));
  const double cw = double(width) / columns, ch = double(height) / rows;
  struct TCell {
    double H = 0, V = 0;
    bool Has = false;
  };
  std::vector<TCell> cells(size_t(columns * rows));
  auto cell = [&](int32_t c, int32_t r) -> TCell& { return cells[size_t(r * columns + c)]; };
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const TRect rect{RoundHalfEven(c * cw), RoundHalfEven(r * ch),
                       RoundHalfEven((c + 1) * cw) - 1, RoundHalfEven((r + 1) * ch) - 1};
      auto copy = TCRaster::CreateFromRegion(Raster, rect, true);
      if (copy->FStatus != 2) return copy->FStatus <= 0 ? copy->FStatus : kRasterOutOfMemory;
      const int32_t status = MeasureCellAngles(*copy, 3, Progress);
      if (status < 0) return status;
      const auto& angles = StraighteningState(engine).CellAngles;
      TCell& k = cell(c, r);
      // The raster's lines give the vertical deviation, the transposed
      // raster's the horizontal one.
      k.V = GroupDeviation(angles, 0, 3);
      k.H = GroupDeviation(angles, 16, 3);
      k.Has = k.H != 0 || k.V != 0 || GroupDeviation(angles, 32, 3) != 0;
      if (Progress && Progress(r * columns + c + 1, rows * columns, 1)) return kRasterCancelled;
    }
  // Cells without a value take their neighbours'.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        TCell& k = cell(c, r);
        if (k.Has) continue;
        const TCell* left = c > 0 && cell(c - 1, r).Has ? &cell(c - 1, r) : nullptr;
        const TCell* right = c + 1 < columns && cell(c + 1, r).Has ? &cell(c + 1, r) : nullptr;
        if (left && right) {
          k.H = (left->H + right->H) / 2, k.V = (left->V + right->V) / 2, k.Has = true;
        } else if (left || right) {
          const TCell* n = left ? left : right;
          k.H = n->H, k.V = n->V, k.Has = true;
        }
      }
  // The lines of the cells, each starting where its neighbour ends.
  struct TLine {
    double X1, Y1, X2, Y2;
  };
  std::vector<TLine> across(cells.size()), down(cells.size());
  for (int32_t r = 0; r < rows; ++r) {
    double x = 0, y = (r + 0.5) * ch;
    for (int32_t c = 0; c < columns; ++c) {
      const double a = cell(c, r).H * kSkewPi / 180;
      across[size_t(r * columns + c)] = TLine{x, y, x + cw * std::cos(a), y - cw * std::sin(a)};
      x += cw * std::cos(a), y -= cw * std::sin(a);
    }
  }
  for (int32_t c = 0; c < columns; ++c) {
    double x = (c + 0.5) * cw, y = 0;
    for (int32_t r = 0; r < rows; ++r) {
      const double a = cell(c, r).V * kSkewPi / 180;
      down[size_t(r * columns + c)] = TLine{x, y, x + ch * std::sin(a), y + ch * std::cos(a)};
      x += ch * std::sin(a), y += ch * std::cos(a);
    }
  }
  Crosses.Clear();
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const TLine& h = across[size_t(r * columns + c)];
      const TLine& v = down[size_t(r * columns + c)];
      auto lh = TVec::CreateLine(3, h.X1, h.Y1, h.X2, h.Y2, 11);
      auto lv = TVec::CreateLine(2, v.X1, v.Y1, v.X2, v.Y2, 11);
      double ix, iy, jx, jy;
      if (lh->Intersect(*lv, ix, iy, jx, jy) != 1) continue;
      AddCalibrationCross(Crosses, &GeoRef, ix, iy, (c + 0.5) * cw, (r + 0.5) * ch);
    }
  return ApplyCalibration(Raster, GeoRef, Crosses, Terms) ? 1 : kRasterInternalError;
}
