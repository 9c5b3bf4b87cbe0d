#include "rasterctl/editor/tool_palette.h"

#include <algorithm>

#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"

namespace {

IToolButtons* tool_buttons = nullptr;

}  // namespace

uint8_t& FreehandTool() {
  static uint8_t tool = kToolMarker;
  return tool;
}

COLORREF& PenColor() {
  static COLORREF colour = 0;
  return colour;
}

uint8_t& ShapeType() {
  static uint8_t shape = kShapeLine;
  return shape;
}

void SetToolButtons(IToolButtons* buttons) {
  tool_buttons = buttons;
}

void SelectPenTool(uint8_t tool) {
  FreehandTool() = tool;
  if (tool_buttons && tool <= kToolEraser) tool_buttons->PressToolButton(tool);
}

void SelectPenColour(COLORREF colour) {
  PenColor() = colour;
  if (tool_buttons && (colour == 0 || colour == 0xFFFFFF))
    tool_buttons->PressPenColourButton(colour);
}

void SetEraserWidth(int32_t width) {
  const int32_t stored = width >= 9 && width <= 16 ? 16 : width >= 17 && width <= 32 ? 32 : 8;
  RasterEngine().RasterSettings.EraserWidth = stored;
  if (tool_buttons) tool_buttons->ShowEraserWidth(stored);
}

int32_t GetEraserWidth() {
  return RasterEngine().RasterSettings.EraserWidth;
}
int32_t GetPenWidth() {
  return RasterEngine().RasterSettings.PenWidth;
}
bool GetPenWidthAbsolute() {
  return RasterEngine().RasterSettings.PenWidthAbsolute;
}

bool ZoomRatioOf(const std::string& x, const std::string& y, double& ratio, std::string& message) {
  try {
    const double vx = CheckEditFloatMin(x, "Zoomfaktor", 0.00001);
    const double vy = CheckEditFloatMin(y, "Zoomfaktor", 0.00001);
    ratio = vx / std::max(0.00001, vy);
    return true;
  } catch (const TEditConversionError& error) {
    message = error.what();
    return false;
  }
}

bool StoreZoomRatio(const std::string& x, const std::string& y, std::string& message) {
  double ratio = 1;
  if (!ZoomRatioOf(x, y, ratio, message)) return false;
  TRasterSettings& s = RasterEngine().RasterSettings;
  s.ZoomXText = x.substr(0, 16);
  s.ZoomYText = y.substr(0, 16);
  s.ZoomXY = ratio;
  return true;
}
