#include "rasterctl/recognition/recognition_services.h"

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// The unit's state in the engine: the installed services.
struct TRecognitionServicesState {
  IRecognitionServices* Installed = nullptr;
  TRecognitionServicesStandIn StandIn;
};

}  // namespace

int32_t TRecognitionServicesStandIn::VectorizeRaster(TCRaster&, TVecList&, TVecList*,
                                                     const TRasterProgress&, bool, int32_t) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::VectorizeWallsRaster(TCRaster&, TVecList&,
                                                          const TRasterProgress&, bool,
                                                          TWallResult&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::FindWalls(TCRaster&, TVecList&, const TRect&, int32_t,
                                               TWallResult&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::QuickVectorize(TCRaster&, TVecList&, const TRasterProgress&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::DigitizerVectorize(TCRaster&, TVecList&, TVecList*,
                                                        const TRasterProgress&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::PaintVectorsIntoRaster(TCRaster&, uint8_t, TVecList&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::MatchPartRaster(TCRaster&, TPartRasterMatch&,
                                                     TPartRasterMatch&, bool& Exact, uint8_t) {
  Exact = false;
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::RecogniseText(TCRaster&, TVecList*, const TRasterProgress&,
                                                   TTextList&) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::ShowOptionsPage(int32_t) {
  return kRasterNotAvailable;
}

int32_t TRecognitionServicesStandIn::OpenDigitizer() {
  return kRasterNotAvailable;
}

// --- Text recognition ---------------------------------------------------------

int32_t TRecognitionServices::VectorizeRaster(TCRaster& Raster, TVecList& Vectors,
                                              TVecList* Digitised, const TRasterProgress& Progress,
                                              bool RecogniseText, int32_t Mode) {
  if (!RecogniseText)
    return TRecognitionServicesStandIn::VectorizeRaster(Raster, Vectors, Digitised, Progress,
                                                        RecogniseText, Mode);
  Vectors.Texts.FreeAllTexts();
  return ::RecogniseText(Raster, nullptr, Progress, Vectors.Texts);
}

int32_t TRecognitionServices::RecogniseText(TCRaster& Raster, TVecList* LineVectors,
                                            const TRasterProgress& Progress, TTextList& Texts) {
  return ::RecogniseText(Raster, LineVectors, Progress, Texts);
}

// -------------------------------------------------------------------------------

IRecognitionServices& RecognitionServices(TRasterEngine& Engine) {
  TRecognitionServicesState& s = Engine.State<TRecognitionServicesState>();
  return s.Installed ? *s.Installed : s.StandIn;
}

void SetRecognitionServices(TRasterEngine& Engine, IRecognitionServices* Services) {
  Engine.State<TRecognitionServicesState>().Installed = Services;
}
