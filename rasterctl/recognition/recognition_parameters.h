// The shared parameters of recognition and digitising (TopGlobals): the
// module values that the component extraction and the vectoriser read
// (paint colour, redirected paint target, grey range, run store and
// component limits, time limit, step counter), the three option records of
// the digitiser (THoughParams and TDigitizerOptions, stored with the
// settings in "zev.cfg", and TSnapOptions), the conversion between
// millimetres and pixels at a raster's resolution, and the thin wrappers
// through which recognition calls the raster filters and the host's
// progress stages. Every value lives in the engine context
// (TopGlobals(engine)), so the control server and the conversion library
// keep their own.
#pragma once

#include <cstdint>

class TCRaster;
class TRasterEngine;

// --- The option records (packed: their bytes are those of "zev.cfg") ---

#pragma pack(push, 1)
// The line-search parameters of the digitiser (settings offset 5063).
struct THoughParams {
  int32_t pTotal = 128;  // line candidates tried by the Hough search
  int32_t pMaxMin = 16;  // minimal vote count of a candidate
  int32_t Fak = 3;
  int32_t MinRun = 3;
  int32_t MaxRun = 80;
  int32_t MinLen = 8;
  int32_t RasterTol = 3;  // coverage tolerance of gap bridging
  int32_t MinSt = 16;     // width with which kept vectors are erased
  uint8_t Reserved[32] = {};
};

// The display, export and capture options of the digitiser (settings
// offset 5127).
struct TDigitizerOptions {
  int32_t Mode = 2;  // 0 plain, 1 architecture, 2 floor plan
  int32_t CaptureLayer = 4;
  int32_t DrawMode2 = 1;  // 1 or 2
  int32_t DrawMode2Choice = 2;
  uint8_t Legend = 0;
  uint8_t AreaSum = 0;  // m2 sum
  uint8_t RoomNumber = 1;
  uint8_t Designation = 1;
  uint8_t Area = 0;
  uint8_t UseCode = 0;
  uint8_t ObjectNumber = 0;
  uint8_t StoreyPolygon = 1;
  uint8_t BlackText = 0;
  int32_t H1 = 5;
  int32_t H2 = 2;
  int32_t TextHeightChoice = 3;
  double Unused = 1.0;  // no control shows it
  int32_t Arc = 3;
  int32_t PopupDelay = 5;  // tenths of a second
  uint8_t NewRestVectors = 1;
  uint8_t ShowVectors = 1;
  uint8_t DxfPolylines = 1;
  uint8_t DxfHatch = 1;
  uint8_t DxfImportedVectors = 0;
  uint8_t DxfHideLayer2 = 0;
  uint8_t XlsSortByObject = 0;
  uint8_t XlsSplitUseColumns = 0;
  uint8_t SnapAux = 0;  // snap to auxiliary lines
  int32_t ArchMassTol = 20;
  int32_t ArchWandTol = 16;
  int32_t PDF_DPI = 150;
  int32_t PDF_PenWidth = 1;
  int32_t StempelQM = 0;
  uint8_t Reserved[20] = {};
};

// The pointing options of the digitiser (not stored).
struct TSnapOptions {
  uint8_t OnRaster = 1;
  int32_t SnapRadius = 2147483647;  // off; the option page stores 0 when on
  uint8_t Contour = 0;
  uint8_t OrthoXY = 1;
  uint8_t Only0And90 = 1;
  uint8_t FreeOrtho = 0;
  uint8_t CaptureMode = 0;
  uint8_t PopupMenu = 0;
  uint8_t Crosshair = 1;
  uint8_t AuxiliaryLine = 1;
};
#pragma pack(pop)

static_assert(sizeof(THoughParams) == 64);
static_assert(sizeof(TDigitizerOptions) == 102);
static_assert(sizeof(TSnapOptions) == 13);

// Where the vectorise and text-separation runs show their progress stages
// (the host's progress display; nothing until the host installs it).
class IRecognitionProgress {
 public:
  virtual ~IRecognitionProgress() = default;
  virtual void Start(const char* Title, bool Abortable) = 0;
  virtual void Caption(const char* Text) = 0;
  virtual void BeginStages(int32_t Count) = 0;
  virtual void NextStage() = 0;
  virtual void StageRange(int32_t Base, int32_t Span) = 0;
};

// The module values of recognition in the engine.
struct TTopGlobals {
  // Colour of the painting modes 1, 7, 8 and 14 of the component
  // extraction; set by its painting wrappers.
  uint8_t PaintColour = 255;
  // When set, component painting goes to this raster instead.
  TCRaster* RedirectRaster = nullptr;
  // Grey range of run pixels of 8-bit rasters.
  uint8_t GreyRunLow = 0;
  uint8_t GreyRunHigh = 0;
  // Handed to every character candidate.
  int32_t CharacterParam = 1;
  // Time limit of one extraction in seconds of the thread's processor time
  // (0: none, the deterministic mode).
  double TimeLimit = 0.0;
  // "Vektorisieren %d/%d".
  int32_t VectorizeStep = 0;
  int32_t VectorizeStepCount = 0;
  // Bytes of runs one component may store (65536: 5461 runs), and the
  // number of components after which an extraction with a result list
  // stops.
  int32_t RunStoreLimit = 65536;
  int32_t ComponentLimit = 2147483647;

  // Residual limits of the stroke fitting (pixels); the vectoriser sets
  // them from its tolerance option before each run.
  double FitResidualLimit = 0.6;
  double CircleResidualLimit = 1.5;

  THoughParams HoughParams;
  TDigitizerOptions DigitizerOptions;
  TSnapOptions SnapOptions;

  // The host's progress stages (not owned; null: none).
  IRecognitionProgress* Progress = nullptr;
};

TTopGlobals& TopGlobals(TRasterEngine& Engine);

// The module's start in the engine: the option records take their defaults
// and are registered with the settings, so that loading "zev.cfg" fills
// them and saving it stores them. Call before the settings are loaded.
void StartTopGlobals(TRasterEngine& Engine);

// n rounded down to a multiple of 64; ResetRunStoreLimit: 65536 again.
void SetRunStoreLimit(TRasterEngine& Engine, int32_t Limit);
void ResetRunStoreLimit(TRasterEngine& Engine);

// round(dpi * Mm / 25.4) at the raster's resolution; when that is 0 (no
// resolution, or a tiny length) round(Mm * 400 / 25.4).
int32_t MmToRasterPixels(const TCRaster& Raster, double Mm);
// Pixels * 25.4 / dpi, 400 taken for a raster without resolution.
double RasterPixelsToMm(const TCRaster& Raster, double Pixels);

// The raster engine's numbered bilevel functions on the whole raster,
// without undo, rectangle or progress: erosion (Steps), dilation (Steps in
// the upper 16 bits), contours, the fine filter, the mirror on the
// vertical axis. Each answers the function's status.
int32_t ErodeRaster(TCRaster& Raster, int32_t Steps);
int32_t DilateRaster(TCRaster& Raster, int32_t Steps);
int32_t ContourRaster(TCRaster& Raster, int32_t Width);
int32_t FilterRasterFine(TCRaster& Raster);
int32_t MirrorRasterVertical(TCRaster& Raster);

// The progress stages of the host (nothing without one). With n stages,
// stage k covers the percent range k * 100 / n .. (k + 1) * 100 / n.
void ProgressStart(TRasterEngine& Engine, const char* Title, bool Abortable);
void ProgressCaption(TRasterEngine& Engine, const char* Text);
void ProgressBeginStages(TRasterEngine& Engine, int32_t Count);
void ProgressNextStage(TRasterEngine& Engine);
void ProgressStageRange(TRasterEngine& Engine, int32_t Base, int32_t Span);

// Whether the digitiser window is visible (recognition's services say).
bool IsDigitizerVisible(TRasterEngine& Engine);
