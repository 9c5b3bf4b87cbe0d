// What the commands of the editor's "&Bearbeiten" and "&Raster" menus
// (edit_commands.cpp, raster_commands.cpp) call outside the editor window:
// IEditorRasterOps, the raster engine's operations as one seam (the
// engine's own by default, a recording one in the tests), and
// IEditorCommandDialogs, the small dialogs that the commands show or, when
// the system runs silently, only read (the library's dialogs, made once at
// its start-up, unless a test installs others).
// Also TMonoCommand, the table of the commands that run one numbered
// function of a bilevel raster.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/win_types.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/ops/mono_functions.h"

class TCRaster;
class TFileInfo;
class TForm2;
class TFuncList;
struct TRasterSettings;

// The raster engine's operations as the editor's commands use them.
class IEditorRasterOps {
 public:
  virtual ~IEditorRasterOps() = default;
  virtual int32_t MonoFunction(TCRaster& raster, int32_t code, int32_t value, int32_t extra,
                               const TRect* area, const TRectList* outline, const TRectList* edges,
                               const TRasterProgress& progress, const std::string& caption,
                               TFuncList* undo, const TMonoResampleArguments* resample);
  virtual int32_t InvertColor(TCRaster& raster, TFuncList* undo);
  // horizontal_axis: rows top for bottom; else the columns.
  virtual int32_t MirrorColor(TCRaster& raster, const TRect* area, bool horizontal_axis,
                              TFuncList* undo);
  virtual int32_t RotateColor180(TCRaster& raster, const TRect* area, TFuncList* undo);
  virtual int32_t RotateRaster90(TCRaster& raster, int32_t direction,
                                 const TRasterProgress& progress, TFuncList* undo);
  virtual int32_t RotateArea90(TCRaster& raster, const TRect& area, TRect& turned,
                               int32_t direction, const TRasterProgress& progress,
                               const std::string& caption, TFuncList* undo);
  virtual int32_t RotateOrScale(TCRaster& raster, int32_t mode, const TRasterProgress& progress,
                                double scale_x, double scale_y, double angle,
                                const std::string& caption, TFuncList* undo);
  virtual int32_t ChangeBitDepth(TCRaster& raster, int32_t bits, bool grey, bool reduce_palette,
                                 bool dither, const TRasterProgress& progress, TFuncList* undo);
  // Dark spots (values 0 to 240) below size pixels painted with the
  // background.
  virtual int32_t RemoveSpotsColor(TCRaster& raster, int32_t size, const TRasterProgress& progress,
                                   const std::string& caption, TFuncList* undo);
  virtual int32_t ContourColor(TCRaster& raster, TFuncList* undo);
  virtual void ReduceColours(TCRaster& raster, bool make_black, TFuncList* undo);
  // The area (null: the whole raster) of an 8/24-bit raster filled with
  // the background.
  virtual int32_t ClearAreaColor(TCRaster& raster, const TRect* area, TFuncList* undo);
  virtual int32_t ResizeCanvas(TCRaster& raster, const TRect& rect, const TRasterProgress& progress,
                               const std::string& caption, TFuncList* undo);
  virtual int32_t FindContentRect(TCRaster& raster, TRect& rect, int32_t spot_size,
                                  const TRasterProgress& progress);
  // The skew in degrees, above 65534 when none was found.
  virtual double DetectSkewAngle(TCRaster& raster, const TRect& rect, double limit);
  virtual double DetectSkewAngleGlobal(TCRaster& raster);
};
// The operations in use (the engine's own unless a test set others).
IEditorRasterOps& EditorRasterOps();
void SetEditorRasterOps(IEditorRasterOps* ops);

// What "&Shrink Borders..." reads of its dialog.
struct TShrinkChoice {
  bool IgnoreSpeckles = false;  // "Flecken vernachlässigen"
  int32_t Offset = 0;           // "Parallelabstand [pixel]:"
  bool SetMarking = false;      // "Markierung setzen", else "Raster zurechtschneiden"
};
// What "Far&ben reduzieren..." reads of the colour dialog; the chosen
// colours are the raster's FMonoTable.
struct TColourChoice {
  bool MakeBilevel = false;  // "S/W-Bild erzeugen"
  bool RemoveSpots = false;  // "Flecken entfernen"
  int32_t SpotSize = 3;      // "Fleckengröße", 0 .. 128
};

// The dialogs of the commands. Each answers false when the user did not
// confirm; with silent set it shows nothing and answers its current values.
class IEditorCommandDialogs {
 public:
  virtual ~IEditorCommandDialogs() = default;
  // "Skalieren": the two factors and "DPI anpassen".
  virtual bool Scale(bool silent, double& factor_x, double& factor_y, bool& adjust_dpi);
  // "Standardformate": the values go to the settings record; sets_marking
  // is "Markierung setzen".
  virtual bool PaperFormat(bool silent, bool& sets_marking);
  virtual bool ShrinkBorders(bool silent, TShrinkChoice& choice);
  // The colour dialog bound to the raster; silent completes and stores its
  // selection as if confirmed.
  virtual bool ColourReduction(TCRaster& raster, bool silent, TColourChoice& choice);
  // From 24 bits to 8: "mit Dithering (Floyd-Steinberg)".
  virtual bool Dither(bool silent, bool& dither);
  // The colour that replaces black after the step from 1 bit to 8; false
  // when none was chosen.
  virtual bool ChooseColour(COLORREF& colour);
  // The filter parameter dialog on its page (1 erosion, 2 dilation, 3
  // contours, 4 spots): the start command of its start buttons (101 to
  // 105), 0 for none.
  virtual int32_t FilterParameters(int32_t page);
  // "Rasterinf&o...": the description and the georeference file (empty:
  // not georeferenced), shown modally.
  virtual void RasterInfo(const TFileInfo& info, const std::string& georef_file);
  // "Auto-Kalibrieren...": the number of terms of the chosen model, 0 when
  // cancelled; silently the dialog's first choice.
  virtual int32_t AutoCalibration(bool silent);
  // The main raster or the part raster ("Export Raster", or the calibration
  // with the caption "Kalibrieren"): 1 the main raster, 2 the part raster,
  // 0 when the user cancelled.
  virtual int32_t ChooseRasterPart(const char* caption);
};
IEditorCommandDialogs& EditorCommandDialogs();
void SetEditorCommandDialogs(IEditorCommandDialogs* dialogs);

// The automatic calibration of the recognition (crosses found and fitted
// into the editor's georeference), when one is installed: a raster status.
using TAutoCalibrator =
    std::function<int32_t(TForm2& editor, int32_t terms, const TRasterProgress& progress)>;
void SetAutoCalibrator(TAutoCalibrator calibrator);

// Where a mono command's value comes from.
enum class TMonoValue : uint8_t {
  Fixed,          // TMonoCommand::Value
  ErosionSteps,   // the settings' erosion steps
  DilationSteps,  // the settings' dilation steps, in the high 16 bits
  ContourSteps,
  BlackSpotSize,
  WhiteSpotSize,
};

// One command that runs a numbered function of a bilevel raster.
struct TMonoCommand {
  const char* Caption;  // the undo caption
  int32_t Code;
  TMonoValue Source;
  int32_t Value;
  int32_t Extra;
  const char* Progress;  // the progress title; null: the busy cursor
  bool PolygonAllowed;
  bool BilevelOnly;  // a colour raster is refused
};
// The value the command passes with these settings.
int32_t MonoCommandValue(const TMonoCommand& command, const TRasterSettings& settings);

// The table, and the commands by their undo captions.
namespace mono_commands {
extern const TMonoCommand kInvert, kFillWhite, kFillBlack, kMirrorHorizontal, kMirrorVertical,
    kRotate180, kFilterFine, kFilterCoarse, kBlackSpots, kWhiteSpots, kCloseFine, kCloseCoarse,
    kErosion, kDilation, kContours;
}

// The information texts of the commands.
extern const char* const kBilevelOnlyText;  // "Funktion nur für Schwarz-Weiß-Bilder implementiert"
extern const char* const kWholeImageOnlyText;  // "Die Funktion kann nur auf das gesamte ..."
