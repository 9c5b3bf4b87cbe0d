// The geometry operations of grey and colour rasters that move or
// complement pixels without computing new colours: invert, mirror on the
// horizontal or the vertical axis, turn by 180 degrees, clear a rectangle;
// and for rasters of every depth the crop and the change of the canvas size.
// The black-and-white forms of invert, fill, mirror and the 180-degree turn
// are function codes of ApplyMonoFunction (mono_functions.h), the quarter
// turns are in quarter_turns.h.
//
// Rectangles are inclusive; a given rectangle is normalised and clamped to
// the raster, a missing one (null) stands for the whole raster. An operation
// given an undo list records its step first and ends with FinishRasterOp,
// which drops the step when the operation failed.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TFuncList;

// Complements a 4/8-bit raster's palette (no row changes; status 2 or 3) or
// every byte of a 24-bit raster (status 2, else kRasterImageTooLarge);
// kRasterInternalError for 1 bit. 1 without undo list, else the step's
// state. Caption "Invertieren", code 0.
int32_t InvertColorRaster(TCRaster& Raster, TFuncList* UndoList);
// The common worker of the three below (8 and 24 bits, else
// kRasterInternalError; status 2, else kRasterImageTooLarge): exchanges the
// rows of the rectangle top for bottom and/or reverses the pixel order of
// each of its rows.
int32_t MirrorColorRect(TCRaster& Raster, const TRect* Rect, bool ExchangeRows, bool ReverseRows,
                        TFuncList* UndoList);
// Caption "Spiegeln Horizontale Achse", code 2.
int32_t MirrorColorHorizontal(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList);
// Caption "Spiegeln Vertikale Achse", code 3.
int32_t MirrorColorVertical(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList);
// Caption "Drehen 180 Grad", code 6.
int32_t RotateColor180(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList);
// Fills a rectangle of an 8/24-bit raster (status 2) with the background
// (Value 0) or with bytes 255 (Value 255): the background index (255 for 24
// bits) or-ed with Value. Caption "Löschen", code 24.
int32_t ClearRectColor(TCRaster& Raster, const TRect* Rect, uint8_t Value, TFuncList* UndoList);
// Replaces the raster by the content of the rectangle (which may reach
// outside: that part is white) and moves the part raster's rectangle with
// it; no undo step. 1, or the copy's status (kRasterColourTooLarge).
int32_t CropToRect(TCRaster& Raster, const TRect& Rect);
// Gives the raster the rectangle's size (not clamped: it may reach beyond
// the raster), keeping the content that falls inside it at its place and
// bytes 255 around it. Code 0 with Caption. 1, or the new raster's status.
int32_t ResizeCanvas(TCRaster& Raster, const TRect& Rect, const TRasterProgress& Progress,
                     const std::string& Caption, TFuncList* UndoList);
