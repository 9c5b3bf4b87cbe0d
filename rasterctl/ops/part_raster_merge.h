// Taking the floating part raster over into its raster: the six merge modes
// for bilevel rasters (MergePartRasterMono, through PasteMonoRasterCut) and
// for 8- and 24-bit rasters of equal depth (MergePartRasterColor, through
// the region copy), with the cut line of modes 3 to 5 (TCutLine); and the
// bilevel paste of a bitmap and copy into one (PasteBitmapMono,
// MonoRectToBitmap), with Qt images as the bitmaps.
//
// Modes: 0 transparent (the part's dark pixels are added), 1 on top, 2
// below (only with Extend: the part is added outside the overlap Rect), 3, 4
// and 5 as 1 on the part's side of a vertical, horizontal or oblique cut
// line; modes above 5 do nothing.
#pragma once

#include <QImage>
#include <cmath>
#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"

class TCRaster;
class TFuncList;

// The cut line through (left, top) and (right, bottom) of a rectangle and
// the side of a reference point.
class TCutLine {
 public:
  // False when the points lie less than 0.1 pixel apart or the reference
  // point lies on the line.
  bool Set(const TRect& Line, double RefX, double RefY);
  // (X, Y) lies on the other side of the line than the reference point.
  bool IsCutSide(double X, double Y) const { return (nx_ * X + ny_ * Y - d_) * side_ < 0; }
  bool Horizontal() const { return std::abs(nx_) < 1e-9; }
  bool Vertical() const { return std::abs(ny_) < 1e-9; }
  const TRect& Line() const { return line_; }

 private:
  double nx_ = 0, ny_ = 0, d_ = 0, side_ = 0;
  TRect line_{};
};

// Pastes the bilevel Part into the bilevel Target with its top left corner
// at (X, Y), clipped to Target, in mode 0, 1 or 3 to 5 (with CutLine; an
// invalid or missing line turns 3 to 5 into 1).
void PasteMonoRasterCut(TCRaster& Target, TCRaster& Part, int32_t X, int32_t Y, int32_t Mode,
                        const TRect* CutLine);
// 1; kRasterInternalError without a part raster or for other depths; a
// failing mode 2 step (kRasterRectTooSmall below 8 pixels, the undo step's
// failure), which clears the raster's own undo list.
int32_t MergePartRasterMono(TCRaster& Raster, int32_t Mode, const TRect* CutLine, bool Extend,
                            const TRect& Rect);
// The same for 8/24-bit rasters of equal depth (kRasterInternalError
// otherwise; kRasterImageTooLarge when either holds its rows in a file).
int32_t MergePartRasterColor(TCRaster& Raster, int32_t Mode, const TRect* CutLine, bool Extend,
                             const TRect& Rect);
// Pastes a bilevel image (black where its pixels are dark) opaquely at the
// rectangle's top left corner; undo code 0 with Caption. 1 or the step's
// failure.
int32_t PasteBitmapMono(TCRaster& Raster, const QImage& Bitmap, const TRect& Rect,
                        const std::string& Caption, TFuncList* UndoList);
// The bilevel pixels of Rect (outside the raster: white) as a bilevel image
// of the rectangle's size. 1.
int32_t MonoRectToBitmap(TCRaster& Raster, QImage& Bitmap, const TRect& Rect);
