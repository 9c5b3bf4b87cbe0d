/*
 * Turns a raster drawing into a list of vector elements, and snaps clicked points to features of
 * the drawing. A full run may trace guide lines first, then recognise texts on a copy of the
 * raster, send that copy through the core pass and add the hatch lines gathered on the way; the
 * fast run chains fewer passes itself. The snap functions mostly vectorise a small square around
 * the point and pick the best line or crossing in it. Tracing reads its options from the engine's
 * shared VecFunctions state, so they have to be loaded again before each trace.
 */
#include "rasterctl/recognition/vectorise_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/hatch_file.h"
#include "rasterctl/recognition/recognition_interface.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vector_passes.h"
#include "rasterctl/recognition/vectoriser_core.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

void ShowVectoriseStep(TRasterEngine& engine) {
  TTopGlobals& g = TopGlobals(engine);
  // The longest caption needs 14 characters of text, two numbers of at most 11 characters, the
  // slash and the closing zero, 38 in all, so 64 is enough.
  char caption[64];
  std::snprintf(caption, sizeof caption, "Vektorisieren %d/%d", g.VectorizeStep,
                g.VectorizeStepCount);
  ProgressCaption(engine, caption);
}

// The elements of the list whose midpoint lies inside a closed kept room
// polygon go to layer 10, the others to 11.
void LayersByKept(TVecList& list, TVecList& kept, int32_t from) {
  for (int32_t i = from; i < list.Count(); ++i) {
    TVec& v = *list.GetVec(i);
    // The midpoint alone decides, rounded to whole pixels, so an element that straddles a
    // polygon's border goes wholly to one layer.
    const bool inside =
        kept.ChainsContaining(RoundHalfEven(v.MidX()), RoundHalfEven(v.MidY()), nullptr) != nullptr;
    v.Layer = inside ? 10 : 11;
  }
}

}  // namespace

int32_t VectorizeRaster(TCRaster& Raster, TVecList& Result, TVecList* Kept,
                        const TRasterProgress& Progress, bool WithText, bool WithVectors, bool Fast,
                        TTextList& Texts) {
  TRasterEngine& engine = Raster.Engine();
  SetDrawingAngle(VectorState(engine), 0);
  // The fast run leaves before BeginHatchRun, so it owes no EndHatchRun. It takes no account of
  // Kept, WithText or WithVectors, and it empties Texts.
  if (Fast) return FastVectorize(Raster, Result, Texts, Progress, false);
  TTopGlobals& g = TopGlobals(engine);
  TVecFunctionsState& s = VecFunctions(engine);
  const TRasterSettings& settings = engine.RasterSettings;
  BeginHatchRun(engine);
  g.VectorizeStep = 0;
  // The count starts at 1 and grows with the options: text recognition with line removal plus the
  // intensive mode gives 1 + 1 + 1 + 1 = 4 steps.
  g.VectorizeStepCount = 1;
  std::unique_ptr<TCRaster> copy;
  TCRaster* work = &Raster;
  int32_t status = 1;
  if (WithText) {
    ++g.VectorizeStepCount;
    if (settings.OcrRemoveLines) ++g.VectorizeStepCount;
    copy = TCRaster::CreateFromRegion(Raster, RasterBounds(Raster), true);
    // Callers read a negative status as failure, so a copy that is not ready but carries a
    // positive status is reported as out of memory. The hatch run is already open here and must be
    // ended on this way out too.
    if (copy->FStatus != 2) {
      EndHatchRun(engine);
      return copy->FStatus <= 0 ? copy->FStatus : kRasterOutOfMemory;
    }
    // From here text recognition and the core pass share the copy, so what recognition changes in
    // it is what the core pass sees, while the caller's raster stays out of it.
    work = copy.get();
    Texts.FreeAllTexts();
  }
  std::unique_ptr<TVecList> guides;
  const bool intensive = settings.Vectorize.Intensive;
  if (WithVectors && intensive) {
    ++g.VectorizeStepCount;
    status = GuideLinePass(guides, Raster, Progress);
  }
  if (status >= 0 && WithText) {
    const int32_t text_status =
        RecognitionServices(engine).RecogniseText(*work, guides.get(), Progress, Texts);
    // Without text recognition in this version the vectors still come.
    if (text_status < 0 && text_status != kRasterNotAvailable) status = text_status;
    if (Texts.Count() > 0) Texts.Modified = 1;
    if (!intensive) guides.reset();
  }
  if (status >= 0 && WithVectors) {
    // GuideLinePass has put its own values into the shared options (dashes, arcs, a 5 mm
    // diameter), so the user's settings are loaded again before the real pass.
    s.VecOptions = settings.Vectorize;
    SetFitLimits(*work);
    ++g.VectorizeStep;
    ShowVectoriseStep(engine);
    if (Progress) Progress(0, 0, 0);
    status = VectorizeCorePass(*work, Result, Kept, Progress, guides.get());
    if (Progress) Progress(0, 0, 2);
  }
  if (status >= 0 && HatchLinesWritten(engine)) {
    // The hatch lines of the recognised characters join the result.
    TVecList vectorised(engine);
    // Result is emptied into a side list first, so that LayersByKept from index 0 touches only the
    // hatch lines; the vectorised elements already got their layers in the core pass.
    vectorised.MoveAllFrom(Result, false);
    TakeHatchLines(engine, Result);
    if (Kept && Kept->Count() > 0) LayersByKept(Result, *Kept, 0);
    Result.MoveAllFrom(vectorised, false);
    if (Result.Count() > 0) Result.Modified = 1;
  }
  EndHatchRun(engine);
  // A failed run leaves no half-made vectors behind, but texts recognised before the failure stay
  // in Texts.
  if (status < 0) Result.FreeAll();
  return status;
}

int32_t GuideLinePass(std::unique_ptr<TVecList>& Guides, TCRaster& Raster,
                      const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  TTopGlobals& g = TopGlobals(engine);
  Guides = std::make_unique<TVecList>(engine);
  s.VecOptions = engine.RasterSettings.Vectorize;
  s.VecOptions.Dashed = true;
  s.VecOptions.CirclesArcs = true;
  s.VecOptions.MinArcDiameterMM = 5;
  SetFitLimits(Raster);
  const int32_t dpi = Raster.GetDpi();
  // The shortest guide line is 40 pixels up to 200 dpi and grows with the resolution above that:
  // 300 dpi gives 300 * 40 / 200 = 60.
  s.MinLineLength = dpi > 200 ? dpi * 40 / 200 : 40;
  // This flag sends VectorizeCorePass into its guide branch, which drops short elements, puts the
  // rest on layer 0 and skips joining and gap closing.
  s.LayerByLength = true;
  s.StrokeMode = 104;
  ++g.VectorizeStep;
  ShowVectoriseStep(engine);
  if (Progress) Progress(0, 0, 0);
  const int32_t status = VectorizeCorePass(Raster, *Guides, nullptr, Progress, nullptr);
  if (Progress) Progress(0, 0, 2);
  // Both values live in the shared state and are put back whatever the status was; otherwise the
  // next ordinary pass would still run as a guide pass.
  s.LayerByLength = false;
  s.StrokeMode = 3;
  return status;
}

int32_t FastVectorize(TCRaster& Raster, TVecList& Result, TTextList& Texts,
                      const TRasterProgress& Progress, bool Simple) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  ProgressBeginStages(engine, 19);
  const TRasterProgress progress = StagedProgress(engine, Progress);
  ResetVectorizeOptions(s.VecOptions);
  SetFitLimits(Raster);
  Texts.FreeAllTexts();
  TStrokeSteps steps;
  steps.NoiseSize = 10;
  int32_t status = VectorizeStrokes(Raster, Result, nullptr, steps, progress);
  // Once a pass has failed the later ones are skipped and its status is kept, so the order of the
  // calls below is also the order in which errors win.
  auto run = [&](auto&& pass) {
    if (status >= 0) status = pass();
  };
  run([&] { return TrimEnds(Raster, Result, progress); });
  run([&] { return RemoveCovered(Result, progress); });
  run([&] { return JoinArcs(Raster, Result, progress); });
  run([&] { return RemoveCovered(Result, progress); });
  // JoinArcs merges the point fits of the pieces it joins, so the fits can be freed only after it.
  if (status >= 0) Result.FreeFits();
  if (status >= 0 && !Simple) {
    if (s.VecOptions.AlignLines) {
      Result.SnapAngles45(s.VecOptions.AlignMaxDegrees, 65535);
      Result.SortByTopDesc();
    }
    // ConnectElements records a meeting only in an element that has a Cut, so without this call
    // JoinElements would move no ends.
    Result.CreateCuts();
    Result.ClearJunctions();
    run([&] { return JoinElements(Raster, Result, TJoinSteps{}, progress); });
    // CloseGaps then starts only from elements on layer 6 and puts its connectors there. The flag
    // is shared state and is cleared even when the pass was skipped.
    s.LayerSixOnly = true;
    run([&] { return CloseGaps(Raster, Result, progress); });
    s.LayerSixOnly = false;
    Result.FreeCuts();
  }
  if (status < 0) Result.FreeAll();
  Result.CloseSwapFile();
  if (Result.Count() > 0) Result.Modified = 1;
  // The closing call goes to the caller's Progress, not to the staged wrapper that the passes use.
  if (Progress) Progress(0, 0, 2);
  return status;
}

// --- Snapping ------------------------------------------------------------------------

namespace {

// The square of the radius around the point, clamped to the raster.
TRect SquareAround(const TCRaster& raster, POINT p, int32_t radius) {
  // The edges are inclusive. The point (5, 5) with radius 32 gives 0 to 37 on both axes after
  // clamping.
  TRect r{p.x - radius, p.y - radius, p.x + radius, p.y + radius};
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, raster.GetWidth() - 1);
  r.bottom = std::min<LONG>(r.bottom, raster.GetHeight() - 1);
  return r;
}

// The square copied (made bilevel when it is not; with Contour turned into
// its contours) and vectorised into the list in raster coordinates.
bool VectoriseSquare(TCRaster& raster, POINT p, int32_t radius, bool contour, bool no_ink_test,
                     TVecList& list) {
  const TRect square = SquareAround(raster, p, radius);
  // A point further outside the raster than the radius clamps to an inverted square, which ends
  // the attempt here.
  if (square.right < square.left || square.bottom < square.top) return false;
  std::unique_ptr<TCRaster> copy = TCRaster::CreateFromRegion(raster, square, true);
  if (copy->FStatus != 2) return false;
  if (copy->GetBitCount() != 1 &&
      ChangeBitDepth(*copy, 1, false, false, false, TRasterProgress(), nullptr) <= 0)
    return false;
  if (contour) ContourRaster(*copy, 2);
  TVecFunctionsState& s = VecFunctions(raster.Engine());
  // This overwrites the shared options with defaults and does not restore them, so a snap never
  // depends on the last run's settings.
  ResetVectorizeOptions(s.VecOptions);
  SetFitLimits(*copy);
  TStrokeSteps steps;
  steps.NoNoise = true;
  steps.KeepCovered = true;
  steps.NoSwap = true;
  steps.NoInkTest = no_ink_test;
  const int32_t status = VectorizeStrokes(*copy, list, nullptr, steps, TRasterProgress());
  if (status < 0) return false;
  // The copy starts at (0, 0). For the point (66, 55) and radius 32 the square starts at (34, 23),
  // so a crossing found at (26, 27) moves to (60, 50).
  list.MoveAll(square.left, square.top);
  return true;
}

TRect SnapPointRect(double x, double y) {
  const int32_t ix = RoundHalfEven(x), iy = RoundHalfEven(y);
  return TRect{ix, iy, ix, iy};
}

}  // namespace

TRect SnapLineAtPoint(TCRaster& Raster, TVecList* Lines, POINT Point, double HitFactor,
                      int32_t Radius) {
  TVecList own(Raster.Engine());
  TVecList& list = Lines ? *Lines : own;
  if (!VectoriseSquare(Raster, Point, Radius, false, false, list)) return kNoSnap;
  TVecList hits(Raster.Engine());
  // The hits still belong to the list, so this list only borrows them and must not free them.
  hits.Borrowing = true;
  for (TOwnedObject* item : list.Items) {
    TVec& v = *static_cast<TVec*>(item);
    if (v.IsLine() && v.Length() >= 32 &&
        v.HitTest(Point.x, Point.y, std::max(HitFactor * v.Width, 3.0)))
      hits.BorrowVec(&v);
  }
  if (hits.Count() == 0) return kNoSnap;
  hits.SortByExtentDesc();
  // The geometry is copied because the ends are moved below, and the original may sit in the
  // caller's Lines.
  TVec line;
  {
    const TVec& best = *hits.GetVec(0);
    line.X1 = best.X1, line.Y1 = best.Y1, line.X2 = best.X2, line.Y2 = best.Y2;
    line.NX = best.NX, line.NY = best.NY, line.D = best.D, line.Width = best.Width;
  }
  // The ends are followed along the ink in steps of 8 pixels.
  TRowCacheScope cache(Raster, 512);
  // The right and lower neighbours count too, so a rounding error of one pixel on a thin or
  // slanted line does not end the walk.
  auto inked = [&](double x, double y) {
    const int32_t ix = RoundHalfEven(x), iy = RoundHalfEven(y);
    return Raster.GetPixel(ix, iy) == 0 || Raster.GetPixel(ix + 1, iy) == 0 ||
           Raster.GetPixel(ix, iy + 1) == 0;
  };
  // Width plus height exceeds the longest straight line in the raster, so the walk ends even if
  // ink is reported without end. A raster of 160 x 120 allows 280 / 8 + 1 = 36 steps.
  const int64_t limit = int64_t{Raster.GetWidth()} + Raster.GetHeight();
  for (int32_t which : {1, 2}) {
    double dx = 0, dy = 0;
    line.TangentAt(which, dx, dy);
    double& x = which == 1 ? line.X1 : line.X2;
    double& y = which == 1 ? line.Y1 : line.Y2;
    for (int64_t k = 0; k < limit / 8 + 1; ++k) {
      // Only the landing point of each step is tested: a gap between two landing points is jumped,
      // and an end may stay up to 8 pixels short of the ink's end.
      if (!inked(x + 8 * dx, y + 8 * dy)) break;
      x += 8 * dx, y += 8 * dy;
    }
  }
  line.ProjectEndpoints(0);
  return TRect{RoundHalfEven(line.X1), RoundHalfEven(line.Y1), RoundHalfEven(line.X2),
               RoundHalfEven(line.Y2)};
}

TRect SnapToHole(TCRaster& Raster, POINT Point, int32_t Radius) {
  // Holes are searched in the raster itself, so unlike VectoriseSquare nothing is converted and
  // other bit depths find no snap.
  if (Raster.GetBitCount() != 1) return kNoSnap;
  const TRect square = SquareAround(Raster, Point, Radius);
  TTopList holes;
  ExtractComponents(Raster, square, &holes, nullptr, 4, 32, 6, 1, true, TRasterProgress());
  const TTop* best = nullptr;
  double best_ratio = -1;
  for (int32_t i = 0; i < holes.Count(); ++i) {
    const TTop& t = *holes.Get(i);
    const double w = static_cast<double>(t.Width()), h = static_cast<double>(t.Height());
    // 1 is a square box, and 9 x 6 gives 0.67. On a tie the first hole stays, and the distance to
    // the point plays no part.
    const double ratio = std::min(w, h) / std::max(w, h);
    if (ratio > best_ratio) best_ratio = ratio, best = &t;
  }
  if (!best) return kNoSnap;
  const int32_t x = (best->XMin + best->XMax) / 2, y = (best->YMin + best->YMax) / 2;
  return TRect{x, y, x, y};
}

TRect SnapToCrossing(TCRaster& Raster, TVecList* Lines, POINT Point, bool Contour, int32_t Radius) {
  TVecList own(Raster.Engine());
  TVecList& list = Lines ? *Lines : own;
  if (!VectoriseSquare(Raster, Point, Radius, Contour, true, list)) return kNoSnap;
  // The small addition lets a crossing exactly 32 pixels away pass the strict comparison below.
  double best = 32.0 + 1e-9;
  TRect found = kNoSnap;
  for (int32_t i = 0; i < list.Count(); ++i)
    for (int32_t j = i + 1; j < list.Count(); ++j) {
      double x1, y1, x2, y2;
      // Pairs with two intersection points, such as a line through an arc, are passed over as well
      // as pairs with none.
      if (list.GetVec(i)->Intersect(*list.GetVec(j), x1, y1, x2, y2) != 1) continue;
      const double d = std::hypot(x1 - Point.x, y1 - Point.y);
      if (d < best) best = d, found = SnapPointRect(x1, y1);
    }
  return found;
}

TRect SnapPointToRaster(TCRaster& Raster, TVecList* Lines, POINT Point, bool Contour, int32_t Mode,
                        int32_t Radius) {
  if (Mode == 2) return SnapToHole(Raster, Point, Radius);
  if (Mode == 3) return SnapToCrossing(Raster, Lines, Point, Contour, Radius);
  TVecList own(Raster.Engine());
  TVecList& list = Lines ? *Lines : own;
  if (!VectoriseSquare(Raster, Point, Radius, Contour, true, list)) return kNoSnap;
  std::vector<const TVec*> vertical, horizontal;
  for (TOwnedObject* item : list.Items) {
    const TVec& v = *static_cast<const TVec*>(item);
    if (!v.IsLine() || v.Length() < 16) continue;
    // NX and NY are the line's normal, so a large NX means a vertical line; 0.99 allows about 8
    // degrees of slant.
    if (std::fabs(v.NX) >= 0.99) vertical.push_back(&v);
    if (std::fabs(v.NY) >= 0.99) horizontal.push_back(&v);
  }
  // No distance limit applies here, unlike the 32 pixels in SnapToCrossing; the square alone
  // bounds the search.
  double best = std::numeric_limits<double>::max();
  TRect found = kNoSnap;
  for (const TVec* a : vertical)
    for (const TVec* b : horizontal) {
      double x1, y1, x2, y2;
      if (a->Intersect(*b, x1, y1, x2, y2) != 1) continue;
      const double d = std::hypot(x1 - Point.x, y1 - Point.y);
      if (d < best) best = d, found = SnapPointRect(x1, y1);
    }
  return found;
}
