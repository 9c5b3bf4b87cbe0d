// The commands of the editor's "&Raster" menu: each hands its work to one
// operation of the raster engine with fixed parameters, records its undo
// step through it, shows its progress and ends with the editor's finishing
// step; and the engine and dialog seams of raster_commands.h.
#include "rasterctl/editor/raster_commands.h"

#include <QColorDialog>
#include <QDialog>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/editor_dialog_face.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/filter_dialogs.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/ops/grey_filters.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/ops/raster_geometry.h"
#include "rasterctl/ops/resampling.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/calibration_dialogs.h"
#include "rasterctl/vector_dialogs/calibration_protocol.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"

// Shown when a bilevel command meets a raster of more bits a pixel; the commands that show it also
// set LastStatus to kRasterInternalError and leave the raster as it is.
const char* const kBilevelOnlyText = "Funktion nur für Schwarz-Weiß-Bilder implementiert";
const char* const kWholeImageOnlyText =
    "Die Funktion kann nur auf das gesamte Bild angewendet werden";

// --- The engine's operations ------------------------------------------------------

int32_t IEditorRasterOps::MonoFunction(TCRaster& raster, int32_t code, int32_t value, int32_t extra,
                                       const TRect* area, const TRectList* outline,
                                       const TRectList* edges, const TRasterProgress& progress,
                                       const std::string& caption, TFuncList* undo,
                                       const TMonoResampleArguments* resample) {
  return ApplyMonoFunction(raster, code, value, extra, area, outline, edges, progress, caption,
                           undo, resample);
}
int32_t IEditorRasterOps::InvertColor(TCRaster& raster, TFuncList* undo) {
  return InvertColorRaster(raster, undo);
}
int32_t IEditorRasterOps::MirrorColor(TCRaster& raster, const TRect* area, bool horizontal_axis,
                                      TFuncList* undo) {
  // Mirroring at the horizontal axis exchanges top and bottom, which is why MirrorCommand passes
  // true for TMirror::Rows.
  return horizontal_axis ? MirrorColorHorizontal(raster, area, undo)
                         : MirrorColorVertical(raster, area, undo);
}
int32_t IEditorRasterOps::RotateColor180(TCRaster& raster, const TRect* area, TFuncList* undo) {
  // The leading :: picks the engine's free function. The member has the same name and parameters,
  // so without it this would call itself without end.
  return ::RotateColor180(raster, area, undo);
}
int32_t IEditorRasterOps::RotateRaster90(TCRaster& raster, int32_t direction,
                                         const TRasterProgress& progress, TFuncList* undo) {
  return ::RotateRaster90(raster, direction, progress, undo);
}
int32_t IEditorRasterOps::RotateArea90(TCRaster& raster, const TRect& area, TRect& turned,
                                       int32_t direction, const TRasterProgress& progress,
                                       const std::string& caption, TFuncList* undo) {
  return RotateRect90(raster, area, turned, direction, progress, caption, undo);
}
int32_t IEditorRasterOps::RotateOrScale(TCRaster& raster, int32_t mode,
                                        const TRasterProgress& progress, double scale_x,
                                        double scale_y, double angle, const std::string& caption,
                                        TFuncList* undo) {
  return RotateOrScaleRaster(raster, mode, progress, scale_x, scale_y, angle, caption, undo);
}
int32_t IEditorRasterOps::ChangeBitDepth(TCRaster& raster, int32_t bits, bool grey,
                                         bool reduce_palette, bool dither,
                                         const TRasterProgress& progress, TFuncList* undo) {
  return ::ChangeBitDepth(raster, bits, grey, reduce_palette, dither, progress, undo);
}
int32_t IEditorRasterOps::RemoveSpotsColor(TCRaster& raster, int32_t size,
                                           const TRasterProgress& progress,
                                           const std::string& caption, TFuncList* undo) {
  return ::RemoveSpotsColor(raster, size, 0, 240, progress, caption, undo);
}
// The two checks come before the engine is called, so a refused raster is not changed and no undo
// step is recorded. The bit depth is tested first: a bilevel raster gives kRasterInternalError
// whatever its FStatus.
int32_t IEditorRasterOps::ContourColor(TCRaster& raster, TFuncList* undo) {
  if (!raster.IsMultiBit()) return kRasterInternalError;
  if (raster.FStatus != 2) return kRasterImageTooLarge;
  return GreyContours(raster, undo);
}
// Returns no status, so a caller has to set its LastStatus itself, as Farbenreduzieren1Click does.
void IEditorRasterOps::ReduceColours(TCRaster& raster, bool make_black, TFuncList* undo) {
  ::ReduceColours(raster, 0, make_black, raster.FStatus == 2, undo);
}
int32_t IEditorRasterOps::ClearAreaColor(TCRaster& raster, const TRect* area, TFuncList* undo) {
  if (!raster.IsMultiBit()) return kRasterInternalError;
  if (raster.FStatus != 2) return kRasterImageTooLarge;
  return ClearRectColor(raster, area, 0, undo);
}
int32_t IEditorRasterOps::ResizeCanvas(TCRaster& raster, const TRect& rect,
                                       const TRasterProgress& progress, const std::string& caption,
                                       TFuncList* undo) {
  return ::ResizeCanvas(raster, rect, progress, caption, undo);
}
int32_t IEditorRasterOps::FindContentRect(TCRaster& raster, TRect& rect, int32_t spot_size,
                                          const TRasterProgress& progress) {
  return ::FindContentRect(raster, rect, spot_size, progress);
}
// A result above 65534 stands for "no angle found"; AutoAlign tests for that before it uses the
// value.
double IEditorRasterOps::DetectSkewAngle(TCRaster& raster, const TRect& rect, double limit) {
  return DetectSkew(raster, nullptr, &rect, limit);
}
double IEditorRasterOps::DetectSkewAngleGlobal(TCRaster& raster) {
  return DetectSkewFromText(raster, nullptr);
}

namespace {

// Holds the replacement set by SetEditorRasterOps, or null for the engine's own operations. The
// pointer is not owned, so the object must live until another one or null is set.
IEditorRasterOps*& InstalledOps() {
  static IEditorRasterOps* ops = nullptr;
  return ops;
}
IEditorCommandDialogs*& InstalledDialogs() {
  static IEditorCommandDialogs* dialogs = nullptr;
  return dialogs;
}
// Starts out empty, and AutoKalibrieren1Click then reports kRasterNotAvailable instead of calling
// it.
TAutoCalibrator& AutoCalibrator() {
  static TAutoCalibrator calibrator;
  return calibrator;
}
}  // namespace

// The choice is made at each call. A command that keeps the reference goes on with the same object
// to its end, even if another one is installed meanwhile.
IEditorRasterOps& EditorRasterOps() {
  static IEditorRasterOps engine_ops;
  return InstalledOps() ? *InstalledOps() : engine_ops;
}
void SetEditorRasterOps(IEditorRasterOps* ops) {
  InstalledOps() = ops;
}
IEditorCommandDialogs& EditorCommandDialogs() {
  static IEditorCommandDialogs library_dialogs;
  return InstalledDialogs() ? *InstalledDialogs() : library_dialogs;
}
void SetEditorCommandDialogs(IEditorCommandDialogs* dialogs) {
  InstalledDialogs() = dialogs;
}
void SetAutoCalibrator(TAutoCalibrator calibrator) {
  AutoCalibrator() = std::move(calibrator);
}

// --- The library's dialogs --------------------------------------------------------

bool IEditorCommandDialogs::Scale(bool silent, double& factor_x, double& factor_y,
                                  bool& adjust_dpi) {
  // Silently the dialog is not shown, but its present factors are still used, so it has to exist
  // in both cases. The three results are written only on success; on false the caller's values
  // stay as they were.
  TDlg_Scale* dialog = LibraryForms().Dlg_Scale;
  if (!dialog) return false;
  if (!silent && dialog->exec() != QDialog::Accepted) return false;
  factor_x = dialog->FactorX;
  factor_y = dialog->FactorY;
  adjust_dpi = dialog->AdjustDpi();
  return true;
}

// Silently this succeeds without needing the dialog at all, and no marking is set.
bool IEditorCommandDialogs::PaperFormat(bool silent, bool& sets_marking) {
  sets_marking = false;
  if (silent) return true;
  TDlg_DinA* dialog = LibraryForms().Dlg_DinA;
  if (!dialog || dialog->exec() != QDialog::Accepted) return false;
  sets_marking = dialog->SetsMarking();
  return true;
}

bool IEditorCommandDialogs::ShrinkBorders(bool silent, TShrinkChoice& choice) {
  TDlg_ShrinkB& dialog = ShrinkBordersDialog();
  if (!silent && dialog.DoModal() != ui::IDOK) return false;
  // The dialog stored its fields when it was confirmed; silently its
  // stored values apply and the raster is cut.
  const TRasterSettings& s = RasterEngine().RasterSettings;
  // Read after the dialog has closed, so that values just confirmed apply and not those from
  // before it opened.
  choice.IgnoreSpeckles = s.ShrinkIgnoreSpeckles;
  choice.Offset = s.ShrinkOffset;
  choice.SetMarking = !silent && dialog.SetsMarking();
  return true;
}

bool IEditorCommandDialogs::ColourReduction(TCRaster& raster, bool silent, TColourChoice& choice) {
  TDlg_Color& dialog = ColourDialog();
  // The raster must be set before the selection is stored or the dialog shown. The caller later
  // finds the chosen colours in the raster's FMonoTable, not in the choice structure.
  dialog.SetRaster(&raster);
  if (silent)
    dialog.StoreSelection();
  else if (dialog.DoModal() != ui::IDOK)
    return false;
  choice.MakeBilevel = dialog.MakeMono();
  choice.RemoveSpots = dialog.RemoveSpots();
  choice.SpotSize = dialog.SpotSize();
  return true;
}

bool IEditorCommandDialogs::Dither(bool silent, bool& dither) {
  TDlg_Dither& dialog = DitherDialog();
  if (!silent && dialog.DoModal() != ui::IDOK) return false;
  dither = dialog.Dither();
  return true;
}

// The argument is both the colour the dialog starts with and the result. If the user cancels, it
// is left unchanged.
bool IEditorCommandDialogs::ChooseColour(COLORREF& colour) {
  QColorDialog dialog(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                      ui::OwnerWindow(nullptr));
  dialog.setWindowTitle(QStringLiteral("Farbe"));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QColor chosen = dialog.selectedColor();
  colour = RGB(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

// Lets through only the five results from kStartErosion on, which ask for a filter to be started.
// Any other way of closing the dialog gives 0, and ShowFilterParameters then starts nothing.
int32_t IEditorCommandDialogs::FilterParameters(int32_t page) {
  TDlg_EroDil& dialog = FilterParameterDialog();
  dialog.SetPage(page);
  const int result = dialog.DoModal();
  dialog.ResetMode();
  return result >= TDlg_EroDil::kStartErosion && result < TDlg_EroDil::kStartErosion + 5 ? result
                                                                                         : 0;
}

// Returns 0 when cancelled, 2 for the part raster and 1 otherwise. The caption must not be null,
// as it is compared as text: any caption but "Export Raster" blanks the group's heading.
int32_t IEditorCommandDialogs::ChooseRasterPart(const char* caption) {
  TDlg_ExportOpt& dialog = ExportOptionsDialog();
  const QString title = dialog.windowTitle();
  const QString group = dialog.GetDlgItemText(TDlg_ExportOpt::IDC_GROUP);
  const bool calibration = std::string_view(caption) != "Export Raster";
  dialog.setWindowTitle(QString::fromUtf8(caption));
  if (calibration) dialog.SetDlgItemText(TDlg_ExportOpt::IDC_GROUP, QString());
  const int result = dialog.DoModal();
  // The same dialog object serves the export and the calibration, so title and group text are put
  // back before the result is looked at; a cancelled dialog is restored as well.
  dialog.setWindowTitle(title);
  dialog.SetDlgItemText(TDlg_ExportOpt::IDC_GROUP, group);
  if (result != ui::IDOK) return 0;
  return dialog.PartRasterChosen() ? 2 : 1;
}

void IEditorCommandDialogs::RasterInfo(const TFileInfo& info, const std::string& georef_file) {
  TDlg_RasterInfo* dialog = LibraryForms().Dlg_RasterInfo;
  if (!dialog) return;
  dialog->ShowFileInfo(info);
  dialog->SetGeoRefLine(georef_file);
  dialog->exec();
}

// AutoKalibrieren1Click takes a result of zero or less as cancelled and stops before any work.
int32_t IEditorCommandDialogs::AutoCalibration(bool silent) {
  // Silently the dialog's first choice: "Bi-quadratisch [9 pkt]".
  return silent ? CalibrationModelTerms(3) : RunAutoCalibrationDialog(nullptr);
}

// --- The table of the bilevel commands --------------------------------------------

namespace mono_commands {
using V = TMonoValue;
const TMonoCommand kInvert{"Invertieren", 0, V::Fixed, 0, 0, "Invertieren", true, false};
// The null text makes RunMonoCommand set no progress title and hand over an empty progress
// routine, so this command shows no bar and cannot be stopped with Esc.
const TMonoCommand kFillWhite{"Färben weiß", 1, V::Fixed, 255, 0, nullptr, true, true};
const TMonoCommand kFillBlack{"Färben schwarz", 1, V::Fixed, 0, 0, nullptr, true, true};
const TMonoCommand kMirrorHorizontal{
    "Spiegeln Horizontale Achse", 2, V::Fixed, 0, 0, nullptr, false, false};
const TMonoCommand kMirrorVertical{"Spiegeln Vertikale Achse", 3,     V::Fixed, 0, 0,
                                   "Spiegeln Vertikale Achse", false, false};
const TMonoCommand kRotate180{"Drehen 180 Grad", 6,     V::Fixed, 0, 0,
                              "Drehen 180 Grad", false, false};
const TMonoCommand kFilterFine{"Filtern fein", 8, V::Fixed, 0, 0, "Filtern fein", true, true};
// Code 9 takes two step counts in one value, in the form MonoCommandValue builds for erosion and
// dilation: the low 16 bits count erosion steps, the high ones dilation steps. 0x20001 is thus one
// erosion step and two dilation steps.
const TMonoCommand kFilterCoarse{"Filtern grob", 9,    V::Fixed, 0x20001, 1,
                                 "Filtern grob", true, true};
const TMonoCommand kBlackSpots{"Flecken entfernen: schwarz",
                               11,
                               V::BlackSpotSize,
                               0,
                               0,
                               "Flecken entfernen: schwarz",
                               true,
                               false};
// Uses the same code 11 as kBlackSpots. The two differ in the setting that supplies the size and
// in the extra value, 0 there and 255 here.
const TMonoCommand kWhiteSpots{
    "Flecken entfernen: weiß", 11, V::WhiteSpotSize, 0, 255, "Flecken entfernen: weiß", true, true};
const TMonoCommand kCloseFine{"Abschließen fein", 15,   V::Fixed, 0, 0,
                              "Abschließen fein", true, true};
// Code 9 again, with a value of one dilation step and no erosion step.
const TMonoCommand kCloseCoarse{"Abschließen grob", 9,    V::Fixed, 0x10000, 1,
                                "Abschließen grob", true, true};
const TMonoCommand kErosion{"Erosion", 9, V::ErosionSteps, 0, 0, "Erosion", true, true};
const TMonoCommand kDilation{"Dilatation", 9, V::DilationSteps, 0, 0, "Dilatation", true, true};
const TMonoCommand kContours{
    "Konturen bilden", 10, V::ContourSteps, 0, 0, "Konturen bilden", true, false};
}  // namespace mono_commands

// Step counts and spot sizes are looked up when the command runs, so a changed setting applies to
// the next call without touching the table; Fixed entries fall through to their own value.
int32_t MonoCommandValue(const TMonoCommand& command, const TRasterSettings& s) {
  switch (command.Source) {
    case TMonoValue::ErosionSteps:
      return s.ErosionSteps;
    case TMonoValue::DilationSteps:
      // Moves the count into the high 16 bits, where code 9 expects dilation steps: 3 steps become
      // 196608, which is 0x30000. The product fits the 32-bit result only up to 32767 steps.
      return s.DilationSteps * 65536;
    case TMonoValue::ContourSteps:
      return s.ContourSteps;
    case TMonoValue::BlackSpotSize:
      return s.BlackSpeckleSize;
    case TMonoValue::WhiteSpotSize:
      return s.WhiteSpeckleSize;
    case TMonoValue::Fixed:
      break;
  }
  return command.Value;
}

namespace mc = mono_commands;

// --- The commands -----------------------------------------------------------------

bool TForm2::RunMonoCommand(const TMonoCommand& command) {
  // Cleared first, so that the early returns below do not leave it set.
  PopupOpen = 0;
  if (!Raster) return false;
  if (Raster->IsMultiBit()) {
    ShowInformation(kBilevelOnlyText);
    LastStatus = kRasterInternalError;
    return false;
  }
  // A null area stands for the whole raster. Commands that cannot work inside a polygon pass false
  // here and get no outline below either.
  const TRect* area = SetOperationArea(command.PolygonAllowed);
  const bool polygon = command.PolygonAllowed && HasPolygonMarking();
  // Stays empty for commands without a progress text; the handler below tests for this before it
  // calls it.
  TRasterProgress progress;
  if (command.Progress) {
    SetProgressTitle(command.Progress, true);
    progress = EditorProgress();
  }
  try {
    // The region rectangles go along only for a polygon marking; otherwise the area alone limits
    // the work.
    LastStatus = EditorRasterOps().MonoFunction(
        *Raster, command.Code, MonoCommandValue(command, engine_.RasterSettings), command.Extra,
        area, polygon ? &RegionRects : nullptr, polygon ? &RegionRects2 : nullptr, progress,
        command.Caption, UndoList.get(), nullptr);
  } catch (const std::exception& failure) {
    // The progress display ends, so that the main window is enabled again.
    if (progress) progress(0, 0, 2);
    // Only a failed allocation is told apart; any other standard exception counts as an internal
    // error. The function still returns true, so the caller finishes the command with this status.
    LastStatus =
        dynamic_cast<const std::bad_alloc*>(&failure) ? kRasterOutOfMemory : kRasterInternalError;
  }
  return true;
}

// Asked by colour commands that cannot be limited to a marked area. In silent mode the answer is
// yes, so that a call without a user does not stop at a message box.
bool TForm2::ConfirmWholeImage() {
  if (engine_.SilentMessages) return true;
  return ui::MessageBox(QString::fromUtf8(kWholeImageOnlyText),
                        ui::MB_OKCANCEL | ui::MB_ICONINFORMATION, this) == ui::IDOK;
}

void TForm2::Invertieren1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (!Raster->IsMultiBit()) {
    if (RunMonoCommand(mc::kInvert)) FinishRasterCommand(false);
    return;
  }
  // The colour inversion takes no area. The question therefore comes only when one is marked, and
  // cancelling leaves raster and LastStatus untouched.
  if (SetOperationArea(false) && !ConfirmWholeImage()) return;
  LastStatus = EditorRasterOps().InvertColor(*Raster, UndoList.get());
  FinishRasterCommand(false);
}

// Has no colour counterpart: on a raster of more bits RunMonoCommand shows its message and returns
// false, and nothing is finished.
void TForm2::FaerbenWeiss1Click() {
  if (RunMonoCommand(mc::kFillWhite)) FinishRasterCommand(false);
}

void TForm2::FaerbenSchwarz1Click() {
  if (RunMonoCommand(mc::kFillBlack)) FinishRasterCommand(false);
}

namespace {

// Which scroll positions a whole-raster mirror turns round.
enum class TMirror { Rows, Columns, Both };

}  // namespace

// The mirror commands: the bilevel command or the colour operation on the
// operation area; after a whole-raster change the scroll position is
// mirrored so that the same part of the drawing stays in view.
static void MirrorCommand(TForm2& editor, const TMonoCommand& command, TMirror mirror) {
  editor.PopupOpen = 0;
  TCRaster* raster = editor.Raster;
  if (!raster) return;
  if (!raster->IsMultiBit()) {
    // The result can be ignored, since the two cases that return false, no raster and a multi-bit
    // raster, are already ruled out here.
    editor.RunMonoCommand(command);
  } else {
    const TRect* area = editor.SetOperationArea(false);
    IEditorRasterOps& ops = EditorRasterOps();
    editor.LastStatus =
        mirror == TMirror::Both
            ? ops.RotateColor180(*raster, area, editor.UndoList.get())
            : ops.MirrorColor(*raster, area, mirror == TMirror::Rows, editor.UndoList.get());
  }
  // With a marked area only that part was mirrored and the rest of the drawing stayed in place, so
  // the view must not move; nor may it after a failure.
  if (editor.LastStatus > 0 && !editor.HasOperationArea) {
    T_Scroller& s = *editor.Scroller;
    int32_t h = s.HPosition(), v = s.VPosition();
    // The distance from the top becomes the distance from the bottom. With a range of 1000, a
    // window height of 300 and position 100, the new position is 600: the rows 100 to 400 that
    // were in view now lie at 600 to 900.
    if (mirror != TMirror::Columns) v = s.VRange() - editor.ClientHeight() - v;
    if (mirror != TMirror::Rows) h = s.HRange() - editor.ClientWidth() - h;
    s.SetPositions(h, v);
  }
  editor.FinishRasterCommand(false);
}

void TForm2::HorizontaleAchse1Click() {
  MirrorCommand(*this, mc::kMirrorHorizontal, TMirror::Rows);
}

void TForm2::VertikaleAchse1Click() {
  MirrorCommand(*this, mc::kMirrorVertical, TMirror::Columns);
}

void TForm2::N180Grad1Click() {
  MirrorCommand(*this, mc::kRotate180, TMirror::Both);
}

void TForm2::N90Gradlinks1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (Raster->IsMultiBit())
    RotateQuarterColor(kTurnLeft);
  else
    RotateQuarterMono(kTurnLeft);
}

// A right turn is direction -1. The caption and the colour path's angle depend only on whether the
// direction equals kTurnLeft, while the engine and the georeference get the number itself.
void TForm2::N90Gradrechts1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (Raster->IsMultiBit())
    RotateQuarterColor(-1);
  else
    RotateQuarterMono(-1);
}

// Without a marking the whole raster is turned and its georeference with it. With one only the
// marked rectangle is turned, the raster keeps its size and the marking takes over the turned
// rectangle.
void TForm2::RotateQuarterMono(int32_t direction) {
  if (!Raster) return;
  const bool left = direction == kTurnLeft;
  const std::string caption = left ? "Drehen 90 Grad links" : "Drehen 90 Grad rechts";
  SetProgressTitle(caption, true);
  IEditorRasterOps& ops = EditorRasterOps();
  if (!SetOperationArea(false)) {
    LastStatus = ops.RotateRaster90(*Raster, direction, EditorProgress(), UndoList.get());
    if (LastStatus > 0 && GeoRef) {
      // The georeference is attached to the turned raster before its origin is rotated, and only
      // after success, so that a failed or stopped turn leaves it matching the unchanged drawing.
      GeoRef->AttachRaster(Raster);
      GeoRef->RotateOrigin90(direction);
    }
    // True accompanies the operations that can change the raster's width and height, such as this
    // turn, the scaling and the turn by a larger angle; the others pass false.
    FinishRasterCommand(true);
    return;
  }
  // Receives the rectangle the area covers after the turn. It is a copy, so that Marking stays as
  // it was when the operation fails.
  TRect turned = Marking;
  LastStatus = ops.RotateArea90(*Raster, Marking, turned, direction, EditorProgress(),
                                " " + caption, UndoList.get());
  if (LastStatus > 0) {
    // The former marking has to be saved before it is overwritten by the turned one.
    SavedMarking = Marking;
    Marking = turned;
    SetPanelRight123(true);
  }
  FinishRasterCommand(false);
}

// Turns the whole raster even when an area is marked, which the user has to confirm first.
void TForm2::RotateQuarterColor(int32_t direction) {
  if (!Raster) return;
  if (SetOperationArea(false) && !ConfirmWholeImage()) return;
  IEditorRasterOps& ops = EditorRasterOps();
  // The count is tested before row 0 is asked for its compression, as an empty raster has no such
  // row. The first row decides for all of them.
  if (Raster->GetBitCount() == 8 && Raster->Count() > 0 &&
      Raster->GetRowCompression(0) == kCompPackBits) {
    // Rows kept PackBits-coded are turned through the resampling, which
    // reads them in order.
    SetProgressTitle("Drehen", true);
    // The resampling turns in one sense only, so a right turn is given as 270 degrees.
    LastStatus = ops.RotateOrScale(*Raster, kTurnExtent, EditorProgress(), 1.0, 1.0,
                                   direction == kTurnLeft ? 90.0 : 270.0, "Drehen", UndoList.get());
  } else {
    LastStatus = ops.RotateRaster90(*Raster, direction, {}, UndoList.get());
  }
  if (LastStatus > 0 && GeoRef) {
    GeoRef->AttachRaster(Raster);
    GeoRef->RotateOrigin90(direction);
  }
  FinishRasterCommand(true);
}

void TForm2::Skalieren1Click() {
  PopupOpen = 0;
  // ScaleByDialog hands the factors back to its caller; the menu command has no use for them.
  double fx = 1.0, fy = 1.0;
  ScaleByDialog(fx, fy);
}

// Returns true only when the raster was really scaled. Cancelling leaves LastStatus as it was,
// while factors of 1 return false with LastStatus 1, so a caller can tell "nothing to do" from an
// error.
bool TForm2::ScaleByDialog(double& fx, double& fy) {
  if (!Raster) return false;
  bool adjust_dpi = false;
  if (!EditorCommandDialogs().Scale(engine_.SilentMessages, fx, fy, adjust_dpi)) return false;
  LastStatus = 1;
  // The tolerance catches factors that differ from 1 only by rounding; without it such a call
  // would resample the raster and record an undo step for no visible change.
  if (std::fabs(fx - 1.0) < 1e-9 && std::fabs(fy - 1.0) < 1e-9) return false;
  LastStatus = EditorRasterOps().RotateOrScale(*Raster, kScaleByFactors, {}, fx, fy, 0.0,
                                               "Skalieren", UndoList.get());
  if (LastStatus > 0) {
    // Keeps the printed width the same: 300 dpi scaled by 0.5 become 150 dpi. There is one
    // resolution for both directions, and it follows the horizontal factor.
    if (adjust_dpi) Raster->SetDpi(static_cast<int32_t>(std::lround(Raster->GetDpi() * fx)));
    if (GeoRef) {
      GeoRef->AttachRaster(Raster);
      GeoRef->ScaleOrigin(fx, fy);
    }
  }
  FinishRasterCommand(true);
  return LastStatus > 0;
}

void TForm2::AutoAusrichten1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  const int32_t w = Raster->GetWidth(), h = Raster->GetHeight();
  SetProgressTitle("Automatisch ausrichten", true);
  // Measures in the middle half of each side, so the outer quarters do not count: a raster of 1000
  // by 800 gives the rectangle 250, 200, 750, 600. AutoAlign prefers a marked area to this one.
  AutoAlign(TRect{w / 4, h / 4, w * 3 / 4, h * 3 / 4}, EditorProgress(), 5.0);
}

// Measures the skew, shows it and turns the raster by it. When no angle is found it returns with a
// message and without finishing a command, since the raster was not changed.
void TForm2::AutoAlign(const TRect& rect, const TRasterProgress& progress, double limit) {
  if (!Raster) return;
  if (Raster->IsMultiBit()) {
    ShowInformation(kBilevelOnlyText);
    LastStatus = kRasterInternalError;
    return;
  }
  ShowInfoPanel("Winkel...");
  IEditorRasterOps& ops = EditorRasterOps();
  // The marking only chooses where the angle is measured; the turn below is applied to the whole
  // raster in either case.
  const TRect measured = SetOperationArea(false) ? Marking : rect;
  double angle = ops.DetectSkewAngle(*Raster, measured, limit);
  // The second attempt takes neither a rectangle nor a limit, so its angle may be larger than the
  // limit the caller gave.
  if (angle > 65534) angle = ops.DetectSkewAngleGlobal(*Raster);
  // Stored before the test, so after a failed measurement PointValue holds the "not found" value
  // above 65534.
  PointValue = angle;
  if (angle > 65534) {
    HideInfoPanel();
    ShowInformation("Kann Bild nicht automatisch ausrichten");
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "Winkel: %.4f", angle);
  ShowInfoPanel(text);
  SetProgressTitle("Automatisch ausrichten", true);
  // An angle of up to 3 degrees either way goes through the bilevel resampling; a larger one takes
  // the general rotation with kTurnExtent. So 2.5 takes the first way and -4 the second.
  if (std::fabs(angle) <= 3.0) {
    // Passed by address, which is enough because it is used within this one call.
    TMonoResampleArguments turn;
    turn.Angle = angle;
    LastStatus = ops.MonoFunction(*Raster, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr,
                                  progress, "Automatisch ausrichten", UndoList.get(), &turn);
    FinishRasterCommand(false);
  } else {
    LastStatus = ops.RotateOrScale(*Raster, kTurnExtent, progress, 1.0, 1.0, angle,
                                   "Automatisch ausrichten", UndoList.get());
    FinishRasterCommand(true);
  }
  HideInfoPanel();
}

void TForm2::Filternfein1Click() {
  if (RunMonoCommand(mc::kFilterFine)) FinishRasterCommand(false);
}

void TForm2::Filterngrob1Click() {
  if (RunMonoCommand(mc::kFilterCoarse)) FinishRasterCommand(false);
}

void TForm2::SchwarzeFleckenStart1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  const int32_t size = engine_.RasterSettings.BlackSpeckleSize;
  // A size of zero or less switches the command off: it returns without a message and leaves
  // LastStatus alone. WeisseFleckenStart1Click does the same with its own size.
  if (size <= 0) return;
  if (!Raster->IsMultiBit()) {
    if (RunMonoCommand(mc::kBlackSpots)) FinishRasterCommand(false);
    return;
  }
  SetProgressTitle(mc::kBlackSpots.Progress, true);
  SetOperationArea(false);
  // Progress and undo texts come from the bilevel table entry, so both kinds of raster show the
  // same names.
  LastStatus = EditorRasterOps().RemoveSpotsColor(*Raster, size, EditorProgress(),
                                                  mc::kBlackSpots.Caption, UndoList.get());
  FinishRasterCommand(false);
}

void TForm2::WeisseFleckenStart1Click() {
  PopupOpen = 0;
  if (!Raster || engine_.RasterSettings.WhiteSpeckleSize <= 0) return;
  // White spots are removed from bilevel rasters only; others are turned away with a message by
  // RunMonoCommand.
  if (RunMonoCommand(mc::kWhiteSpots)) FinishRasterCommand(false);
}

void TForm2::Abschliessenfein1Click() {
  if (RunMonoCommand(mc::kCloseFine)) FinishRasterCommand(false);
}

void TForm2::Abschliessengrob1Click() {
  if (RunMonoCommand(mc::kCloseCoarse)) FinishRasterCommand(false);
}

void TForm2::ErosionStart1Click() {
  if (RunMonoCommand(mc::kErosion)) FinishRasterCommand(false);
}

void TForm2::DilatationStart1Click() {
  if (RunMonoCommand(mc::kDilation)) FinishRasterCommand(false);
}

void TForm2::KonturenStart1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (!Raster->IsMultiBit()) {
    if (RunMonoCommand(mc::kContours)) FinishRasterCommand(false);
    return;
  }
  SetOperationArea(false);
  // The colour operation takes neither an area nor a progress routine, unlike the bilevel command
  // above.
  LastStatus = EditorRasterOps().ContourColor(*Raster, UndoList.get());
  FinishRasterCommand(false);
}

void TForm2::ShowFilterParameters(int32_t page) {
  PopupOpen = 0;
  // The dialog is opened before the page is checked, so a page outside 1 to 5 still shows it but
  // starts no filter.
  const int32_t start = EditorCommandDialogs().FilterParameters(page);
  if (page < 1 || page > 5) return;
  // The dialog's result picks the filter, not the page it was opened on. The handlers read their
  // step counts and sizes from the settings when they run, which is after the dialog has closed.
  switch (start) {
    case 101:
      ErosionStart1Click();
      break;
    case 102:
      DilatationStart1Click();
      break;
    case 103:
      KonturenStart1Click();
      break;
    case 104:
      SchwarzeFleckenStart1Click();
      break;
    case 105:
      WeisseFleckenStart1Click();
      break;
    default:
      break;
  }
}

void TForm2::Kalibrieren1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  // Ends the calibration when its window is shown, else ends the other
  // modes and starts it. The window belongs to the library, not to this
  // editor: it finds the current editor whenever it needs one.
  TDlg_Kali* window = CalibrationWindow();
  // Visibility must be checked before the toggle changes it. A window that was never made counts
  // as not shown.
  if (!(window && window->isVisible())) EndModes();
  ToggleCalibration(engine_, CurrentDialogFace(), nullptr);
}

void TForm2::AutoKalibrieren1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  if (Raster->IsMultiBit()) {
    ShowInformation(kBilevelOnlyText);
    LastStatus = kRasterInternalError;
    return;
  }
  const int32_t terms = EditorCommandDialogs().AutoCalibration(engine_.SilentMessages);
  if (terms <= 0) return;
  SetProgressTitle("Auto-Kalibrieren", true);
  // A missing calibrator is treated like a failed operation: the command is still finished, with
  // kRasterNotAvailable as its status.
  LastStatus =
      AutoCalibrator() ? AutoCalibrator()(*this, terms, EditorProgress()) : kRasterNotAvailable;
  FinishRasterCommand(false);
}

void TForm2::Farbenreduzieren1Click() {
  PopupOpen = 0;
  // Set before the checks, so that a missing raster, a wrong bit depth and a cancelled dialog
  // leave an error behind and not the status of an earlier command.
  LastStatus = kRasterInternalError;
  if (!Raster) return;
  if (Raster->GetBitCount() != 8) {
    ShowInformation("Funktion nur für 256-Farben-Bilder implementiert");
    return;
  }
  TColourChoice choice;
  if (!EditorCommandDialogs().ColourReduction(*Raster, engine_.SilentMessages, choice)) return;
  Raster->FreePartRaster();
  // ReduceColours gives no status, so success is assumed from here on; only the spot removal can
  // change that.
  LastStatus = 1;
  IEditorRasterOps& ops = EditorRasterOps();
  // A nonzero entry marks a chosen colour. If none is chosen, the reduction is skipped, but spot
  // removal and the change to bilevel still take place.
  if (std::any_of(Raster->FMonoTable.begin(), Raster->FMonoTable.end(),
                  [](uint8_t chosen) { return chosen != 0; }))
    ops.ReduceColours(*Raster, choice.MakeBilevel, UndoList.get());
  if (choice.RemoveSpots) {
    SetProgressTitle("Flecken entfernen: schwarz", true);
    // The size is limited to 0 to 128, so a 200 from the dialog works as 128.
    LastStatus =
        ops.RemoveSpotsColor(*Raster, std::clamp(choice.SpotSize, 0, 128), EditorProgress(),
                             "Flecken entfernen: schwarz", UndoList.get());
  }
  // ChangeColorDepth finishes the command itself; the return keeps it from being finished twice.
  // After a failed or stopped spot removal the depth is left as it is.
  if (LastStatus > 0 && choice.MakeBilevel) {
    ChangeColorDepth(1);
    return;
  }
  FinishRasterCommand(false);
}

void TForm2::ChangeColorDepth(int32_t bits) {
  if (!Raster) return;
  const bool silent = engine_.SilentMessages;
  const int32_t old_bits = Raster->GetBitCount();
  // Only the step from 24 to 8 bits needs a reduced palette, so only there is the user asked about
  // dithering; cancelling that question gives up the whole change.
  const bool reduce = old_bits == 24 && bits == 8;
  bool dither = false;
  if (reduce && !EditorCommandDialogs().Dither(silent, dither)) return;
  // False means that Esc cannot stop the change of depth.
  SetProgressTitle("Farbtiefe ändern", false);
  LastStatus = EditorRasterOps().ChangeBitDepth(*Raster, bits, false, reduce, dither,
                                                EditorProgress(), UndoList.get());
  // Asked only after a bilevel raster has successfully become an 8-bit one, and not in silent
  // mode, where black stays black.
  if (!silent && LastStatus > 0 && old_bits == 1 && bits == 8 &&
      ui::MessageBox(QStringLiteral("Farbe Schwarz durch eine andere Farbe ersetzen?"),
                     ui::MB_YESNO | ui::MB_ICONQUESTION, this) == ui::IDYES) {
    COLORREF colour = 0;
    if (EditorCommandDialogs().ChooseColour(colour)) {
      // Entry 0 stands for the black pixels here, so recolouring the drawing needs only a new
      // palette and no pixel is rewritten. The other 255 entries become white.
      SetPaletteEntry(*Raster, 0, GetRValue(colour), GetGValue(colour), GetBValue(colour));
      for (int32_t i = 1; i < 256; ++i) SetPaletteEntry(*Raster, i, 255, 255, 255);
    }
  }
  FinishRasterCommand(false);
}

void TForm2::Farben01Click() {
  PopupOpen = 0;
  ChangeColorDepth(1);
}

void TForm2::Farben08Click() {
  PopupOpen = 0;
  ChangeColorDepth(8);
}

void TForm2::Farben24Click() {
  PopupOpen = 0;
  ChangeColorDepth(24);
}

void TForm2::Graustufenbild1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  IEditorRasterOps& ops = EditorRasterOps();
  // Lets a raster that already has more than one bit go straight to the grey conversion below.
  LastStatus = 1;
  if (!Raster->IsMultiBit()) {
    SetProgressTitle("Farbtiefe ändern", false);
    // A bilevel raster is first brought to 8 bits without the grey flag. The grey conversion
    // follows as an operation of its own, with its own finishing step, and is left out if this one
    // fails.
    LastStatus =
        ops.ChangeBitDepth(*Raster, 8, false, false, false, EditorProgress(), UndoList.get());
    FinishRasterCommand(false);
  }
  if (LastStatus > 0) {
    LastStatus = ops.ChangeBitDepth(*Raster, 8, true, false, false, {}, UndoList.get());
    FinishRasterCommand(false);
  }
}

void TForm2::Info1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  // Selects the image within a file that may hold several; a raster without file information
  // counts as image 0.
  const int32_t image = Raster->FInfo ? Raster->FInfo->FImageNumber : 0;
  std::unique_ptr<TFileInfo> info =
      TFileInfo::CreateFromFile(engine_, Raster->GetFileName(), false, nullptr, image);
  // The file name is passed on only if the georeference is really set; otherwise the dialog gets
  // an empty text.
  const std::string georef = GeoRef && GeoRef->IsGeoReferenced() ? GeoRef->GrfFile : std::string();
  EditorCommandDialogs().RasterInfo(*info, georef);
}
