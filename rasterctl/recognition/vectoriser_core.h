// The vectoriser core: the passes that turn the raw line pieces of
// VectorizeStrokes into a drawing. TrimEnds takes line ends back to the ink,
// JoinArcs joins pieces into arcs and circles, JoinDashes dashes into dashed
// lines, ConnectElements extends or trims lines to their intersections,
// CloseGaps bridges small inked gaps between line ends and their
// neighbours, and VectorizeCorePass runs them in their order. Each pass
// works on a list sorted by YMin, largest first, and answers as the passes
// of vector_geometry.h do (1, kRasterCancelled, kVectorSwapFailed; the list
// emptied on failure).
//
// Layers of the core: 1 plain lines, 2 dash pieces, 3 and 8 joined dashed
// lines, 6 the gap closing of the fast vectoriser, 10 and 11 new elements
// inside and outside the kept room polygons, 0 guide lines.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TTopList;
class TVecList;

int32_t TrimEnds(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress);
int32_t JoinArcs(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress);

// Layers of JoinDashes; a layer below 0 stands for none.
struct TDashLayers {
  int32_t Seed = 2;
  int32_t Seed2 = -1;
  int32_t Partner = 1;
  int32_t Partner2 = -1;
  int32_t Result = 8;
  bool SeedOnly = false;
};
int32_t JoinDashes(TCRaster& Raster, TVecList& Vectors, const TDashLayers& Layers,
                   const TRasterProgress& Progress);

// Modes 1 to 6: 1 both ends to the point, 2 an end to a point within the
// other element, 3 both ends when both reach; 4, 5 and 6 those of 1, 1 and
// 2 for nearly perpendicular pairs (4 only for pairs at least 20 pixels
// long). WidthRatio: the largest ratio of the two widths (65535: any).
int32_t ConnectElements(TCRaster& Raster, TVecList& Vectors, int32_t Mode,
                        const TRasterProgress& Progress, double WidthRatio);
// The joins of the vectorisers, each followed by RemoveCovered: modes 4
// and 5 (with JoinWidthRatio) when AlongGuides, mode 6 twice when
// OntoGuides, then modes 1 (with JoinWidthRatio), 2 and 3. The list has its
// neighbour records (TVecList::CreateCuts); the first failing pass ends it.
struct TJoinSteps {
  bool AlongGuides = false;
  bool OntoGuides = false;
};
int32_t JoinElements(TCRaster& Raster, TVecList& Vectors, const TJoinSteps& Steps,
                     const TRasterProgress& Progress);
int32_t CloseGaps(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress);

// Puts every element that lies in a small component of Components on layer
// 2 when its component holds only it (a dash), else on layer 3.
int32_t MarkVectorsInComponents(TCRaster& Raster, TVecList& Vectors, TTopList& Components,
                                const TRasterProgress& Progress);

// The whole core on the work raster: the kept room polygons (may be null)
// erased first and their surroundings sorted onto layers 10 and 11, the
// guide lines (may be null) of the intensive mode snapped to.
int32_t VectorizeCorePass(TCRaster& Raster, TVecList& Result, TVecList* Kept,
                          const TRasterProgress& Progress, TVecList* Guides);
