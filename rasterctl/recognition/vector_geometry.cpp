/*
 * Turns the black strokes of a raster into line elements, joins and snaps them, and drops the ones
 * others cover. VectorizeStrokes drives the run: it cleans the raster, extracts steep strokes,
 * optionally snaps them to guides and joins them, repeats this on a transposed copy for the flat
 * strokes, then removes covered elements from the combined list. The passes depend on list order,
 * so extraction and snapping end with a sort. Within a pass elements are only marked Deleted and
 * purged at the end, which keeps the indices of the neighbour index valid. Options and limits are
 * shared through the engine's state.
 */
#include "rasterctl/recognition/vector_geometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/neighbour_walk.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_passes.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

TVecFunctionsState& VecFunctions(TRasterEngine& Engine) {
  return Engine.State<TVecFunctionsState>();
}

// Both limits run linearly with Tolerance from 0 to 100: at 50 the fit limit is 0.35 / 2 + 0.85 /
// 2 = 0.6 and the circle limit 1.4. FreeForm pins only the fit limit, to 0.35. The arc radius is
// half the diameter less 0.1 mm, so 10 mm gives 4.9 mm before conversion to pixels. Call it again
// after changing VecOptions.
void SetFitLimits(TCRaster& Raster) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  TTopGlobals& g = TopGlobals(engine);
  const double t = s.VecOptions.Tolerance;
  g.FitResidualLimit = s.VecOptions.FreeForm ? 0.35 : (1 - t / 100) * 0.35 + t * 0.85 / 100;
  g.CircleResidualLimit = (1 - t / 100) * 1.2 + t * 1.6 / 100;
  s.MinArcRadius = MmToRasterPixels(Raster, s.VecOptions.MinArcDiameterMM / 2.0 - 0.1);
}

int32_t VectorizeLines(TCRaster& Raster, const TRect& Clip, TVecList& Vectors,
                       const TRasterProgress& Progress) {
  const int32_t mode = VecFunctions(Raster.Engine()).StrokeMode;
  const int32_t status =
      ExtractComponents(Raster, Clip, nullptr, &Vectors, 3, 2147483647, mode, 1, false, Progress);
  // The extraction can answer 1 although a fit record did not reach the swap stream, so the list's
  // own flag is checked before the list is used.
  if (status == 1 && Vectors.SwapError) return kVectorSwapFailed;
  if (status > 0) Vectors.SortByTopDesc();
  return status;
}

// --- Joining pieces ---------------------------------------------------------------

namespace {

double MeanJoinWidth(const TVec& e, const TVec& f) {
  return (e.Width + f.Width) / 2;
}

// After a join: the narrower pieces that the joined element now runs over
// go.
void DropSwallowed(TVecList& list, const TNeighbourIndex& neighbours, int32_t index) {
  TVec& e = *Vec(list, index);
  // The band around e is half its width plus two pixels: 4.5 for a width of 5.
  const double t = e.Width / 2 + 2;
  const bool round = e.IsRound();
  TNeighbourWalk walk(neighbours, index);
  for (int32_t j; (j = walk.Next(e, t)) >= 0;) {
    TVec& g = *Vec(list, j);
    if (e.StartsBelow(g, t)) break;
    if (g.Deleted || e.SeparatedInX(g, t) || g.Width < e.Width - 1) continue;
    if (!e.WithinExtent(g.X1, g.Y1) || !e.WithinExtent(g.X2, g.Y2)) continue;
    if (round) {
      // A circle fit alone would also accept a piece on the far side of the centre, so both
      // midpoints must lie on the same side of it in x.
      if ((g.MidX() - e.NX) * (e.MidX() - e.NX) <= 0) continue;
      if (!g.EndpointsFit(true, e.NX, e.NY, e.D, t)) continue;
    } else if (!g.EndpointsFit(false, e.NX, e.NY, e.D, t)) {
      continue;
    }
    g.Deleted = 1;
  }
}

}  // namespace

// Each element e, taken from the end of the list, absorbs the pieces below it that pass the gap,
// width, fit and ink tests. e is changed in place and the walk goes on with the grown element, so
// one e can take up a whole row of pieces.
int32_t JoinSegments(TCRaster& Raster, TVecList& Vectors, bool ArcMode,
                     const TRasterProgress& Progress, bool NoInkTest) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  TCRaster* coverage = &Raster;
  // The one-time raster is cleared as soon as it is taken, so a cancelled or failed pass uses it
  // up as well.
  if (s.JoinRasterOnce) {
    coverage = s.JoinRasterOnce;
    s.JoinRasterOnce = nullptr;
  } else if (s.JoinRaster) {
    coverage = s.JoinRaster;
  }
  const bool wall_pass = s.StrokeMode > 99 && !s.LayerByLength;
  const int32_t max_gap = s.VecOptions.GapSize;
  TRowCacheScope cache(*coverage, 512);
  const TFitStream stream = Vectors.FitStream();
  const int32_t n = Vectors.Count();
  const TNeighbourIndex neighbours(Vectors);
  // The list has the largest YMin first, so counting down starts with the topmost element, and the
  // elements before it lie further down the page.
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    if (!e.Deleted) {
      bool joined = false;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, 64)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, 64)) break;
        if (f.Deleted || e.SeparatedInX(f, 64)) continue;
        // In the wall pass the gap between f's upper end and e's lower start may be at most 6
        // pixels.
        if (wall_pass && std::hypot(f.X2 - e.X1, f.Y2 - e.Y1) > 6) continue;
        // A piece runs from its lower start to its upper end; f lies below.
        if (!(f.Y2 >= e.Y1)) continue;
        // The gap may not be taller than the two pieces together: pieces 29 and 34 rows high
        // bridge at most 63.
        if (f.Y2 - e.Y1 > (e.Y1 - e.Y2) + (f.Y1 - f.Y2)) continue;
        // The outer ends must be at least the wider width apart, or the result would be a blob
        // shorter than it is thick.
        if (std::hypot(f.X1 - e.X2, f.Y1 - e.Y2) < std::max(e.Width, f.Width)) continue;
        // With a ratio of 1.7, widths 3 and 5 may join (5 <= 5.1) but 3 and 6 may not.
        if (!WidthsWithin(e, f, JoinWidthRatio)) continue;
        TAus fit;
        MergedFit(e, f, stream, fit);
        // The ends may stray from the merged fit by two thirds of the mean width, but by no less
        // than 1: two pieces of width 3 give 2.
        const double t = std::max((e.Width + f.Width) / 3, 1.0);
        const double width = MeanJoinWidth(e, f);
        if (!ArcMode) {
          double nx = 1, ny = 0, d = 0;
          const double res = fit.FitLine(nx, ny, d);
          // The negated comparison also rejects a residual that is not a number. The normal must
          // be mostly horizontal, which admits lines down to about 42 degrees from the horizontal;
          // flatter ones are left to the transposed raster.
          if (!(res <= JoinResidualLimit) || std::fabs(nx) < 0.9 * std::fabs(ny)) continue;
          if (!e.EndpointsFit(false, nx, ny, d, t) || !f.EndpointsFit(false, nx, ny, d, t))
            continue;
          // Only the gap is traced, from f's upper end to e's lower start; the merged line then
          // runs between the outer ends, from f's start to e's end.
          if (!NoInkTest && !TraceCoverage(*coverage, false, 0, max_gap, nx, ny, d, width, f.X2,
                                           f.Y2, e.X1, e.Y1))
            continue;
          e.MergeAsLine(f, fit, stream, nx, ny, d, res, f.X1, f.Y1, e.X2, e.Y2);
        } else {
          if (fit.Count < 8) continue;
          double cx = 0, cy = 0, r = 0;
          const double res = fit.FitCircle(cx, cy, r);
          if (!(res <= 2.0) || r < width) continue;
          // Both pieces must lie on the same side of the centre in x, since the result is stored
          // as one arc opening to one side.
          if ((e.MidX() - cx) * (f.MidX() - cx) <= 0) continue;
          // Two straight pieces bend into an arc only if the circle fits nearly as well as their
          // own lines: residuals of 0.4 and 0.6 allow at most 0.75.
          if (e.IsLine() && f.IsLine() && res > 1.5 * (e.Residual + f.Residual) / 2) continue;
          if (!e.EndpointsFit(true, cx, cy, r, t) || !f.EndpointsFit(true, cx, cy, r, t)) continue;
          if (!NoInkTest &&
              !TraceCoverage(*coverage, true, 0, max_gap, cx, cy, r, width, f.X2, f.Y2, e.X1, e.Y1))
            continue;
          // The side of the centre picks the kind: a centre to the right of e's start gives
          // kVecArc, otherwise kVecReversedArc.
          e.MergeAsCurve(f, cx > e.X1 ? kVecArc : kVecReversedArc, stream, fit, res, r, cx, cy);
        }
        // f is only marked here. Removing it now would shift the indices that the loop and the
        // neighbour index still use.
        f.Deleted = 1;
        joined = true;
      }
      if (joined) DropSwallowed(Vectors, neighbours, i);
    }
    if (Progress && Progress(n - i, n, 1)) return FailPass(Vectors, kRasterCancelled, Progress);
    if (Vectors.SwapError) return FailPass(Vectors, kVectorSwapFailed, Progress);
  }
  Vectors.PurgeDeleted();
  EndPass(Progress);
  return 1;
}

// --- Covered elements ----------------------------------------------------------------

namespace {

// Whether e covers f within the tolerance.
bool CoversElement(const TVecFunctionsState& s, const TVec& e, const TVec& f, double tolerance) {
  if (s.LayerSixOnly && f.Layer != 6) return false;
  // A wider element covers a narrower one only if it is at least twice as long as wide and at most
  // WidthTolerance wider. With the default of 2, width 5 may cover 3 but 6 may not. When e is not
  // the wider one, only its position along f counts.
  if (e.Width > f.Width) {
    if (e.Length() < 2 * e.Width) return false;
    if (e.Width - f.Width > s.WidthTolerance) return false;
  }
  return e.LiesAlong(f, tolerance);
}

}  // namespace

int32_t RemoveCovered(TVecList& Vectors, const TRasterProgress& Progress) {
  const TVecFunctionsState& s = VecFunctions(Vectors.Engine);
  // Vec reads the items unchecked, so the list is packed before the first access.
  PackList(Vectors);
  const int32_t n = Vectors.Count();
  const TNeighbourIndex neighbours(Vectors);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Vec(Vectors, i);
    // Elements of a chain neither cover others nor get removed, which keeps the chains whole.
    if (!e.Deleted && e.Chain == 0) {
      const double te = e.Width / 2 + 1;
      TNeighbourWalk walk(neighbours, i);
      for (int32_t j; (j = walk.Next(e, te)) >= 0;) {
        TVec& f = *Vec(Vectors, j);
        if (e.StartsBelow(f, te)) break;
        if (f.Deleted || f.Chain != 0 || e.SeparatedInX(f, te)) continue;
        // e is tried first, so when two equal elements cover each other, f goes and e stays;
        // exactly one of them survives.
        if (CoversElement(s, e, f, te)) {
          f.Deleted = 1;
        } else if (CoversElement(s, f, e, f.Width / 2 + 1)) {
          // Once e is gone it must not remove anything else, so its walk ends here.
          e.Deleted = 1;
          break;
        }
      }
    }
    if (Progress && Progress(n - i, n, 1)) return FailPass(Vectors, kRasterCancelled, Progress);
  }
  Vectors.PurgeDeleted();
  EndPass(Progress);
  return 1;
}

// --- The ink along an element ----------------------------------------------------------

namespace {

// Counts the black pixels on the perpendicular (px, py) +- k (dx, dy),
// k = -u..u, and tells whether the step is good.
bool GoodExtensionStep(TCRaster& raster, double x, double y, double dx, double dy, int32_t u,
                       int32_t need) {
  int32_t black = 0;
  for (int32_t k = -u; k <= u; ++k) {
    // On a slanted perpendicular two values of k can round to the same pixel, which then counts
    // twice. A pixel value of 0 is black.
    const int32_t px = RoundHalfEven(x + k * dx), py = RoundHalfEven(y + k * dy);
    if (raster.GetPixel(px, py) == 0 && ++black >= need) return true;
  }
  return false;
}

}  // namespace

// Samples the path about once per pixel and looks across the stroke at each sample. The walk
// breaks off when more than MaxGap bad steps follow each other, and the distance reached decides
// the answer. The point (ToX, ToY) itself is not sampled.
bool TraceCoverage(TCRaster& Raster, bool IsArc, int32_t Slack, int32_t MaxGap, double NX,
                   double NY, double Dist, double Width, double FromX, double FromY, double ToX,
                   double ToY) {
  // The probe reaches u pixels to each side. Width 3 rounds 1.5 to 2, giving u = 1 and need = 1 of
  // 3 pixels; width 6 gives u = 2 and need = 4 of 5. Thin strokes are thus judged more leniently.
  const int32_t u = std::max(1, RoundHalfEven(Width / 2) - 1);
  const int32_t need = 2 * u + 1 - (u == 1 ? 2 : 1);
  int32_t total = 0;
  int32_t walked = 0, run = 0;
  if (!IsArc) {
    const double length = std::hypot(ToX - FromX, ToY - FromY);
    // A gap under two pixels counts as covered without reading the raster; this also keeps the
    // divisions by length and total below from meeting zero.
    if (length < 2) return true;
    double nx = NX, ny = NY;
    // A missing normal is derived from the direction: a path from (0, 0) to (10, 0) gets the
    // normal (0, 1).
    if (std::hypot(nx, ny) < 1e-9) nx = (FromY - ToY) / length, ny = (ToX - FromX) / length;
    total = RoundHalfEven(std::min(length, 1e7));
    const double sx = (ToX - FromX) / total, sy = (ToY - FromY) / total;
    for (int32_t i = 0; i < total; ++i) {
      const bool good = GoodExtensionStep(Raster, FromX + i * sx, FromY + i * sy, nx, ny, u, need);
      if (good) {
        run = 0;
      } else if (++run > MaxGap) {
        break;
      }
      // Tolerated bad steps count as walked too, so a gap of at most MaxGap steps at the very end
      // does not fail the test.
      walked = i + 1;
    }
  } else {
    const double r = Dist;
    if (r < 1) return true;
    const double a0 = std::atan2(FromY - NY, FromX - NX);
    // The loops below bring the angle into (-pi, pi], which selects the shorter way round in
    // either direction.
    double delta = std::atan2(ToY - NY, ToX - NX) - a0;
    while (delta > M_PI) delta -= 2 * M_PI;
    while (delta <= -M_PI) delta += 2 * M_PI;
    // The step count is the arc length in pixels: a quarter circle of radius 100 takes 157 steps.
    // With 0 steps the walk is empty and passes.
    total = RoundHalfEven(std::fabs(delta) * r);
    const double step = total > 0 ? delta / total : 0;
    for (int32_t i = 0; i < total; ++i) {
      const double a = a0 + i * step;
      const double c = std::cos(a), s = std::sin(a);
      const bool good = GoodExtensionStep(Raster, NX + r * c, NY + r * s, c, s, u, need);
      if (good) {
        run = 0;
      } else if (++run > MaxGap) {
        break;
      }
      walked = i + 1;
    }
  }
  return walked >= total - Slack;
}

// --- Painting elements ----------------------------------------------------------------

namespace {

void InkSquare(TCRaster& raster, double x, double y, int32_t h, uint8_t colour) {
  const int32_t px = RoundHalfEven(x), py = RoundHalfEven(y);
  for (int32_t row = py - h; row <= py + h; ++row) raster.FillSpan(px - h, px + h, row, colour);
}

}  // namespace

void PaintElement(TCRaster& Raster, uint8_t Colour, const TVec& v) {
  // The half-size is at least 1, so even an element of width 1 is painted 3 pixels thick; width 5
  // gives squares of 5.
  const int32_t h = static_cast<int32_t>(std::floor(std::max(v.Width / 2, 1.0)));
  if (v.Kind == kVecLine) {
    const double dx = v.X2 - v.X1, dy = v.Y2 - v.Y1;
    const int32_t n =
        std::max(1, RoundHalfEven(std::min(std::max(std::fabs(dx), std::fabs(dy)), 1e7)));
    // Samples are about a pixel apart, and every second one is enough because the squares are at
    // least 3 wide. With n odd the last sample falls one short of the end, which its square still
    // reaches.
    for (int32_t i = 0; i <= n; i += 2)
      InkSquare(Raster, v.X1 + dx * i / n, v.Y1 + dy * i / n, h, Colour);
    return;
  }
  const double r = v.D;
  // A radius that is zero, negative, not a number or above 1e7 paints nothing.
  if (!(r > 0) || r > 1e7) return;
  double a0 = 0, span = 2 * M_PI;
  if (v.Kind != kVecCircle) {
    // The arc is swept with rising angle from end 1 to end 0. A negative span crosses the seam at
    // pi: from 3 to -3 it becomes -6 + 2 pi, about 0.28.
    a0 = v.EndAngle(1);
    span = v.EndAngle(0) - a0;
    if (span < 0) span += 2 * M_PI;
  }
  const int32_t n = std::max(1, RoundHalfEven(span * r));
  for (int32_t i = 0; i <= n; ++i) {
    const double a = a0 + span * i / n;
    InkSquare(Raster, v.NX + r * std::cos(a), v.NY + r * std::sin(a), h, Colour);
  }
}

// Only the raster changes; the elements stay in the list. The row cache is written back when the
// scope ends.
void EraseVectors(TCRaster& Raster, uint8_t Colour, TVecList& Vectors, int32_t Layer,
                  double MinLength) {
  TRowCacheScope cache(Raster, 1000);
  for (TOwnedObject* item : Vectors.Items) {
    if (!item) continue;
    const TVec& v = *static_cast<const TVec*>(item);
    if (Layer >= 0 && v.Layer != Layer) continue;
    if (v.Length() < MinLength) continue;
    PaintElement(Raster, Colour, v);
  }
}

// --- Guide lines --------------------------------------------------------------------

int32_t SnapToGuides(TCRaster&, TVecList& Vectors, TVecList& Guides,
                     const TRasterProgress& Progress, bool SwapGuides) {
  // The guides are given in the axes of the untransposed raster. They are swapped for the pass and
  // swapped back before either return, so the caller gets them unchanged even on cancellation.
  if (SwapGuides) Guides.SwapAxesAll();
  const bool swap_fits = VectorState(Vectors.Engine).SwapFits;
  const TFitStream stream = Vectors.FitStream();
  const int32_t n = Guides.Count();
  int32_t status = 1;
  for (int32_t i = n - 1; i >= 0; --i) {
    const TVec& g = *Vec(Guides, i);
    if (g.Kind == kVecLine) {
      const double t = std::max(g.Width, 1.0) + 1;
      for (TOwnedObject* item : Vectors.Items) {
        TVec& e = *static_cast<TVec*>(item);
        if (e.YMax < g.YMin - 10 || e.YMin > g.YMax + 10) continue;
        if (e.XMax < g.XMin - 10 || e.XMin > g.XMax + 10) continue;
        // For unit normals 0.8 means at most about 37 degrees between element and guide; the hit
        // tests on both ends then do the finer selection.
        if (e.Kind != kVecLine || std::fabs(e.NX * g.NX + e.NY * g.NY) < 0.8) continue;
        if (!g.HitTest(e.X1, e.Y1, t) || !g.HitTest(e.X2, e.Y2, t)) continue;
        // The new distance is taken through the element's own midpoint, so it turns onto the
        // guide's direction without being moved onto the guide.
        const double d = e.MidX() * g.NX + e.MidY() * g.NY;
        e.SetLineFit(stream, g.NX, g.NY, d);
        if (swap_fits) e.FreeFit();
      }
    }
    if (Progress && Progress(n - i, n, 1)) {
      status = kRasterCancelled;
      break;
    }
  }
  if (SwapGuides) Guides.SwapAxesAll();
  if (status < 0) return FailPass(Vectors, status, Progress);
  // Turning elements changes their extents, so the order the next pass needs is restored here.
  Vectors.SortByTopDesc();
  EndPass(Progress);
  return 1;
}

void MarkLongLines(TVecList& Vectors) {
  // Integer division: a MinLineLength of 40 or 41 both give 20.
  const int32_t half = VecFunctions(Vectors.Engine).MinLineLength / 2;
  for (TOwnedObject* item : Vectors.Items)
    if (item && static_cast<TVec*>(item)->Length() >= half) static_cast<TVec*>(item)->Layer = 0;
}

// Snapping the offsets pulls corners apart, so closedness is recorded first, the offsets are
// aligned, and the corners are joined again last.
void RegulariseChains(TCRaster& Raster, TVecList& Vectors) {
  // Which chains are closed, to keep them so.
  std::vector<std::pair<int32_t, bool>> closed;
  for (int32_t i = 0; i < Vectors.Count();) {
    const int32_t first = Vectors.ChainRunStart(i), last = Vectors.ChainRunEnd(i);
    const TVec* a = Vectors.GetVec(first);
    const TVec* b = Vectors.GetVec(last);
    // A chain is closed when its first start and last end are within 1e-4. A run with chain 0 is
    // never closed.
    closed.emplace_back(a->Chain,
                        a->Chain != 0 && std::hypot(a->X1 - b->X2, a->Y1 - b->Y2) <= 1e-4);
    i = last + 1;
  }
  // No point of the raster lies further from the origin than its diagonal, which bounds the
  // offsets: 300 by 400 pixels give 500.
  const int32_t range = static_cast<int32_t>(
      std::ceil(std::hypot(double(Raster.GetWidth()), double(Raster.GetHeight()))));
  for (int round = 0; round < 3; ++round)
    for (bool cross : {false, true}) {
      // The histogram is rebuilt each time because the previous snap has changed the offsets.
      TLongArray histogram;
      Vectors.OffsetHistogram(histogram, range, cross);
      Vectors.SnapOffsetsToPeaks(histogram, range, cross, Raster.GetDpi(), 3);
    }
  // The corners of each chain meet again; a closed chain closes.
  for (int32_t i = 0, k = 0; i < Vectors.Count(); ++k) {
    const int32_t first = Vectors.ChainRunStart(i), last = Vectors.ChainRunEnd(i);
    // k counts the runs in the same order as the first loop, so the snapping must not reorder the
    // list or change chain numbers.
    const bool was_closed = k < static_cast<int32_t>(closed.size()) && closed[size_t(k)].second;
    TVecList run(Vectors.Engine);
    // The run only borrows its elements; Vectors remains their owner when the run goes out of
    // scope.
    run.Borrowing = true;
    for (int32_t j = first; j <= last; ++j) run.BorrowVec(Vectors.GetVec(j));
    if (Vectors.GetVec(first)->Chain != 0) run.JoinCorners(was_closed);
    i = last + 1;
  }
}

// --- The stroke pipeline ----------------------------------------------------------------

namespace {

void OpenGeometrySwap(TVecList& list) {
  try {
    list.OpenSwapFile();
  } catch (const EStreamError&) {
    // Without a swap file the fit records stay in memory.
    list.SwapStream = nullptr;
  }
}

// Steps 3 and 4 of the pipeline on one raster.
int32_t LinesAndJoins(TCRaster& raster, TVecList& list, TVecList* guides, bool swap_guides,
                      const TStrokeSteps& steps, const TRasterProgress& progress) {
  TVecFunctionsState& s = VecFunctions(raster.Engine());
  int32_t status = VectorizeLines(
      raster, TRect{0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1}, list, progress);
  if (status < 0) return status;
  if (s.LayerByLength) MarkLongLines(list);
  // With guides, snapping and joining alternate three times, so pieces that line up only after a
  // snap can join, and joined elements are snapped again.
  const int rounds = guides ? 3 : 1;
  for (int r = 0; r < rounds; ++r) {
    if (guides) {
      status = SnapToGuides(raster, list, *guides, progress, swap_guides);
      if (status < 0) return status;
    }
    if (!steps.NoJoin) {
      status = JoinSegments(raster, list, false, progress, steps.NoInkTest);
      if (status < 0) return status;
    }
  }
  return 1;
}

}  // namespace

// The raster itself is altered by the speck removal and the filter, so a caller who needs the
// original must pass a copy.
int32_t VectorizeStrokes(TCRaster& Raster, TVecList& Vectors, TVecList* Guides,
                         const TStrokeSteps& Steps, const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  TVectorState& state = VectorState(engine);
  if (!Steps.KeepList) Vectors.FreeAll();
  state.SwapFits = !Steps.NoSwap && Raster.GetImageBytes() >= 500000;
  if (state.SwapFits && !Vectors.SwapStream) OpenGeometrySwap(Vectors);
  // Any failure empties the list, including elements that KeepList had carried over.
  auto fail = [&](int32_t status) {
    Vectors.FreeAll();
    return status;
  };
  if (!Steps.NoNoise && Steps.NoiseSize > 0)
    RemoveSmallComponents(Raster, Steps.NoiseSize, 1, 0, TRasterProgress());
  if (!Steps.NoFilter) FilterRasterFine(Raster);
  int32_t status = LinesAndJoins(Raster, Vectors, Guides, false, Steps, Progress);
  if (status < 0) return fail(status);
  if (!Steps.NoTranspose) {
    std::unique_ptr<TCRaster> transposed;
    status = CreateTransposed(Raster, transposed, TRasterProgress());
    // A success status without a raster is reported as lack of memory.
    if (status < 0 || !transposed) return fail(status < 0 ? status : kRasterOutOfMemory);
    TVecList second(engine);
    if (state.SwapFits) OpenGeometrySwap(second);
    status = LinesAndJoins(*transposed, second, Guides, true, Steps, Progress);
    // The copy is released before the lists are combined, as nothing needs its pixels any more.
    transposed.reset();
    if (status < 0) return fail(status);
    Vectors.TakeTransposed(second);
    if (Vectors.SwapError) return fail(kVectorSwapFailed);
  }
  // This comes last because only now are the elements of both directions in one list, where either
  // can cover the other.
  if (!Steps.KeepCovered) {
    status = RemoveCovered(Vectors, Progress);
    if (status < 0) return fail(status);
  }
  return 1;
}
