/*
 * Passes a page script's drawing calls on to a layout canvas, translating widths, corners, fonts
 * and alignment on the way. It keeps no state but the reference to that canvas, which must outlive
 * it.
 */
#include "mero/reports/report_script_canvas.h"

#include "mero/layouts/layout_canvas.h"

#include <algorithm>

int CLayoutScriptCanvas::GetResolutionX() const {
  return m_canvas.GetResolutionX();
}

int CLayoutScriptCanvas::GetResolutionY() const {
  return m_canvas.GetResolutionY();
}

bool CLayoutScriptCanvas::IsPrinting() const {
  return m_canvas.IsPrinting();
}

bool CLayoutScriptCanvas::IsAnisotropic() const {
  return m_canvas.IsAnisotropic();
}

bool CLayoutScriptCanvas::HasAttributeContext() const {
  return m_canvas.HasAttributeContext();
}

void CLayoutScriptCanvas::DrawLine(QPoint from, QPoint to, int width, COLORREF colour) {
  const QPoint points[2] = {from, to};
  CLayoutPen pen;
  pen.colour = colour;
  // Widths of 1 and below go to the pen as 0; a width of 3 stays 3.
  pen.width = width > 1 ? width : 0;
  m_canvas.DrawLines(points, 2, pen);
}

// The corners may come in any order, and the right and bottom edges are exclusive: (10,10) to
// (30,20) fills x 10 to 29 and y 10 to 19. A bar without width or height draws nothing.
void CLayoutScriptCanvas::DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) {
  const int left = std::min(corner.x(), opposite.x());
  const int right = std::max(corner.x(), opposite.x());
  const int top = std::min(corner.y(), opposite.y());
  const int bottom = std::max(corner.y(), opposite.y());
  if (left == right || top == bottom) return;
  m_canvas.FillRectangle(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), fill);
  // An outline in the fill's colour would only repaint pixels that are already filled.
  if (outline == fill) return;
  const QPoint box[4] = {QPoint(left, top), QPoint(right - 1, top), QPoint(right - 1, bottom - 1),
                         QPoint(left, bottom - 1)};
  CLayoutPen pen;
  pen.colour = outline;
  m_canvas.DrawShape(box, 4, pen, nullptr);
}

void CLayoutScriptCanvas::DrawText(QPoint at, const QString& text, std::optional<int> fontHeight,
                                   COLORREF colour, bool alignRight) {
  CLayoutFont font;
  if (fontHeight) {
    font.face = QStringLiteral("Helvetica");
    font.height = *fontHeight;
  }
  // Without a height the canvas gets a null font instead of a Helvetica one.
  m_canvas.DrawTextInColour(at, text, fontHeight ? &font : nullptr,
                            alignRight ? LayoutTextAlign::Right : LayoutTextAlign::Left, colour);
}

void CLayoutScriptCanvas::DrawPicture(const QImage& picture, const QRect& target) {
  const QRect area = target.normalized();
  // White goes down first, so transparent parts of the picture show white and not what was drawn
  // before. The fill needs ordered corners, while the picture gets the target as the caller gave
  // it.
  m_canvas.FillRectangle(area, RGB(255, 255, 255));
  m_canvas.DrawPicture(picture, target);
}
