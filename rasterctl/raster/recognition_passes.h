// What the raster operations need of recognition: the connected-component
// passes that remove or fill small components and the progress range
// setter, behind one small interface (IRecognitionPasses). The engine holds
// the installed passes (recognition installs its own at the library's
// start); until then a stand-in answers kRasterNotAvailable and changes
// nothing.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TRasterEngine;

class IRecognitionPasses {
 public:
  virtual ~IRecognitionPasses() = default;
  // Paints every component of Colour (0 black, 255 white) of a bilevel
  // raster that fits in Size x Size pixels in the other colour (Gap: the
  // columns by which runs of adjacent rows may miss each other; 0 for
  // white); 1, or kRasterCancelled.
  virtual int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                                        const TRasterProgress& Progress) = 0;
  // The same on an 8-bit raster: the components are the pixels of values
  // Low..High, painted with Fill into Target (Raster itself when null).
  virtual int32_t RemoveGreyComponents(TCRaster& Raster, int32_t Size, uint8_t Low, uint8_t High,
                                       uint8_t Fill, TCRaster* Target,
                                       const TRasterProgress& Progress) = 0;
  // The marking pass of function code 13 (White, Colour and Eroded as its
  // flags give them); 1, or kRasterCancelled.
  virtual int32_t RemoveComponentsMarked(TCRaster& Raster, int32_t Size, bool White, bool Colour,
                                         bool Eroded, const TRasterProgress& Progress) = 0;
  // Fills the convex hull of every component of Colour that fits in
  // Size x Size pixels (function code 14); 1, or kRasterCancelled.
  virtual int32_t FillComponentHulls(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                                     const TRasterProgress& Progress) = 0;
  // The part of the host's progress display the following steps fill
  // (percent).
  virtual void SetProgressRange(int32_t Offset, int32_t Span) = 0;
};

// The passes of this version: kRasterNotAvailable, nothing changed.
class TRecognitionStandIn : public IRecognitionPasses {
 public:
  int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                                const TRasterProgress& Progress) override;
  int32_t RemoveGreyComponents(TCRaster& Raster, int32_t Size, uint8_t Low, uint8_t High,
                               uint8_t Fill, TCRaster* Target,
                               const TRasterProgress& Progress) override;
  int32_t RemoveComponentsMarked(TCRaster& Raster, int32_t Size, bool White, bool Colour,
                                 bool Eroded, const TRasterProgress& Progress) override;
  int32_t FillComponentHulls(TCRaster& Raster, int32_t Size, int32_t Gap, int32_t Colour,
                             const TRasterProgress& Progress) override;
  void SetProgressRange(int32_t Offset, int32_t Span) override;
};

// The passes installed in the engine (the stand-in until one is set).
IRecognitionPasses& RecognitionPasses(TRasterEngine& Engine);
// Installs the passes (not owned); null returns to the stand-in.
void SetRecognitionPasses(TRasterEngine& Engine, IRecognitionPasses* Passes);
