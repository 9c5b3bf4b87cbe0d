// The skew measurement of black-and-white pages (DetectSkewAngle in a
// rectangle, DetectSkewAngleGlobal over the whole page): the angle at which
// the rows of the page's black runs, sheared by it, pile up into the
// sharpest horizontal profile (text lines, table rules, drawing edges).
//
// The answer is the angle in degrees by which the page must be turned
// (counter-clockwise on the screen for a positive angle, as the turns of
// resampling.h count) to stand straight; kNoSkewAngle when the area holds
// too little black or no angle stands out.
#pragma once

#include <cstdint>

#include "rasterctl/core/geometry.h"

class TCRaster;

constexpr double kNoSkewAngle = 65535.0;

// Searches -Limit..Limit degrees (Limit clamped to 0.1..45) in the 1-bit
// raster's rectangle (clamped to the raster).
double DetectSkewAngle(TCRaster& Raster, const TRect& Rect, double Limit);
// The same over the whole raster within 5 degrees.
double DetectSkewAngleGlobal(TCRaster& Raster);
