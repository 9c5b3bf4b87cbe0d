/*
 * Places a preview image and its frame in a common world and works out which part of it the
 * viewport shows. An object's transform leads from its own coordinates to the world, the current
 * level's transform from there to device pixels, and drawing uses the product of the two.
 * SetRaster and Rotate change the objects and the extent but not the levels, so ResetView has to
 * follow them. Zooming and panning set a window in world coordinates and derive the level's
 * transform from it.
 */
#include "rasterctl/standalone/view_space.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "rasterctl/core/numbers.h"
#include "rasterctl/standalone/preview_raster.h"

namespace {

// The vertical flip that turns device row r into (height - 1) - r.
TAffine Flip(int32_t height) {
  TAffine f;
  AffineSet(f, 1, 0, 0, -1, 0, height - 1);
  return f;
}

}  // namespace

TGraphObj::TGraphObj() {
  AffineIdentity(Transform);
}

TGraphObj::TGraphObj(double x0, double y0, double x1, double y1) : X0(x0), Y0(y0), X1(x1), Y1(y1) {
  AffineIdentity(Transform);
}

TGraphObj::TGraphObj(TPreviewRaster* raster) : Raster(raster) {
  const double w = raster->GetWidth(), h = raster->GetHeight();
  const double sw = raster->GetSquareWidth(), sh = raster->GetSquareHeight();
  // Row 0 lands at world y SH - 1 and later rows below it: for 1000 x 800 square pixels, row 0
  // gets 799 and row 799 gets 0. Width and height are divisors and must not be 0.
  AffineSet(Transform, sw / w, 0, 0, -sh / h, 0, sh - 1);
}

TUSpace::TUSpace() {
  for (TLevel& level : Levels) AffineIdentity(level.Transform);
}

void TUSpace::SetRaster(TPreviewRaster* raster) {
  FreeAll();
  if (!raster) return;
  const double sw = raster->GetSquareWidth(), sh = raster->GetSquareHeight();
  // The image is added before the frame, so Draw paints the frame over it.
  Add(new TGraphObj(raster));
  Add(new TGraphObj(-1, -1, sw, sh));
  XMin = -1;
  YMin = -1;
  XMax = sw;
  YMax = sh;
}

void TUSpace::FreeDecodedImages() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TGraphObj* o = Object(i); o && o->Raster) o->Raster->FreeImageMemory();
}

void TUSpace::ResetView(int32_t width, int32_t height) {
  if (Level > 0) FreeDecodedImages();
  Level = 0;
  TLevel& l = Levels[0];
  l.Scale = 1.0;
  l.Width = width;
  l.Height = height;
  // The extent fitted into the viewport, keeping its proportions; an
  // extent that fits is not enlarged.
  const int32_t ew = std::max(1, RoundHalfAway(std::fabs(XMax - XMin)));
  const int32_t eh = std::max(1, RoundHalfAway(std::fabs(YMax - YMin)));
  // Distances run from the first pixel to the last, hence the minus one; the lower limit of 1
  // keeps the divisions below off zero.
  const int32_t vw = std::max(1, width - 1), vh = std::max(1, height - 1);
  int32_t fw = ew, fh = eh;
  if (ew > vw || eh > vh) {
    // Here the height decides. An extent of 1001 x 801 in a 401 x 301 viewport gives fh = 300, fw
    // = 375 and a left margin of 12.
    if (static_cast<double>(vw) / vh > static_cast<double>(ew) / eh) {
      fh = vh;
      fw = RoundHalfAway(static_cast<double>(ew) * fh / eh);
    } else {
      fw = vw;
      fh = RoundHalfAway(static_cast<double>(eh) * fw / ew);
    }
  }
  const int32_t left = (vw - fw) / 2, top = (vh - fh) / 2;
  const double p1[2] = {XMin, YMin}, p2[2] = {XMax, YMax};
  const double q1[2] = {static_cast<double>(left), static_cast<double>(top)};
  const double q2[2] = {static_cast<double>(left + fw), static_cast<double>(top + fh)};
  TAffine fit;
  AffineFromTwoPoints(fit, q1, q2, p1, p2);
  // The right-hand factor acts first: the fit is made with y upward, and the flip then turns it
  // into device rows.
  AffineMultiply(Flip(height), fit, l.Transform);
  // The world that the whole viewport sees.
  TAffine inverse;
  AffineInvert(l.Transform, inverse);
  double ax, ay, bx, by;
  AffineTransformPoint(ax, ay, inverse, 0, 0);
  AffineTransformPoint(bx, by, inverse, width - 1, height - 1);
  l.X0 = std::min(ax, bx);
  l.X1 = std::max(ax, bx);
  l.Y0 = std::min(ay, by);
  l.Y1 = std::max(ay, by);
}

void TUSpace::WindowTransform(TLevel& l) {
  const double p1[2] = {l.X0, l.Y0}, p2[2] = {l.X1, l.Y1};
  const double q1[2] = {0, 0};
  const double q2[2] = {static_cast<double>(l.Width - 1), static_cast<double>(l.Height - 1)};
  TAffine window;
  AffineFromTwoPoints(window, q1, q2, p1, p2);
  AffineMultiply(Flip(l.Height), window, l.Transform);
}

void TUSpace::ZoomIn(int32_t width, int32_t height, double factor, int32_t x, int32_t y) {
  if (Level >= kMaxLevel) return;
  const TLevel& now = Levels[Level];
  // One device pixel per world unit is as far as zooming goes.
  if (std::fabs(now.Transform.m[0] - 1.0) < 1e-9) return;
  // The new scale is the present one divided by d, so this limit ends the zoom at exactly 1: at
  // scale 0.749 a factor of 0.5 is raised to 0.749.
  const double d = std::max(factor, std::fabs(now.Transform.m[0]));
  FreeDecodedImages();
  TAffine inverse;
  AffineInvert(now.Transform, inverse);
  double cx, cy;
  AffineTransformPoint(cx, cy, inverse, x, y);
  const double hw = d * (now.X1 - now.X0) / 2, hh = d * (now.Y1 - now.Y0) / 2;
  // The centre is held far enough inside to keep the window within the extent. If the window is
  // the larger of the two, the lower limit wins and it starts at XMin or YMin.
  cx = std::max(std::min(cx, XMax - hw), XMin + hw);
  cy = std::max(std::min(cy, YMax - hh), YMin + hh);
  // The level below keeps its window and viewport, so ZoomOut only has to step back to it.
  TLevel& next = Levels[Level + 1];
  next.Scale = d;
  next.Width = width;
  next.Height = height;
  next.X0 = cx - hw;
  next.X1 = cx + hw;
  next.Y0 = cy - hh;
  next.Y1 = cy + hh;
  WindowTransform(next);
  ++Level;
}

void TUSpace::ZoomOut() {
  if (Level <= 0) return;
  --Level;
  FreeDecodedImages();
}

void TUSpace::Rotate(int32_t sign) {
  TAffine turn;
  AffineRotate90(sign > 0 ? 1 : -1, turn);
  for (int32_t i = 0; i < Count(); ++i)
    if (TGraphObj* o = Object(i)) AffineMultiply(turn, o->Transform, o->Transform);
  double ax, ay, bx, by;
  AffineTransformPoint(ax, ay, turn, XMin, YMin);
  AffineTransformPoint(bx, by, turn, XMax, YMax);
  XMin = std::min(ax, bx);
  XMax = std::max(ax, bx);
  YMin = std::min(ay, by);
  YMax = std::max(ay, by);
}

int32_t TUSpace::ScrollRangeX() const {
  const TLevel& l = Current();
  const double a = AffineMapX(l.Transform, XMin, YMin), b = AffineMapX(l.Transform, XMax, YMax);
  // Valid positions are 0 to range - 1. An extent 750 device pixels wide in a viewport of 401
  // gives 351, and at position 350 the last viewport pixel lies on the extent's edge.
  return std::max(0, RoundHalfAway(std::fabs(b - a)) - l.Width + 2);
}

int32_t TUSpace::ScrollRangeY() const {
  const TLevel& l = Current();
  const double a = AffineMapY(l.Transform, XMin, YMin), b = AffineMapY(l.Transform, XMax, YMax);
  return std::max(0, RoundHalfAway(std::fabs(b - a)) - l.Height + 2);
}

int32_t TUSpace::ScrollPosX() const {
  const TLevel& l = Current();
  const int32_t pos =
      RoundHalfAway(AffineMapX(l.Transform, l.X0, l.Y0) - AffineMapX(l.Transform, XMin, YMin));
  return std::max(0, std::min(pos, ScrollRangeX() - 1));
}

int32_t TUSpace::ScrollPosY() const {
  const TLevel& l = Current();
  // Scrolling starts at the top, which is YMax in the world, so the distance is taken between the
  // upper corners.
  const int32_t pos =
      RoundHalfAway(AffineMapY(l.Transform, l.X1, l.Y1) - AffineMapY(l.Transform, XMax, YMax));
  return std::max(0, std::min(pos, ScrollRangeY() - 1));
}

bool TUSpace::PanTo(int32_t x, int32_t y) {
  if (Level == 0) return false;
  const int32_t px = ScrollPosX(), py = ScrollPosY();
  if (x == px && y == py) return false;
  TLevel& l = Levels[Level];
  TAffine inverse;
  AffineInvert(l.Transform, inverse);
  // The scroll step is a distance, so only the linear part of the inverse applies; scrolling down
  // lowers the window in the world. The positions are not limited to the scroll ranges here.
  const double dx = AffineLinearX(inverse, x - px, y - py);
  const double dy = AffineLinearY(inverse, x - px, y - py);
  l.X0 += dx;
  l.X1 += dx;
  l.Y0 += dy;
  l.Y1 += dy;
  WindowTransform(l);
  FreeDecodedImages();
  return true;
}

TAffine TUSpace::Combined(const TGraphObj& object) const {
  TAffine m;
  AffineMultiply(Current().Transform, object.Transform, m);
  return m;
}

void TUSpace::Draw(QPainter& painter, bool smoothing) {
  for (int32_t i = 0; i < Count(); ++i)
    if (const TGraphObj* o = Object(i)) DrawObject(painter, *o, smoothing);
}

void TUSpace::DrawObject(QPainter& painter, const TGraphObj& object, bool smoothing) const {
  const TLevel& l = Current();
  const TAffine m = Combined(object);
  if (!object.Raster) {
    double ax, ay, bx, by;
    AffineTransformPoint(ax, ay, m, object.X0, object.Y0);
    AffineTransformPoint(bx, by, m, object.X1, object.Y1);
    const int32_t left = std::min(RoundHalfAway(ax), RoundHalfAway(bx)),
                  right = std::max(RoundHalfAway(ax), RoundHalfAway(bx));
    const int32_t top = std::min(RoundHalfAway(ay), RoundHalfAway(by)),
                  bottom = std::max(RoundHalfAway(ay), RoundHalfAway(by));
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Both corner pixels belong to the outline.
    painter.drawRect(QRect(QPoint(left, top), QSize(right - left, bottom - top)));
    painter.restore();
    return;
  }
  TPreviewRaster& raster = *object.Raster;
  TAffine inverse;
  // The viewport's corners are taken back into image pixels and cut to the image, which gives the
  // part to be drawn.
  AffineInvert(m, inverse);
  double ax, ay, bx, by;
  AffineTransformPoint(ax, ay, inverse, 0, 0);
  AffineTransformPoint(bx, by, inverse, l.Width - 1, l.Height - 1);
  const double wmax = raster.GetWidth() - 1, hmax = raster.GetHeight() - 1;
  ax = std::clamp(ax, 0.0, wmax);
  bx = std::clamp(bx, 0.0, wmax);
  ay = std::clamp(ay, 0.0, hmax);
  by = std::clamp(by, 0.0, hmax);
  TRect source{RoundHalfAway(std::min(ax, bx)), RoundHalfAway(std::min(ay, by)),
               RoundHalfAway(std::max(ax, bx)), RoundHalfAway(std::max(ay, by))};
  double dx0, dy0, dx1, dy1;
  // The device rectangle is computed from the rounded source, not from the viewport, so the two
  // describe the same pixels. A quarter turn can swap the corners, hence the sorting.
  AffineTransformPoint(dx0, dy0, m, source.left, source.top);
  AffineTransformPoint(dx1, dy1, m, source.right, source.bottom);
  TRect device{std::min(RoundHalfAway(dx0), RoundHalfAway(dx1)),
               std::min(RoundHalfAway(dy0), RoundHalfAway(dy1)),
               std::max(RoundHalfAway(dx0), RoundHalfAway(dx1)),
               std::max(RoundHalfAway(dy0), RoundHalfAway(dy1))};
  const TRect viewport{0, 0, l.Width - 1, l.Height - 1};
  raster.DrawPreview(painter, m, smoothing, viewport, device, source);
}
