// The entry points of vectorising that the editor's commands call: the
// vectorise run (VectorizeRaster, with text recognition and the guide-line
// pass of the intensive mode), the guide-line pass, the fast vectoriser, and
// the click tools that snap a point to a line, a white hole or a line
// crossing of the drawing. Points and rectangles are in raster pixels; a
// snap answers kNoSnap when it finds nothing, a rectangle with left = right
// and top = bottom for a point, otherwise the line from (left, top) to
// (right, bottom).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TTextList;
class TVecList;

constexpr TRect kNoSnap{-65535, 0, 0, 0};

// The vectorise run over the raster into Result (emptied by the run) and,
// with WithText, the recognised texts into Texts. Kept: the digitiser's room
// polygons (may be null). A status: 1, or the first failing step's.
int32_t VectorizeRaster(TCRaster& Raster, TVecList& Result, TVecList* Kept,
                        const TRasterProgress& Progress, bool WithText, bool WithVectors, bool Fast,
                        TTextList& Texts);
// The long lines of the raster, outlines of thick strokes included, as
// guide lines on layer 0.
int32_t GuideLinePass(std::unique_ptr<TVecList>& Guides, TCRaster& Raster,
                      const TRasterProgress& Progress);
// Lines, arcs and circles without the slower passes; Simple leaves out the
// meeting at intersections and the gap closing.
int32_t FastVectorize(TCRaster& Raster, TVecList& Result, TTextList& Texts,
                      const TRasterProgress& Progress, bool Simple);

// The longest line (at least 32 pixels) through the point within
// max(HitFactor x width, 3), followed along the ink; Lines (may be null)
// receives what was vectorised in the square of Radius around the point.
TRect SnapLineAtPoint(TCRaster& Raster, TVecList* Lines, POINT Point, double HitFactor,
                      int32_t Radius);
// The centre of the most nearly square white hole (4 to 33 pixels) in the
// square.
TRect SnapToHole(TCRaster& Raster, POINT Point, int32_t Radius);
// The crossing of two lines of the square nearest to the point, at most 32
// pixels from it; Contour: of the drawing's contours.
TRect SnapToCrossing(TCRaster& Raster, TVecList* Lines, POINT Point, bool Contour, int32_t Radius);
// Mode 2: SnapToHole; 3: SnapToCrossing; otherwise the crossing of a
// vertical and a horizontal line nearest to the point.
TRect SnapPointToRaster(TCRaster& Raster, TVecList* Lines, POINT Point, bool Contour, int32_t Mode,
                        int32_t Radius);
