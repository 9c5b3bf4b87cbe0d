/*
 * Refines traced strokes into finished elements: it trims ends, joins arcs and dashes, extends
 * elements to their intersections, closes gaps, and drives all this in one core pass. The passes
 * work in place on one list sorted by top and walk it from the last index, comparing each element
 * with its neighbours below through an index. Elements joined away are only flagged during a walk,
 * so indices stay valid, and are purged before the list is sorted again. Point fits must live
 * until dashes and arcs are joined, and Cut records must exist before ends are connected.
 */
#include "rasterctl/recognition/vectoriser_core.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/neighbour_walk.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vector_passes.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

constexpr double kVectoriserCorePi = 3.14159265358979323846;

// Near and Far belong to the first element, the Other fields to the second. The near pair is where
// two pieces would be joined, and the far pair becomes the ends of the joined piece.
struct TPairedEnds {
  double NearX, NearY, OtherNearX, OtherNearY, FarX, FarY, OtherFarX, OtherFarY;
};
TPairedEnds PairedEnds(const TVec& e, const TVec& f) {
  TPairedEnds p{};
  e.PairEndpoints(f, p.NearX, p.NearY, p.OtherNearX, p.OtherNearY, p.FarX, p.FarY, p.OtherFarX,
                  p.OtherFarY);
  return p;
}

// The progress step of a pass; true when it is to stop.
bool CorePassStep(const TRasterProgress& progress, int32_t done, int32_t total) {
  // Without a progress callback a pass cannot be cancelled.
  return progress && progress(done, total, 1);
}

}  // namespace

// --- Trimming line ends ------------------------------------------------------------

namespace {

// f's end inside e (and its other end outside) moves onto e's end nearer
// its other end, when that end lies on f's line.
bool TrimOverlap(const TVec& e, TVec& f, double te, double uf) {
  auto inside = [&](double x, double y) {
    return e.CurveDistance(x, y) <= te && e.WithinExtent(x, y);
  };
  // When both ends are inside, f is covered rather than overlapping and nothing is moved; the
  // callers run RemoveCovered after TrimEnds for that case.
  const bool start_in = inside(f.X1, f.Y1), end_in = inside(f.X2, f.Y2);
  auto nearer_end = [&](double x, double y, double& ex, double& ey) {
    if (e.DistanceToStart(x, y) <= e.DistanceToEnd(x, y))
      ex = e.X1, ey = e.Y1;
    else
      ex = e.X2, ey = e.Y2;
  };
  double ex = 0, ey = 0;
  if (start_in && !end_in) {
    nearer_end(f.X2, f.Y2, ex, ey);
    // With e from (0, 0) to (100, 0) and f from (90, 0.5) to (200, 0.5), f's start is inside e,
    // and e's end (100, 0) is 0.5 from f's line, so f now starts there. Where f meets e at a right
    // angle, e's ends lie off f's line and f stays.
    if (f.CurveDistance(ex, ey) <= uf) {
      f.X1 = ex, f.Y1 = ey;
      f.ProjectEndpoints(0);
      return true;
    }
  }
  if (end_in && !start_in) {
    nearer_end(f.X1, f.Y1, ex, ey);
    if (f.CurveDistance(ex, ey) <= uf) {
      f.X2 = ex, f.Y2 = ey;
      f.ProjectEndpoints(0);
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t TrimEnds(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress) {
  PackList(Vectors);
  const int32_t n = Vectors.Count();
  {
    TRowCacheScope cache(Raster, 512);
    for (TOwnedObject* item : Vectors.Items) {
      TVec& v = *static_cast<TVec*>(item);
      if (v.IsCircle()) continue;
      double length = v.Length();
      if (length < 5) continue;
      // Half the stroke width, at most 3 pixels: width 3 gives 1 and width 10 gives 3. Width 2
      // rounds 0.5 to 0 and is not trimmed.
      const double a = std::min(RoundHalfEven((v.Width - 1) / 2), 3);
      if (a <= 0) continue;
      for (int32_t which : {1, 2}) {
        // Trimming the first end may have brought the element below 5 pixels; the second end is
        // then left alone.
        if (which == 2 && length < 5) break;
        double dx = 0, dy = 0;
        v.TangentAt(which, dx, dy);
        double& x = which == 1 ? v.X1 : v.X2;
        double& y = which == 1 ? v.Y1 : v.Y2;
        // The pixel just past the end must be white. An end that runs on into ink is no free end
        // and keeps its place.
        if (Raster.GetPixel(RoundHalfEven(x + dx), RoundHalfEven(y + dy)) != 255) continue;
        x -= a * dx, y -= a * dy;
        length -= a;
      }
      v.ProjectEndpoints(0);
      v.UpdateBounds();
    }
  }
  // The ends have moved, so the order by top is restored before the index is built; the walk below
  // depends on it when it stops at the first element that starts too low.
  Vectors.SortByTopDesc();
  const TNeighbourIndex neighbours(Vectors);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    if (e.IsLine()) {
      const double te = e.Width / 2 + 1;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, te)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, te)) break;
        if (!f.IsLine() || e.SeparatedInX(f, te)) continue;
        const double uf = f.Width / 2 + 1;
        // The walk meets a pair only once, from the upper element, so both directions are tried
        // here, each with its own tolerance.
        if (TrimOverlap(e, f, te, uf)) f.UpdateBounds();
        if (TrimOverlap(f, e, uf, te)) e.UpdateBounds();
      }
    }
    if (CorePassStep(Progress, n - i, n)) return FailPass(Vectors, kRasterCancelled, Progress);
  }
  Vectors.SortByTopDesc();
  EndPass(Progress);
  return 1;
}

// --- Arcs and circles ------------------------------------------------------------------

namespace {

// One walk of JoinArcs over the list: 1 (joined tells whether any pair was
// joined), or the failing status.
int32_t JoinArcsOnce(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress,
                     bool& any) {
  const TVecFunctionsState& s = VecFunctions(Raster.Engine());
  const TFitStream stream = Vectors.FitStream();
  const int32_t n = Vectors.Count();
  const TNeighbourIndex neighbours(Vectors);
  any = false;
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    if (!e.Deleted && !e.IsCircle()) {
      const double t = e.Width / 2 + 1;
      // Thin strokes break easily, so up to width 2.9 a gap of 2 is allowed even when GapSize is
      // smaller; wider strokes use GapSize as it is.
      const int32_t max_gap =
          e.Width <= 2.9 ? std::max(2, s.VecOptions.GapSize) : s.VecOptions.GapSize;
      bool joined = false;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, 64)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, 64)) break;
        if (f.Deleted || f.IsCircle() || e.SeparatedInX(f, 64)) continue;
        if (!WidthsWithin(e, f, JoinWidthRatio)) continue;
        // For a round element NX, NY is the centre and D the radius. Both ends of f must already
        // lie on e's circle within t, which rejects most neighbours before the costly fit.
        if (e.IsRound() && (std::fabs(std::hypot(f.X1 - e.NX, f.Y1 - e.NY) - e.D) > t ||
                            std::fabs(std::hypot(f.X2 - e.NX, f.Y2 - e.NY) - e.D) > t))
          continue;
        const TPairedEnds p = PairedEnds(e, f);
        const bool two_lines = e.IsLine() && f.IsLine();
        if (std::hypot(p.NearX - p.OtherNearX, p.NearY - p.OtherNearY) > e.Length() + f.Length())
          continue;
        // Far ends as close together as the stroke is wide mean that two lines run back along each
        // other, which is no bend to turn into an arc.
        if (two_lines &&
            std::hypot(p.FarX - p.OtherFarX, p.FarY - p.OtherFarY) < std::max(e.Width, f.Width))
          continue;
        TAus fit;
        MergedFit(e, f, stream, fit);
        // A circle through fewer than 8 points says too little about the stroke.
        if (fit.Count < 8) continue;
        double cx = 0, cy = 0, r = 0;
        const double res = fit.FitCircle(cx, cy, r);
        const double width = (e.Width + f.Width) / 2;
        // The negated comparisons also reject a radius or residual that is not a number, and a
        // stroke wider than its radius cannot be an arc.
        if (!(r >= s.MinArcRadius) || !(res <= 2.0) || width > r) continue;
        if (two_lines &&
            ((e.MidX() - cx) * (f.MidX() - cx) <= 0 || res > 1.5 * (e.Residual + f.Residual) / 2))
          continue;
        // Two strokes of width 3 allow their ends 2 pixels off the circle; very thin ones still
        // get 1 pixel.
        const double tol = std::max((e.Width + f.Width) / 3, 1.0);
        if (!e.EndpointsFit(true, cx, cy, r, tol) || !f.EndpointsFit(true, cx, cy, r, tol))
          continue;
        // The geometry alone is not enough: ink must follow the circle between the two near ends,
        // with no gap longer than max_gap.
        if (!TraceCoverage(Raster, true, 0, max_gap, cx, cy, r, width, p.NearX, p.NearY,
                           p.OtherNearX, p.OtherNearY))
          continue;
        e.MergeAsArc(f, fit, stream, cx, cy, r, res, p.NearX, p.NearY, p.OtherNearX, p.OtherNearY,
                     p.FarX, p.FarY, p.OtherFarX, p.OtherFarY);
        // f is only flagged, because the index and the walk still refer to its position;
        // PurgeDeleted removes it after the loop.
        f.Deleted = 1;
        joined = any = true;
        if (e.IsCircle()) break;
        walk.Restart();  // the scan of e starts again
      }
      // An arc longer than 1.3 pi times the radius covers 65 percent of the circle. At radius 100
      // that is 408 of 628 pixels, and if ink also fills the rest from end back to start, the arc
      // becomes a full circle.
      if (joined && e.Kind != kVecCircle && e.IsRound() &&
          e.Length() > 1.3 * kVectoriserCorePi * e.D &&
          TraceCoverage(Raster, true, 0, max_gap, e.NX, e.NY, e.D, e.Width, e.X2, e.Y2, e.X1,
                        e.Y1)) {
        e.Kind = kVecCircle;
        e.UpdateBounds();
      }
    }
    if (CorePassStep(Progress, n - i, n)) return kRasterCancelled;
    if (Vectors.SwapError) return kVectorSwapFailed;
  }
  Vectors.PurgeDeleted();
  // Merged arcs may reach higher than before, so the order by top is restored for the next walk.
  Vectors.SortByTopDesc();
  return 1;
}

}  // namespace

int32_t JoinArcs(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress) {
  PackList(Vectors);
  TRowCacheScope cache(Raster, 512);
  // A piece is compared only with the pieces below it; an arc that grew
  // upwards past a piece meets it in the next walk (at most three walks).
  bool any = true;
  for (int walk = 0; walk < 3 && any; ++walk) {
    const int32_t status = JoinArcsOnce(Raster, Vectors, Progress, any);
    // JoinArcsOnce returns its failures without closing the pass, so FailPass is called here once
    // for all of them.
    if (status < 0) return FailPass(Vectors, status, Progress);
  }
  EndPass(Progress);
  return 1;
}

// --- Dashes ---------------------------------------------------------------------------

int32_t JoinDashes(TCRaster&, TVecList& Vectors, const TDashLayers& L,
                   const TRasterProgress& Progress) {
  PackList(Vectors);
  const TFitStream stream = Vectors.FitStream();
  const int32_t n = Vectors.Count();
  // An element that joined counts as a seed from then on.
  std::vector<uint8_t> seeded(static_cast<size_t>(n), 0);
  auto in_seed = [&](const TVec& v, int32_t index) {
    return seeded[static_cast<size_t>(index)] || v.Layer == L.Seed || v.Layer == L.Seed2;
  };
  auto in_partner = [&](const TVec& v) { return v.Layer == L.Partner || v.Layer == L.Partner2; };
  const TNeighbourIndex neighbours(Vectors);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    // With SeedOnly the scan starts from seeds alone, though a partner can still be met as f.
    const bool takes_part = in_seed(e, i) || (!L.SeedOnly && in_partner(e));
    if (!e.Deleted && takes_part) {
      TNeighbourWalk walk(neighbours, i);
      for (;;) {
        const double mean_e = e.MeanPieceLength();
        // The reach is three mean piece lengths: 30 pixels for pieces of 10. It is worked out anew
        // for every neighbour because each join changes the mean.
        const double h = RoundHalfEven(3 * mean_e);
        const int32_t j = walk.Next(e, h);
        if (j < 0) break;
        TVec& f = *Vec(Vectors, j);
        const double mean_f = f.MeanPieceLength();
        if (e.StartsBelow(f, h)) break;
        if (f.Deleted || e.SeparatedInX(f, h)) continue;
        const bool e_seed = in_seed(e, i), f_seed = in_seed(f, j);
        // At least one of the two must be a seed, so two mere partners are never joined to each
        // other.
        if (!(e_seed || f_seed) || !(f_seed || in_partner(f))) continue;
        if (!WidthsWithin(e, f, JoinWidthRatio)) continue;
        // Piece lengths may differ by a factor of two at most: 10 goes with 20 but not with 21.
        const bool alike = mean_e <= 2 * mean_f && mean_f <= 2 * mean_e;
        // A single piece shorter than the mean may still join a chain of three or more, as the
        // dots of a dash-dot line do: a dot of 3 pixels fits between dashes of 20.
        const bool odd_one = (e.Pieces == 1 && e.Length() < mean_f && f.Pieces >= 3) ||
                             (f.Pieces == 1 && f.Length() < mean_e && e.Pieces >= 3);
        if (!alike && !odd_one) continue;
        const TPairedEnds p = PairedEnds(e, f);
        // The gap may be as long as both mean pieces together, 22 pixels for means of 10 and 12.
        if (std::hypot(p.NearX - p.OtherNearX, p.NearY - p.OtherNearY) > mean_e + mean_f) continue;
        if (e.IsLine() && f.IsLine() &&
            std::hypot(p.FarX - p.OtherFarX, p.FarY - p.OtherFarY) < std::max(e.Width, f.Width))
          continue;
        // If the near end of one lies beside the other, the two run in parallel instead of
        // following one another.
        if (e.WithinExtent(p.OtherNearX, p.OtherNearY) || f.WithinExtent(p.NearX, p.NearY))
          continue;
        TAus fit;
        MergedFit(e, f, stream, fit);
        double nx = 1, ny = 0, d = 0;
        const double res = fit.FitLine(nx, ny, d);
        // Written as a negation so that a residual that is not a number is rejected as well.
        if (!(res <= JoinResidualLimit)) continue;
        const double tol = std::max((e.Width + f.Width) / 3, 1.0);
        if (!e.EndpointsFit(false, nx, ny, d, tol) || !f.EndpointsFit(false, nx, ny, d, tol))
          continue;
        // The sum is taken before the merge and stored after it, so the count is right whatever
        // the merge leaves in e. MeanPieceLength and the test for three pieces rely on it.
        const int32_t pieces = e.Pieces + f.Pieces;
        e.MergeAsLine(f, fit, stream, nx, ny, d, res, p.FarX, p.FarY, p.OtherFarX, p.OtherFarY);
        e.Pieces = pieces;
        e.Layer = static_cast<uint8_t>(L.Result);
        f.Deleted = 1;
        seeded[static_cast<size_t>(i)] = 1;
        walk.Restart();  // the scan of e starts again
      }
    }
    if (CorePassStep(Progress, n - i, n)) return FailPass(Vectors, kRasterCancelled, Progress);
    if (Vectors.SwapError) return FailPass(Vectors, kVectorSwapFailed, Progress);
  }
  Vectors.PurgeDeleted();
  Vectors.SortByTopDesc();
  EndPass(Progress);
  return 1;
}

// --- Meeting at intersections -------------------------------------------------------------

namespace {

bool ConnectsAtEnd(int32_t c) {
  return c == 3 || c == 4;
}

// Whether the element reaches the point beyond its end (class 3: start,
// 4: end): it is the end point, or the ink continues from the point to it.
bool InkReachesEnd(TCRaster& raster, const TVec& v, int32_t c, double x, double y) {
  const double ex = c == 3 ? v.X1 : v.X2, ey = c == 3 ? v.Y1 : v.Y2;
  if (std::hypot(x - ex, y - ey) <= 0.5) return true;
  // The point itself must be black; this single pixel test spares the trace along the element in
  // most open crossings.
  if (raster.GetPixel(RoundHalfEven(x), RoundHalfEven(y)) != 0) return false;
  return TraceCoverage(raster, v.IsRound(), 1, 0, v.NX, v.NY, v.D, v.Width, x, y, ex, ey);
}

// The end of the element (3 start, 4 end) that lies within its reach of a
// point inside its extent; 0 when neither does.
int32_t NearEndWithin(const TVec& v, double x, double y, double reach) {
  const double ds = v.DistanceToStart(x, y), de = v.DistanceToEnd(x, y);
  // Beyond the reach the point is a true crossing in the middle of the element, which must not be
  // cut back. On a tie the start wins.
  if (std::min(ds, de) > reach) return 0;
  return ds <= de ? 3 : 4;
}

void RecordMeeting(TVec& v, int32_t end, double x, double y) {
  // Nothing moves yet: the hit is only noted, and an element without a Cut is passed over
  // silently.
  if (v.Cut) v.Cut->ConsiderEndHit(v, end, x, y);
}

}  // namespace

int32_t ConnectElements(TCRaster& Raster, TVecList& Vectors, int32_t Mode,
                        const TRasterProgress& Progress, double WidthRatio) {
  PackList(Vectors);
  TRowCacheScope cache(Raster, 512);
  const int32_t n = Vectors.Count();
  // Modes 4, 5 and 6 take only pairs of lines that are nearly at right angles; 1, 2 and 3 take any
  // pair of elements.
  const bool perpendicular = Mode >= 4;
  const TNeighbourIndex neighbours(Vectors);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    // Elements with a Chain are fixed and never moved. Only mode 2 looks at them, as targets that
    // other elements may be extended to.
    const bool e_fixed = e.Chain != 0;
    if (!(e_fixed && Mode != 2)) {
      const double span = 8 * e.Width;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, span)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, span)) break;
        if (e.SeparatedInX(f, span)) continue;
        const bool f_fixed = f.Chain != 0;
        if (f_fixed && Mode != 2) continue;
        if (e_fixed && f_fixed) continue;
        if (!WidthsWithin(e, f, WidthRatio)) continue;
        if (perpendicular) {
          // The product of the normals is the cosine between the lines, so 0.1 allows about 6
          // degrees off the right angle.
          if (!e.IsLine() || !f.IsLine() || std::fabs(e.NX * f.NX + e.NY * f.NY) > 0.1) continue;
          if (Mode == 4 && (e.Length() < 20 || f.Length() < 20)) continue;
        }
        double px[2], py[2];
        const int32_t k = e.Intersect(f, px[0], py[0], px[1], py[1]);
        // The reach is four stroke widths but at least 8 pixels: width 3 gives 12, width 1 gives
        // 8.
        const double re = std::max(4 * e.Width, 8.0), rf = std::max(4 * f.Width, 8.0);
        for (int32_t q = 0; q < k; ++q) {
          const double x = px[q], y = py[q];
          const int32_t ce = e.ClassifyOutside(x, y, re), cf = f.ClassifyOutside(x, y, rf);
          const bool reach_e = ConnectsAtEnd(ce) && InkReachesEnd(Raster, e, ce, x, y);
          const bool reach_f = ConnectsAtEnd(cf) && InkReachesEnd(Raster, f, cf, x, y);
          switch (Mode) {
            case 1:
            case 4:
            case 5: {
              // An element inside whose extent the point lies is cut back at
              // its nearer end when the other one ends there too.
              const int32_t cut_e = ce == 0 && !e.IsCircle() ? NearEndWithin(e, x, y, re) : 0;
              const int32_t cut_f = cf == 0 && !f.IsCircle() ? NearEndWithin(f, x, y, rf) : 0;
              const bool e_ends = reach_e || cut_e != 0, f_ends = reach_f || cut_f != 0;
              if (reach_e) RecordMeeting(e, ce, x, y);
              if (reach_f) RecordMeeting(f, cf, x, y);
              if (cut_e && f_ends) RecordMeeting(e, cut_e, x, y);
              if (cut_f && e_ends) RecordMeeting(f, cut_f, x, y);
              break;
            }
            case 2:
            case 6:
              // One element ends on the inside of the other (class 0), a T junction. Only the one
              // that ends is moved, the other is just the target.
              if (reach_e && cf == 0 && !e_fixed) RecordMeeting(e, ce, x, y);
              if (reach_f && ce == 0 && !f_fixed) RecordMeeting(f, cf, x, y);
              break;
            case 3:
              // A corner: both ends fall short of the crossing and both must reach it through ink,
              // otherwise neither is moved.
              if (reach_e && reach_f) {
                RecordMeeting(e, ce, x, y);
                RecordMeeting(f, cf, x, y);
              }
              break;
            default:
              break;
          }
        }
      }
    }
    if (CorePassStep(Progress, n - i, n)) return FailPass(Vectors, kRasterCancelled, Progress);
  }
  const bool once = Mode == 1 || Mode == 3;
  // Ends are moved only now, after all pairs were judged on the unchanged geometry, so the result
  // does not depend on which pair came first and the index stays valid during the scan.
  for (TOwnedObject* item : Vectors.Items) {
    TVec& v = *static_cast<TVec*>(item);
    if (v.Chain == 0) v.ExtendToJunctions(once);
  }
  Vectors.ResetCuts();
  Vectors.SortByTopDesc();
  EndPass(Progress);
  return 1;
}

// --- The join steps of the vectorisers ---------------------------------------------------

int32_t JoinElements(TCRaster& Raster, TVecList& Vectors, const TJoinSteps& Steps,
                     const TRasterProgress& Progress) {
  int32_t status = 1;
  auto run = [&](auto&& pass) {
    if (status >= 0) status = pass();
  };
  // RemoveCovered follows each mode because an extended element can now cover a shorter one, which
  // would distort the next mode's meetings.
  auto join = [&](int32_t mode, double width_ratio) {
    run([&] { return ConnectElements(Raster, Vectors, mode, Progress, width_ratio); });
    run([&] { return RemoveCovered(Vectors, Progress); });
  };
  if (Steps.AlongGuides) {
    // Mode 4 asks for lines of at least 20 pixels and mode 5 does not, so the long lines settle
    // their corners before the short ones.
    join(4, JoinWidthRatio);
    join(5, JoinWidthRatio);
  }
  if (Steps.OntoGuides)
    for (int k = 0; k < 2; ++k) join(6, 65535);
  join(1, JoinWidthRatio);
  join(2, 65535);
  join(3, 65535);
  return status;
}

// --- Closing gaps ------------------------------------------------------------------------

int32_t CloseGaps(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress) {
  const TVecFunctionsState& s = VecFunctions(Raster.Engine());
  PackList(Vectors);
  TRowCacheScope cache(Raster, 512);
  const int32_t n = Vectors.Count();
  // ConnectToNeighbours reads the connections from the Cuts, and UpdateConnection below goes
  // through x.Cut unchecked, so each element needs one.
  for (TOwnedObject* item : Vectors.Items)
    if (!static_cast<TVec*>(item)->Cut) static_cast<TVec*>(item)->Cut = std::make_unique<TCut>();
  // Ends that touch another element: [2 i] start, [2 i + 1] end.
  std::vector<uint8_t> touches(static_cast<size_t>(2 * n), 0);
  auto consider = [&](TVec& x, int32_t xi, TVec& y) {
    if (x.IsCircle() || y.IsCircle()) return;
    uint8_t& ts = touches[static_cast<size_t>(2 * xi)];
    uint8_t& te = touches[static_cast<size_t>(2 * xi + 1)];
    // The tiny tolerance accepts only ends that really lie on the other element, as connected ones
    // do. Such an end needs no connector.
    if (y.HitTest(x.X1, x.Y1, 1e-9)) ts = 1;
    if (y.HitTest(x.X2, x.Y2, 1e-9)) te = 1;
    if (ts && te) return;
    const double reach = std::max(8 * x.Width, 16.0);
    // The trace is up to 2 pixels narrower than the thinner stroke, so ragged edges do not break
    // it, but never below 2.9: width 6 gives 4, width 3 gives 2.9.
    const double w = std::max(std::min(x.Width, y.Width) - 2, 2.9);
    for (int32_t which = 0; which < 2; ++which) {
      const double ppx = which == 0 ? y.X1 : y.X2, ppy = which == 0 ? y.Y1 : y.Y2;
      const double ds = x.DistanceToStart(ppx, ppy), de = x.DistanceToEnd(ppx, ppy);
      // Each end of y is offered only to the nearer end of x.
      const bool at_start = ds <= de;
      if (at_start ? ts : te) continue;
      const double d = at_start ? ds : de;
      // Below 1e-9 the ends coincide; skipping them also keeps the division by d sound.
      if (d > reach || d < 1e-9) continue;
      double ox = 0, oy = 0;
      x.TangentAt(at_start ? 1 : 2, ox, oy);
      const double ex = at_start ? x.X1 : x.X2, ey = at_start ? x.Y1 : x.Y2;
      // The quotient is the cosine between x's outward direction and the way to y's end. At -0.7
      // or less, more than about 134 degrees, the connector would run back along x itself.
      if (((ppx - ex) * ox + (ppy - ey) * oy) / d <= -0.7) continue;
      if (!TraceCoverage(Raster, false, 0, 0, 0, 0, 0, w, ppx, ppy, ex, ey)) continue;
      // The kind names both ends: 1 is start to start, 2 end to start, 3 start to end and 4 end to
      // end, x first.
      const int32_t kind = at_start ? (which == 0 ? 1 : 3) : (which == 0 ? 2 : 4);
      x.Cut->UpdateConnection(&y, kind, d);
    }
  };
  const TNeighbourIndex neighbours(Vectors);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    // Only e has to be on layer 6; its partner f may be on another layer.
    if (e.Chain == 0 && !(s.LayerSixOnly && e.Layer != 6)) {
      const double span = 8 * e.Width;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, span)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, span)) break;
        if (f.Chain != 0 || e.SeparatedInX(f, span)) continue;
        // The walk yields each pair once, so both elements look for a partner here.
        consider(e, i, f);
        consider(f, j, e);
      }
    }
    if (CorePassStep(Progress, n - i, n)) return FailPass(Vectors, kRasterCancelled, Progress);
  }
  // The connectors are gathered in a list of their own because Vectors is being iterated while
  // they are made.
  TVecList connectors(Vectors.Engine);
  for (TOwnedObject* item : Vectors.Items)
    static_cast<TVec*>(item)->ConnectToNeighbours(connectors);
  for (int32_t i = 0; i < connectors.Count(); ++i) {
    TVec& c = *Vec(connectors, i);
    // Long connectors are dropped again: the limit is 10 pixels for width 3 and 16 for width 8.
    if (c.Length() > std::max(10.0, 2 * c.Width)) c.Deleted = 1;
    if (s.LayerSixOnly) c.Layer = 6;
  }
  connectors.PurgeDeleted();
  Vectors.ResetCuts();
  Vectors.MoveAllFrom(connectors, false);
  Vectors.SortByTopDesc();
  EndPass(Progress);
  return 1;
}

// --- Dash pieces --------------------------------------------------------------------------

int32_t MarkVectorsInComponents(TCRaster& Raster, TVecList& Vectors, TTopList& Components,
                                const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  const TRasterSettings& settings = engine.RasterSettings;
  const bool joining = VecFunctions(engine).VecOptions.CloseGaps;
  // The setting is raised to at least 12 pixels and then capped at 3 mm. If 3 mm is 35 pixels, a
  // setting of 8 gives 12 and one of 50 gives 35.
  const int32_t min_height = std::min(
      std::max(MmToRasterPixels(Raster, settings.OcrMinHeightMM), 12), MmToRasterPixels(Raster, 3));
  // The components by cells of 64 pixels.
  constexpr int32_t kCell = 64;
  std::unordered_map<int64_t, std::vector<int32_t>> cells;
  // The column fills the upper half and the row the lower; the unsigned cast keeps a negative row
  // from spilling into the column's bits.
  auto key = [](int32_t cx, int32_t cy) { return (int64_t{cx} << 32) ^ uint32_t(cy); };
  const int32_t nc = Components.Count();
  for (int32_t c = 0; c < nc; ++c) {
    const TTop& t = *Components.Get(c);
    // A component is entered in every cell that its box, widened by 2, touches: x from 60 to 70
    // falls into cells 0 and 1. A contained element can therefore be found by its top left corner
    // alone.
    for (int32_t cy = (t.YMin - 2) / kCell; cy <= (t.YMax + 2) / kCell; ++cy)
      for (int32_t cx = (t.XMin - 2) / kCell; cx <= (t.XMax + 2) / kCell; ++cx)
        cells[key(cx, cy)].push_back(c);
  }
  std::vector<int32_t> counts(static_cast<size_t>(nc), 0);
  std::vector<const TVec*> first(static_cast<size_t>(nc), nullptr);
  const int32_t n = Vectors.Count();
  std::vector<int32_t> owner(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    const TVec& v = *Vectors.GetVec(i);
    int32_t best = -1;
    int64_t best_area = 0;
    auto it = cells.find(key(std::max(0, v.XMin) / kCell, std::max(0, v.YMin) / kCell));
    if (it != cells.end())
      for (int32_t c : it->second) {
        const TTop& t = *Components.Get(c);
        if (v.XMin < t.XMin - 2 || v.XMax > t.XMax + 2 || v.YMin < t.YMin - 2 ||
            v.YMax > t.YMax + 2)
          continue;
        // Boxes can be nested, as with a symbol inside a frame; the smallest one that holds the
        // element is its owner.
        if (best < 0 || t.Area() < best_area) best = c, best_area = t.Area();
      }
    if (best >= 0) {
      owner[static_cast<size_t>(i)] = best;
      const TVec*& head = first[static_cast<size_t>(best)];
      bool counted = true;
      // When gaps are to be closed, one broken stroke should count as one element. Pieces shorter
      // than min_height are not counted, nor are those within about 6 degrees of the direction of
      // the component's first element.
      if (joining) {
        const double l = v.Length();
        if (l < min_height) counted = false;
        if (head && counted) {
          const double lh = head->Length();
          if (l > 1e-9 && lh > 1e-9) {
            const double cross = std::fabs((v.X2 - v.X1) * (head->Y2 - head->Y1) -
                                           (v.Y2 - v.Y1) * (head->X2 - head->X1)) /
                                 (l * lh);
            if (cross <= 0.1) counted = false;
          }
        }
      }
      if (!head) head = &v;
      if (counted) ++counts[static_cast<size_t>(best)];
    }
    if (CorePassStep(Progress, i + 1, n)) {
      // Layers are written only in the second loop, so a cancelled pass has changed none of them.
      EndPass(Progress);
      return kRasterCancelled;
    }
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = owner[static_cast<size_t>(i)];
    // Layer 2 marks the pieces of components with exactly one counted element, the candidates for
    // dashes. Several, or none at all, give 3, and elements without a component keep their layer.
    if (c >= 0) Vectors.GetVec(i)->Layer = counts[static_cast<size_t>(c)] == 1 ? 2 : 3;
  }
  EndPass(Progress);
  return 1;
}

// --- The whole core --------------------------------------------------------------------------

namespace {

bool InsideKeptChain(TVecList& kept, double x, double y) {
  return kept.ChainsContaining(RoundHalfEven(x), RoundHalfEven(y), nullptr) != nullptr;
}

void AddCoreCopies(TVecList& target, const TVecList& source) {
  // The target gets copies of its own, so it can change or free them while the source keeps its
  // elements.
  for (TOwnedObject* item : source.Items)
    if (item) target.AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
}

}  // namespace

int32_t VectorizeCorePass(TCRaster& Raster, TVecList& Result, TVecList* Kept,
                          const TRasterProgress& Progress, TVecList* Guides) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  const TVectorizeOptions o = s.VecOptions;
  const bool kept = Kept && Kept->Count() > 0;
  // All options on take 25 stages. Without arcs and dashes 25 - 2 - 4 = 19 remain, and kept
  // polygons add 18. A pass added to or taken out of the run has to be reflected here.
  ProgressBeginStages(engine, 25 - (o.CirclesArcs ? 0 : 2) - (o.Dashed ? 0 : 4) + (kept ? 18 : 0));
  const TRasterProgress progress = StagedProgress(engine, Progress);
  int32_t status = 1;
  // Kept room polygons are erased, so that only what lies around them is
  // vectorised.
  if (kept) {
    // The erasing is undone right after the strokes are traced, whatever their status, because the
    // later passes test the ink of the full drawing.
    Raster.SaveUndoAll();
    TVecList& source = Kept->UndoList && Kept->UndoList->Count() > 0 ? *Kept->UndoList : *Kept;
    const double min_width = TopGlobals(engine).HoughParams.MinSt;
    for (TOwnedObject* item : source.Items) {
      TVec& v = *static_cast<TVec*>(item);
      // This raise is not taken back, unlike the widening by 4, which only makes the eraser take
      // the stroke edges along.
      if (v.Width < min_width) v.Width = min_width;
    }
    source.WidenAll(4);
    EraseVectors(Raster, 255, source, -1, 0);
    source.WidenAll(-4);
  }
  s.WidthTolerance = 3.0;
  TStrokeSteps steps;
  steps.NoiseSize = o.VectorFilter;
  steps.NoNoise = o.VectorFilter == 0;
  status = VectorizeStrokes(Raster, Result, Guides, steps, progress);
  // The wider tolerance holds for the stroke tracing alone; the shared value goes back to 2.0 even
  // after a failure.
  s.WidthTolerance = 2.0;
  if (kept) Raster.Undo();
  auto run = [&](auto&& pass) {
    if (status >= 0) status = pass();
  };
  if (o.Dashed) {
    run([&] {
      TTopList components;
      int32_t st =
          ExtractComponents(Raster, TRect{0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1},
                            &components, nullptr, 3, 256, 6, 1, false, progress);
      if (st < 0) return st;
      return MarkVectorsInComponents(Raster, Result, components, progress);
    });
    // The runs depend on the marks 2 and 3 set just before, and the second one starts from layer
    // 8, which the first one produced. RemoveCovered between them clears pieces that a joined dash
    // line now covers.
    run([&] { return JoinDashes(Raster, Result, TDashLayers{2, -1, 1, -1, 8, false}, progress); });
    run([&] { return RemoveCovered(Result, progress); });
    run([&] { return JoinDashes(Raster, Result, TDashLayers{8, -1, 3, 1, 8, false}, progress); });
    run([&] { return RemoveCovered(Result, progress); });
  }
  if (status >= 0)
    for (TOwnedObject* item : Result.Items)
      if (static_cast<TVec*>(item)->Layer != 8) static_cast<TVec*>(item)->Layer = 1;
  run([&] { return TrimEnds(Raster, Result, progress); });
  run([&] { return RemoveCovered(Result, progress); });
  if (o.CirclesArcs) {
    run([&] { return JoinArcs(Raster, Result, progress); });
    run([&] { return RemoveCovered(Result, progress); });
  }
  // JoinDashes and JoinArcs merge point fits, so the fits are freed only after both.
  if (status >= 0) Result.FreeFits();
  const bool guide_mode = s.LayerByLength;
  if (status >= 0 && guide_mode) {
    for (TOwnedObject* item : Result.Items) {
      TVec& v = *static_cast<TVec*>(item);
      if (v.Length() < s.MinLineLength && !(v.Layer == 2 && v.IsLine())) {
        v.Deleted = 1;
        continue;
      }
      if (v.Layer != 8) v.Layer = 0;
      // Guides have a width of at least 5 pixels, so tolerances derived from the width are not too
      // tight for them.
      v.Width = std::max(v.Width, 5.0);
    }
    Result.PurgeDeleted();
    Result.SnapAngles45(o.AlignMaxDegrees, 65535);
    Result.SortByTopDesc();
  } else if (status >= 0) {
    if (o.AlignLines && !o.FreeForm) {
      Result.SnapAngles45(o.AlignMaxDegrees, 65535);
      Result.SortByTopDesc();
    }
    if (kept) {
      // Copies of the kept polygons take part so that new lines can be extended to them;
      // ConnectElements never moves elements that have a Chain.
      AddCoreCopies(Result, *Kept);
      Result.SortByTopDesc();
    }
    Result.CreateCuts();
    Result.ClearJunctions();
    // The guides themselves are not handed on: their presence only switches on the extra
    // right-angle modes in JoinElements.
    const TJoinSteps joins{Guides && o.AlignLines, Guides != nullptr};
    run([&] { return JoinElements(Raster, Result, joins, progress); });
    run([&] { return CloseGaps(Raster, Result, progress); });
    Result.FreeCuts();
  }
  // Finish.
  if (status < 0) Result.FreeAll();
  Result.CloseSwapFile();
  if (status >= 0) {
    if (kept) {
      for (TOwnedObject* item : Result.Items) {
        TVec& v = *static_cast<TVec*>(item);
        // The chained copies were needed only as targets. They go now, and fresh copies are added
        // at the end, after the layers are set, so those keep the layers they have in Kept.
        if (v.Chain != 0) {
          v.Deleted = 1;
          continue;
        }
        v.Layer = InsideKeptChain(*Kept, v.MidX(), v.MidY()) ? 10 : 11;
      }
      Result.PurgeDeleted();
    }
    if (!guide_mode) {
      if (o.ClosedPolylines) {
        Result.LinkEndpoints(true, false, 0.1);
        Result.MarkClosedLoops();
      }
      // Runs with kept polygons skip this, since their elements have just been sorted into layers
      // 10 and 11. At least one width class is always asked for.
      if (!kept && o.DistinguishWidths) Result.ClassifyLineWidths(std::max(1, o.WidthCount));
    }
    if (kept) AddCoreCopies(Result, *Kept);
  }
  if (Result.Count() > 0) Result.Modified = 1;
  return status;
}
