/*
 * Turns thick walls, whole floor plans and hatched areas into line elements. For walls,
 * MeasureWalls goes first: its line count and thickness choose how VectorizeWalls erodes a copy of
 * the drawing before the vectoriser core runs on it. The floor plan searches for lines with the
 * kept polygons erased, sorts out hatched components, joins the lines and then layers them by the
 * polygon they lie in. Options, stroke mode, width tolerance and join rasters are state of the
 * engine, so they are set just before a pass and put back after it. A negative status means
 * failure or cancelling.
 */
#include "rasterctl/recognition/wall_vectorising.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vector_passes.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/recognition/vectoriser_core.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

// VectorizeWalls shows this when its wall pass fails, but not when the user cancels.
const char* const kWallNotFoundText = "Mauer nicht erkannt.";

TWallVectorisingState& WallVectorisingState(TRasterEngine& Engine) {
  return Engine.State<TWallVectorisingState>();
}

namespace {

// Sets the run flag of the floor-plan and hatch runs for their length.
class TVectorisingFlag {
 public:
  // The destructor clears the flag on every way out of a run. It is a plain bool and not a
  // counter, so a nested object would clear it for the outer run too; copying is barred for the
  // same reason.
  explicit TVectorisingFlag(TRasterEngine& engine) : state_(WallVectorisingState(engine)) {
    state_.Vectorising = true;
  }
  ~TVectorisingFlag() { state_.Vectorising = false; }
  TVectorisingFlag(const TVectorisingFlag&) = delete;
  TVectorisingFlag& operator=(const TVectorisingFlag&) = delete;

 private:
  TWallVectorisingState& state_;
};

}  // namespace

// --- Measuring a wall -----------------------------------------------------------------

int32_t MeasureWalls(TCRaster& Raster, TVecList& Result, const TRect* Area,
                     TWallResult& Measurement) {
  if (!Area) return kRasterInternalError;
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  Measurement = TWallResult{};
  TVectorState& state = VectorState(engine);
  state.SwapFits = false;
  Result.FreeAll();
  TVecFunctionsState& s = VecFunctions(engine);
  auto copy = TCRaster::CreateFromRegion(Raster, *Area, true);
  if (copy->FStatus == 2) {
    ResetVectorizeOptions(s.VecOptions);
    SetFitLimits(Raster);
    FilterFine(*copy, TRasterProgress());
    std::unique_ptr<TCRaster> transposed;
    if (CreateTransposed(*copy, transposed, TRasterProgress()) > 0 && transposed) {
      TVecList second(engine);
      // The line search runs on the copy and on its transposed twin, so lines of both main
      // directions are found. The second list stays in swapped coordinates until TakeTransposed
      // merges it into the first.
      VectorizeLines(*copy, RasterBounds(*copy), Result, TRasterProgress());
      VectorizeLines(*transposed, RasterBounds(*transposed), second, TRasterProgress());
      // These figures describe the raw pieces and must be taken before the joins. A wall line
      // found as two pieces counts twice in LineCount, but once in WallLines if JoinSegments
      // unites it.
      Measurement.LineCount = Result.Count() + second.Count();
      Measurement.MaxLengthBefore = std::max(Result.MaxLength(), second.MaxLength());
      Measurement.MinWidthBefore = std::min(Result.MinWidth(), second.MinWidth());
      JoinSegments(*copy, Result, false, TRasterProgress(), false);
      JoinSegments(*transposed, second, false, TRasterProgress(), false);
      Result.TakeTransposed(second);
      RemoveCovered(Result, TRasterProgress());
      Measurement.WallLines = Result.Count();
      Measurement.MaxLengthAfter = Result.MaxLength();
      Measurement.MinWidthAfter = Result.MinWidth();
    }
  }
  Result.FreeAll();
  RestoreCursor(engine);
  return 1;
}

// Counts how many one-step erosions the drawing bears before the filter ratio settles, at most
// MaxSteps. The step that ends the loop is carried out but not counted: with MaxSteps 3 up to four
// erosions run and the answer is 3. UndoMode 0 leaves the raster eroded, 1 brings back the
// original, and 2 takes back only the last step.
int32_t ErodeUntilStable(TCRaster& Raster, int32_t UndoMode, int32_t MaxSteps) {
  Raster.FFilterRatio = 65535;
  if (UndoMode > 0) Raster.SaveUndoAll();
  int32_t count = 0;
  for (bool first = true;; first = false) {
    // Renewing the undo state before each further step leaves just that step to be undone, so the
    // raster ends with exactly the counted erosions.
    if (UndoMode == 2 && !first) {
      Raster.ClearUndo();
      Raster.SaveUndoAll();
    }
    const double r0 = Raster.FFilterRatio;
    ErodeRaster(Raster, 1);
    const double r1 = Raster.FFilterRatio;
    // A ratio below 1.1 stops the loop only once it rises again or falls below 1. After 1.3, a
    // ratio of 1.05 goes on, and 1.08 after that stops. The starting value of 65535 keeps the
    // first step from counting as a rise.
    if (r1 < 1.1 && (r1 > r0 || r1 < 1)) break;
    if (count + 1 > MaxSteps) break;
    ++count;
  }
  if (UndoMode > 0) Raster.Undo();
  return count;
}

// Finds very long axis-parallel lines and erases them from Copy, so that they are not taken for
// walls. The outcome is the changed Copy; Scratch is emptied at the end. LongestLine is the
// yardstick for what counts as long.
int32_t WallGuides(TCRaster& Raster, TCRaster& Copy, TVecList& Scratch,
                   const TRasterProgress& Progress, double LongestLine) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  s.VecOptions = engine.RasterSettings.Vectorize;
  SetFitLimits(Raster);
  if (Progress) Progress(0, 0, 0);
  ProgressBeginStages(engine, 10);
  TStrokeSteps steps;
  steps.KeepCovered = steps.NoJoin = steps.NoFilter = steps.NoNoise = true;
  const int32_t status =
      VectorizeStrokes(Copy, Scratch, nullptr, steps, StagedProgress(engine, Progress));
  // Snapping comes before the axis test below, whose limit of 0.01 on the normal allows only about
  // half a degree of slope.
  Scratch.SnapAngles45(5, 65535);
  Scratch.SortByTopDesc();
  const double thickness = 50;
  for (TOwnedObject* item : Scratch.Items) {
    TVec& v = *static_cast<TVec*>(item);
    const double l = v.Length();
    const bool axis = std::fabs(v.NX) < 0.01 || std::fabs(v.NY) < 0.01;
    // With LongestLine 100, a line of 300 is erased at any width, one of 250 only up to width 52,
    // and one of 150 stays in the drawing. Deleted marks the lines that are not to be erased.
    if (!axis || (l < 3 * LongestLine && (l < 2 * LongestLine || v.Width > thickness + 2)))
      v.Deleted = 1;
  }
  Scratch.PurgeDeleted();
  EraseVectors(Copy, 255, Scratch, -1, 0);
  Scratch.CloseSwapFile();
  Scratch.FreeAll();
  if (Progress) Progress(0, 0, 2);
  return status;
}

// WallLines picks the route: one line or at least three measure the erosion depth by trial, while
// two lines take it from the measured thickness. Zero is refused, so MeasureWalls must have found
// something. Afterwards the elements are put on layer 6 and, with Revectorise, the walls are taken
// out of Raster and the rest is vectorised into the same list.
int32_t VectorizeWalls(TCRaster& Raster, TVecList& Result, TTextList& Texts,
                       const TRasterProgress& Progress, bool WithText, bool Revectorise,
                       const TWallResult& Measurement) {
  const int32_t w = Measurement.WallLines;
  if (w == 0) return kRasterInternalError;
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  Result.FreeAll();
  double t = Measurement.MinWidthAfter;
  const double l = Measurement.MaxLengthBefore;
  std::unique_ptr<TCRaster> copy;
  auto fresh_copy = [&] {
    copy = TCRaster::CreateFromRegion(Raster, RasterBounds(Raster), true);
    return copy->FStatus == 2;
  };
  int32_t status = 1;
  ShowWaitCursor(engine);
  if (w == 1 || w >= 3) {
    const int32_t holes = w == 1 ? 5 : 50;
    if (w >= 3) t = 50;
    if (!fresh_copy()) {
      // A copy status above 0 other than 2 would read as success to the caller, so it is turned
      // into kRasterOutOfMemory.
      status = copy->FStatus <= 0 ? copy->FStatus : kRasterOutOfMemory;
    } else {
      RemoveSmallComponents(*copy, holes, 0, 255, TRasterProgress());
      // The trial erosion uses up this copy, which is why a new one is taken below; only the depth
      // b is carried over. With three or more lines t is 50, so b is at most 12.
      const int32_t b = ErodeUntilStable(*copy, 0, static_cast<int32_t>(t / 4));
      if (!fresh_copy()) {
        status = copy->FStatus <= 0 ? copy->FStatus : kRasterOutOfMemory;
      } else {
        if (w >= 3) {
          TVecList scratch(engine);
          WallGuides(Raster, *copy, scratch, Progress, l);
        }
        RemoveSmallComponents(*copy, holes, 0, 255, TRasterProgress());
        ErodeRaster(*copy, b);
        // The size limit falls with the depth, since erosion has already shrunk the pieces: b = 12
        // gives 16. Once the walls are grown back, the fixed limit of 60 applies.
        RemoveSmallComponents(*copy, 40 - 2 * b, 1, 0, TRasterProgress());
        DilateRaster(*copy, b);
        RemoveSmallComponents(*copy, 60, 1, 0, TRasterProgress());
        SetFitLimits(Raster);
        if (Progress) Progress(0, 0, 0);
        // The core reads the stroke mode from the engine. It goes back to 3 whether or not the
        // pass succeeds, so later runs do not inherit 106.
        s.StrokeMode = 106;
        status = VectorizeCorePass(*copy, Result, nullptr, Progress, nullptr);
        s.StrokeMode = 3;
        if (Progress) Progress(0, 0, 2);
      }
    }
  } else {
    if (!fresh_copy()) {
      status = copy->FStatus <= 0 ? copy->FStatus : kRasterOutOfMemory;
    } else {
      // The depth leaves a thin core of the wall: thickness 9 gives 3, and 12 gives 4.5, which
      // rounds to the even 4.
      const int32_t b = RoundHalfEven(t / 2 - 1.5);
      ErodeRaster(*copy, b);
      RemoveSmallComponents(*copy, 40 - 2 * b, 1, 0, TRasterProgress());
      DilateRaster(*copy, 1);
      SetFitLimits(Raster);
      if (Progress) Progress(0, 0, 0);
      // The joins test the ink of the drawing itself, not of the eroded
      // copy.
      std::unique_ptr<TCRaster> transposed;
      CreateTransposed(Raster, transposed, TRasterProgress());
      s.JoinRasterOnce = &Raster;
      s.JoinRaster = transposed.get();
      status = VectorizeCorePass(*copy, Result, nullptr, Progress, nullptr);
      // The engine only borrows these two rasters, so the pointers are cleared before the
      // transposed one is freed.
      s.JoinRasterOnce = s.JoinRaster = nullptr;
      transposed.reset();
      if (Progress) Progress(0, 0, 2);
      // One step was regrown before the core and the other b - 1 follow here. The lines thus come
      // from a thin wall, while the mask that later removes the walls has regained its width.
      DilateRaster(*copy, std::max(0, b - 1));
    }
  }
  RestoreCursor(engine);
  if (status < 0) {
    // A wall pass that fails says so and reports its failure: the drawing
    // is not left half vectorised under a success.
    copy.reset();
    Result.FreeAll();
    if (status != kRasterCancelled) MsgBoxInfo(engine, kWallNotFoundText);
    return status;
  }
  // Elements on layer 0 keep it, as that is the layer of guide lines.
  for (TOwnedObject* item : Result.Items)
    if (static_cast<TVec*>(item)->Layer != 0) static_cast<TVec*>(item)->Layer = 6;
  if (!Revectorise) return status;
  // The walls leave the drawing; the rest is vectorised as usual.
  ErodeDilateAndMask(Raster, *copy, 0, 1);
  copy.reset();
  ProgressStart(engine, "Vektorisieren", true);
  TVecList rest(engine);
  // If this part fails its status is returned, but the walls already found stay in Result.
  status = VectorizeRaster(Raster, rest, nullptr, Progress, WithText, true, false, Texts);
  Result.MoveAllFrom(rest, false);
  if (Result.Count() > 0) Result.Modified = 1;
  return status;
}

// --- The floor plan -------------------------------------------------------------------

int32_t ClassifyByComponents(TVecList& Vectors, TTopList& Components, int32_t Reach,
                             const TRasterProgress& Progress) {
  TRasterEngine& engine = Vectors.Engine;
  PackList(Vectors);
  Components.SortByTopDesc();
  const int32_t nv = Vectors.Count(), nc = Components.Count();
  for (int32_t c = 0; c < nc; ++c) Components.Get(c)->LengthDrift = 0;
  auto inside = [](const TVec& v, const TTop& t) {
    return v.XMin >= t.XMin && v.XMax <= t.XMax && v.YMin >= t.YMin && v.YMax <= t.YMax;
  };
  auto reset = [&] {
    for (int32_t c = 0; c < nc; ++c) Components.Get(c)->LengthDrift = 0;
  };
  // The first sweep adds up scores and the second marks elements. They cannot be merged, since a
  // component's score is final only after the last element has been seen.
  for (int sweep = 0; sweep < 2; ++sweep) {
    int32_t cursor = nc - 1;
    for (int32_t i = nv - 1; i >= 0; --i) {
      TVec& v = *Vec(Vectors, i);
      while (cursor >= 0 && int64_t{Components.Get(cursor)->YMin} + Reach < v.YMin) --cursor;
      for (int32_t c = cursor; c >= 0; --c) {
        TTop& t = *Components.Get(c);
        if (t.YMin > v.YMax + 4) break;
        if (sweep == 0) {
          // Sparse components are no hatching: with an area of 400, fewer than 80 pixels rule one
          // out.
          if (int64_t{t.PixelCount} * 5 < t.Area()) continue;
          // A score above 1 is needed, so one arc or one line wider than 9 is enough, while thin
          // lines must be at least two.
          if (inside(v, t)) t.LengthDrift += v.Kind != kVecLine || v.Width > 9 ? 2 : 1;
        } else if (t.LengthDrift > 1 && inside(v, t)) {
          v.Layer = 4;
        }
      }
      if (Progress && Progress(nv - i, nv, 1)) {
        reset();
        return kRasterCancelled;
      }
    }
    ProgressNextStage(engine);
  }
  Vectors.DropLayer(4);
  for (int32_t c = 0; c < nc; ++c) {
    TTop& t = *Components.Get(c);
    t.SpoolPos = t.LengthDrift > 1 ? 3 : 4;
  }
  reset();
  return 1;
}

// Sorts elements and components by whether their middle lies in a polygon of ChainLayer. A
// negative layer leaves that side unchanged, and without such polygons nothing changes, so calls
// can be stacked with later ones overriding earlier ones.
void AssignByContainment(TVecList& Vectors, TVecList& Kept, TTopList& Components,
                         int32_t ChainLayer, int32_t OutsideLayer, int32_t InsideLayer) {
  std::unique_ptr<TVecList> chains = TVecList::CreateLayer(Kept, ChainLayer);
  if (chains->Count() == 0) return;
  auto inside = [&](double x, double y) {
    return chains->ChainsContaining(RoundHalfEven(x), RoundHalfEven(y), nullptr) != nullptr;
  };
  for (TOwnedObject* item : Vectors.Items) {
    TVec& v = *static_cast<TVec*>(item);
    const int32_t layer = inside(v.MidX(), v.MidY()) ? InsideLayer : OutsideLayer;
    if (layer >= 0) v.Layer = static_cast<uint8_t>(layer);
  }
  for (int32_t c = 0; c < Components.Count(); ++c) {
    TTop& t = *Components.Get(c);
    const int32_t layer = inside(t.CenterX(), t.CenterY()) ? InsideLayer : OutsideLayer;
    if (layer >= 0) t.ComponentLayer = layer;
  }
}

// Extends line ends to the nearest target within 32 pixels, provided ink covers the way. Targets
// are chosen for all lines before any end moves, so the choice does not depend on the order of the
// list.
int32_t ExtendToKept(TCRaster& Raster, TVecList& Lines, TVecList& Targets) {
  const int32_t n = Lines.Count();
  struct TTargets {
    TVec* Start = nullptr;
    TVec* End = nullptr;
    double StartDistance = 65535, EndDistance = 65535;
  };
  std::vector<TTargets> found(static_cast<size_t>(n));
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Lines.GetVec(i);
    if (e.Kind != kVecLine) continue;
    TTargets& f = found[size_t(i)];
    for (int32_t j = Targets.Count() - 1; j >= 0; --j) {
      TVec& t = *Targets.GetVec(j);
      for (int32_t which : {1, 2}) {
        const double ex = which == 1 ? e.X1 : e.X2, ey = which == 1 ? e.Y1 : e.Y2;
        double d = 65535;
        double x1, y1, x2, y2;
        if (t.HitTest(ex, ey, 32) && e.Intersect(t, x1, y1, x2, y2) == 1)
          d = std::hypot(x1 - ex, y1 - ey);
        double& best = which == 1 ? f.StartDistance : f.EndDistance;
        if (d <= 32 && d < best) {
          best = d;
          (which == 1 ? f.Start : f.End) = &t;
        }
      }
    }
  }
  TRowCacheScope cache(Raster, 512);
  for (int32_t i = n - 1; i >= 0; --i) {
    TVec& e = *Lines.GetVec(i);
    // Lines fall back to layer 1 and regain 3 only when an end was really extended to a wall at a
    // slant.
    e.Layer = 1;
    if (e.Kind != kVecLine) continue;
    const TTargets& f = found[size_t(i)];
    for (int32_t which : {1, 2}) {
      TVec* t = which == 1 ? f.Start : f.End;
      if (!t) continue;
      double qx, qy, x2, y2;
      if (e.Intersect(*t, qx, qy, x2, y2) != 1) continue;
      double& ex = which == 1 ? e.X1 : e.X2;
      double& ey = which == 1 ? e.Y1 : e.Y2;
      if (!TraceCoverage(Raster, false, 0, 3, e.NX, e.NY, e.D, 1.0, ex, ey, qx, qy)) continue;
      ex = qx, ey = qy;
      e.UpdateBounds();
      // The product of the normals is the cosine of the angle between line and wall. Within 0.2 of
      // 0.707 it admits about 25 to 60 degrees.
      if (std::fabs(std::fabs(e.NX * t->NX + e.NY * t->NY) - 1 / 1.4142) < 0.2) e.Layer = 3;
    }
  }
  return 1;
}

// Fills Result with the lines, hatching and kept polygons of a floor plan, or leaves it without
// elements on failure. Raster stays filtered, and Kept lines thinner than the minimum stay
// widened; the other changes to the two are taken back on the way.
int32_t VectorizeFloorPlan(TCRaster& Raster, TVecList& Result, TVecList& Kept,
                           const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  TVecFunctionsState& s = VecFunctions(engine);
  ProgressBeginStages(engine, 22);
  if (Progress) Progress(0, 0, 0);
  TVectorisingFlag flag(engine);
  const TRasterProgress progress = StagedProgress(engine, Progress);
  TTopList components(1000);
  ResetVectorizeOptions(s.VecOptions);
  SetFitLimits(Raster);
  Result.FreeAll();
  Result.Texts.FreeAllTexts();
  FilterRasterFine(Raster);
  int32_t status = 1;
  // After the first failure the remaining passes are skipped and its status is kept to the end.
  auto run = [&](auto&& pass) {
    if (status >= 0) status = pass();
  };
  // The kept polygons of layers 4 and 5 are erased, with the holes of the
  // drawing filled, for the line search.
  Raster.SaveUndoAll();
  RemoveSmallComponents(Raster, 6, 0, 255, TRasterProgress());
  const double min_width = TopGlobals(engine).HoughParams.MinSt;
  for (TOwnedObject* item : Kept.Items) {
    TVec& v = *static_cast<TVec*>(item);
    if (v.Width < min_width) v.Width = min_width;
  }
  // The margin of 2 also erases ink at the edges of the kept lines. It is taken off again right
  // after, because Kept is copied into the result later.
  Kept.WidenAll(2);
  EraseVectors(Raster, 255, Kept, 4, 0);
  EraseVectors(Raster, 255, Kept, 5, 0);
  Kept.WidenAll(-2);
  s.WidthTolerance = 3.0;
  TStrokeSteps steps;
  steps.NoiseSize = 3;
  steps.NoFilter = true;
  status = VectorizeStrokes(Raster, Result, nullptr, steps, progress);
  s.WidthTolerance = 2.0;
  Raster.Undo();
  run([&] { return JoinArcs(Raster, Result, progress); });
  run([&] { return RemoveCovered(Result, progress); });
  Result.FreeFits();
  // The components left after the long lines are erased: dense ones are
  // hatched areas.
  const int32_t p = MmToRasterPixels(Raster, 100);
  if (status >= 0) {
    Raster.SaveUndoAll();
    // Layer 2 is just a mark for erasing here. Resetting the elements to layer 1 is needed before
    // the real layers are given.
    for (TOwnedObject* item : Result.Items)
      if (static_cast<TVec*>(item)->Length() >= p) static_cast<TVec*>(item)->Layer = 2;
    EraseVectors(Raster, 255, Result, 2, 0);
    Result.SetLayerAll(1);
    status = ExtractComponents(Raster, RasterBounds(Raster), &components, nullptr, 4, p, 0, 0,
                               false, progress);
    Raster.Undo();
  }
  run([&] { return ClassifyByComponents(Result, components, p + 4, Progress); });
  if (status >= 0) {
    Result.SnapAngles45(3, 65535);
    Result.SortByTopDesc();
    // The copies let lines join onto the kept walls. After the joins they are removed again as
    // chain members, and untouched copies are added at the end, so the joins cannot alter the kept
    // polygons.
    for (TOwnedObject* item : Kept.Items) {
      const TVec& v = *static_cast<TVec*>(item);
      if (v.Layer == 4 || v.Layer == 5) Result.AddVec(TVec::CreateCopy(v));
    }
    Result.SortByTopDesc();
    Result.CreateCuts();
    Result.ClearJunctions();
  }
  run([&] { return JoinElements(Raster, Result, TJoinSteps{}, progress); });
  if (status >= 0) {
    Result.FreeCuts();
    for (TOwnedObject* item : Result.Items)
      if (static_cast<TVec*>(item)->Chain != 0) static_cast<TVec*>(item)->Deleted = 1;
    Result.PurgeDeleted();
    // The order decides where polygons overlap: an element inside both a layer 5 and a layer 4
    // polygon first gets 3 and ends with 1.
    AssignByContainment(Result, Kept, components, 5, 2, 3);
    AssignByContainment(Result, Kept, components, 7, -1, 7);
    AssignByContainment(Result, Kept, components, 8, -1, 8);
    AssignByContainment(Result, Kept, components, 4, -1, 1);
    // Diagonal lines are extended to the kept walls they point at.
    TVecList layer3(engine), walls(engine);
    // Borrowing lists do not own their elements, so ExtendToKept changes the lines of Result
    // directly and nothing is freed twice.
    layer3.Borrowing = walls.Borrowing = true;
    for (TOwnedObject* item : Result.Items)
      if (static_cast<TVec*>(item)->Layer == 3) layer3.BorrowVec(static_cast<TVec*>(item));
    for (TOwnedObject* item : Kept.Items) {
      TVec* v = static_cast<TVec*>(item);
      if (v->Layer == 4 || v->Layer == 5) walls.BorrowVec(v);
    }
    ExtendToKept(Raster, layer3, walls);
    Result.DropShorter(3);
    Result.SortByTopDesc();
    status = RemoveCovered(Result, progress);
  }
  if (status >= 0) {
    // Short layer-2 elements stay only beside another within 32 pixels.
    std::vector<TVec*> second;
    for (TOwnedObject* item : Result.Items)
      if (static_cast<TVec*>(item)->Layer == 2) second.push_back(static_cast<TVec*>(item));
    std::stable_sort(second.begin(), second.end(),
                     [](const TVec* a, const TVec* b) { return a->YMin > b->YMin; });
    std::vector<bool> keep(second.size(), false);
    for (size_t i = 0; i < second.size(); ++i) {
      // An element longer than 10 stays on its own. Two of length 8 keep each other if their
      // middles are 30 apart, while a lone one is dropped.
      if (second[i]->Length() > 10) keep[i] = true;
      for (size_t j = i + 1; j < second.size(); ++j) {
        // The list is sorted by YMin, so once one element is out of reach the later ones are too.
        if (second[i]->StartsBelow(*second[j], 32)) break;
        if (second[j]->Deleted || second[i]->SeparatedInX(*second[j], 32)) continue;
        if (std::hypot(second[i]->MidX() - second[j]->MidX(),
                       second[i]->MidY() - second[j]->MidY()) <= 32)
          keep[i] = keep[j] = true;
      }
    }
    for (size_t i = 0; i < second.size(); ++i)
      if (!keep[i]) second[i]->Deleted = 1;
    Result.PurgeDeleted();
    // The hatched areas as hatch lines on every other row.
    for (int32_t c = 0; c < components.Count(); ++c) {
      const TTop& t = *components.Get(c);
      if (t.SpoolPos != 3) continue;
      // Components without a layer, and those on 3, are drawn on layer 1.
      int32_t layer = std::max(1, t.ComponentLayer);
      if (layer == 3) layer = 1;
      const int32_t* r = t.RunData();
      for (int32_t k = 0; r && k < std::min(t.RunCount(), 5461); ++k, r += 3) {
        if (r[2] % 2 != 0) continue;
        // A run holds its first column, last column and row. A run of one pixel, 40 to 40, becomes
        // 40 to 41, so that the line has a length.
        auto v = TVec::CreateLine(layer, r[0], r[2], r[0] == r[1] ? r[1] + 1 : r[1], r[2], 1);
        v->Residual = 65535;
        Result.AddVec(std::move(v));
      }
    }
    for (TOwnedObject* item : Kept.Items) {
      const TVec& v = *static_cast<TVec*>(item);
      if (v.Layer == 4 || v.Layer == 5) Result.AddVec(TVec::CreateCopy(v));
    }
    for (int32_t i = 0; i < Kept.Texts.Count(); ++i)
      Result.Texts.AddText(TText::CreateCopy(*Kept.Texts.GetText(i)));
  }
  if (status < 0) Result.FreeAll();
  Result.CloseSwapFile();
  if (Result.Count() > 0) Result.Modified = 1;
  if (Progress) Progress(0, 0, 2);
  return status;
}

// Turns every ink run on the even rows into a horizontal line of width 1, without any search or
// joining; a height of 5 gives rows 0, 2 and 4. Raster is filtered in place first.
int32_t VectorizeHatchOnly(TCRaster& Raster, TVecList& Result, const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  ProgressBeginStages(engine, 22);
  if (Progress) Progress(0, 0, 0);
  TVectorisingFlag flag(engine);
  Result.FreeAll();
  FilterRasterFine(Raster);
  const int32_t height = Raster.GetHeight();
  TRuns runs(Raster, Raster.GetWidth(), 0, 0);
  int32_t status = 1;
  for (int32_t y = 0; y < height; y += 2) {
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1))
      Result.AddVec(TVec::CreateLine(1, x0, y, x1, y, 1));
    if (Progress && Progress(y + 1, height, 1)) {
      // Cancelling leaves the loop instead of returning, so that the swap file is still closed and
      // the final progress call still made.
      status = kRasterCancelled;
      Result.FreeAll();
      break;
    }
  }
  Result.CloseSwapFile();
  if (Result.Count() > 0) Result.Modified = 1;
  if (Progress) Progress(0, 0, 2);
  return status;
}
