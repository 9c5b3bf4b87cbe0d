/*
 * Turns the drawing calls of the vector model into QPainter calls. Pen and mix are kept as members
 * and pushed to the QPainter together whenever one of them changes, so lines, ellipses and arcs
 * simply use what is set. Calls that bring their own colour, mix or font change the QPainter
 * between save and restore and leave the current pen alone. The constructor saves the painter's
 * state and the destructor restores it, so the QPainter must outlive the object.
 */
#include "rasterctl/editor/editor_painter.h"

#include <QFont>
#include <QPainterPath>
#include <cmath>
#include <numbers>

QColor QColorOf(COLORREF color) {
  // Red sits in the low byte: 0x00FF0000 is pure blue.
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

TQtVectorPainter::TQtVectorPainter(QPainter& painter) : painter_(painter) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBrush(Qt::NoBrush);
  ApplyPen();
}

TQtVectorPainter::~TQtVectorPainter() {
  painter_.restore();
}

QPainter::CompositionMode TQtVectorPainter::ModeOf(TPenMix mix) {
  switch (mix) {
    case TPenMix::MaskPen:
      return QPainter::RasterOp_SourceAndDestination;
    case TPenMix::NotXorPen:
      return QPainter::RasterOp_NotSourceXorDestination;
    default:
      return QPainter::CompositionMode_SourceOver;
  }
}

void TQtVectorPainter::ApplyPen() {
  // Width 0 is drawn as 1. Pens up to width 1 are cosmetic and stay one pixel under any painter
  // transform; wider ones scale with it.
  QPen pen(QColorOf(pen_.Color), std::max(1, pen_.Width),
           pen_.Dotted ? Qt::DotLine : Qt::SolidLine);
  pen.setCosmetic(pen_.Width <= 1);
  painter_.setPen(pen);
  painter_.setCompositionMode(ModeOf(mix_));
}

void TQtVectorPainter::SetPen(const TPainterPen& pen) {
  pen_ = pen;
  ApplyPen();
}

void TQtVectorPainter::SetMix(TPenMix mix) {
  mix_ = mix;
  ApplyPen();
}

void TQtVectorPainter::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  painter_.drawLine(x1, y1, x2, y2);
}

void TQtVectorPainter::SetPixel(int32_t x, int32_t y, COLORREF color) {
  painter_.save();
  painter_.setPen(QPen(QColorOf(color), 1));
  painter_.drawPoint(x, y);
  painter_.restore();
}

void TQtVectorPainter::Ellipse(const TRect& box) {
  // The box excludes its right and bottom edge while a QRect made of two points includes both,
  // hence the - 1: 0 to 10 becomes 0 to 9.
  painter_.drawEllipse(QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)));
}

void TQtVectorPainter::Arc(const TRect& box, int32_t start_x, int32_t start_y, int32_t end_x,
                           int32_t end_y) {
  const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  auto degrees = [&](int32_t x, int32_t y) {
    // Device y grows downwards but Qt counts angles counterclockwise, so y is negated.
    return std::atan2(-(y - cy), x - cx) * 180.0 / std::numbers::pi;
  };
  const double start = degrees(start_x, start_y);
  // The arc runs counterclockwise from start to end: from 90 to 0 degrees the span is -90, raised
  // to 270. Equal points give a full circle of 360. Qt takes both angles in sixteenths of a
  // degree.
  double span = degrees(end_x, end_y) - start;
  while (span <= 0) span += 360;
  painter_.drawArc(QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)),
                   static_cast<int>(std::lround(start * 16)),
                   static_cast<int>(std::lround(span * 16)));
}

void TQtVectorPainter::FillPolygons(const std::vector<TDevicePolygon>& polygons, const TRect& clip,
                                    COLORREF color, TPenMix mix) {
  QPainterPath path;
  // All polygons share one path, so one lying inside another cuts a hole.
  path.setFillRule(Qt::OddEvenFill);
  for (const TDevicePolygon& polygon : polygons) {
    if (polygon.empty()) continue;
    QPolygon q;
    for (const POINT& p : polygon) q << QPoint(p.x, p.y);
    path.addPolygon(q);
    path.closeSubpath();
  }
  painter_.save();
  painter_.setClipRect(QRect(QPoint(clip.left, clip.top), QPoint(clip.right, clip.bottom)));
  painter_.setCompositionMode(ModeOf(mix));
  painter_.fillPath(path, QColorOf(color));
  painter_.restore();
}

void TQtVectorPainter::Text(int32_t x, int32_t y, const std::string& text, const TPainterFont& font,
                            COLORREF color) {
  QFont f = painter_.font();
  if (!font.Stock) {
    if (!font.Face.empty()) f.setFamily(QString::fromStdString(font.Face));
    // The height may be negative; Qt accepts only pixel sizes above 0.
    f.setPixelSize(std::max(1, std::abs(font.Height)));
    f.setWeight(font.Weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.Italic);
  }
  painter_.save();
  painter_.setFont(f);
  painter_.setPen(QColorOf(color));
  painter_.translate(x, y);
  // Escapement counts tenths of a degree counterclockwise, Qt's rotate turns clockwise: 900
  // becomes -90.
  if (!font.Stock && font.Escapement != 0) painter_.rotate(-font.Escapement / 10.0);
  const QFontMetrics metrics(f);
  // Qt draws from the baseline; the ascent makes (x, y) the top left corner of the text.
  painter_.drawText(0, metrics.ascent(), QString::fromStdString(text));
  painter_.restore();
}
