// The shapes that the digitiser's capture tools build from clicked points
// (1-based point arrays, at most 1024 points; a point of kind 2 is an arc
// point): a room polygon snapped onto the lines of the drawing
// (CaptureRoom), an arc or circle as a chain of lines (CaptureArc), a circle
// (CaptureCircle), the drawing's main direction from two points
// (SetDrawingAngleFromPoints), and the mask that keeps only a band around a
// clicked outline (DrawPolygonMask). New shapes get the digitiser's capture
// layer and a chain number of their own.
#pragma once

#include <cstdint>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_types.h"

class TCRaster;
class TVecList;

// Keeps only the black pixels of Raster within HalfWidth of the closed
// polygon through the points (given in the coordinates of the raster Area
// was cut from; Area's origin is taken off).
void DrawPolygonMask(TCRaster& Raster, const TAffinArray& Points, int32_t Count, int32_t HalfWidth,
                     const TRect& Area);

// The options of a room capture.
struct TCaptureOptions {
  bool Ortho = false;      // "Ortho (x,y)": sides turned onto the main axes
  bool OrthoFree = false;  // "Ortho frei": sides snapped to the axes and diagonals
  bool Contour = false;    // the drawing's contours are snapped to
  bool UseRaster = true;   // "Auf Raster": the sides snap to the drawing's lines
  bool Complete = false;   // two or three corners of a rectangle are completed
  bool Closed = true;
};

// The room outline through the points into Result; Work (may be null)
// receives the candidate lines found in the drawing, AuxLines (may be null)
// holds the auxiliary lines that sides snap to as well.
void CaptureRoom(TCRaster& Raster, TVecList* Work, TVecList* AuxLines,
                 const TCaptureOptions& Options, int32_t Count, TAffinArray& Points,
                 TVecList& Result);
// The main direction from point Index to Point (stored as point Index + 1);
// with FromRoom the direction of the side captured through them. The angle
// in radians as the vector model keeps it.
double SetDrawingAngleFromPoints(TCRaster& Raster, TVecList* AuxLines, bool Ortho, bool FromRoom,
                                 int32_t Index, TAffinArray& Points, const TAffinPoint& Point);
// The circle through the points as a chain of lines (the arc from the first
// point over the second to the last, or with FullCircle the whole circle;
// with Closed or FullCircle closed, on the capture layer with a chain
// number). False when no circle fits.
bool CaptureArc(TCRaster& Raster, TVecList& Result, const TAffinArray& Points, bool Closed,
                bool FullCircle, int32_t Count);
// Mode 1: the circle through the points (three at least); 2: the circle of
// centre and radius point. With Snap on a bilevel raster it is moved onto
// the best matching circle of the drawing (nothing is added when none
// matches). False when nothing was added.
bool CaptureCircle(TCRaster& Raster, TVecList& Result, int32_t Mode, bool Snap, int32_t Count,
                   const TAffinArray& Points);
