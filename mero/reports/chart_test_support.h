// What the tests of the charts share: a canvas that records the coloured
// calls of a chart (lines with their pens, shapes, ellipses, texts with
// font and alignment) and measures every text at a fixed size ("0" is 8 x
// 16 units without a font, so the line unit is 1), and the sample chart
// of the picture tests.
#pragma once

#include "mero/layouts/layout_canvas.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/point_table.h"
#include "mero/reports/xy_chart.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

class CChartRecordingCanvas : public ILayoutCanvas {
 public:
  enum class Kind { Lines, Shape, Ellipse, Text, Fill };
  struct Call {
    Kind kind = Kind::Lines;
    std::vector<QPoint> points;
    CLayoutPen pen;
    bool filled = false;
    COLORREF fill = 0;
    QRect box;
    QString text;
    bool hasFont = false;
    CLayoutFont font;
    LayoutTextAlign align = LayoutTextAlign::Left;
  };

  int resolution = 96;
  bool printing = false;
  std::vector<Call> calls;

  int GetResolutionX() const override { return resolution; }
  int GetResolutionY() const override { return resolution; }
  bool IsPrinting() const override { return printing; }
  bool IsAnisotropic() const override { return false; }
  bool HasAttributeContext() const override { return true; }
  void DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                LayoutTextAlign align) override {
    Call call;
    call.kind = Kind::Text;
    call.points.push_back(at);
    call.text = text;
    call.hasFont = font != nullptr;
    if (font) call.font = *font;
    call.align = align;
    calls.push_back(std::move(call));
  }
  QSize MeasureText(const QString& text, const CLayoutFont* font) override {
    const int height = font && font->height != 0 ? std::abs(font->height) : 16;
    return QSize(int(text.size()) * height / 2, height);
  }
  void DrawPolyline(const QPoint* points, int count, int penWidth) override {
    CLayoutPen pen;
    pen.width = penWidth;
    DrawLines(points, count, pen);
  }
  void DrawPicture(const QImage&, const QRect&) override {}
  void DrawLines(const QPoint* points, int count, const CLayoutPen& pen) override {
    Call call;
    call.kind = Kind::Lines;
    call.points.assign(points, points + count);
    call.pen = pen;
    calls.push_back(std::move(call));
  }
  void DrawShape(const QPoint* points, int count, const CLayoutPen& pen,
                 const COLORREF* fill) override {
    Call call;
    call.kind = Kind::Shape;
    call.points.assign(points, points + count);
    call.pen = pen;
    call.filled = fill != nullptr;
    if (fill) call.fill = *fill;
    calls.push_back(std::move(call));
  }
  void DrawEllipse(const QRect& box, const CLayoutPen& pen, const COLORREF* fill) override {
    Call call;
    call.kind = Kind::Ellipse;
    call.box = box;
    call.pen = pen;
    call.filled = fill != nullptr;
    if (fill) call.fill = *fill;
    calls.push_back(std::move(call));
  }
  void FillRectangle(const QRect& area, COLORREF colour) override {
    Call call;
    call.kind = Kind::Fill;
    call.box = area;
    call.fill = colour;
    calls.push_back(std::move(call));
  }

  std::vector<const Call*> Of(Kind kind) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == kind) found.push_back(&c);
    return found;
  }
  // The text calls of that text.
  std::vector<const Call*> TextsOf(const QString& text) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == Kind::Text && c.text == text) found.push_back(&c);
    return found;
  }
  // The line calls in that colour.
  std::vector<const Call*> LinesIn(COLORREF colour) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == Kind::Lines && c.pen.colour == colour) found.push_back(&c);
    return found;
  }
};

namespace chart_test {

// The sample chart: a title block of two lines, a grid, a fitted curve,
// one table drawn as a line, one as dots with a legend name, one as bars,
// and two markers; the ranges and ticks by AutoScale.
struct SampleChart {
  CXYDiagramm chart;
  CPunkttabelle line, dots, bars;
  CPolynom6 fit;

  SampleChart() {
    line.SetName(QStringLiteral("Messung"));
    line.SetColor(RGB(0, 0, 200));
    dots.SetName(QStringLiteral("Kontrolle"));
    dots.SetColor(RGB(200, 0, 0));
    dots.SetConnectPoints(FALSE);
    bars.SetColor(RGB(120, 200, 120));
    bars.SetBars(TRUE);
    bars.SetPenWidth(1);
    for (int i = 0; i <= 40; ++i) {
      const double x = i * 0.25;
      line.AddPoint(x, 5 + 3 * std::sin(x * 0.8) + 0.3 * std::cos(x * 7));
      if (i % 4 == 0) dots.AddPoint(x, 4 + 0.35 * x);
      if (i % 5 == 0 && i < 40) bars.AddPoint(x, 1 + (i % 3));
    }
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    line.FitCubic(c0, c1, c2, c3);
    fit.SetC(0, c0);
    fit.SetC(1, c1);
    fit.SetC(2, c2);
    fit.SetC(3, c3);
    fit.SetColor(RGB(0, 150, 0));
    fit.SetMaxX(10.0);
    chart.AddTable(&bars);
    chart.AddTable(&line);
    chart.AddTable(&dots);
    chart.AddCurve(&fit);
    chart.SetTitle(QStringLiteral("^Versuchsreihe 7;+4;kubische Anpassung"));
    chart.SetXTitle(QStringLiteral("Zeit [s]"));
    chart.SetYTitle(QStringLiteral("Weg [mm]"));
    chart.SetShowGrid(TRUE);
    chart.SetBaseYMax(9.0);
    chart.SetBottomMargin(60);
    chart.AutoScale();
    chart.AddMarker(1.75, 8.2, QStringLiteral("Maximum"), RGB(150, 0, 150));
    chart.AddMarker(1.0, 1.0, QStringLiteral("Start"), RGB(0, 0, 0));
    chart.GetMarker(1)->SetBoxed(FALSE);
  }
};

}  // namespace chart_test
