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

// The length below which a stroke may be a letter's (millimetres).
constexpr double kShortestSkewLineMm = 10;
// A line that is the only one of its direction gives the skew when it is at
// least this share of the page's shorter side long.
constexpr double kLongestLoneLineShare = 0.5;
// The rows of ink a page shows at its skew before it counts as text: a
// signature with its stroke below makes one or two.
constexpr int32_t kFewestTextRows = 3;

// The rows of ink in a projection profile: runs above a tenth of its peak.
int32_t InkRows(const std::vector<double>& profile) {
  const double peak = *std::max_element(profile.begin(), profile.end());
  if (peak <= 0) return 0;
  int32_t rows = 0;
  bool inside = false;
  for (double v : profile) {
    const bool ink = v > peak * 0.1;
    if (ink && !inside) ++rows;
    inside = ink;
  }
  return rows;
}

// Whether the line is inked from end to end: no white stretch along it
// longer than its width (at least two pixels), its ends within twice its
// width of the ink.
bool Inked(TCRaster& raster, const TVec& v) {
  const int32_t gap = std::max(2, RoundHalfEven(v.Width));
  const int32_t slack = std::max(2, RoundHalfEven(2 * v.Width));
  return TraceCoverage(raster, false, slack, gap, v.NX, v.NY, v.D, v.Width, v.X1, v.Y1, v.X2, v.Y2);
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
  // The strokes of letters are no lines: a line is longer than the tallest
  // letters of a page of text, and inked all along (the join takes pieces
  // across white gaps, such as the stems of letters in successive rows).
  const int32_t shortest = std::max(16, MmToRasterPixels(Raster, kShortestSkewLineMm));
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
      TRowCacheScope cache(raster, 128);
      for (TOwnedObject* item : lines.Items) {
        TVec& v = *static_cast<TVec*>(item);
        if (v.Length() < std::max(8 * v.Width, double(shortest)) || deviates(v) ||
            !Inked(raster, v)) {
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
  // One line alone decides only when it is long: a short one drawn by hand
  // (the stroke under a signature) tells nothing of the page.
  int32_t agreeing = 0;
  double longest = 0;
  for (const auto& [deviation, length] : measured)
    if (std::fabs(deviation - refined) <= 1) ++agreeing, longest = std::max(longest, length);
  if (agreeing < 2 && longest < kLongestLoneLineShare * std::min(w, h)) return kNoSkew;
  return refined;
}

namespace {

// The ink of a page in cells of one strip's width and one row: the
// projection of the text rows at a trial skew adds each strip's column of
// cells shifted by the strip's centre times the slope.
struct TInkCells {
  int32_t Height = 0;
  int32_t Strips = 0;
  int32_t StripWidth = 0;
  std::vector<float> Cells;  // strip by strip, each Height rows
  double Ink = 0;
  const float* Strip(int32_t s) const { return Cells.data() + size_t(s) * size_t(Height); }
};

TInkCells InkCells(TCRaster& raster) {
  TInkCells c;
  const int32_t width = raster.GetWidth();
  c.Height = raster.GetHeight();
  // About 1.4 mm: narrow enough that a text row's turn within a strip
  // stays below a pixel at small angles, wide enough to keep the cells few.
  c.StripWidth = std::max(4, MmToRasterPixels(raster, 1.4));
  c.Strips = std::max(1, (width + c.StripWidth - 1) / c.StripWidth);
  c.Cells.assign(size_t(c.Strips) * size_t(c.Height), 0.0F);
  TRuns runs(raster, width, 0, 0);
  for (int32_t y = 0; y < c.Height; ++y) {
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) {
      for (int32_t s = x0 / c.StripWidth; s <= x1 / c.StripWidth && s < c.Strips; ++s) {
        const int32_t a = std::max(x0, s * c.StripWidth);
        const int32_t b = std::min(x1, s * c.StripWidth + c.StripWidth - 1);
        c.Cells[size_t(s) * size_t(c.Height) + size_t(y)] += float(b - a + 1);
      }
      c.Ink += x1 - x0 + 1;
    }
  }
  return c;
}

// The projection of the cells along rows of the slope (dy / dx), each
// strip's share split between the two rows its shift falls between; Base
// rows of room above. The profile's energy (sum of squares) is largest
// when the rows of text fall into the fewest rows of the projection.
double ProjectionEnergy(const TInkCells& c, double slope, int32_t base,
                        std::vector<double>& profile) {
  std::fill(profile.begin(), profile.end(), 0.0);
  for (int32_t s = 0; s < c.Strips; ++s) {
    const double shift = base - (s + 0.5) * c.StripWidth * slope;
    const int32_t i0 = static_cast<int32_t>(std::floor(shift));
    const double f = shift - i0, g = 1 - f;
    const float* col = c.Strip(s);
    double* p0 = profile.data() + i0;
    double* p1 = p0 + 1;
    for (int32_t y = 0; y < c.Height; ++y) {
      const double v = col[y];
      p0[y] += v * g;
      p1[y] += v * f;
    }
  }
  double energy = 0;
  for (double v : profile) energy += v * v;
  return energy;
}

}  // namespace

double DetectSkewFromText(TCRaster& Raster, TVecList* Lines) {
  if (Raster.GetBitCount() != 1) return kNoSkew;
  const int32_t width = Raster.GetWidth();
  const TInkCells cells = InkCells(Raster);
  if (cells.Ink < 64) return kNoSkew;
  // Rows of text project into sharp peaks when the trial slope is theirs
  // and smear out at any other: the slope of the largest energy within 5
  // degrees, first in steps of 0.2 degrees, then of 0.02 around the best,
  // its top placed between the neighbours of the finer steps.
  constexpr double kLimit = 5.0;
  const int32_t base =
      static_cast<int32_t>(std::ceil(width * std::tan((kLimit + 0.5) * kSkewPi / 180))) + 2;
  std::vector<double> profile(size_t(cells.Height) + 2 * size_t(base) + 2, 0.0);
  auto energy_at = [&](double degrees) {
    return ProjectionEnergy(cells, std::tan(degrees * kSkewPi / 180), base, profile);
  };
  std::vector<double> coarse;
  double best = 0, best_energy = -1;
  for (int32_t k = -25; k <= 25; ++k) {
    const double e = energy_at(k * 0.2);
    coarse.push_back(e);
    if (e > best_energy) best_energy = e, best = k * 0.2;
  }
  // Without rows (a picture, evenly spread specks) no slope stands out.
  std::vector<double> sorted = coarse;
  std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
  if (best_energy <= 1.05 * sorted[sorted.size() / 2]) return kNoSkew;
  double fine[21];
  int32_t top = 10;
  for (int32_t k = 0; k < 21; ++k) {
    fine[k] = energy_at(best + (k - 10) * 0.02);
    if (fine[k] > fine[top]) top = k;
  }
  double result = best + (top - 10) * 0.02;
  if (top > 0 && top < 20) {
    const double den = fine[top - 1] - 2 * fine[top] + fine[top + 1];
    if (den < 0) result += 0.02 * 0.5 * (fine[top - 1] - fine[top + 1]) / den;
  }
  if (std::fabs(result) > kLimit) return kNoSkew;
  // Too few rows are no text (a signature, a stamp): the page stays.
  energy_at(result);
  if (InkRows(profile) < kFewestTextRows) return kNoSkew;
  if (Lines) {
    // The strongest row of each quarter of the page as a line at the skew
    // (layer 1 to 4), the ink on it as its chain number (the profile is
    // that of the skew).
    const double slope = std::tan(result * kSkewPi / 180);
    for (int32_t band = 0; band < 4; ++band) {
      const int32_t from = base + cells.Height * band / 4,
                    to = base + cells.Height * (band + 1) / 4;
      int32_t row = from;
      for (int32_t i = from; i < to; ++i)
        if (profile[size_t(i)] > profile[size_t(row)]) row = i;
      if (profile[size_t(row)] <= 0) continue;
      const double y0 = row - base;
      auto v = TVec::CreateLine(band + 1, 0, y0, width - 1, y0 + (width - 1) * slope, 1);
      v->Chain = static_cast<int32_t>(std::min(profile[size_t(row)], 2e9));
      Lines->AddVec(std::move(v));
    }
  }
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
