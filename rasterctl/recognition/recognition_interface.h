// What the editor's commands and the batch runner ask of recognition and
// digitising (IRecognitionServices): vectorising a bilevel raster (the
// full, the quick and the digitiser's vectoriser, and the wall
// vectoriser), wall detection, drawing vectors into a raster, matching a
// part raster against its raster, text recognition, and what the editor
// asks of the vectorising options window and the digitiser window; the
// windows' own interface (IRecognitionWindows) and the services an engine
// holds. In an engine without recognition the stand-in
// (TRecognitionServicesStandIn) answers kRasterNotAvailable, finds nothing
// and changes nothing, and both windows stay closed; recognition's own
// services (recognition_services.h) are installed by StartRecognition.
//
// The digitiser's options record is the vector model's TDigitizerView
// (rasterctl/vector/vector_state.h), named DigitiserOptions here.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/vector/vector_state.h"

class TCRaster;
class TRasterEngine;
class TTextList;
class TVecList;

using DigitiserOptions = TDigitizerView;

// What the wall measurement found in the measured rectangle: the line
// pieces before joining (both directions), the elements left after joining
// and removing covered ones (0 no wall, 1 a closed wall, 2 an open wall of
// two outlines, 3 or more a hatched wall), the longest element and the
// narrowest width (pixels; 65535 for none) before and after joining. The
// narrowest width after joining is the wall thickness.
struct TWallResult {
  int32_t LineCount = 0;
  int32_t WallLines = 0;
  double MaxLengthBefore = 0;
  double MaxLengthAfter = 0;
  double MinWidthBefore = 0;
  double MinWidthAfter = 0;
  int32_t WallType() const { return WallLines; }
};

// One matched feature of a raster and its part raster: the point in the
// raster, the point in the part raster (relative to its top-left), the
// offset of the part raster's top-left that lays the two onto each other,
// and the match's score (smaller is better).
struct TPartRasterMatch {
  POINT RasterPoint{0, 0};
  POINT PartPoint{0, 0};
  POINT Offset{0, 0};
  double Score = 0;
};

// The windows of recognition (the vectorising options window and the
// digitiser window), installed by the dialog layer; without them both stay
// closed (the conversion library has none). The services answer the same
// questions, through the installed windows.
class IRecognitionWindows {
 public:
  virtual ~IRecognitionWindows() = default;

  // --- The vectorising options window ---
  virtual bool OptionsWindowOpen() = 0;
  // Checks and takes over its entries; false when one is not valid.
  virtual bool ApplyOptions() = 0;
  // "RadioSchnell" and "RadioIntensiv".
  virtual bool QuickVectorizing() = 0;
  virtual bool IntensiveVectorizing() = 0;
  // Shows it without a modal loop on page 1 (vectorising), 2 (text
  // recognition) or 3 (architecture). A status.
  virtual int32_t ShowOptionsPage(int32_t Page) = 0;
  // Closes it as Cancel does.
  virtual void CloseOptionsWindow() = 0;

  // --- The digitiser window ---
  virtual bool DigitizerVisible() = 0;
  // Its check box "Neu" of "FM-Vektorisierung".
  virtual bool DigitizerNewVectorizing() = 0;
  // Opens it for the current editor. A status.
  virtual int32_t OpenDigitizer() = 0;
};

class IRecognitionServices : public IRecognitionWindows {
 public:
  ~IRecognitionServices() override = default;

  // --- Vectorising (bilevel rasters; what is recognised is blanked in
  // the raster) ---
  // The full vectoriser: lines, arcs and circles into Vectors, recognised
  // texts into Vectors.Texts when RecogniseText is set; Digitised holds the
  // points entered by hand (may be null). Mode 1 for the command, 0 for a
  // region without progress. A status.
  virtual int32_t VectorizeRaster(TCRaster& Raster, TVecList& Vectors, TVecList* Digitised,
                                  const TRasterProgress& Progress, bool RecogniseText,
                                  int32_t Mode) = 0;
  // The wall vectoriser of the architecture mode, with the detection's
  // result as input. A status.
  virtual int32_t VectorizeWallsRaster(TCRaster& Raster, TVecList& Vectors,
                                       const TRasterProgress& Progress, bool RecogniseText,
                                       TWallResult& Walls) = 0;
  // The wall detection in the rectangle; 0 or above when Walls is usable.
  virtual int32_t FindWalls(TCRaster& Raster, TVecList& Vectors, const TRect& Rect, int32_t Mode,
                            TWallResult& Walls) = 0;
  // The quick vectoriser and the digitiser's vectoriser ("FM-Vektorisierung").
  virtual int32_t QuickVectorize(TCRaster& Raster, TVecList& Vectors,
                                 const TRasterProgress& Progress) = 0;
  virtual int32_t DigitizerVectorize(TCRaster& Raster, TVecList& Vectors, TVecList* Digitised,
                                     const TRasterProgress& Progress) = 0;
  // Draws the elements into the raster in the colour (255 white). A status.
  virtual int32_t PaintVectorsIntoRaster(TCRaster& Raster, uint8_t Colour, TVecList& Vectors) = 0;
  // Matches two features of the raster and its part raster on pixels of
  // the colour (0 black, 255 white). 1 with Exact set: both matches are
  // usable as point pairs; above 0: the offsets are usable; 0 or below:
  // nothing found.
  virtual int32_t MatchPartRaster(TCRaster& Raster, TPartRasterMatch& First,
                                  TPartRasterMatch& Second, bool& Exact, uint8_t Colour) = 0;

  // --- Text recognition ---
  // Recognises the texts of a bilevel raster with the recognition options
  // of the settings record and appends them to Texts (LineVectors, when
  // given, receives the lines found on the way). A status.
  virtual int32_t RecogniseText(TCRaster& Raster, TVecList* LineVectors,
                                const TRasterProgress& Progress, TTextList& Texts) = 0;
};

// The services of an engine without recognition: kRasterNotAvailable,
// nothing found or changed, no window open.
class TRecognitionServicesStandIn : public IRecognitionServices {
 public:
  int32_t VectorizeRaster(TCRaster&, TVecList&, TVecList*, const TRasterProgress&, bool,
                          int32_t) override;
  int32_t VectorizeWallsRaster(TCRaster&, TVecList&, const TRasterProgress&, bool,
                               TWallResult&) override;
  int32_t FindWalls(TCRaster&, TVecList&, const TRect&, int32_t, TWallResult&) override;
  int32_t QuickVectorize(TCRaster&, TVecList&, const TRasterProgress&) override;
  int32_t DigitizerVectorize(TCRaster&, TVecList&, TVecList*, const TRasterProgress&) override;
  int32_t PaintVectorsIntoRaster(TCRaster&, uint8_t, TVecList&) override;
  int32_t MatchPartRaster(TCRaster&, TPartRasterMatch&, TPartRasterMatch&, bool& Exact,
                          uint8_t) override;
  int32_t RecogniseText(TCRaster&, TVecList*, const TRasterProgress&, TTextList&) override;
  bool OptionsWindowOpen() override { return false; }
  bool ApplyOptions() override { return true; }
  bool QuickVectorizing() override { return false; }
  bool IntensiveVectorizing() override { return false; }
  int32_t ShowOptionsPage(int32_t) override;
  void CloseOptionsWindow() override {}
  bool DigitizerVisible() override { return false; }
  bool DigitizerNewVectorizing() override { return false; }
  int32_t OpenDigitizer() override;
};

// Installs the windows (not owned; null: none).
void SetRecognitionWindows(TRasterEngine& Engine, IRecognitionWindows* Windows);
// The installed windows, or null.
IRecognitionWindows* RecognitionWindows(TRasterEngine& Engine);

// The services in use: those a caller installed, else recognition's own
// once InstallRecognitionServices ran (StartRecognition does), else the
// stand-in.
IRecognitionServices& RecognitionServices(TRasterEngine& Engine);
// Installs the services (not owned); null returns to recognition's own.
void SetRecognitionServices(TRasterEngine& Engine, IRecognitionServices* Services);
// Recognition's own services, kept by the engine (null before they are
// made), and their hand-over to the engine.
IRecognitionServices* OwnRecognitionServices(TRasterEngine& Engine);
void SetOwnRecognitionServices(TRasterEngine& Engine,
                               std::unique_ptr<IRecognitionServices> Services);
