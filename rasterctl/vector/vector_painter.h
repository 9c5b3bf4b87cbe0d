// IVectorPainter, the small drawing surface through which the vector model
// paints (elements, polygons, texts, grid and calibration crosses) in device
// coordinates, and TPainterState, which keeps the pen, mix mode and text
// colour of a painter for a scope. The editor puts a QPainter behind it; the
// model itself stays free of any window system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"

// How a pen or fill combines with what is there.
enum class TPenMix {
  CopyPen,    // the colour replaces the pixel
  MaskPen,    // the colour is multiplied into the pixel (AND of the bits)
  NotXorPen,  // drawing twice restores the pixel
};

struct TPainterPen {
  COLORREF Color = 0;
  int32_t Width = 1;
  bool Dotted = false;
  bool operator==(const TPainterPen&) const = default;
};

// A font for texts; Stock selects the window system's variable-pitch
// default font and ignores the other fields.
struct TPainterFont {
  bool Stock = false;
  std::string Face;
  int32_t Height = 0;      // character height in device pixels
  int32_t Escapement = 0;  // tenths of a degree, counter-clockwise
  int32_t Weight = 400;
  bool Italic = false;
};

using TDevicePolygon = std::vector<POINT>;

class IVectorPainter {
 public:
  virtual ~IVectorPainter() = default;

  virtual TPainterPen Pen() const = 0;
  // A solid pen.
  virtual void SetPen(const TPainterPen& pen) = 0;
  virtual TPenMix Mix() const = 0;
  virtual void SetMix(TPenMix mix) = 0;
  virtual COLORREF TextColor() const = 0;
  virtual void SetTextColor(COLORREF color) = 0;

  // A line with the pen, without its last pixel.
  virtual void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
  virtual void SetPixel(int32_t x, int32_t y, COLORREF color) = 0;
  // The outline of the ellipse in the box (right and bottom exclusive).
  virtual void Ellipse(const TRect& box) = 0;
  // The counter-clockwise arc of that ellipse from the radial through
  // (start_x, start_y) to the radial through (end_x, end_y).
  virtual void Arc(const TRect& box, int32_t start_x, int32_t start_y, int32_t end_x,
                   int32_t end_y) = 0;
  // Fills the polygons in one colour with the even-odd rule (a point lies
  // inside when an odd number of the polygons' edges surround it), limited
  // to the clip rectangle.
  virtual void FillPolygons(const std::vector<TDevicePolygon>& polygons, const TRect& clip,
                            COLORREF color, TPenMix mix) = 0;
  // Text with a transparent background; (x, y) is the top-left corner of
  // the first character cell.
  virtual void Text(int32_t x, int32_t y, const std::string& text, const TPainterFont& font,
                    COLORREF color) = 0;
};

// Keeps pen, mix mode and text colour and puts them back when it goes.
class TPainterState {
 public:
  explicit TPainterState(IVectorPainter& painter)
      : painter_(painter),
        pen_(painter.Pen()),
        mix_(painter.Mix()),
        text_color_(painter.TextColor()) {}
  ~TPainterState() {
    painter_.SetPen(pen_);
    painter_.SetMix(mix_);
    painter_.SetTextColor(text_color_);
  }
  TPainterState(const TPainterState&) = delete;
  TPainterState& operator=(const TPainterState&) = delete;

 private:
  IVectorPainter& painter_;
  TPainterPen pen_;
  TPenMix mix_;
  COLORREF text_color_;
};

// A line with its end pixel set in the colour.
void DrawLineWithEnd(IVectorPainter& painter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                     COLORREF color);
// A plus through the middle of the rectangle (middles (a + b) div 2), each
// line by DrawLineWithEnd.
void DrawCross(IVectorPainter& painter, const TRect& rect, COLORREF color);
// The closed outline left-top, left-bottom, right-bottom, right-top.
void DrawRectOutline(IVectorPainter& painter, const TRect& rect);
