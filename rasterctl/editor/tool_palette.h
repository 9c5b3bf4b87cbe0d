// The freehand tool state that the tool windows, the main frame and the
// editor share (the tool, the pen colour, the shape of the tool palette),
// the pen and eraser widths of the settings, and the zoom ratio of
// "Zoom X : Y" with its check.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

// Tools: 0 marker, 1 pen, 2 eraser.
enum : uint8_t { kToolMarker = 0, kToolPen = 1, kToolEraser = 2 };

// Shapes of the tool palette, 0 "Linie" .. 10 "Text".
enum : uint8_t {
  kShapeLine = 0,
  kShapeFreehand = 1,
  kShapeRect = 2,
  kShapeFilledRect = 3,
  kShapeCircle = 4,
  kShapeFilledCircle = 5,
  kShapeEllipse = 6,
  kShapeFilledEllipse = 7,
  kShapePolyline = 8,
  kShapeFilledPolyline = 9,
  kShapeText = 10,
};

uint8_t& FreehandTool();
COLORREF& PenColor();
uint8_t& ShapeType();

// What the tool windows ask of the main frame: its speed buttons.
class IToolButtons {
 public:
  virtual ~IToolButtons() = default;
  // "Markierer", "Stift" or "Radiergummi".
  virtual void PressToolButton(uint8_t tool) = 0;
  // The black (0) or white (0xFFFFFF) pen.
  virtual void PressPenColourButton(COLORREF colour) = 0;
  virtual void ShowEraserWidth(int32_t width) = 0;
};
void SetToolButtons(IToolButtons* buttons);

void SelectPenTool(uint8_t tool);
void SelectPenColour(COLORREF colour);
// 9..16 gives 16, 17..32 gives 32, anything else 8.
void SetEraserWidth(int32_t width);
int32_t GetEraserWidth();
int32_t GetPenWidth();
bool GetPenWidthAbsolute();

// The zoom ratio of the texts X and Y: both must be numbers of at least
// 0.00001; true and the ratio X / Y, or false and the check's message.
bool ZoomRatioOf(const std::string& x, const std::string& y, double& ratio, std::string& message);
// Stores the texts (cut to 16 characters) and the ratio in the settings
// when both pass the check; false (nothing stored) otherwise.
bool StoreZoomRatio(const std::string& x, const std::string& y, std::string& message);
