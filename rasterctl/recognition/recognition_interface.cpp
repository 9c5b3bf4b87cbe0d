/*
 * Picks, per engine, the object that answers recognition calls, and supplies the fallback that
 * declines them. The setters and getters work on one state record fetched from the engine, so a
 * change made through one engine is not meant for another. A lookup reflects the record at the
 * moment of the call: a reference fetched before a setter runs may name services no longer in use.
 */
#include "rasterctl/recognition/recognition_interface.h"

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"

namespace {

// The unit's state in the engine: the installed services, recognition's
// own and the installed windows.
struct TRecognitionServicesState {
  // Borrowed: whoever installs it must keep it alive until it is replaced or reset to null.
  IRecognitionServices* Installed = nullptr;
  std::unique_ptr<IRecognitionServices> Own;
  IRecognitionWindows* Windows = nullptr;
  // Held by value, so the lookup has an object to return even when both pointers above are null.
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
  // The caller's flag may hold an old true; clearing it keeps the untouched matches from being
  // taken as point pairs.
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

// Example: with Own set and Installed null, Own answers; installing a replacement hides Own
// without destroying it, and resetting Installed to null brings it back.
IRecognitionServices& RecognitionServices(TRasterEngine& Engine) {
  TRecognitionServicesState& s = Engine.State<TRecognitionServicesState>();
  if (s.Installed) return *s.Installed;
  if (s.Own) return *s.Own;
  return s.StandIn;
}

void SetRecognitionWindows(TRasterEngine& Engine, IRecognitionWindows* Windows) {
  Engine.State<TRecognitionServicesState>().Windows = Windows;
}

IRecognitionWindows* RecognitionWindows(TRasterEngine& Engine) {
  return Engine.State<TRecognitionServicesState>().Windows;
}

void SetRecognitionServices(TRasterEngine& Engine, IRecognitionServices* Services) {
  Engine.State<TRecognitionServicesState>().Installed = Services;
}

// Gives Own even while installed services take precedence over it, so the result can differ from
// what RecognitionServices returns.
IRecognitionServices* OwnRecognitionServices(TRasterEngine& Engine) {
  return Engine.State<TRecognitionServicesState>().Own.get();
}

// The move assignment destroys the services held before, so pointers and references to them dangle
// afterwards; passing null just drops them.
void SetOwnRecognitionServices(TRasterEngine& Engine,
                               std::unique_ptr<IRecognitionServices> Services) {
  Engine.State<TRecognitionServicesState>().Own = std::move(Services);
}
