// Where the two drawing interfaces meet: page scripts draw on an
// IDrawingCanvas, reports, layouts and charts on an ILayoutCanvas.
// CLayoutScriptCanvas lets a page script draw on the report's canvas: its
// lines, bars, texts and pictures become the canvas's coloured calls.
#pragma once

#include "mero/script/drawing_canvas.h"

class ILayoutCanvas;

class CLayoutScriptCanvas : public IDrawingCanvas {
 public:
  explicit CLayoutScriptCanvas(ILayoutCanvas& canvas) : m_canvas(canvas) {}

  int GetResolutionX() const override;
  int GetResolutionY() const override;
  bool IsPrinting() const override;
  bool IsAnisotropic() const override;
  bool HasAttributeContext() const override;
  void DrawLine(QPoint from, QPoint to, int width, COLORREF colour) override;
  void DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) override;
  void DrawText(QPoint at, const QString& text, std::optional<int> fontHeight, COLORREF colour,
                bool alignRight) override;
  void DrawPicture(const QImage& picture, const QRect& target) override;

 private:
  ILayoutCanvas& m_canvas;
};
