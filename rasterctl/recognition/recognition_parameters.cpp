/*
 * Holds the recognition values that belong to one engine and gives them their start state,
 * converts between millimetres and pixels, and forwards filter and progress calls. The values sit
 * in the engine's own state, so two engines never share them. Filters go through one helper that
 * fixes the unused arguments, and progress calls do nothing while no display is installed.
 */
#include "rasterctl/recognition/recognition_parameters.h"

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_interface.h"

TTopGlobals& TopGlobals(TRasterEngine& Engine) {
  return Engine.State<TTopGlobals>();
}

void StartTopGlobals(TRasterEngine& Engine) {
  TTopGlobals& g = TopGlobals(Engine);
  // The records are reset by assignment, so they stay at the addresses handed to the settings
  // below. Limits, the time limit and the progress display keep their values.
  g.HoughParams = THoughParams{};
  g.DigitizerOptions = TDigitizerOptions{};
  g.SnapOptions = TSnapOptions{};
  g.RedirectRaster = nullptr;
  SetDigitizerBlocks(Engine, reinterpret_cast<uint8_t*>(&g.HoughParams),
                     reinterpret_cast<uint8_t*>(&g.DigitizerOptions));
}

void SetRunStoreLimit(TRasterEngine& Engine, int32_t Limit) {
  // Integer division cuts the remainder: 1000 becomes 960, and a limit from 0 to 63 becomes 0.
  TopGlobals(Engine).RunStoreLimit = Limit / 64 * 64;
}

void ResetRunStoreLimit(TRasterEngine& Engine) {
  TopGlobals(Engine).RunStoreLimit = 65536;
}

int32_t MmToRasterPixels(const TCRaster& Raster, double Mm) {
  const int32_t pixels = RoundHalfEven(Raster.GetDpi() * Mm / 25.4);
  return pixels != 0 ? pixels : RoundHalfEven(Mm * 400 / 25.4);
}

double RasterPixelsToMm(const TCRaster& Raster, double Pixels) {
  const int32_t dpi = Raster.GetDpi();
  // Only a resolution of 0 switches to 400 here, so this does not always invert MmToRasterPixels:
  // 0.0635 mm at 200 dpi gives 1 pixel, which converts back to 0.127 mm.
  return Pixels * 25.4 / (dpi != 0 ? dpi : 400);
}

namespace {

int32_t MonoOnWholeRaster(TCRaster& raster, int32_t code, int32_t value, const char* caption) {
  return ApplyMonoFunction(raster, code, value, 0, nullptr, nullptr, nullptr, {}, caption, nullptr);
}

}  // namespace

int32_t ErodeRaster(TCRaster& Raster, int32_t Steps) {
  return MonoOnWholeRaster(Raster, kMonoErodeDilate, Steps, "Erosion");
}

int32_t DilateRaster(TCRaster& Raster, int32_t Steps) {
  // The shift is done unsigned because large signed values would overflow; 2 steps become 131072,
  // with the lower half 0.
  return MonoOnWholeRaster(Raster, kMonoErodeDilate,
                           static_cast<int32_t>(static_cast<uint32_t>(Steps) << 16), "Dilatation");
}

int32_t ContourRaster(TCRaster& Raster, int32_t Width) {
  return MonoOnWholeRaster(Raster, kMonoContours, Width, "Konturen bilden");
}

int32_t FilterRasterFine(TCRaster& Raster) {
  return MonoOnWholeRaster(Raster, kMonoFilterFine, 0, "Filtern fein");
}

int32_t MirrorRasterVertical(TCRaster& Raster) {
  return MonoOnWholeRaster(Raster, kMonoMirrorColumns, 0, "Spiegeln Vertikale Achse");
}

void ProgressStart(TRasterEngine& Engine, const char* Title, bool Abortable) {
  if (IRecognitionProgress* p = TopGlobals(Engine).Progress) p->Start(Title, Abortable);
}

void ProgressCaption(TRasterEngine& Engine, const char* Text) {
  if (IRecognitionProgress* p = TopGlobals(Engine).Progress) p->Caption(Text);
}

void ProgressBeginStages(TRasterEngine& Engine, int32_t Count) {
  if (IRecognitionProgress* p = TopGlobals(Engine).Progress) p->BeginStages(Count);
}

void ProgressNextStage(TRasterEngine& Engine) {
  if (IRecognitionProgress* p = TopGlobals(Engine).Progress) p->NextStage();
}

void ProgressStageRange(TRasterEngine& Engine, int32_t Base, int32_t Span) {
  if (IRecognitionProgress* p = TopGlobals(Engine).Progress) p->StageRange(Base, Span);
}

bool IsDigitizerVisible(TRasterEngine& Engine) {
  return RecognitionServices(Engine).DigitizerVisible();
}
