// TQtVectorPainter, the drawing surface of the vector model (IVectorPainter)
// on a QPainter: pens, the not-xor mix (drawing twice restores the
// pixels), arcs, even-odd polygon fills and texts with escapement.
#pragma once

#include <QPainter>

#include "rasterctl/vector/vector_painter.h"

class TQtVectorPainter final : public IVectorPainter {
 public:
  explicit TQtVectorPainter(QPainter& painter);
  ~TQtVectorPainter() override;

  TPainterPen Pen() const override { return pen_; }
  void SetPen(const TPainterPen& pen) override;
  TPenMix Mix() const override { return mix_; }
  void SetMix(TPenMix mix) override;
  COLORREF TextColor() const override { return text_color_; }
  void SetTextColor(COLORREF color) override { text_color_ = color; }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void SetPixel(int32_t x, int32_t y, COLORREF color) override;
  void Ellipse(const TRect& box) override;
  void Arc(const TRect& box, int32_t start_x, int32_t start_y, int32_t end_x,
           int32_t end_y) override;
  void FillPolygons(const std::vector<TDevicePolygon>& polygons, const TRect& clip, COLORREF color,
                    TPenMix mix) override;
  void Text(int32_t x, int32_t y, const std::string& text, const TPainterFont& font,
            COLORREF color) override;

 private:
  void ApplyPen();
  static QPainter::CompositionMode ModeOf(TPenMix mix);

  QPainter& painter_;
  TPainterPen pen_;
  TPenMix mix_ = TPenMix::CopyPen;
  COLORREF text_color_ = 0;
};

// The Qt colour of a Windows colour value (0x00BBGGRR).
QColor QColorOf(COLORREF color);
