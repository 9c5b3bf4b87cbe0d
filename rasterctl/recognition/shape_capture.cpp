/*
 * Turns points picked in a drawing into arcs, circles and room outlines and adds them to a result
 * list. Point arrays are 1-based: slot 0 is a placeholder, and a Flag of 2 marks a point on an
 * arc. Each capture builds its shape in a local list and hands it over through DeliverShape, so a
 * failed capture leaves the result as it was. CaptureRoom can vectorise the raster near the points
 * and snap the sides to the lines found, and it uses CaptureArc for round parts.
 * SetDrawingAngleFromPoints runs CaptureRoom on a scratch list to get a direction.
 */
#include "rasterctl/recognition/shape_capture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/hough_lines.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

constexpr double kCapturePi = 3.14159265358979323846;
constexpr uint16_t kAuxiliaryHint = 240;

// Number of points that can really be read: an array of 5 entries with a count of 10 gives 4,
// because slot 0 does not count. The 64-bit arithmetic lets an empty array yield -1, which is then
// raised to 0.
int32_t UsedPoints(const TAffinArray& points, int32_t count) {
  return std::clamp<int32_t>(
      static_cast<int32_t>(std::min<int64_t>(count, int64_t(points.size()) - 1)), 0, 1024);
}

// Gives the new shape the capture layer and a chain number of its own and
// moves it into the result.
void DeliverShape(TVecList& shape, TVecList& result, bool as_room) {
  TRasterEngine& engine = result.Engine;
  // Open arcs skip this step and keep the layer they were drawn with.
  if (as_room) {
    shape.SetLayerAll(TopGlobals(engine).DigitizerOptions.CaptureLayer);
    shape.SetChainAll(NewChainNumber(VectorState(engine)));
  }
  result.MoveAllFrom(shape, false);
  result.ClearUndo();
  result.Modified = 1;
}

// Needs n of at least 1, since point 1 is read unchecked. Right and bottom are inclusive: x from
// 10 to 50 with margin 20 gives 0 to 70 in a raster wide enough.
TRect PointsBox(const TAffinArray& points, int32_t n, int32_t margin, const TCRaster& raster) {
  TRect box{points[1].X, points[1].Y, points[1].X, points[1].Y};
  for (int32_t i = 2; i <= n; ++i) {
    const TAffinPoint& p = points[static_cast<size_t>(i)];
    box.left = std::min<LONG>(box.left, p.X), box.right = std::max<LONG>(box.right, p.X);
    box.top = std::min<LONG>(box.top, p.Y), box.bottom = std::max<LONG>(box.bottom, p.Y);
  }
  box.left = std::max<LONG>(0, box.left - margin);
  box.top = std::max<LONG>(0, box.top - margin);
  box.right = std::min<LONG>(raster.GetWidth() - 1, box.right + margin);
  box.bottom = std::min<LONG>(raster.GetHeight() - 1, box.bottom + margin);
  return box;
}

double CaptureAngle(double x, double y, double cx, double cy) {
  return std::atan2(y - cy, x - cx);
}

double PositiveAngle(double a) {
  // fmod keeps the sign of its argument, so -pi/2 stays negative and is turned into 3 pi/2 by the
  // next line.
  a = std::fmod(a, 2 * kCapturePi);
  return a < 0 ? a + 2 * kCapturePi : a;
}

// The arc of the circle from angle a0 over the signed span as lines.
void ArcLines(TVecList& list, double cx, double cy, double r, double a0, double span,
              double step_degrees, int32_t layer) {
  // One line per step of the arc and at least two: a quarter circle at 3 degrees gives 30 lines.
  const int32_t k = std::max(2, RoundHalfEven(std::fabs(span) * 180 / kCapturePi / step_degrees));
  for (int32_t i = 0; i < k; ++i) {
    // Both ends are computed from a0 and not from the previous line, so rounding errors do not add
    // up and neighbouring lines meet.
    const double b0 = a0 + span * i / k, b1 = a0 + span * (i + 1) / k;
    list.AddVec(TVec::CreateLine(layer, cx + r * std::cos(b0), cy + r * std::sin(b0),
                                 cx + r * std::cos(b1), cy + r * std::sin(b1), 1));
  }
}

// The circle through the points: centre and radius, false when none fits.
bool FitCircleThrough(const TAffinArray& points, int32_t n, double& cx, double& cy, double& r) {
  TAus fit;
  for (int32_t i = 1; i <= n; ++i)
    fit.AddPoint(points[static_cast<size_t>(i)].X, points[static_cast<size_t>(i)].Y);
  // A fit result of 65535 or more counts as failure. The test is written as !(r > 0) so that a
  // radius that is not a number is rejected as well.
  if (n < 3 || fit.FitCircle(cx, cy, r) >= 65535 || !(r > 0)) return false;
  return true;
}

}  // namespace

// Keeps only those black pixels of Raster that lie within HalfWidth of the polygon's sides. Points
// are in the coordinates of the full raster and Area is the cutout that Raster was taken from, so
// its corner is subtracted. With fewer than two points, or if the mask cannot be created, Raster
// stays unchanged.
void DrawPolygonMask(TCRaster& Raster, const TAffinArray& Points, int32_t Count, int32_t HalfWidth,
                     const TRect& Area) {
  const int32_t n = UsedPoints(Points, Count);
  if (n < 2) return;
  TRasterEngine& engine = Raster.Engine();
  auto mask =
      TCRaster::CreateBlank(engine, Raster.GetWidth(), Raster.GetHeight(), 1, Raster.GetDpi(), 255);
  if (mask->FStatus != 2) return;
  TVecList outline(engine);
  for (int32_t i = 1; i <= n; ++i) {
    const TAffinPoint& p = Points[static_cast<size_t>(i)];
    // The last point is joined to the first, so the band also covers the closing side.
    const TAffinPoint& q = Points[static_cast<size_t>(i == n ? 1 : i + 1)];
    outline.AddVec(TVec::CreateLine(1, p.X - Area.left, p.Y - Area.top, q.X - Area.left,
                                    q.Y - Area.top, 2.0 * HalfWidth));
  }
  // Erasing with colour 0 paints the sides black into the white mask, and the intersection then
  // removes everything outside them.
  EraseVectors(*mask, 0, outline, -1, 0);
  IntersectBlack(Raster, *mask, TRasterProgress());
}

bool CaptureArc(TCRaster& Raster, TVecList& Result, const TAffinArray& Points, bool Closed,
                bool FullCircle, int32_t Count) {
  const int32_t n = UsedPoints(Points, Count);
  double cx = 0, cy = 0, r = 0;
  if (!FitCircleThrough(Points, n, cx, cy, r)) return false;
  TRasterEngine& engine = Raster.Engine();
  const int32_t arc_option = TopGlobals(engine).DigitizerOptions.Arc;  // packed: copied
  // The option is the angle in degrees that one line covers, held between 1 and 15; this also
  // keeps a stored 0 from becoming a divisor in ArcLines.
  const double step = std::clamp(arc_option, 1, 15);
  const TAffinPoint &first = Points[1], &second = Points[2], &last = Points[size_t(n)];
  const double a0 = CaptureAngle(first.X, first.Y, cx, cy);
  double span = 2 * kCapturePi;
  if (!FullCircle) {
    // The way round from the first point to the last that passes the second.
    const double forward = PositiveAngle(CaptureAngle(last.X, last.Y, cx, cy) - a0);
    const double middle = PositiveAngle(CaptureAngle(second.X, second.Y, cx, cy) - a0);
    // If the second point comes before the last one going forward, that way is taken. With the
    // last at 90 degrees and the second at 200, the way is 90 - 360 = -270 degrees, which does
    // pass 200.
    span = middle <= forward ? forward : forward - 2 * kCapturePi;
  }
  TVecList shape(engine);
  ArcLines(shape, cx, cy, r, a0, span, step, 3);
  if ((Closed || FullCircle) && shape.Count() > 0) {
    const TVec* a = shape.GetVec(0);
    const TVec* b = shape.LastVec();
    // A closed arc gets its chord here. On a full circle the last line already ends at the start,
    // and the distance test avoids adding a line without length.
    if (std::hypot(a->X1 - b->X2, a->Y1 - b->Y2) > 1e-9)
      shape.AddVec(TVec::CreateLine(3, b->X2, b->Y2, a->X1, a->Y1, 1));
  }
  DeliverShape(shape, Result, Closed || FullCircle);
  return true;
}

bool CaptureCircle(TCRaster& Raster, TVecList& Result, int32_t Mode, bool Snap, int32_t Count,
                   const TAffinArray& Points) {
  const int32_t n = UsedPoints(Points, Count);
  if (n < 1) return false;
  TRasterEngine& engine = Raster.Engine();
  TVecList circle(engine);
  const bool fitted = circle.AddCircleFromPoints(Points, n, Mode);
  // Three or more points must give a circle. With one or two the call may go on, but only the
  // raster search below can then supply one.
  if (n >= 3 && !fitted) return false;
  if (Raster.GetBitCount() == 1 && Snap) {
    TRect area;
    if (fitted) {
      const TVec& c = *circle.GetVec(0);
      const double margin = c.D + 16;
      area = TRect{RoundHalfEven(c.NX - margin), RoundHalfEven(c.NY - margin),
                   RoundHalfEven(c.NX + margin), RoundHalfEven(c.NY + margin)};
      area.left = std::max<LONG>(0, area.left), area.top = std::max<LONG>(0, area.top);
      area.right = std::min<LONG>(Raster.GetWidth() - 1, area.right);
      area.bottom = std::min<LONG>(Raster.GetHeight() - 1, area.bottom);
    } else {
      // Without a circle to bound the search, a margin of 256 pixels around the points is used.
      area = PointsBox(Points, n, 256, Raster);
    }
    auto copy = TCRaster::CreateFromRegion(Raster, area, true);
    if (copy->FStatus != 2) return false;
    TVecList found(engine);
    TTextList texts;
    if (FastVectorize(*copy, found, texts, TRasterProgress(), true) < 0) return false;
    // The vectors were found in the cutout's coordinates and must be shifted before they are
    // compared with the points.
    found.MoveAll(area.left, area.top);
    // When snapping is asked for and no circle of the raster matches, the capture fails; the
    // circle fitted to the points is not used instead.
    if (!found.KeepMatchingCircle(Points, n)) return false;
    circle.FreeAll();
    circle.MoveAllFrom(found, false);
  } else if (!fitted) {
    return false;
  }
  DeliverShape(circle, Result, true);
  return true;
}

namespace {

// The sides through arc points (runs of kind 2 between two plain corners)
// become arcs through those corners.
void ReplaceArcRuns(TCRaster& raster, TVecList& outline, const TAffinArray& points, int32_t n,
                    bool closed) {
  const int32_t sides = outline.Count();
  // The loop below pairs vectors with points by index, which works only with exactly one vector
  // per side. Otherwise the outline is left as it is.
  if (sides != (closed ? n : n - 1)) return;
  std::vector<bool> arc(static_cast<size_t>(n + 1), false);
  for (int32_t i = 1; i <= n; ++i) arc[size_t(i)] = points[size_t(i)].Flag == 2;
  TVecList rebuilt(outline.Engine);
  // The vectors are taken out of the outline as plain pointers. A slot is set to null once its
  // vector has a new owner, and what remains at the end is deleted.
  std::vector<TVec*> own(outline.Items.size());
  for (size_t i = 0; i < own.size(); ++i) own[i] = static_cast<TVec*>(outline.Items[i]);
  outline.Items.clear();
  auto next = [&](int32_t i) { return i == n ? 1 : i + 1; };
  int32_t side = 0;  // side k runs from point k + 1 to the next
  while (side < sides) {
    const int32_t from = side + 1;
    const int32_t to = next(from);
    if (!arc[size_t(to)] || arc[size_t(from)]) {
      rebuilt.AddVec(std::unique_ptr<TVec>(own[size_t(side)]));
      own[size_t(side)] = nullptr;
      ++side;
      continue;
    }
    // A run of arc points from `to` on, ended by the next plain point.
    TAffinArray through(1);
    through.push_back(points[size_t(from)]);
    int32_t k = to, used = 1;
    // With point 1 plain, 2 and 3 on the arc and 4 plain, the arc goes through 1, 2, 3, 4 and
    // stands for 3 sides. The limit on used ends the loop even if no plain point follows.
    while (arc[size_t(k)] && used < sides) {
      through.push_back(points[size_t(k)]);
      k = next(k), ++used;
    }
    through.push_back(points[size_t(k)]);
    TVecList arc_lines(outline.Engine);
    if (CaptureArc(raster, arc_lines, through, false, false,
                   static_cast<int32_t>(through.size()) - 1)) {
      rebuilt.MoveAllFrom(arc_lines, false);
    } else {
      // No circle fits, for instance because the points lie on one line, so the straight sides of
      // the run are kept.
      for (int32_t s = side; s < side + used && s < sides; ++s) {
        rebuilt.AddVec(std::unique_ptr<TVec>(own[size_t(s)]));
        own[size_t(s)] = nullptr;
      }
    }
    side += used;
  }
  // Frees the sides that arcs have replaced; the slots handed on are null, and deleting null does
  // nothing.
  for (TVec* v : own) delete v;
  outline.MoveAllFrom(rebuilt, false);
}

}  // namespace

void CaptureRoom(TCRaster& Raster, TVecList* Work, TVecList* AuxLines,
                 const TCaptureOptions& Options, int32_t Count, TAffinArray& Points,
                 TVecList& Result) {
  int32_t n = UsedPoints(Points, Count);
  if (n < 1) return;
  TRasterEngine& engine = Raster.Engine();
  int32_t arcs = 0;
  for (int32_t i = 1; i <= n; ++i) arcs += Points[size_t(i)].Flag == 2 ? 1 : 0;
  // With at most one plain point left there are no corners to build sides from, so the points are
  // taken as one full circle.
  if (n >= 3 && arcs >= n - 1) {
    CaptureArc(Raster, Result, Points, true, true, n);
    return;
  }
  // Completing the shape overwrites and extends the caller's array, which is put back from this
  // copy at the end.
  const TAffinArray saved = Points;
  if (Options.Complete && (n == 2 || n == 3)) {
    // The array grows before references to its points are taken below, since resizing may move
    // them.
    if (Points.size() < 5) Points.resize(5);
    if (n == 3) {
      const TAffinPoint &p1 = Points[1], &p2 = Points[2], &p3 = Points[3];
      // Fourth corner of the parallelogram: (0,0), (10,0), (10,5) give (0,5).
      Points[4] = TAffinPoint{p1.X + p3.X - p2.X, p1.Y + p3.Y - p2.Y, 0};
    } else {
      // The corners of the rectangle along the main direction with the two
      // points as opposite corners.
      const double a = VectorState(engine).MainAngle;
      const double ux = std::cos(a), uy = std::sin(a);
      const TAffinPoint p1 = Points[1], p2 = Points[2];
      // s is a point's position along the main direction and t its position across it. At angle 0
      // the points (0,0) and (10,5) give the corners (10,0) and (0,5).
      const double s1 = p1.X * ux + p1.Y * uy, s2 = p2.X * ux + p2.Y * uy;
      const double t1 = -p1.X * uy + p1.Y * ux, t2 = -p2.X * uy + p2.Y * ux;
      auto corner = [&](double s, double t) {
        return TAffinPoint{RoundHalfEven(s * ux - t * uy), RoundHalfEven(s * uy + t * ux), 0};
      };
      Points[1] = p1;
      Points[2] = corner(s2, t1);
      Points[3] = p2;
      Points[4] = corner(s1, t2);
    }
    n = 4;
  }
  TVecList outline(engine);
  if (Raster.GetBitCount() != 1 || !Options.UseRaster) {
    outline.AddPolyline(Points, n, Options.Closed);
  } else {
    const TTopGlobals& g = TopGlobals(engine);
    const TRect box = PointsBox(Points, n, 20, Raster);
    TVecList pieces(engine);
    // With this option on and vectors already in the result, the raster is not vectorised, and the
    // sides snap to auxiliary lines alone.
    const bool aux_only = g.DigitizerOptions.SnapAux && Result.Count() > 0;
    if (!aux_only) {
      auto cut = TCRaster::CreateFromRegion(Raster, box, true);
      if (cut->FStatus == 2) {
        if (Options.Contour) ContourRaster(*cut, 2);
        // From 4 million pixels on, for example 2000 by 2000, only a band around the sides is
        // kept, so the vectoriser has less to trace.
        if (int64_t{cut->GetWidth()} * cut->GetHeight() >= 4000000)
          DrawPolygonMask(*cut, Points, n, 20, box);
        TVecFunctionsState& s = VecFunctions(engine);
        // The options live in the engine and may still hold the choices of an earlier run, so they
        // are reset before the strokes are traced.
        ResetVectorizeOptions(s.VecOptions);
        SetFitLimits(*cut);
        TStrokeSteps steps;
        steps.NoNoise = true;
        steps.NoSwap = true;
        VectorizeStrokes(*cut, pieces, nullptr, steps, TRasterProgress());
        pieces.DropShorter(12);
        pieces.MoveAll(box.left, box.top);
      }
    }
    TVecList candidates(engine);
    if (Options.Ortho || Options.OrthoFree) {
      pieces.SnapToMainAxesAll(4, 0, 30);
      TVecList aside(engine);
      const double main = VectorState(engine).MainAngle;
      // Slanted pieces wait in a list of their own while the others are aligned and joined. The
      // emptied slot keeps a piece from having two owners, and PackList then closes the gaps.
      for (TOwnedObject*& item : pieces.Items) {
        TVec* v = static_cast<TVec*>(item);
        if (!v->IsAxisParallel(main)) {
          aside.AddVec(std::unique_ptr<TVec>(v));
          item = nullptr;
        }
      }
      PackList(pieces);
      pieces.AlignAllToAxes();
      THoughParams& p = TopGlobals(engine).HoughParams;
      p.pTotal = 32;
      p.pMaxMin = 8;
      HoughLines(Raster, pieces, candidates, 1, 1, 2, 0);
      HoughLines(Raster, pieces, candidates, 1, 1, 2, 90);
      candidates.MoveAllFrom(aside, false);
    } else {
      candidates.MoveAllFrom(pieces, false);
    }
    // The caller gets copies, because the candidates themselves move into the outline below.
    if (Work)
      for (TOwnedObject* item : candidates.Items)
        Work->AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
    if (AuxLines)
      for (TOwnedObject* item : AuxLines->Items)
        if (item && static_cast<TVec*>(item)->IsLine())
          candidates.AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
    if (g.DigitizerOptions.SnapAux)
      for (TOwnedObject* item : Result.Items) {
        const TVec* v = static_cast<const TVec*>(item);
        if (v && v->IsLine() && v->Hint == kAuxiliaryHint) candidates.AddVec(TVec::CreateCopy(*v));
      }
    // The candidates must be in the outline first, as AddSnappedPolyline works on the list it is
    // called on.
    outline.MoveAllFrom(candidates, false);
    outline.AddSnappedPolyline(Points, n, Options.Closed);
    if (arcs > 0) ReplaceArcRuns(Raster, outline, Points, n, Options.Closed);
  }
  outline.OrthoPolygon(Options.Closed, Options.OrthoFree, Options.Ortho, 5, -1);
  DeliverShape(outline, Result, true);
  Points = saved;
}

double SetDrawingAngleFromPoints(TCRaster& Raster, TVecList* AuxLines, bool, bool FromRoom,
                                 int32_t Index, TAffinArray& Points, const TAffinPoint& Point) {
  TRasterEngine& engine = Raster.Engine();
  TVectorState& state = VectorState(engine);
  // Without a first point there is no direction, and the current angle is returned unchanged.
  if (Index < 1) return state.MainAngle;
  // Room for slot 0 and for the new point at Index + 1. The reference to the first point is taken
  // only after this resize.
  if (Points.size() < static_cast<size_t>(Index) + 2) Points.resize(static_cast<size_t>(Index) + 2);
  Points[size_t(Index) + 1] = Point;
  const TAffinPoint& from = Points[size_t(Index)];
  double dx = double(Point.X) - from.X, dy = double(Point.Y) - from.Y;
  if (FromRoom) {
    // The side through the two points as the drawing shows it.
    TVecList side(engine);
    TCaptureOptions options;
    // Left open, so that the last vector is the side between the last two points and not a closing
    // one.
    options.Closed = false;
    const int32_t chain = state.MaxChainNumber;
    CaptureRoom(Raster, nullptr, AuxLines, options, Index + 1, Points, side);
    // The trial capture draws a chain number for a shape that is thrown away, so the counter is
    // set back.
    state.MaxChainNumber = chain;
    // If the capture yields no usable line, the direction between the two picked points stays in
    // force.
    if (const TVec* last = side.LastVec(); last && last->IsLine() && last->Length() > 1e-9)
      dx = last->X2 - last->X1, dy = last->Y2 - last->Y1;
  }
  // Points that coincide have no direction and leave the angle as it was; dx = dy = 10 passes
  // pi/4.
  if (std::hypot(dx, dy) > 1e-9) SetDrawingAngle(state, std::atan2(dy, dx));
  return state.MainAngle;
}
