/*
 * Connects the recognition interface to the functions that do the work. Vectorising, wall,
 * painting and text calls pass straight on to free functions, with small adaptations of their
 * arguments. Window calls go to whatever windows are installed in the engine at that moment, and
 * each has a fixed answer for the case that there are none. The object keeps nothing but a
 * reference to its engine, so the engine must outlive it.
 */
#include "rasterctl/recognition/recognition_services.h"

#include <memory>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/recognition/wall_vectorising.h"
#include "rasterctl/vector/vector_list.h"

// Creates the services only if the engine has none, so a repeated call keeps the existing object
// and references to it stay valid. The engine takes ownership.
void InstallRecognitionServices(TRasterEngine& Engine) {
  if (!OwnRecognitionServices(Engine))
    SetOwnRecognitionServices(Engine, std::make_unique<TRecognitionServices>(Engine));
}

// --- Recognition's own services -----------------------------------------------

IRecognitionWindows* TRecognitionServices::Windows() const {
  // Looked up anew on each call, so windows installed or removed later take effect at once. The
  // result may be null.
  return RecognitionWindows(engine_);
}

// --- Vectorising (vectorise_commands.h, wall_vectorising.h) ---

int32_t TRecognitionServices::VectorizeRaster(TCRaster& Raster, TVecList& Vectors,
                                              TVecList* Digitised, const TRasterProgress& Progress,
                                              bool RecogniseText, int32_t Mode) {
  // The leading :: is needed because the member of the same name hides the free function. Mode is
  // reduced to a yes or no: 0 is false, any other value true. Recognised texts go into the list's
  // own Texts.
  return ::VectorizeRaster(Raster, Vectors, Digitised, Progress, RecogniseText, Mode != 0, false,
                           Vectors.Texts);
}

int32_t TRecognitionServices::VectorizeWallsRaster(TCRaster& Raster, TVecList& Vectors,
                                                   const TRasterProgress& Progress,
                                                   bool RecogniseText, TWallResult& Walls) {
  return VectorizeWalls(Raster, Vectors, Vectors.Texts, Progress, RecogniseText, true, Walls);
}

// The mode argument is unnamed and has no effect on the measurement.
int32_t TRecognitionServices::FindWalls(TCRaster& Raster, TVecList& Vectors, const TRect& Rect,
                                        int32_t, TWallResult& Walls) {
  return MeasureWalls(Raster, Vectors, &Rect, Walls);
}

int32_t TRecognitionServices::QuickVectorize(TCRaster& Raster, TVecList& Vectors,
                                             const TRasterProgress& Progress) {
  return VectorizeHatchOnly(Raster, Vectors, Progress);
}

int32_t TRecognitionServices::DigitizerVectorize(TCRaster& Raster, TVecList& Vectors,
                                                 TVecList* Digitised,
                                                 const TRasterProgress& Progress) {
  // VectorizeFloorPlan takes its second list by reference, so a null Digitised is replaced by a
  // local list whose content is dropped on return.
  TVecList none(engine_);
  return VectorizeFloorPlan(Raster, Vectors, Digitised ? *Digitised : none, Progress);
}

int32_t TRecognitionServices::PaintVectorsIntoRaster(TCRaster& Raster, uint8_t Colour,
                                                     TVecList& Vectors) {
  // Rasters of any other depth are refused before a pixel is touched.
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  EraseVectors(Raster, Colour, Vectors, -1, 0);
  return 1;
}

int32_t TRecognitionServices::MatchPartRaster(TCRaster& Raster, TPartRasterMatch& First,
                                              TPartRasterMatch& Second, bool& Exact,
                                              uint8_t Colour) {
  return RegisterImages(Raster, First, Second, Exact, Colour);
}

// --- Text recognition ---

int32_t TRecognitionServices::RecogniseText(TCRaster& Raster, TVecList* LineVectors,
                                            const TRasterProgress& Progress, TTextList& Texts) {
  // The :: selects the free function here too; without it the name would mean this member.
  return ::RecogniseText(Raster, LineVectors, Progress, Texts);
}

// --- The windows (recognition_windows of the dialog layer) ---

bool TRecognitionServices::OptionsWindowOpen() {
  return Windows() && Windows()->OptionsWindowOpen();
}
bool TRecognitionServices::ApplyOptions() {
  // Without windows there are no options to apply, which counts as success, unlike the other yes
  // or no queries here, which answer false.
  return !Windows() || Windows()->ApplyOptions();
}
bool TRecognitionServices::QuickVectorizing() {
  return Windows() && Windows()->QuickVectorizing();
}
bool TRecognitionServices::IntensiveVectorizing() {
  return Windows() && Windows()->IntensiveVectorizing();
}
int32_t TRecognitionServices::ShowOptionsPage(int32_t Page) {
  // A missing window is reported as a status, so the caller can tell it from a page that was
  // shown.
  return Windows() ? Windows()->ShowOptionsPage(Page) : kRasterNotAvailable;
}
void TRecognitionServices::CloseOptionsWindow() {
  if (Windows()) Windows()->CloseOptionsWindow();
}
bool TRecognitionServices::DigitizerVisible() {
  return Windows() && Windows()->DigitizerVisible();
}
bool TRecognitionServices::DigitizerNewVectorizing() {
  return Windows() && Windows()->DigitizerNewVectorizing();
}
int32_t TRecognitionServices::OpenDigitizer() {
  return Windows() ? Windows()->OpenDigitizer() : kRasterNotAvailable;
}
