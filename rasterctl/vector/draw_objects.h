// The drawing overlay of the editor: TDrawObj, one transient mark over the
// raster (the raster's frame, the marked area, rubber-band lines, point
// marks) in raster pixels, and TDrawList, the list of them that the raster
// engine's paint draws after the raster with the zoom and scroll offset.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"

class IVectorPainter;

// Kinds of marks.
enum : uint8_t {
  kDrawRect = 0,
  kDrawLine = 1,
  kDrawFramedCross = 2,
  kDrawLargeCross = 3,
  kDrawSmallFramedCross = 4,
  kDrawDiamond = 5,
};

// Pen styles and mix modes as the callers give them.
constexpr int32_t kPenSolid = 0;
constexpr int32_t kPenDotted = 2;
constexpr int32_t kMixNotXorPen = 10;
constexpr int32_t kMixCopyPen = 13;

struct TDrawObj {
  uint8_t Kind = kDrawRect;
  TRect Rect{0, 0, 0, 0};  // raster pixels
  COLORREF Color = 0;
  int32_t PenStyle = kPenSolid;
  int32_t RasterOp = kMixCopyPen;
  int32_t LimitX = 0;  // the visible area in screen pixels
  int32_t LimitY = 0;

  void Draw(IVectorPainter& painter, int32_t off_x, double zoom, int32_t off_y) const;
};

class TDrawList {
 public:
  void SetLimits(int32_t width, int32_t height) { limit_x_ = width, limit_y_ = height; }
  void AddObject(uint8_t kind, const TRect& rect, int32_t raster_op, int32_t pen_style,
                 COLORREF color);
  void Clear() { objects_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(objects_.size()); }
  const TDrawObj& Get(int32_t index) const { return objects_.at(static_cast<size_t>(index)); }
  void DrawAll(IVectorPainter& painter, int32_t off_x, double zoom, int32_t off_y) const;
  // True when every object is black (also for an empty list).
  bool AllBlack() const;

 private:
  std::vector<TDrawObj> objects_;
  int32_t limit_x_ = 0, limit_y_ = 0;
};
