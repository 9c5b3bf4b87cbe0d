// The painting of the editor window: the raster through the engine's paint
// cache, the overlay list and the vector lists over it, and the overlay
// layer of the interaction (rubber bands, the dragged marking, rubber
// lines, the crosshair).
#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstring>
#include <numbers>

#include "rasterctl/core/numbers.h"
#include "rasterctl/editor/editor_painter.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

// COLORREF values with red in the low byte, for the draw list; the overlay layer further down
// builds its QColor values directly.
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// The draw list takes a rectangle for every object; a cross needs only a point, given as a
// rectangle without extent.
TRect PointRect(int32_t x, int32_t y) {
  return TRect{x, y, x, y};
}

}  // namespace

// Collects the marks that lie over the raster, in raster coordinates, anew for each paint;
// DrawBitmap draws the list and clears it afterwards. Later entries are drawn over earlier ones.
void TForm2::FillDrawList() {
  DrawList.Clear();
  DrawList.SetLimits(ClientWidth(), ClientHeight());
  if (!Raster) return;
  // 1. The raster's bounds, for a named raster.
  if (Raster->GetFileName() != "unbenannt")
    DrawList.AddObject(kDrawRect, Raster->FBounds, kMixNotXorPen, kPenDotted, kBlack);
  // 2. The marking, unless it is the part raster's rectangle.
  const bool part = Raster->FPartRaster != nullptr;
  // Every use of pr below is guarded by part, as the rectangle has a meaning only with a part
  // raster.
  const TRect& pr = Raster->FPartRect;
  // Two not-xor frames on the same pixels would mix their colours, so only the part raster's frame
  // is kept there.
  const bool same_as_part = part && Marking.left == pr.left && Marking.top == pr.top &&
                            Marking.right == pr.right && Marking.bottom == pr.bottom;
  // While the marking is dragged, PaintOverlayLayer draws it instead; drawn here too, the two
  // frames would disturb each other.
  if (HasMarking && !same_as_part && !drag_marking_)
    DrawList.AddObject(kDrawRect, Marking, kMixNotXorPen, kPenSolid, kBlue);
  // 3. The part raster.
  if (part) DrawList.AddObject(kDrawRect, pr, kMixNotXorPen, kPenDotted, kMagenta);
  // 4. The section line.
  if (PartRasterMode >= 3 && PartRasterMode <= 5) {
    // CutLine is a rectangle used as two end points, (left, top) and (right, bottom), not as an
    // area.
    DrawList.AddObject(kDrawLine, CutLine, kMixNotXorPen, kPenSolid, kRed);
    if (PartRasterMode == 5) {
      DrawList.AddObject(kDrawFramedCross, PointRect(CutLine.left, CutLine.top), kMixCopyPen,
                         kPenSolid, kRed);
      DrawList.AddObject(kDrawFramedCross, PointRect(CutLine.right, CutLine.bottom), kMixCopyPen,
                         kPenSolid, kRed);
    }
  }
  // 5. The entered points.
  const int32_t n = std::min(PointLimit, PointIndex);
  // Points counts from 1 and entry 0 is not used here. With PointLimit 4 and PointIndex 6, points
  // 1 to 4 are drawn, and fewer if the vector is shorter.
  for (int32_t i = 1; i <= n && i < static_cast<int32_t>(Points.size()); ++i) {
    const TInputPoint& p = Points[static_cast<size_t>(i)];
    if (PointInputKind == 3) {
      const uint8_t kind = p.Kind == 1   ? kDrawSmallFramedCross
                           : p.Kind == 2 ? kDrawDiamond
                                         : kDrawFramedCross;
      // The newest point is red and those before it blue; once PointIndex is beyond PointLimit,
      // all are blue.
      DrawList.AddObject(kind, PointRect(p.X, p.Y), kMixNotXorPen, kPenSolid,
                         i < PointIndex ? kBlue : kRed);
      if (i > 1) {
        const TInputPoint& q = Points[static_cast<size_t>(i - 1)];
        DrawList.AddObject(kDrawLine, TRect{q.X, q.Y, p.X, p.Y}, kMixCopyPen, kPenSolid, kMagenta);
      }
      // A dotted line closes the outline from the newest point back to the first. It needs three
      // points, since with two it would lie on the solid line between them.
      if (i == PointIndex && PointIndex > 2) {
        const TInputPoint& f = Points[1];
        DrawList.AddObject(kDrawLine, TRect{p.X, p.Y, f.X, f.Y}, kMixCopyPen, kPenDotted, kMagenta);
      }
    } else if (PointInputKind == 2) {
      int32_t x = p.X, y = p.Y;
      // Points 2 and 4 are relative to the part raster and are moved by its corner: (5, 7) in a
      // part at (100, 50) is drawn at (105, 57).
      if ((i == 2 || i == 4) && part) x += pr.left, y += pr.top;
      DrawList.AddObject(kDrawFramedCross, PointRect(x, y), kMixNotXorPen,
                         (i == 2 || i == 4) ? 1 : kPenSolid, i <= 2 ? kBlue : kRed);
    } else {
      DrawList.AddObject(kDrawFramedCross, PointRect(p.X, p.Y), kMixNotXorPen, kPenSolid,
                         i == 1 ? kBlue : kRed);
      if (i == 2) {
        const TInputPoint& f = Points[1];
        DrawList.AddObject(kDrawLine, TRect{f.X, f.Y, p.X, p.Y}, kMixCopyPen, kPenSolid, kMagenta);
      }
    }
  }
  // 6. The georeference's origin and reference point.
  if (GeoRef && GeoRef->DrawOrg) {
    const int32_t h = Raster->GetHeight();
    // The georeference counts y from the bottom row: with a height of 200, OY = 0 is drawn in row
    // 199.
    DrawList.AddObject(kDrawFramedCross, PointRect(GeoRef->OX, h - 1 - GeoRef->OY), kMixCopyPen,
                       kPenSolid, kGreen);
    DrawList.AddObject(kDrawFramedCross, PointRect(GeoRef->RX, h - 1 - GeoRef->RY), kMixCopyPen,
                       kPenSolid, kMagenta);
  }
}

// Paints raster and overlays for the scroll position (sx, sy). The usual way is the kept picture
// of RasterPicture with the overlays drawn over it; with a part raster, a hidden raster or no
// picture, PaintToDC does the whole job and calls the overlays back.
void TForm2::DrawBitmap(QPainter& painter, int32_t sx, int32_t sy) {
  if ((Raster->FStatus != 2 && Raster->FStatus != 3) || Raster->Count() < Raster->GetHeight()) {
    // A raster without its rows (a failed load) shows as an empty page.
    painter.fillRect(QRect(0, 0, ClientWidth(), ClientHeight()), Qt::white);
    return;
  }
  FillDrawList();
  const double s = Scroller->Scale();
  // The distance between ViewOrigin and ViewOffset is in raster pixels and is scaled before it is
  // added: 12 pixels at scale 0.5 move a scroll position of 400 to 406.
  const int32_t x0 = sx + RoundHalfEven((ViewOrigin.x - ViewOffset.x) * s);
  const int32_t y0 = sy + RoundHalfEven((ViewOrigin.y - ViewOffset.y) * s);
  // The last column and row are inclusive, hence the - 1.
  const int32_t x1 = x0 + ClientWidth() - 1, y1 = y0 + ClientHeight() - 1;
  const TRect visible = ClientRectToRaster(TRect{0, 0, ClientWidth(), ClientHeight()});
  const TVectorState& state = VectorState(engine_);
  // Used by both ways of painting, with the painter, origin and zoom handed in. It captures locals
  // by reference and may run only while DrawBitmap does. ShowVectors switches the vector lists
  // alone; the draw list, the grid and the crosses do not depend on it.
  auto overlays = [&](QPainter& m, int32_t ox, int32_t oy, double zoom) {
    TQtVectorPainter vp(m);
    DrawList.DrawAll(vp, ox, zoom, oy);
    if (ShowVectors) {
      auto draw = [&](TVecList& list, bool texts) {
        if (list.Count() > 0) list.Draw(vp, ox, oy, zoom, visible, ShowPoints, 1);
        if (texts && list.Texts.Count() > 0) list.Texts.Draw(vp, ox, visible, zoom, oy, state);
      };
      if (ShowLayerVectors) draw(*LayerVectors, true);
      draw(*AuxVectors, true);
      draw(*Vectors, true);
      draw(*OverlayVectors, false);
      draw(*DigiVectors, false);
      if (ShowDigiAux) draw(*DigiAuxVectors, true);
    }
    if (GeoRef && GeoRef->Grid.Visible) GeoRef->Grid.Paint(vp, ox, zoom, oy);
    Crosses->Paint(vp, ox, zoom, oy);
  };
  // Reset only now, because x0 and y0 above still needed the offset.
  ViewOffset = {0, 0};
  if (ShowRaster && !Raster->FPartRaster) {
    const QImage& picture = RasterPicture(s, x0, y0, ClientWidth(), ClientHeight());
    // A null picture means that it could not be allocated or built; painting then goes on with
    // PaintToDC below.
    if (!picture.isNull()) {
      painter.drawImage(0, 0, picture);
      overlays(painter, x0, y0, s);
      DrawList.Clear();
      return;
    }
  }
  bool ok = paint_cache_.PaintToDC(&painter, *Raster, s, x0, y0, x1, y1, false, false, ShowRaster,
                                   PartRasterMode, CutLine, overlays);
  if (!ok)
    paint_cache_.PaintToDC(&painter, *Raster, s, x0, y0, x1, y1, false, false, ShowRaster,
                           PartRasterMode, CutLine, overlays);
  DrawList.Clear();
}

// Must run whenever the raster's pixels change: RasterPicture compares only which raster, zoom and
// size it holds, and would go on showing the old pixels.
void TForm2::ResetPicture() {
  picture_valid_ = false;
  paint_cache_.ResetPaintCache();
  strip_cache_.ResetPaintCache();
}

// Keeps the raster's view, without overlays, from one paint to the next. At an unchanged position
// it is returned as it is; after a small scroll the part still in view is moved and only the
// uncovered strips are built; otherwise everything is built anew. The reference points to the
// member and holds until the next call.
const QImage& TForm2::RasterPicture(double zoom, int32_t x0, int32_t y0, int32_t width,
                                    int32_t height) {
  const int32_t dx = x0 - picture_x0_, dy = y0 - picture_y0_;
  // A scroll by half the view or more counts as a new picture, as little would be left to move.
  const bool reuse = picture_valid_ && picture_raster_ == Raster &&
                     std::fabs(picture_zoom_ - zoom) < 1e-12 && picture_.width() == width &&
                     picture_.height() == height && std::abs(dx) < width / 2 &&
                     std::abs(dy) < height / 2;
  if (reuse && dx == 0 && dy == 0) return picture_;
  if (!reuse && (picture_.width() != width || picture_.height() != height))
    picture_ = QImage(width, height, QImage::Format_RGB32);
  if (picture_.isNull()) {
    picture_valid_ = false;
    return picture_;
  }
  if (reuse) {
    // What stays in view moves in place: row y takes row y + dy shifted
    // by dx, in the order that reads every row before it is overwritten.
    const size_t keep = static_cast<size_t>(width - std::abs(dx)) * 4;
    const int32_t to = std::max(0, -dx) * 4, from = std::max(0, dx) * 4;
    auto move_row = [&](int32_t y) {
      // With dy = 0 source and target overlap in the same row, which memmove allows and memcpy
      // does not.
      std::memmove(picture_.scanLine(y) + to, picture_.constScanLine(y + dy) + from, keep);
    };
    // With dy = 3 row 0 takes row 3, so rows go from the top down; with dy = -3 the last row takes
    // the one three above it, so they go from the bottom up.
    if (dy >= 0) {
      for (int32_t y = 0; y + dy < height; ++y) move_row(y);
    } else {
      for (int32_t y = height - 1; y + dy >= 0; --y) move_row(y);
    }
  }
  bool ok = true;
  {
    QPainter p(&picture_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // A strip of the view (client columns c0..c1, rows r0..r1) from the
    // engine, white where it shows no raster.
    auto build = [&](TRasterPainter& cache, int32_t c0, int32_t r0, int32_t c1, int32_t r1) {
      if (c1 < c0 || r1 < r0) return;
      // Filled first because the picture still holds old pixels here, and the strip is then drawn
      // over the white.
      p.fillRect(QRect(QPoint(c0, r0), QPoint(c1, r1)), Qt::white);
      const QImage& strip = cache.BuildPaintBits(*Raster, zoom, x0 + c0, y0 + r0, x0 + c1, y0 + r1);
      if (strip.isNull()) {
        ok = false;
        return;
      }
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.drawImage(c0, r0, strip);
      p.setCompositionMode(QPainter::CompositionMode_Source);
    };
    if (!reuse) {
      build(paint_cache_, 0, 0, width - 1, height - 1);
    } else {
      // The uncovered columns over the whole height, the uncovered rows
      // over the columns that stayed.
      if (dx > 0) build(strip_cache_, width - dx, 0, width - 1, height - 1);
      if (dx < 0) build(strip_cache_, 0, 0, -dx - 1, height - 1);
      // Leaves out the columns just built, so no pixel is built twice. In a view of 800 by 600
      // with dx = 10 and dy = -5, columns 790 to 799 are built in full height, then rows 0 to 4 of
      // columns 0 to 789.
      const int32_t k0 = dx < 0 ? -dx : 0, k1 = dx > 0 ? width - dx - 1 : width - 1;
      if (dy > 0) build(strip_cache_, k0, height - dy, k1, height - 1);
      if (dy < 0) build(strip_cache_, k0, 0, k1, -dy - 1);
    }
  }
  picture_valid_ = ok;
  picture_zoom_ = zoom;
  picture_x0_ = x0;
  picture_y0_ = y0;
  picture_raster_ = Raster;
  // A failed strip leaves the picture incomplete. The null image sends DrawBitmap to PaintToDC,
  // and the next call allocates and builds from the start.
  if (!ok) picture_ = QImage();
  return picture_;
}

// Draws the marks of the running interaction straight from the members at every paint, so nothing
// has to be erased. Bands, lines and crosshair use the not-xor mode; the outer restore ends it
// before the picked text and the text marker, which need their true colours.
void TForm2::PaintOverlayLayer(QPainter& painter) {
  painter.save();
  // The mode keeps a line visible on both page colours: blue stays blue on white and turns yellow
  // on black.
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  painter.setBrush(Qt::NoBrush);
  auto pen = [&](const QColor& colour, Qt::PenStyle style = Qt::SolidLine, int width = 1) {
    QPen p(colour, width, style);
    p.setCosmetic(true);
    painter.setPen(p);
  };
  if (band_kind_ != 0) {
    pen(band_kind_ == 1 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    // The band's corners move with the scroll position at its start.
    const int32_t dx = BandScroll.x - Scroller->HPosition();
    const int32_t dy = BandScroll.y - Scroller->VPosition();
    // Only the starting corner is shifted by the scrolling since then: from 300 to 340 it moves 40
    // to the left, while the other corner is taken as it stands. Dragging up or left puts right
    // before left, which normalized() puts in order.
    painter.drawRect(QRect(QPoint(RubberBand.left + dx, RubberBand.top + dy),
                           QPoint(RubberBand.right, RubberBand.bottom))
                         .normalized());
  }
  if (drag_marking_) {
    pen(QColor(0, 0, 255));
    // The marking is kept in raster coordinates and converted at each paint, so it follows scroll
    // and zoom.
    const TRect c = RasterRectToClient(Marking);
    painter.drawRect(QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)).normalized());
  }
  if (rubber_line_) {
    pen(QColor(0, 0, 255));
    painter.drawLine(rubber_from_.x, rubber_from_.y, rubber_to_.x, rubber_to_.y);
  }
  // Both coordinates at -1, as RedrawView sets them, mean that there is no crosshair.
  if (crosshair_.x >= 0 || crosshair_.y >= 0) {
    pen(QColor(0, 0, 255));
    const double alpha = DigitizerAngle;
    const int32_t x = crosshair_.x, y = crosshair_.y;
    if (CalibrationMode || std::fabs(alpha) < 1e-9) {
      painter.drawLine(0, y, ClientWidth(), y);
      painter.drawLine(x, 0, x, ClientHeight());
    } else {
      // 1.5 times the longer side exceeds the diagonal, at most 1.42 times that side, so each arm
      // leaves the window from any point inside. For 800 by 600 it is 1200 against 1000.
      const double l = 1.5 * std::max(ClientWidth(), ClientHeight());
      const int32_t g = RoundHalfEven(std::cos(alpha) * l);
      const int32_t h = RoundHalfEven(std::sin(alpha) * l);
      painter.drawLine(x - g, y - h, x + g, y + h);
      // The second line has the direction (-h, g), at a right angle to (g, h) of the first.
      painter.drawLine(x + h, y - g, x - h, y + g);
    }
  }
  painter.restore();
  if (!PickText.empty()) {
    // What the text pick read, in red beside the band.
    painter.save();
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    // PickTextAt is the top left corner of the text; the ascent leads to the baseline Qt draws
    // from.
    painter.drawText(QPoint(PickTextAt.x, PickTextAt.y + QFontMetrics(font).ascent()),
                     QString::fromStdString(PickText));
    painter.restore();
  }
  // Values of -1000000 and below mean that no marker is set. The marker is in raster coordinates,
  // so its place is converted at each paint, while its arms stay 8 pixels long at any zoom.
  if (TextMarker.x > -1000000) {
    // The text mode's blinking cross: wide in white, narrow in red.
    int32_t x = 0, y = 0;
    RasterToClient(TextMarker.x, TextMarker.y, x, y);
    const bool white = TextMarkerColor == 0xFFFFFF;
    QPen cross(white ? QColor(255, 255, 255) : QColor(255, 0, 0), white ? 3 : 1);
    painter.save();
    painter.setPen(cross);
    painter.drawLine(x - 8, y, x + 8, y);
    painter.drawLine(x, y - 8, x, y + 8);
    painter.restore();
  }
}

void TForm2::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter painter(viewport());
  if (!Raster) {
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    return;
  }
  // Set for the time of drawing only; the branch without a raster returns before it.
  in_paint_ = true;
  DrawBitmap(painter, Scroller->HPosition(), Scroller->VPosition());
  PaintOverlayLayer(painter);
  in_paint_ = false;
}

// Asks for a new paint and ends what belonged to the old view. It does not drop the kept picture
// itself; after a change of pixels ResetPicture is needed as well.
void TForm2::RedrawView() {
  if (!Raster) return;
  // A new picture of the view ends a running zoom window band and text
  // pick band.
  if (ZoomWindowState == kZoomWindowBand) CancelZoomWindow();
  PickText.clear();
  if (OcrBand) {
    // Empties all texts of the Vectors list, not only those inside the band.
    Vectors->Texts.FreeAllTexts();
    OcrEnabled = true;
    OcrBand = false;
    band_kind_ = 0;
  }
  crosshair_ = {-1, -1};
  // update() only schedules the paint, so paintEvent runs later with the states set above, and
  // several requests may end in one paint.
  viewport()->update();
}

void TForm2::RefreshOverviewFrame() {
  // The overview's frame is redrawn only while the overview shows this editor.
  if (OverviewShowsEditor()) CurrentViewForm()->RedrawVisibleFrame();
}
