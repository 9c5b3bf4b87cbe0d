#include "rasterctl/raster/recognition_passes.h"

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"

namespace {

// The unit's state in the engine: the installed passes.
struct TRecognitionState {
  // Nothing here deletes this object, so its owner must install null or another object before
  // destroying it.
  IRecognitionPasses* Installed = nullptr;
  TRecognitionStandIn StandIn;
};

}  // namespace

int32_t TRecognitionStandIn::RemoveSmallComponents(TCRaster&, int32_t, int32_t, int32_t,
                                                   const TRasterProgress&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionStandIn::RemoveGreyComponents(TCRaster&, int32_t, uint8_t, uint8_t, uint8_t,
                                                  TCRaster*, const TRasterProgress&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionStandIn::RemoveComponentsMarked(TCRaster&, int32_t, bool, bool, bool,
                                                    const TRasterProgress&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionStandIn::FillComponentHulls(TCRaster&, int32_t, int32_t, int32_t,
                                                const TRasterProgress&) {
  return kRasterNotAvailable;
}

void TRecognitionStandIn::SetProgressRange(int32_t, int32_t) {}

IRecognitionPasses& RecognitionPasses(TRasterEngine& Engine) {
  TRecognitionState& s = Engine.State<TRecognitionState>();
  // The choice is made on each call, so a reference fetched before SetRecognitionPasses still
  // leads to the earlier passes.
  return s.Installed ? *s.Installed : s.StandIn;
}

void SetRecognitionPasses(TRasterEngine& Engine, IRecognitionPasses* Passes) {
  Engine.State<TRecognitionState>().Installed = Passes;
}
