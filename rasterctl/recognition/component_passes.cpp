// The painting of components that needs more than their runs (grey spans,
// convex hulls), the painting wrappers of the raster engine, the
// title-block score and the passes object that the engine's spot, hole and
// hull functions reach through IRecognitionPasses.
#include <algorithm>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/ops/grey_filters.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/text_recognition.h"

// ---------------------------------------------------------------------------
// Grey spans and hulls

void TTop::PaintGrey(TCRaster& Target, uint8_t Value) const {
  if (!HasRuns()) return;
  const TTopGlobals& g = TopGlobals(Target.Engine());
  // A set RedirectRaster takes the paint in place of Target. RemoveGreyComponents uses this to
  // find components in one raster and paint them in another. The 8-bit test below therefore looks
  // at the raster that is painted, and with another depth nothing is painted at all.
  TCRaster& t = g.RedirectRaster ? *g.RedirectRaster : Target;
  if (t.GetBitCount() != 8) return;
  const int32_t n = RunCount();
  const int32_t* r = RunData();
  for (int32_t i = 0; i < n; ++i, r += 3)
    FillGreySpan(t, r[0], r[1], r[2], Value, true, g.GreyRunHigh, g.GreyRunHigh);
}

namespace {

// One outline point per pixel row. MakeConvex marks points as dropped rather than erasing them, so
// an index keeps standing for its row and FillHull can read the finished outline row by row.
struct TTopPnt {
  int32_t X;
  int32_t Y;
  bool Dropped;
};

// Makes the outline convex: a point that turns the wrong way is dropped
// and the walk steps back; the dropped points then lie on the straight
// line between the kept ones. The last point (the closing one) is never
// passed.
void MakeConvex(std::vector<TTopPnt>& points) {
  const int32_t last = static_cast<int32_t>(points.size()) - 1;
  // With fewer than three points there is no middle point that could be dropped.
  if (last < 2) return;
  auto next = [&](int32_t i) {
    do ++i;
    while (i < last && points[static_cast<size_t>(i)].Dropped);
    return i;
  };
  auto previous = [&](int32_t i) {
    do --i;
    while (i > 0 && points[static_cast<size_t>(i)].Dropped);
    return std::max(i, 0);
  };
  int32_t a = 0;
  for (;;) {
    const int32_t b = next(a);
    if (b >= last) break;
    const int32_t c = next(b);
    const TTopPnt &pa = points[static_cast<size_t>(a)], &pb = points[static_cast<size_t>(b)],
                  &pc = points[static_cast<size_t>(c)];
    // A positive cross product is a dent. On the left outline, which runs downwards, X values of
    // 10, 14, 10 in three rows give 4 * 1 - (-4) * 1 = 8 and drop the middle point; 10, 6, 10 give
    // -8 and keep it. The right outline runs upwards, so the same sign fits there. Zero, a
    // straight line, is kept.
    const int64_t turn =
        int64_t{pb.X - pa.X} * (pc.Y - pb.Y) - int64_t{pc.X - pb.X} * (pb.Y - pa.Y);
    if (turn <= 0) {
      a = b;
    } else {
      points[static_cast<size_t>(b)].Dropped = true;
      // Dropping b can turn the point before it into a dent, so the walk goes back one kept point
      // and tests again. It ends because a round either moves forward or drops a point for good.
      a = previous(a);
    }
  }
  int32_t kept = 0;
  for (int32_t i = 1; i <= last; ++i) {
    if (points[static_cast<size_t>(i)].Dropped) continue;
    const TTopPnt &p = points[static_cast<size_t>(kept)], &q = points[static_cast<size_t>(i)];
    // Points lie one row apart, so the index difference serves as the height. Between X 10 and X
    // 18 four rows later, the three dropped rows get 12, 14 and 16.
    for (int32_t k = kept + 1; k < i; ++k)
      points[static_cast<size_t>(k)].X =
          p.X + RoundHalfEven(static_cast<double>(q.X - p.X) * (k - kept) / (i - kept));
    kept = i;
  }
}

}  // namespace

// Paints the convex hull straight into Target, shifted by DX and DY; RedirectRaster plays no part
// here. A component without runs, or one whose ink is too sparse for its bounding box by
// HullDensityFactor, is left unpainted.
void TTop::FillHull(TCRaster& Target, uint8_t Colour, int32_t DX, int32_t DY) const {
  if (!HasRuns() ||
      static_cast<double>(PixelCount) * HullDensityFactor < static_cast<double>(Area()))
    return;
  const int32_t rows = static_cast<int32_t>(Height());
  // Left outline top to bottom, right outline bottom to top, each with its
  // closing point.
  std::vector<TTopPnt> left(static_cast<size_t>(rows) + 1), right(static_cast<size_t>(rows) + 1);
  // Each row starts at the opposite edge of the box, so the first run can only widen it. A row
  // without a run stays a full dent, which MakeConvex bridges from its neighbours.
  for (int32_t i = 0; i < rows; ++i) {
    left[static_cast<size_t>(i)] = {XMax, YMin + i, false};
    right[static_cast<size_t>(i)] = {XMin, YMax - i, false};
  }
  left[static_cast<size_t>(rows)] = {XMax, YMax, false};
  right[static_cast<size_t>(rows)] = {XMin, YMin, false};
  const int32_t n = RunCount();
  const int32_t* r = RunData();
  for (int32_t i = 0; i < n; ++i, r += 3) {
    // The right outline is stored bottom up. With YMin 20 and 5 rows, a run at y 21 updates
    // left[1] and right[3]. Runs outside the box are skipped, as they would index past the
    // vectors.
    const int32_t row = r[2] - YMin;
    if (row < 0 || row >= rows) continue;
    TTopPnt& l = left[static_cast<size_t>(row)];
    l.X = std::min(l.X, r[0]);
    TTopPnt& g = right[static_cast<size_t>(rows - 1 - row)];
    g.X = std::max(g.X, r[1]);
  }
  MakeConvex(left);
  MakeConvex(right);
  // Left index i and right index rows - 1 - i are the same pixel row. The closing points at index
  // rows only steer MakeConvex and are not painted.
  for (int32_t i = 0; i < rows; ++i)
    Target.FillSpan(left[static_cast<size_t>(i)].X + DX,
                    right[static_cast<size_t>(rows - 1 - i)].X + DX, YMin + i + DY, Colour);
}

// ---------------------------------------------------------------------------
// The painting wrappers

namespace {

// Puts the module values a wrapper changes back on every way out.
class TPaintValues {
 public:
  // Scopes may nest: RemoveGreyComponents holds one while RemoveSmallComponents opens another. The
  // inner one returns to the outer function's values, the outer one to the caller's.
  explicit TPaintValues(TTopGlobals& g)
      : g_(g),
        colour_(g.PaintColour),
        redirect_(g.RedirectRaster),
        low_(g.GreyRunLow),
        high_(g.GreyRunHigh) {}
  ~TPaintValues() {
    g_.PaintColour = colour_;
    g_.RedirectRaster = redirect_;
    g_.GreyRunLow = low_;
    g_.GreyRunHigh = high_;
  }
  TPaintValues(const TPaintValues&) = delete;
  TPaintValues& operator=(const TPaintValues&) = delete;

 private:
  TTopGlobals& g_;
  uint8_t colour_;
  TCRaster* redirect_;
  uint8_t low_, high_;
};

// The row cache of a raster, open while the scope lasts.
class TRowCacheScope {
 public:
  // A null raster is accepted and makes the scope do nothing, so a caller can declare it for a
  // raster that may be absent.
  TRowCacheScope(TCRaster* raster, int32_t rows) : raster_(raster) {
    if (raster_) raster_->OpenRowCache(rows, false);
  }
  ~TRowCacheScope() {
    if (raster_) raster_->FlushRowCache();
  }
  TRowCacheScope(const TRowCacheScope&) = delete;
  TRowCacheScope& operator=(const TRowCacheScope&) = delete;

 private:
  TCRaster* raster_;
};

}  // namespace

// Size is exclusive: 10 takes components of 1 to 9. Colour is both the paint and, by being zero or
// not, the choice of search passed on; for 255 the Gap is ignored.
int32_t FillComponentHulls(TCRaster& Raster, int32_t Size, int32_t Gap, uint8_t Colour,
                           const TRasterProgress& Progress) {
  TTopGlobals& g = TopGlobals(Raster.Engine());
  const TPaintValues keep(g);
  g.PaintColour = Colour;
  // Declared after the saved values, so the cache is flushed before they are put back.
  const TRowCacheScope cache(&Raster, std::max(256, Size));
  return ExtractComponents(Raster, Raster.FBounds, nullptr, nullptr, 1, Size - 1, 14,
                           Colour == 255 ? 0 : Gap, Colour != 0, Progress);
}

int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Gap, uint8_t Colour,
                              const TRasterProgress& Progress) {
  TTopGlobals& g = TopGlobals(Raster.Engine());
  const TPaintValues keep(g);
  // The redirect raster gets its own cache only when it differs from Raster, whose cache is
  // already open.
  TCRaster* redirect = g.RedirectRaster && g.RedirectRaster != &Raster ? g.RedirectRaster : nullptr;
  const TRowCacheScope cache(&Raster, std::max(256, Size));
  const TRowCacheScope redirected(redirect, 512);
  // A component is removed by painting it in the opposite colour: 0 becomes 255 and 255 becomes 0.
  // At other depths PaintColour stays as the caller set it, which is how Fill arrives from
  // RemoveGreyComponents.
  if (Raster.GetBitCount() == 1) g.PaintColour = static_cast<uint8_t>(~Colour);
  return ExtractComponents(Raster, Raster.FBounds, nullptr, nullptr, 1, Size - 1, 1,
                           Colour == 255 ? 0 : Gap, Colour != 0, Progress);
}

// The grey limits, the fill and the target travel through TTopGlobals, because the painting reads
// them there. On a one-bit raster RemoveSmallComponents replaces Fill by 255.
int32_t RemoveGreyComponents(TCRaster& Raster, int32_t Size, uint8_t Low, uint8_t High,
                             uint8_t Fill, TCRaster* Target, const TRasterProgress& Progress) {
  TTopGlobals& g = TopGlobals(Raster.Engine());
  const TPaintValues keep(g);
  g.GreyRunLow = Low;
  g.GreyRunHigh = High;
  g.PaintColour = Fill;
  g.RedirectRaster = Target && Target != &Raster ? Target : nullptr;
  return RemoveSmallComponents(Raster, Size, 0, 0, Progress);
}

int32_t RemoveComponentsMarked(TCRaster& Raster, int32_t Size, bool White, bool Colour, bool Eroded,
                               const TRasterProgress& Progress) {
  TRasterEngine& engine = Raster.Engine();
  TTopGlobals& g = TopGlobals(engine);
  const TPaintValues keep(g);
  const TRowCacheScope cache(&Raster, std::max(256, Size));
  // This branch searches an eroded copy but paints in Raster, so the source keeps its other pixels
  // uneroded. White and Colour have no effect here.
  if (Eroded) {
    ShowWaitCursor(engine);
    std::unique_ptr<TCRaster> copy = TCRaster::CreateFromRegion(Raster, Raster.FBounds, true);
    int32_t status = copy->FStatus == 2 ? ErodeRaster(*copy, 1) : copy->FStatus;
    RestoreCursor(engine);
    if (status < 1) return status;
    g.RedirectRaster = &Raster;
    g.PaintColour = 255;
    status = ExtractComponents(*copy, copy->FBounds, nullptr, nullptr, 1, Size - 1, 1, 0, true,
                               Progress);
    g.RedirectRaster = nullptr;
    return status;
  }
  const uint8_t white = White ? 255 : 0;
  // Colour true paints 0 and false paints 255, whatever White says; White selects the search and
  // its mode.
  g.PaintColour = Colour ? 0 : 255;
  return ExtractComponents(Raster, Raster.FBounds, nullptr, nullptr, 1, Size - 1,
                           white == 255 ? 7 : 8, 0, white != 0, Progress);
}

// ---------------------------------------------------------------------------
// Title-block score

double TextBlockScore(TCRaster& Raster, TRect& Area, const TRasterProgress& Progress) {
  const int32_t dpi = Raster.GetDpi();
  // Sizes are given for 400 dpi and scaled down, but not below half. At 300 dpi the limits are 12
  // and 192 pixels, at 200 dpi and less 8 and 128.
  const double s = dpi > 200 ? dpi / 400.0 : 0.5;
  const int32_t low = RoundHalfEven(16 * s);
  TTopList list(100);
  ExtractComponents(Raster, Area, &list, nullptr, low, RoundHalfEven(256 * s), 6, 1, false,
                    Progress);
  for (int32_t i = 0; i < list.Count(); ++i) {
    TTop* t = list.Get(i);
    // At 200 dpi a piece 20 wide and 6 high goes as flat, while one 6 wide and 20 high does not.
    // The second test drops thin ink: 39 pixels in a box of 10 x 20 are 0.195.
    const bool flat = t->Height() < t->Width() && t->Height() < low;
    if (flat || static_cast<double>(t->PixelCount) / static_cast<double>(t->Area()) < 0.2)
      t->Deleted = 1;
  }
  list.PurgeDeleted();
  list.SortByTopDesc();
  // A component stays only with a neighbour below it: one that starts
  // within w + h of its bottom and is not further than that beside it.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    TTop* t = list.Get(i);
    // Deleted until a neighbour is found. Only entries before i are searched, so entry 0 always
    // goes and a lone component scores 0. A neighbour still counts if it is itself deleted later.
    t->Deleted = 1;
    const double reach = static_cast<double>(t->Width() + t->Height());
    for (int32_t j = i - 1; j >= 0; --j) {
      const TTop* below = list.Get(j);
      // The list is ordered by top edge, so once one entry starts too far below, the remaining
      // ones do too.
      if (t->StartsBelow(*below, reach)) break;
      if (!t->SeparatedInX(*below, reach)) {
        t->Deleted = 0;
        break;
      }
    }
  }
  list.PurgeDeleted();
  double score = 0;
  for (int32_t i = 0; i < list.Count(); ++i) score += list.Get(i)->Squareness();
  // Area is input and output: the search region on entry, the bounds of the surviving components
  // on return. A caller that still needs the region must keep a copy.
  Area = list.Bounds();
  return score;
}

// ---------------------------------------------------------------------------
// The passes of the engine

namespace {

class TComponentPasses : public IRecognitionPasses {
 public:
  explicit TComponentPasses(TRasterEngine& engine) : engine_(engine) {}
  int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                                const TRasterProgress& Progress) override {
    // The leading :: is essential, since the plain name would find this member again and recurse
    // without end. The cast keeps the low eight bits of Colour, so -1 arrives as 255.
    return ::RemoveSmallComponents(Raster, Size, Gap, static_cast<uint8_t>(Colour), Progress);
  }
  int32_t RemoveGreyComponents(TCRaster& Raster, int32_t Size, uint8_t Low, uint8_t High,
                               uint8_t Fill, TCRaster* Target,
                               const TRasterProgress& Progress) override {
    return ::RemoveGreyComponents(Raster, Size, Low, High, Fill, Target, Progress);
  }
  int32_t RemoveComponentsMarked(TCRaster& Raster, int32_t Size, bool White, bool Colour,
                                 bool Eroded, const TRasterProgress& Progress) override {
    return ::RemoveComponentsMarked(Raster, Size, White, Colour, Eroded, Progress);
  }
  int32_t FillComponentHulls(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                             const TRasterProgress& Progress) override {
    return ::FillComponentHulls(Raster, Size, Gap, static_cast<uint8_t>(Colour), Progress);
  }
  void SetProgressRange(int32_t Offset, int32_t Span) override {
    ProgressStageRange(engine_, Offset, Span);
  }

 private:
  TRasterEngine& engine_;
};

// Owns the passes object within the engine's state, as SetRecognitionPasses is given only a raw
// pointer.
struct TComponentPassesState {
  std::unique_ptr<TComponentPasses> Passes;
};

}  // namespace

// Can be called again for the same engine: the existing passes object is reused and registered
// anew. The globals are started first because the passes work through them.
void StartRecognition(TRasterEngine& Engine) {
  StartTopGlobals(Engine);
  InstallRecognitionServices(Engine);
  TComponentPassesState& s = Engine.State<TComponentPassesState>();
  if (!s.Passes) s.Passes = std::make_unique<TComponentPasses>(Engine);
  SetRecognitionPasses(Engine, s.Passes.get());
}
