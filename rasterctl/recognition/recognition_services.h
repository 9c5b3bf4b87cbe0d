// Recognition's own services behind the interface of
// recognition_interface.h. (The connected components, the content score
// and the code field are recognition's own functions:
// connected_components.h, code_field.h.)
#pragma once

#include <cstdint>

#include "rasterctl/recognition/recognition_interface.h"

// The services of recognition: the vectorisers, the wall measurement, the
// painting and the registration of this folder, and the installed windows.
class TRecognitionServices : public IRecognitionServices {
 public:
  explicit TRecognitionServices(TRasterEngine& Engine) : engine_(Engine) {}
  int32_t VectorizeRaster(TCRaster& Raster, TVecList& Vectors, TVecList* Digitised,
                          const TRasterProgress& Progress, bool RecogniseText,
                          int32_t Mode) override;
  int32_t VectorizeWallsRaster(TCRaster& Raster, TVecList& Vectors, const TRasterProgress& Progress,
                               bool RecogniseText, TWallResult& Walls) override;
  int32_t FindWalls(TCRaster& Raster, TVecList& Vectors, const TRect& Rect, int32_t Mode,
                    TWallResult& Walls) override;
  int32_t QuickVectorize(TCRaster& Raster, TVecList& Vectors,
                         const TRasterProgress& Progress) override;
  int32_t DigitizerVectorize(TCRaster& Raster, TVecList& Vectors, TVecList* Digitised,
                             const TRasterProgress& Progress) override;
  int32_t PaintVectorsIntoRaster(TCRaster& Raster, uint8_t Colour, TVecList& Vectors) override;
  int32_t MatchPartRaster(TCRaster& Raster, TPartRasterMatch& First, TPartRasterMatch& Second,
                          bool& Exact, uint8_t Colour) override;
  int32_t RecogniseText(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                        TTextList& Texts) override;
  bool OptionsWindowOpen() override;
  bool ApplyOptions() override;
  bool QuickVectorizing() override;
  bool IntensiveVectorizing() override;
  int32_t ShowOptionsPage(int32_t Page) override;
  void CloseOptionsWindow() override;
  bool DigitizerVisible() override;
  bool DigitizerNewVectorizing() override;
  int32_t OpenDigitizer() override;

 private:
  IRecognitionWindows* Windows() const;
  TRasterEngine& engine_;
};

// Makes recognition's own services the engine's.
void InstallRecognitionServices(TRasterEngine& Engine);
