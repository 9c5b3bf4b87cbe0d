// The building blocks of line vectorising (VecFunctions): the black strokes
// of a bilevel raster as line elements (VectorizeLines, through the stroke
// connection of the component extraction; horizontal strokes come from the
// transposed raster), joining collinear pieces (JoinSegments), removing the
// elements that others cover (RemoveCovered), the ink test along a proposed
// element (TraceCoverage), painting elements into a raster (EraseVectors),
// aligning elements to guide lines (SnapToGuides), and VectorizeStrokes,
// which chains them. The module values live in the engine context
// (VecFunctions(engine)).
//
// Every pass over a vector list expects the list sorted by YMin, largest
// first, compares an element only with the elements before it until one
// starts too far below, and answers 1, kRasterCancelled when the progress
// routine asked to stop, or kVectorSwapFailed when the list's swap stream
// failed; on the last two the list is emptied.
#pragma once

#include <cstdint>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"

class TCRaster;
class TRasterEngine;
class TVec;
class TVecList;

// The status of a pass whose vector list could not write its swap stream.
constexpr int32_t kVectorSwapFailed = kRasterDiskFull;

// Constants of JoinSegments (and of the other joins of the vectoriser).
constexpr double JoinResidualLimit = 0.75;
constexpr double JoinWidthRatio = 1.7;

struct TVecFunctionsState {
  // The working copy of the vectorise options.
  TVectorizeOptions VecOptions;
  // The extraction mode of VectorizeLines: 3 plain stroke following, above
  // 99 long runs reduced to their ends (the wall and guide-line passes).
  int32_t StrokeMode = 3;
  // While set, elements at least MinLineLength div 2 long go to layer 0
  // after each line extraction.
  bool LayerByLength = false;
  int32_t MinLineLength = 40;
  // How much wider an element may be than one it covers.
  double WidthTolerance = 2.0;
  // Only elements on layer 6 may be removed as covered.
  bool LayerSixOnly = false;
  double MinArcRadius = 0;
  // The raster on which JoinSegments tests the ink instead of the one it
  // is given: JoinRasterOnce for one call (then cleared), else JoinRaster.
  TCRaster* JoinRasterOnce = nullptr;
  TCRaster* JoinRaster = nullptr;
};

TVecFunctionsState& VecFunctions(TRasterEngine& Engine);

// The residual limits of the stroke fitting and the smallest arc radius
// from the tolerance, free-form and arc diameter options of VecOptions.
void SetFitLimits(TCRaster& Raster);

// The strokes closer to vertical than to horizontal in Clip as line
// elements appended to Vectors, sorted afterwards.
int32_t VectorizeLines(TCRaster& Raster, const TRect& Clip, TVecList& Vectors,
                       const TRasterProgress& Progress);

// Joins pieces that continue each other into lines (with ArcMode into
// arcs), testing the ink over every gap unless NoInkTest.
int32_t JoinSegments(TCRaster& Raster, TVecList& Vectors, bool ArcMode,
                     const TRasterProgress& Progress, bool NoInkTest);

// Removes every element that lies along another within that one's width.
int32_t RemoveCovered(TVecList& Vectors, const TRasterProgress& Progress);

// Whether the raster holds ink along the proposed element from (FromX,
// FromY) to (ToX, ToY): a line (normal NX, NY) walked in steps of a pixel,
// an arc (centre NX, NY, radius Dist) in steps of 1/Dist radians the
// shorter way round; at most MaxGap bad steps in a row, at most Slack
// steps short of the end. The raster's row cache must be open.
bool TraceCoverage(TCRaster& Raster, bool IsArc, int32_t Slack, int32_t MaxGap, double NX,
                   double NY, double Dist, double Width, double FromX, double FromY, double ToX,
                   double ToY);

// Paints the elements of Layer (all when negative) of at least MinLength
// into the raster in Colour (255 white), as chains of filled squares.
void EraseVectors(TCRaster& Raster, uint8_t Colour, TVecList& Vectors, int32_t Layer,
                  double MinLength);
// The squares of one element (the row cache open).
void PaintElement(TCRaster& Raster, uint8_t Colour, const TVec& Element);

// Turns the elements that lie along a guide line onto its direction.
int32_t SnapToGuides(TCRaster& Raster, TVecList& Vectors, TVecList& Guides,
                     const TRasterProgress& Progress, bool SwapGuides);

// Layer 0 for every element at least MinLineLength div 2 long.
void MarkLongLines(TVecList& Vectors);

// Aligns the room chains of the list to the main axes (three rounds of the
// offset alignment in both directions), keeping each chain closed or open.
void RegulariseChains(TCRaster& Raster, TVecList& Vectors);

// The switches of VectorizeStrokes.
struct TStrokeSteps {
  int32_t NoiseSize = 0;
  bool KeepCovered = false;
  bool NoInkTest = false;
  bool NoJoin = false;
  bool NoFilter = false;
  bool NoNoise = false;
  bool NoTranspose = false;
  bool NoSwap = false;
  bool KeepList = false;
};

// Speck removal, the fine filter, lines of the raster and of its transposed
// copy joined and snapped to the guides, covered elements removed. At least
// 0 on success; the first failing step's status (Vectors emptied).
int32_t VectorizeStrokes(TCRaster& Raster, TVecList& Vectors, TVecList* Guides,
                         const TStrokeSteps& Steps, const TRasterProgress& Progress);
