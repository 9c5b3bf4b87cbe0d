// The resampling of rasters: turning by any angle and scaling
// (RotateOrScaleRaster with the transform it sets up), the small-angle turn
// of a bilevel raster in place (function code 7 of ApplyMonoFunction), the
// Helmert transformation fitted to point pairs (code 12), the copy of a
// raster through the calibration of the vector model (CalibrateRaster) and
// the filling of the holes a colour calibration leaves (FillHolesColor).
//
// Grey and colour rasters are resampled backwards: every target pixel looks
// up its source position (bilinear for grey rasters with the identity grey
// palette, nearest pixel for every other one). Bilevel rasters are mapped
// forwards through their black runs into the target's row cache, and the
// holes that leaves are closed afterwards (CloseGaps); they are never
// expanded as a whole.
//
// Rows are always fetched through the raster's row loading, so a raster
// whose rows live in its row file (status 3) is scaled and calibrated from
// its file; the turn of such a grey or colour raster, which would read its
// rows in any order, answers kRasterImageTooLarge, as does every operation on
// a raster whose rows were not read.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_types.h"

class TCRaster;
class TFuncList;
class TRasterEngine;

// The affine transform of the resampling: target x = A x + B y + Tx, target
// y = C x + D y + Ty, into a target of NewWidth x NewHeight. One per engine:
// each operation sets it before use and the routines it calls read it.
struct TAffineTransform {
  double Tx = 0, A = 1, B = 0;
  double Ty = 0, C = 0, D = 1;
  int32_t NewWidth = 1, NewHeight = 1;

  double TransformX(double X, double Y) const { return A * X + B * Y; }
  double TransformY(double X, double Y) const { return C * X + D * Y; }
  // |Tx|, |Ty|, |B|, |C|, |A - 1| and |D - 1| all below 1e-9.
  bool IsIdentity() const;
};
TAffineTransform& AffineTransform(TRasterEngine& Engine);

enum : int32_t {
  kTurnKeepArea = 0,   // target size W x W / turned extent (and likewise H)
  kTurnExtent = 2,     // target size: the turned extent
  kScaleByFactors = 3  // scaling by ScaleX and ScaleY
};

// Scales (mode 3, the absolute values of ScaleX horizontally and ScaleY
// vertically) or turns the raster by Angle degrees (a positive angle turns
// counter-clockwise on the screen; mode 2 grows the target to the turned
// extent, mode 0 as kTurnKeepArea, any other mode keeps the size). Undo code
// 0 with Caption. 1; nothing to do (the recorded step stays, the raster is
// not marked changed): 1; the target's status (kRasterColourTooLarge),
// kRasterCancelled, kRasterImageTooLarge as the file comment says, or the
// undo step's failure: the raster unchanged.
int32_t RotateOrScaleRaster(TCRaster& Raster, int32_t Mode, const TRasterProgress& Progress,
                            double ScaleX, double ScaleY, double Angle, const std::string& Caption,
                            TFuncList* UndoList);
// Fill the engine's transform: Tx = Ty = B = C = 0, A = |ScaleX|, D =
// |ScaleY| and the target size rnd(factor x size), at least 1.
void SetScaleTransform(TCRaster& Raster, double ScaleX, double ScaleY);
// The turn by Angle degrees about the centre, with the target size of Mode.
void SetRotateTransform(TCRaster& Raster, int32_t Mode, double Angle);
// Applies the engine's transform from Source into the blank Target (same
// depth): backwards for grey and colour targets (Source status 2), forwards
// through the black runs for bilevel ones, then CloseGaps with
// CloseGapsAfter. 1, kRasterCancelled or kRasterImageTooLarge.
int32_t ResampleInto(TCRaster& Target, TCRaster& Source, bool CloseGapsAfter,
                     const TRasterProgress& Progress);
// Turns a bilevel raster (status 2) in place by a small angle (degrees),
// keeping its size; 1 without change for an angle of 0. 1 or
// kRasterCancelled.
int32_t RotateSmallAngle(TCRaster& Raster, const TRasterProgress& Progress, double Angle);
// The least-squares similarity transform that maps source points 1..Count of
// Points onto target points Count + 1..2 Count (record 0 is not used),
// applied to the bilevel raster (status 2). 1, kRasterCancelled (the raster
// as it was), kRasterInternalError for degenerate points or too short a
// table, or the blank copy's status.
int32_t HelmertTransform(TCRaster& Raster, const TAffinArray& Points, int32_t Count,
                         const TRasterProgress& Progress);
// Copies Source into the prepared Target through the installed calibration
// mapping (calibration_mapping.h): bilevel sources by painting each black
// pixel at its mapped position (then CloseGaps), grey and colour sources
// pixel by pixel into an 8- or 24-bit Target of status 2 that takes Source's
// palette (its last row and column receive nothing; FillHolesColor twice
// after). 1, kRasterCancelled, kRasterInternalError (no mapping installed, an
// unsuited target), kRasterImageTooLarge (rows not in memory).
int32_t CalibrateRaster(TCRaster& Source, TCRaster& Target, const TRasterProgress& Progress);
// Fills single background pixels of an 8/24-bit raster (status 2) from their
// left or upper neighbour where both neighbours across them are not
// background. 1, kRasterInternalError (depth) or kRasterImageTooLarge.
int32_t FillHolesColor(TCRaster& Raster);
