// The three raster analyses behind the editor's alignment, merging and
// calibration commands: the skew of a scanned drawing from its lines
// (DetectSkew) or, failing that, from its text rows (DetectSkewFromText);
// two matching point pairs between a raster and its part raster
// (RegisterImages); and the automatic calibration, which measures the line
// directions in a grid of cells and fits calibration crosses from them
// (MeasureCellAngles, AutoCalibrate).
//
// A skew is the angle in degrees by which the page must be turned to
// stand straight (counter-clockwise on the screen for a positive angle, as
// the raster engine's turns count), kNoSkew when none is found.
#pragma once

#include <array>
#include <cstdint>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/recognition_interface.h"

class TCRaster;
class TCrossList;
class TGeoRef;
class TVecList;

constexpr double kNoSkew = 65535.0;
// The status of a registration that found no two matching pairs.
constexpr int32_t kRegistrationFailed = kRasterRegistrationFailed;

struct TStraighteningState {
  // The processor-time limits of the line search of DetectSkew (seconds)
  // with an area and over the whole raster; 0 searches without a limit,
  // so that the result does not depend on the machine.
  double AreaTimeLimit = 0.5;
  double WholeTimeLimit = 2.0;
  // MeasureCellAngles: 0..15 from the raster's lines, 16..31 from the
  // transposed raster's, 32..47 from both.
  std::array<double, 48> CellAngles{};
};
TStraighteningState& StraighteningState(TRasterEngine& Engine);

// The skew from the lines outside Area (the four strips of the raster
// around it; without an area the whole raster) that deviate at most
// MaxSkew degrees from the vertical or the horizontal (the transposed
// raster's vertical lines). Lines (may be null) receives them, the
// horizontal ones in the transposed raster's frame.
double DetectSkew(TCRaster& Raster, TVecList* Lines, const TRect* Area, double MaxSkew);
// The skew from the text rows of the page (within 5 degrees).
double DetectSkewFromText(TCRaster& Raster, TVecList* Lines);

// Two point pairs of features that the raster and its part raster share
// (black components for Colour 0, white ones for 255, both between): 1,
// with Rotated set when the pairs show a turn or a scale; kRegistrationFailed
// without a part raster or when no two pairs agree.
int32_t RegisterImages(TCRaster& Raster, TPartRasterMatch& PairA, TPartRasterMatch& PairB,
                       bool& Rotated, uint8_t Colour);

// The main directions of the raster's lines (Rounds rounds of the axis
// alignment, at most 16) into CellAngles. The status of the vectorising.
int32_t MeasureCellAngles(TCRaster& Raster, int32_t Rounds, const TRasterProgress& Progress);
// A cross from the rounded raster point to the rounded target point (hidden,
// its target the target pixel's world position).
void AddCalibrationCross(TCrossList& List, const TGeoRef* GeoRef, double X1, double Y1, double X2,
                         double Y2);
// Fits the crosses into the georeference with Terms terms; on success the
// raster is marked changed. The cross list is emptied in any case. True
// when the fit was made.
bool ApplyCalibration(TCRaster& Raster, TGeoRef& GeoRef, TCrossList& Crosses, int32_t Terms);
// The automatic calibration with a model of Terms terms (2, 3, 4, 9 or
// 16): a grid of 6 x 3 cells (6 x 4 for 16 terms; turned for a portrait
// raster), the deviation of each cell's lines, one cross per cell. A status.
int32_t AutoCalibrate(TCRaster& Raster, TGeoRef& GeoRef, TCrossList& Crosses,
                      const TRasterProgress& Progress, int32_t Terms);
