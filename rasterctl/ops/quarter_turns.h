// The quarter turns of rasters: the whole raster turned by 90 degrees left or
// right (RotateRaster90) through a turned copy of grey and colour rows
// (RotateColor90Into) or of bilevel rows through the vertical run table
// (RotateMono90Into), the turned and the transposed copy of a bilevel raster
// that recognition uses (CreateRotatedRight, CreateTransposed), and the turn
// of a rectangle of a bilevel raster about its centre (RotateRect90).
//
// A left turn maps pixel (x, y) of a W by H raster to (y, W - 1 - x), a right
// turn to (H - 1 - y, x). Bilevel rows are never expanded as a whole page:
// the turn walks the source's black runs and paints the target in batches of
// runs per row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TFuncList;

// Direction 1 turns left, any other value right.
constexpr int32_t kTurnLeft = 1;

// Turns the whole raster (1, 8 or 24 bits, status 2 or 3): 1; the blank
// target's status (kRasterColourTooLarge when the turned image may not be held
// in memory); kRasterCancelled (the raster unchanged); the undo step's
// failure. Undo caption "Drehen 90 Grad links" / "Drehen 90 Grad rechts".
int32_t RotateRaster90(TCRaster& Raster, int32_t Direction, const TRasterProgress& Progress,
                       TFuncList* UndoList);
// Writes the turned image of an 8- or 24-bit Source into Target (8 or 24
// bits, else kRasterInternalError; status 2, else kRasterImageTooLarge), of
// Source's height by width; Target takes Source's name and palette. 1.
int32_t RotateColor90Into(TCRaster& Source, TCRaster& Target, int32_t Direction);
// The same for a 1-bit Source: 1, kRasterCancelled or the run table's
// kRasterOutOfMemory. Source keeps its rows in any case.
int32_t RotateMono90Into(TCRaster& Source, TCRaster& Target, int32_t Direction,
                         const TRasterProgress& Progress);
// A new 1-bit raster holding the 1-bit Source turned right (CreateRotatedRight)
// or with rows and columns exchanged, target row x column y holding source
// pixel (x, y) (CreateTransposed); it takes Source's name. The result as
// RotateMono90Into's, or the new raster's status.
int32_t CreateRotatedRight(TCRaster& Source, std::unique_ptr<TCRaster>& Target,
                           const TRasterProgress& Progress);
int32_t CreateTransposed(TCRaster& Source, std::unique_ptr<TCRaster>& Target,
                         const TRasterProgress& Progress);
// Turns a rectangle of a 1-bit raster about its centre: the rectangle is
// whitened and its turned copy pasted at TurnedRect, the rectangle with width
// and height exchanged about the same centre. kRasterInternalError for other
// depths; undo code 4 with Caption.
int32_t RotateRect90(TCRaster& Raster, const TRect& Rect, TRect& TurnedRect, int32_t Direction,
                     const TRasterProgress& Progress, const std::string& Caption,
                     TFuncList* UndoList);
