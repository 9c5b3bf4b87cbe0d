// What the raster operations need of recognition: the connected-component
// passes that remove or fill small components and the progress range
// setter, behind one small interface (IRecognitionPasses). The engine holds
// the installed passes; until recognition installs its own, a stand-in
// answers kRasterNotAvailable and changes nothing.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TRasterEngine;

class IRecognitionPasses {
 public:
  virtual ~IRecognitionPasses() = default;
  // Paints every component of Colour (1 bit: 0 black, 255 white) with fewer
  // than Size pixels with the fill value; 1, or kRasterCancelled.
  virtual int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Flag,
                                        int32_t Colour, const TRasterProgress& Progress) = 0;
  // The fill pass of function code 13 (Flag, Mode and OnCopy as its flags
  // give them); 1, or kRasterCancelled.
  virtual int32_t ComponentPassFill(TCRaster& Raster, int32_t Size, bool Flag, int32_t Mode,
                                    bool OnCopy, const TRasterProgress& Progress) = 0;
  // The component pass of type 14 (function code 14); 1, or
  // kRasterCancelled.
  virtual int32_t ComponentPassType14(TCRaster& Raster, int32_t Size, int32_t Flag, int32_t Colour,
                                      const TRasterProgress& Progress) = 0;
  // The part of the host's progress display the following steps fill
  // (percent).
  virtual void SetProgressRange(int32_t Offset, int32_t Span) = 0;
};

// The passes of this version: kRasterNotAvailable, nothing changed.
class TRecognitionStandIn : public IRecognitionPasses {
 public:
  int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Flag, int32_t Colour,
                                const TRasterProgress& Progress) override;
  int32_t ComponentPassFill(TCRaster& Raster, int32_t Size, bool Flag, int32_t Mode, bool OnCopy,
                            const TRasterProgress& Progress) override;
  int32_t ComponentPassType14(TCRaster& Raster, int32_t Size, int32_t Flag, int32_t Colour,
                              const TRasterProgress& Progress) override;
  void SetProgressRange(int32_t Offset, int32_t Span) override;
};

// The passes installed in the engine (the stand-in until one is set).
IRecognitionPasses& RecognitionPasses(TRasterEngine& Engine);
// Installs the passes (not owned); null returns to the stand-in.
void SetRecognitionPasses(TRasterEngine& Engine, IRecognitionPasses* Passes);
