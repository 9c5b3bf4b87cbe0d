// Line fitting over the runs of a stroke component (one run per row,
// found by stroke connection): TTop::FitSegments splits the stroke into
// straight segments by a running least-squares fit of the run midpoints,
// TTop::FitStroke fits one line or, for a curved stroke, splits it
// piecewise. The runs come in their stored order, from the lowest row
// upwards, so an element starts at its lower end.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/vector/fit_accumulator.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// Narrowest width of a fitted stroke (pixels).
constexpr double MinStrokeWidth = 2.9;
// The kind hint of a stroke that fits a circle.
constexpr uint16_t kCircleHint = 5;

struct TMid {
  double X;
  double Y;
};

std::vector<TMid> Midpoints(const TTop& top) {
  std::vector<TMid> mids;
  const int32_t n = top.RunCount();
  mids.reserve(static_cast<size_t>(n));
  const int32_t* r = top.RunData();
  for (int32_t i = 0; r && i < n; ++i, r += 3) mids.push_back({(r[0] + r[1]) / 2.0, double(r[2])});
  return mids;
}

// The whole stroke's fit: its run midpoints, the line through them with its
// residual, and the mean run length (pixels per row).
struct TWholeFit {
  std::vector<TMid> Mids;
  TAus All;
  double NX = 1;
  double NY = 0;
  double D = 0;
  double Residual = 0;
  double Mean = 0;
};

// False for a stroke without runs and for one that is too flat to be a
// stroke (its rows fewer than a third of its mean run length).
bool FitWhole(const TTop& top, TWholeFit& fit) {
  fit.Mids = Midpoints(top);
  const int32_t n = static_cast<int32_t>(fit.Mids.size());
  if (n == 0) return false;
  for (const TMid& m : fit.Mids) fit.All.AddPoint(m.X, m.Y);
  fit.Residual = fit.All.FitLine(fit.NX, fit.NY, fit.D);
  fit.Mean = static_cast<double>(top.PixelCount) / n;
  return (fit.Mids.front().Y - fit.Mids.back().Y + 1.1) * 3 >= fit.Mean;
}

// Strokes closer to vertical than to horizontal (horizontal ones are found
// on the transposed raster).
bool Steep(double nx, double ny) {
  return std::fabs(nx) >= 0.9 * std::fabs(ny);
}

void AddLine(TVecList& vectors, const TMid& start, const TMid& end, double nx, double ny, double d,
             double width, double residual, const TAus& fit) {
  auto copy = std::make_unique<TAus>();
  copy->CopyFrom(fit);
  vectors.AddVec(TVec::CreateFull(kVecLine, start.X, start.Y, end.X, end.Y, nx, ny, d, width,
                                  residual, std::move(copy), 0));
}

}  // namespace

void TTop::FitSegments(TVecList& Vectors) const {
  TWholeFit fit;
  if (!FitWhole(*this, fit)) return;
  const std::vector<TMid>& mids = fit.Mids;
  const int32_t n = static_cast<int32_t>(mids.size());
  const TAus& all = fit.All;
  const double nx = fit.NX, ny = fit.NY, d = fit.D, residual = fit.Residual;
  const TMid &first = mids.front(), &last = mids.back();
  const double width = std::max(std::fabs(nx) * fit.Mean, MinStrokeWidth);
  const TTopGlobals& g = TopGlobals(Vectors.Engine);
  const double limit = g.FitResidualLimit;
  if (residual <= limit) {
    if (Steep(nx, ny)) AddLine(Vectors, first, last, nx, ny, d, width, residual, all);
    return;
  }
  // Segments: each grows while its refit stays within the limit; the next
  // starts two runs back, so neighbouring segments share two rows.
  TAus acc;
  TMid start = mids[0], end = mids[0];
  double snx = 1, sny = 0, sd = start.X;
  acc.AddPoint(start.X, start.Y);
  for (int32_t i = 1; i < n; ++i) {
    const TMid& p = mids[static_cast<size_t>(i)];
    if (acc.Count < 3) {
      acc.AddPoint(p.X, p.Y);
      end = p;
      snx = 1, sny = 0, sd = (start.X + end.X) / 2;
      continue;
    }
    TAus trial;
    trial.CopyFrom(acc);
    trial.AddPoint(p.X, p.Y);
    double tnx = 1, tny = 0, td = 0;
    const double tried = trial.FitLine(tnx, tny, td);
    if (tried <= limit && i != n - 1) {
      acc.CopyFrom(trial);
      end = p;
      snx = tnx, sny = tny, sd = td;
      continue;
    }
    if (Steep(snx, sny)) AddLine(Vectors, start, end, snx, sny, sd, width, tried, acc);
    if (i >= n - 1) return;
    acc.Clear();
    if (i >= 2) {
      start = mids[static_cast<size_t>(i - 2)];
      for (int32_t k = i - 2; k <= i; ++k)
        acc.AddPoint(mids[static_cast<size_t>(k)].X, mids[static_cast<size_t>(k)].Y);
      end = p;
      acc.FitLine(snx, sny, sd);
    } else {
      start = end = p;
      acc.AddPoint(p.X, p.Y);
      snx = 1, sny = 0, sd = p.X;
    }
  }
  // A last segment that never reached three points is dropped; one that
  // did ended with the loop above.
}

void TTop::FitStroke(TVecList& Vectors) const {
  TWholeFit fit;
  if (!FitWhole(*this, fit)) return;
  const std::vector<TMid>& mids = fit.Mids;
  const int32_t n = static_cast<int32_t>(mids.size());
  const TAus& all = fit.All;
  const double nx = fit.NX, ny = fit.NY, d = fit.D, residual = fit.Residual;
  const double width = std::fabs(nx) * fit.Mean;
  const TMid &first = mids.front(), &last = mids.back();
  const double limit = std::min(n / 64.0 * 0.1 + 0.6, 1.5);
  if (residual <= limit && Steep(nx, ny)) {
    AddLine(Vectors, first, last, nx, ny, d, width, residual, all);
    return;
  }
  // A curve: a circle candidate when a circle fits, then split into pieces
  // that each fit a line within the limit.
  const TTopGlobals& g = TopGlobals(Vectors.Engine);
  uint16_t hint = 0;
  double cx = 0, cy = 0, radius = 0;
  if (all.FitCircle(cx, cy, radius) <= g.CircleResidualLimit && radius >= 8 && radius <= 512)
    hint = kCircleHint;
  TAus2List pieces;
  auto whole = std::make_unique<TAus2>();
  for (const TMid& m : mids) whole->AddSequencePoint(m.X, m.Y);
  pieces.Add(whole.release());
  pieces.SplitAll(limit);
  std::vector<std::unique_ptr<TVec>> lines;
  for (int32_t i = 0; i < pieces.Count(); ++i) {
    const TAus2* piece = pieces.GetAus2(i);
    if (!piece || piece->Count < 1) continue;
    std::unique_ptr<TVec> v = TVec::CreateFromFit(*piece, width, 2, true, 0);
    if (!Steep(v->NX, v->NY)) continue;
    v->Hint = hint;
    lines.push_back(std::move(v));
  }
  for (auto& v : lines) {
    if (lines.size() < 2) v->Layer = 1;
    Vectors.AddVec(std::move(v));
  }
}
