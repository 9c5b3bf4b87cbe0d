// The special vectorise runs of plans: walls (the wall thickness measured
// between two clicked points, MeasureWalls, then VectorizeWalls: the walls'
// outlines on layer 6 and the rest of the drawing vectorised as usual), the
// floor plan around the room polygons already digitised ("FM-
// Vektorisierung", VectorizeFloorPlan: new elements sorted onto layers by
// the polygons, dense hatching turned into hatch lines) and the hatch-only
// run ("nur Schraffur", VectorizeHatchOnly).
#pragma once

#include <cstdint>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/recognition/recognition_interface.h"

class TCRaster;
class TTextList;
class TTopList;
class TVecList;

// The message of a wall run that found no wall.
extern const char* const kWallNotFoundText;  // "Mauer nicht erkannt."

struct TWallVectorisingState {
  // Set while a floor-plan or hatch run is working.
  bool Vectorising = false;
};
TWallVectorisingState& WallVectorisingState(TRasterEngine& Engine);

// The measurement of the wall in Area (raster pixels): 1, or
// kRasterInternalError without an area (nothing changed). Result is
// emptied; it only serves as the working list.
int32_t MeasureWalls(TCRaster& Raster, TVecList& Result, const TRect* Area,
                     TWallResult& Measurement);
// Erodes until the ratio of stored bytes before and after a step settles
// (at most MaxSteps steps counted): the number of steps. UndoMode 0 keeps
// every erosion made, 1 gives the raster back as it was, 2 keeps all but
// the last.
int32_t ErodeUntilStable(TCRaster& Raster, int32_t UndoMode, int32_t MaxSteps);
// The long axis-parallel lines of a hatched wall, painted white into Copy
// so that the hatching between them goes.
int32_t WallGuides(TCRaster& Raster, TCRaster& Copy, TVecList& Scratch,
                   const TRasterProgress& Progress, double LongestLine);
// The walls of the measured type: their outlines on layer 6 and, with
// Revectorise, the rest of the drawing after them. kRasterInternalError
// for a measurement without wall; a failing wall pass shows "Mauer nicht
// erkannt." (not after an abort) and answers its status.
int32_t VectorizeWalls(TCRaster& Raster, TVecList& Result, TTextList& Texts,
                       const TRasterProgress& Progress, bool WithText, bool Revectorise,
                       const TWallResult& Measurement);

// The floor plan around the kept room polygons (layers 4, 5, 7 and 8).
int32_t VectorizeFloorPlan(TCRaster& Raster, TVecList& Result, TVecList& Kept,
                           const TRasterProgress& Progress);
// Counts the elements inside each dense component; a component holding
// enough of them is a hatched area (class mark 3 in SpoolPos, else 4) and
// the elements inside it go. 1, or kRasterCancelled.
int32_t ClassifyByComponents(TVecList& Vectors, TTopList& Components, int32_t Reach,
                             const TRasterProgress& Progress);
// The elements (midpoint) and components (box centre) inside a closed kept
// chain of ChainLayer get InsideLayer, the others OutsideLayer; a layer
// below 0 leaves it unchanged. Nothing without such chains.
void AssignByContainment(TVecList& Vectors, TVecList& Kept, TTopList& Components,
                         int32_t ChainLayer, int32_t OutsideLayer, int32_t InsideLayer);
// Lines whose ends lie within 32 pixels of a target, with the ink up to the
// intersection, are extended to it; those meeting a target at 45 degrees go
// to layer 3, the others to layer 1. 1.
int32_t ExtendToKept(TCRaster& Raster, TVecList& Lines, TVecList& Targets);
// Every black run of every even row as a horizontal line. 1, or
// kRasterCancelled (nothing kept).
int32_t VectorizeHatchOnly(TCRaster& Raster, TVecList& Result, const TRasterProgress& Progress);
