// The numbered functions of black-and-white (1-bit) rasters behind one entry
// point, ApplyMonoFunction, which also restricts a function to a rectangle
// or a polygon and records the undo step; and the functions themselves: the
// fine filter (FilterFine), erosion and dilation steps (ErodeDilate), the
// contours (MonoContours), the closing of gaps (CloseGaps), and the mask and
// intersection that recognition uses (ErodeDilateAndMask, IntersectBlack).
//
// Erosion takes black shapes back by one pixel per step (a pixel turns white
// when a pixel of its 3 by 3 square is white), dilation grows them. Outside
// the raster counts as black during an erosion and white during a dilation,
// so the image border neither eats nor grows the picture. The functions work
// on the stored rows, expanding at most a few rows at a time.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_types.h"

class TCRaster;
class TFuncList;

// The function codes of ApplyMonoFunction.
enum : int32_t {
  kMonoInvert = 0,
  kMonoFill = 1,           // Value: the fill byte (255 white, 0 black)
  kMonoMirrorRows = 2,     // on the horizontal axis
  kMonoMirrorColumns = 3,  // on the vertical axis
  kMonoTurn180 = 6,
  kMonoSmallAngle = 7,  // the small-angle turn (resampling)
  kMonoFilterFine = 8,
  kMonoErodeDilate = 9,   // Value and Flags: the steps of the four phases
  kMonoContours = 10,     // Value as for code 9
  kMonoRemoveSpots = 11,  // Value: size limit; low byte of Flags: 0 black, 255 white
  kMonoHelmert = 12,      // the Helmert transformation (resampling)
  kMonoComponentFill = 13,
  kMonoComponentType14 = 14,
  kMonoCloseGaps = 15,
};

// The arguments of the two resampling codes: the angle of code 7 (degrees)
// and the point pairs of code 12 (records 1..Count the source points,
// Count + 1..2 Count the target points).
struct TMonoResampleArguments {
  double Angle = 0;
  const TAffinArray* Points = nullptr;
  int32_t Count = 0;
};

// Runs function Code on the raster (1 bit, else kRasterInternalError), on a
// copy of Rect when one is given (pasted back on success, through the
// polygon of EdgeList and OutlineList when EdgeList holds 3 edges or more).
// With an undo list a step with Caption and operation code Code is recorded
// first; a failed whole-raster function is restored from it, a failed
// rectangle function (which changed only its copy) drops it. Codes 4, 5 and
// above 15 do nothing (1); codes 7 and 12 take their arguments from
// Resample (kRasterInternalError without), codes 11, 13 and 14 give
// recognition's answer.
int32_t ApplyMonoFunction(TCRaster& Raster, int32_t Code, int32_t Value, int32_t Flags,
                          const TRect* Rect, const TRectList* OutlineList,
                          const TRectList* EdgeList, const TRasterProgress& Progress,
                          const std::string& Caption, TFuncList* UndoList,
                          const TMonoResampleArguments* Resample = nullptr);

// The 3 by 3 rule filter that smooths edges, fills one-pixel notches and
// keeps one-pixel bridges (code 8): 1, or kRasterCancelled.
int32_t FilterFine(TCRaster& Raster, const TRasterProgress& Progress);
// Erosion and dilation steps (code 9): Steps holds the erosion steps of
// phase 1 (low 16 bits) and the dilation steps of phase 2 (high 16 bits),
// MoreSteps those of phases 3 and 4. Rasters of fewer than 3 rows are left
// alone. 1, or kRasterCancelled (the rows of the stopped step done so far
// keep their new content). Sets FFilterRatio.
int32_t ErodeDilate(TCRaster& Raster, int32_t Steps, int32_t MoreSteps,
                    const TRasterProgress& Progress);
// The band that the erosion steps of Steps take off every black shape
// (code 10), through the raster's own undo list.
int32_t MonoContours(TCRaster& Raster, int32_t Steps, const TRasterProgress& Progress);
// Closes white holes of one pixel between black pixels above and below or
// left and right (code 15): 1, or kRasterCancelled after the last row.
int32_t CloseGaps(TCRaster& Raster, const TRasterProgress& Progress);
// Morphs Work (ErosionSteps, then DilationSteps) and whitens the raster
// wherever Work is then black. 1.
int32_t ErodeDilateAndMask(TCRaster& Raster, TCRaster& Work, int32_t ErosionSteps,
                           int32_t DilationSteps);
// The raster keeps black only where Other is black too: 1, or
// kRasterCancelled.
int32_t IntersectBlack(TCRaster& Raster, TCRaster& Other, const TRasterProgress& Progress);
