// The filters of 8-bit grey and colour rasters: the 3 by 3 and 5 by 5 mean
// filters (GreyMean3, GreyMean5), the grey-level contours (GreyContours with
// its 3 by 3 passes, NeighbourhoodPass), the removal of dark spots
// (RemoveSpotsColor) and the span painting of grey rows (FillGreySpan).
// Their black-and-white counterparts are the functions of mono_functions.h.
//
// An 8-bit grey raster has the identity grey palette: 0 black, 255 white.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TFuncList;

// Mean filters of 8-bit grey rasters (else kRasterFileNotFound, the "not a
// grey raster" code): each pixel off the border becomes the rounded mean of
// its 3 by 3 (5 by 5) square of unfiltered values; the border keeps its
// values. Rasters of fewer rows than the window are left alone. With Levels
// the 5 by 5 means are reduced to that many levels. 1.
int32_t GreyMean3(TCRaster& Raster);
int32_t GreyMean5(TCRaster& Raster, int32_t Levels);

// The 3 by 3 kernels of the contour passes.
enum class TNeighbourhood { Mean, Edges, Spurs, Corners, CornersReversed };
// Replaces every pixel off the border of the 8-bit raster by the kernel's
// function of its unfiltered 3 by 3 neighbourhood; the border becomes 255.
// 1.
int32_t NeighbourhoodPass(TCRaster& Raster, TNeighbourhood Kernel);
// Contours of a 4/8/24-bit raster (status 2, else kRasterImageTooLarge;
// kRasterInternalError for 1 bit) as grey levels. Undo caption "Konturen
// bilden", code 10.
int32_t GreyContours(TCRaster& Raster, TFuncList* UndoList);
// Removes dark spots (components of grey values Low..High smaller than Size
// pixels, found on a grey copy by recognition's component routine) from a
// colour or grey raster, painting them with the background; a raster that is
// not 8-bit is first reduced to 8 bits with a dithered palette. Undo code 11.
int32_t RemoveSpotsColor(TCRaster& Raster, int32_t Size, int32_t Low, int32_t High,
                         const TRasterProgress& Progress, const std::string& Caption,
                         TFuncList* UndoList);
// Sets columns X0..X1 (clamped) of row Row of an 8-bit raster (status 2) to
// Value. With TrimEdges the pixels beside the span are walked outward while
// they grow lighter, stopping at StopValue, after 255 or Value; on the way
// pixels lighter than WhiteThreshold become 255.
void FillGreySpan(TCRaster& Raster, int32_t X0, int32_t X1, int32_t Row, uint8_t Value,
                  bool TrimEdges, uint8_t StopValue = 0, uint8_t WhiteThreshold = 255);
