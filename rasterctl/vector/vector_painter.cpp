/*
 * Composes crosses and rectangle outlines from painter lines, which leave out their last pixel.
 */
#include "rasterctl/vector/vector_painter.h"

void DrawLineWithEnd(IVectorPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     COLORREF color) {
  painter.Line(x1, y1, x2, y2);
  painter.SetPixel(x2, y2, color);
}

void DrawCross(IVectorPainter& painter, const TRect& rect, COLORREF color) {
  // Summed in 64 bits, since two large 32-bit coordinates could overflow before the halving.
  const int32_t mx = static_cast<int32_t>((int64_t{rect.left} + rect.right) / 2);
  const int32_t my = static_cast<int32_t>((int64_t{rect.top} + rect.bottom) / 2);
  DrawLineWithEnd(painter, rect.left, my, rect.right, my, color);
  DrawLineWithEnd(painter, mx, rect.top, mx, rect.bottom, color);
}

void DrawRectOutline(IVectorPainter& painter, const TRect& r) {
  // Each side starts on the corner pixel the previous side left out, closing the outline.
  painter.Line(r.left, r.top, r.left, r.bottom);
  painter.Line(r.left, r.bottom, r.right, r.bottom);
  painter.Line(r.right, r.bottom, r.right, r.top);
  painter.Line(r.right, r.top, r.left, r.top);
}
