// The painting of the editor window: the raster through the engine's paint
// cache, the overlay list and the vector lists over it, and the overlay
// layer of the interaction (rubber bands, the dragged marking, rubber
// lines, the crosshair).
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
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

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

TRect PointRect(int32_t x, int32_t y) {
  return TRect{x, y, x, y};
}

}  // namespace

void TForm2::FillDrawList() {
  DrawList.Clear();
  DrawList.SetLimits(ClientWidth(), ClientHeight());
  if (!Raster) return;
  // 1. The raster's bounds, for a named raster.
  if (Raster->GetFileName() != "unbenannt")
    DrawList.AddObject(kDrawRect, Raster->FBounds, kMixNotXorPen, kPenDotted, kBlack);
  // 2. The marking, unless it is the part raster's rectangle.
  const bool part = Raster->FPartRaster != nullptr;
  const TRect& pr = Raster->FPartRect;
  const bool same_as_part = part && Marking.left == pr.left && Marking.top == pr.top &&
                            Marking.right == pr.right && Marking.bottom == pr.bottom;
  if (HasMarking && !same_as_part && !drag_marking_)
    DrawList.AddObject(kDrawRect, Marking, kMixNotXorPen, kPenSolid, kBlue);
  // 3. The part raster.
  if (part) DrawList.AddObject(kDrawRect, pr, kMixNotXorPen, kPenDotted, kMagenta);
  // 4. The section line.
  if (PartRasterMode >= 3 && PartRasterMode <= 5) {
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
  for (int32_t i = 1; i <= n && i < static_cast<int32_t>(Points.size()); ++i) {
    const TInputPoint& p = Points[static_cast<size_t>(i)];
    if (PointInputKind == 3) {
      const uint8_t kind = p.Kind == 1   ? kDrawSmallFramedCross
                           : p.Kind == 2 ? kDrawDiamond
                                         : kDrawFramedCross;
      DrawList.AddObject(kind, PointRect(p.X, p.Y), kMixNotXorPen, kPenSolid,
                         i < PointIndex ? kBlue : kRed);
      if (i > 1) {
        const TInputPoint& q = Points[static_cast<size_t>(i - 1)];
        DrawList.AddObject(kDrawLine, TRect{q.X, q.Y, p.X, p.Y}, kMixCopyPen, kPenSolid, kMagenta);
      }
      if (i == PointIndex && PointIndex > 2) {
        const TInputPoint& f = Points[1];
        DrawList.AddObject(kDrawLine, TRect{p.X, p.Y, f.X, f.Y}, kMixCopyPen, kPenDotted, kMagenta);
      }
    } else if (PointInputKind == 2) {
      int32_t x = p.X, y = p.Y;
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
    DrawList.AddObject(kDrawFramedCross, PointRect(GeoRef->OX, h - 1 - GeoRef->OY), kMixCopyPen,
                       kPenSolid, kGreen);
    DrawList.AddObject(kDrawFramedCross, PointRect(GeoRef->RX, h - 1 - GeoRef->RY), kMixCopyPen,
                       kPenSolid, kMagenta);
  }
}

void TForm2::DrawBitmap(QPainter& painter, int32_t sx, int32_t sy) {
  FillDrawList();
  const double s = Scroller->Scale();
  const int32_t x0 = sx + RoundHalfEven((ViewOrigin.x - ViewOffset.x) * s);
  const int32_t y0 = sy + RoundHalfEven((ViewOrigin.y - ViewOffset.y) * s);
  const int32_t x1 = x0 + ClientWidth() - 1, y1 = y0 + ClientHeight() - 1;
  const TRect visible = ClientRectToRaster(TRect{0, 0, ClientWidth(), ClientHeight()});
  const TVectorState& state = VectorState(engine_);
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
  ViewOffset = {0, 0};
  bool ok = paint_cache_.PaintToDC(&painter, *Raster, s, x0, y0, x1, y1, false, false, ShowRaster,
                                   PartRasterMode, CutLine, overlays);
  if (!ok)
    paint_cache_.PaintToDC(&painter, *Raster, s, x0, y0, x1, y1, false, false, ShowRaster,
                           PartRasterMode, CutLine, overlays);
  DrawList.Clear();
}

void TForm2::PaintOverlayLayer(QPainter& painter) {
  painter.save();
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
    painter.drawRect(QRect(QPoint(RubberBand.left + dx, RubberBand.top + dy),
                           QPoint(RubberBand.right, RubberBand.bottom))
                         .normalized());
  }
  if (drag_marking_) {
    pen(QColor(0, 0, 255));
    const TRect c = RasterRectToClient(Marking);
    painter.drawRect(QRect(QPoint(c.left, c.top), QPoint(c.right, c.bottom)).normalized());
  }
  if (rubber_line_) {
    pen(QColor(0, 0, 255));
    painter.drawLine(rubber_from_.x, rubber_from_.y, rubber_to_.x, rubber_to_.y);
  }
  if (crosshair_.x >= 0 || crosshair_.y >= 0) {
    pen(QColor(0, 0, 255));
    const double alpha = DigitizerAngle;
    const int32_t x = crosshair_.x, y = crosshair_.y;
    if (CalibrationMode || std::fabs(alpha) < 1e-9) {
      painter.drawLine(0, y, ClientWidth(), y);
      painter.drawLine(x, 0, x, ClientHeight());
    } else {
      const double l = 1.5 * std::max(ClientWidth(), ClientHeight());
      const int32_t g = RoundHalfEven(std::cos(alpha) * l);
      const int32_t h = RoundHalfEven(std::sin(alpha) * l);
      painter.drawLine(x - g, y - h, x + g, y + h);
      painter.drawLine(x + h, y - g, x - h, y + g);
    }
  }
  painter.restore();
}

void TForm2::paintEvent(QPaintEvent*) {
  ++paint_count_;
  QPainter painter(viewport());
  if (!Raster) {
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    return;
  }
  in_paint_ = true;
  DrawBitmap(painter, Scroller->HPosition(), Scroller->VPosition());
  PaintOverlayLayer(painter);
  in_paint_ = false;
}

void TForm2::RedrawView() {
  if (!Raster) return;
  // A new picture of the view ends a running zoom window band and text
  // pick band.
  if (ZoomWindowState == kZoomWindowBand) CancelZoomWindow();
  if (OcrBand) {
    Vectors->Texts.FreeAllTexts();
    OcrEnabled = true;
    OcrBand = false;
    band_kind_ = 0;
  }
  crosshair_ = {-1, -1};
  viewport()->update();
}

void TForm2::RefreshOverviewFrame() {
  if (OverviewShowsEditor()) CurrentViewForm()->RedrawVisibleFrame();
}
