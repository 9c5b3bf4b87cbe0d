// Drawing of the overlay marks of the editor.
#include "rasterctl/vector/draw_objects.h"

#include <algorithm>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/vector_painter.h"

namespace {

// Clamping to half the int32 range leaves headroom for the offset subtracted afterwards and the
// few pixels a mark adds.
int32_t Scaled(int32_t v, double zoom) {
  const int64_t r = RoundHalfEven64(v * zoom);
  return static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN / 2, INT32_MAX / 2));
}

// The two lines through the mark of the framed crosses.
void CrossLines(IVectorPainter& p, int32_t l, int32_t t, int32_t r, int32_t b) {
  // For a point mark, where l == r and t == b, this gives a plus with arms of 5 pixels; a wider
  // rectangle makes both lines slant.
  p.Line(l - 5, t, r + 5, b);
  p.Line(l, t - 5, r, b + 5);
}

}  // namespace

void TDrawObj::Draw(IVectorPainter& p, int32_t off_x, double zoom, int32_t off_y) const {
  // The offset is in screen pixels, so it comes off after zooming: 10 at zoom 2 with offset 5
  // gives 15.
  int32_t l = Scaled(Rect.left, zoom) - off_x, t = Scaled(Rect.top, zoom) - off_y;
  int32_t r = Scaled(Rect.right, zoom) - off_x, b = Scaled(Rect.bottom, zoom) - off_y;
  // Must stand before SetPen and SetMix, since it puts the painter's earlier state back on
  // leaving.
  TPainterState keep(p);
  TPainterPen pen;
  pen.Color = Color;
  pen.Width = 1;
  pen.Dotted = PenStyle == kPenDotted;
  p.SetPen(pen);
  p.SetMix(RasterOp == kMixNotXorPen ? TPenMix::NotXorPen : TPenMix::CopyPen);
  switch (Kind) {
    case kDrawRect:
      // Edges far outside move to one pixel beyond the visible area: with LimitX 200, -100000
      // becomes -1 and 900000 becomes 201. std::clamp needs LimitX and LimitY to be at least -2.
      l = std::clamp(l, -1, LimitX + 1), r = std::clamp(r, -1, LimitX + 1);
      t = std::clamp(t, -1, LimitY + 1), b = std::clamp(b, -1, LimitY + 1);
      DrawRectOutline(p, {l, t, r, b});
      break;
    case kDrawLine:
      // Only the bounding box is tested and the line is drawn whole, because clamping its ends
      // would change its slope.
      if (std::max(l, r) >= 0 && std::min(l, r) <= LimitX && std::max(t, b) >= 0 &&
          std::min(t, b) <= LimitY)
        DrawLineWithEnd(p, l, t, r, b, Color);
      break;
    case kDrawFramedCross:
      DrawRectOutline(p, {l - 9, t - 9, r + 9, b + 9});
      CrossLines(p, l, t, r, b);
      break;
    case kDrawLargeCross:
      DrawCross(p, {l - 9, t - 9, r + 9, b + 9}, Color);
      break;
    case kDrawSmallFramedCross:
      DrawRectOutline(p, {l - 5, t - 5, r + 5, b + 5});
      CrossLines(p, l, t, r, b);
      break;
    case kDrawDiamond:
      p.Line(l - 5, t, l, t - 5);
      p.Line(l, t - 5, l + 5, t);
      p.Line(l + 5, t, l, t + 5);
      p.Line(l, t + 5, l - 5, t);
      CrossLines(p, l, t, r, b);
      break;
    default:
      break;
  }
}

void TDrawList::AddObject(uint8_t kind, const TRect& rect, int32_t raster_op, int32_t pen_style,
                          COLORREF color) {
  TDrawObj o;
  o.Kind = kind;
  o.Rect = rect;
  o.RasterOp = raster_op;
  o.PenStyle = pen_style;
  o.Color = color;
  // Limits are copied here, so a later SetLimits does not reach objects already added.
  o.LimitX = limit_x_;
  o.LimitY = limit_y_;
  objects_.push_back(o);
}

void TDrawList::DrawAll(IVectorPainter& painter, int32_t off_x, double zoom, int32_t off_y) const {
  for (const TDrawObj& o : objects_) o.Draw(painter, off_x, zoom, off_y);
}

bool TDrawList::AllBlack() const {
  return std::all_of(objects_.begin(), objects_.end(),
                     [](const TDrawObj& o) { return o.Color == 0; });
}
