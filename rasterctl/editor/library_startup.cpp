/*
 * Starts the process in two stages that run once: the units with the engine's host, then the
 * forms, whose pointers go into the shared form table. The stand-alone program takes the same path
 * but sets its flag first, because the units read that flag to decide about control mode. The
 * forms are tied together by small functions handed to their constructors, which look up the
 * active editor or the main window when they are called. Later forms take pointers to earlier
 * ones, so the order in which they are made matters.
 */
#include "rasterctl/editor/library_startup.h"

#include <QApplication>

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/batch_commands.h"
#include "rasterctl/editor/control_mode.h"
#include "rasterctl/editor/digitiser_commands.h"
#include "rasterctl/editor/editor_painter.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/filter_dialogs.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/print_commands.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/editor/window_raster_host.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/outside_engine.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/recognition_dialogs/recognition_windows.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/standalone/batch_rename.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/standalone/indexing_options.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/standalone/table_editor.h"

namespace {

// Recognition's progress stages on the library's progress display.
class TRecognitionProgress : public IRecognitionProgress {
 public:
  void Start(const char* Title, bool Abortable) override { SetProgressTitle(Title, Abortable); }
  void Caption(const char* Text) override { SetProgressText(Text); }
  void BeginStages(int32_t Count) override { SetProgressParts(Count); }
  void NextStage() override { NextProgressPart(); }
  void StageRange(int32_t Base, int32_t Span) override { SetProgressRange(Base, Span); }
};

// Function-local, so it is ready whenever the first caller comes; nothing sets it back to false.
bool& UnitsStarted() {
  static bool started = false;
  return started;
}

bool& StandAlone() {
  static bool stand_alone = false;
  return stand_alone;
}

}  // namespace

void StartLibraryUnits() {
  if (UnitsStarted()) return;
  // Set before the work, so that a call arriving during one of the steps returns at once instead
  // of starting the units again.
  UnitsStarted() = true;
  TRasterEngine& engine = RasterEngine();
  // Recognition first: its option records are read with the settings.
  StartRecognition(engine);
  // Static because the engine's globals keep its address after this function has returned; the
  // same holds for the host below.
  static TRecognitionProgress recognition_progress;
  TopGlobals(engine).Progress = &recognition_progress;
  StartRasterConfiguration(engine);
  // The outside recognition engine of the engine folder, when it is there
  // and the recognition options ask for it.
  ApplyOutsideEngineOption(engine);
  ProgressState() = TProgressState{};
  // The flag is read at this one moment; setting it later would not take control mode back.
  if (!StandAlone()) SwitchControlModeOn(engine);
  static TWindowRasterHost host;
  engine.SetHost(&host);
}

bool StartControlLibrary() {
  // Form1 doubles as the mark that the forms exist, so a repeated call changes nothing.
  if (MutableLibraryForms().Form1) return true;
  // A plain QCoreApplication is not enough: widgets need a QApplication, hence the cast and not
  // just a null test.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  StartLibraryUnits();
  TRasterEngine& engine = RasterEngine();
  // Made once and kept for the life of the process, as the application
  // object's forms are.
  TLibraryForms& forms = MutableLibraryForms();
  // First of the forms, since the progress display, the editor frame and the tool buttons are
  // pointed at it and the later forms take it as their parent.
  forms.Form1 = new TForm1;
  SetProgressDisplay(forms.Form1);
  SetEditorFrame(forms.Form1);
  SetToolButtons(forms.Form1);
  SetEditorProgress(ProgressRoutine());
  // The dialogs of the editor's commands, in the order of the library's
  // forms.
  ColourDialog();
  // The result is dropped: the call is made so that the dialog exists from now on, as with the
  // similar calls below.
  DitherDialog();
  forms.Dlg_Scale = new TDlg_Scale(engine);
  ExportOptionsDialog();
  forms.Dlg_DinA = new TDlg_DinA(engine);
  forms.Dlg_NeuesRaster = new TDlg_NeuesRaster(engine);
  forms.Form1->SetNewRasterDialog(forms.Dlg_NeuesRaster);
  forms.Dlg_RasterInfo = new TDlg_RasterInfo;
  FilterParameterDialog();
  ShrinkBordersDialog();
  MakeRasterProgramForms(forms);
  InstallRecognitionForEditors();
  return true;
}

void MakeRasterProgramForms(TLibraryForms& forms) {
  TRasterEngine& engine = RasterEngine();
  TForm1* frame = forms.Form1;
  // The main window is captured as a pointer and may be null, in which case a fixed 800 x 600 area
  // serves in its place.
  forms.I_Explorer = new TI_Explorer(
      engine, [frame] { return frame ? frame->geometry() : QRect(0, 0, 800, 600); });
  TBrowserHooks browser;
  browser.OpenRasterFile = [frame](const std::string& file, bool report) {
    return frame ? frame->OpenRasterFile(file, report) : 0;
  };
  browser.ZoomToTitleBlock = [] {
    // Asked for at the time of the call, as the active editor changes; with none open the command
    // does nothing.
    if (TForm2* editor = GetActiveEditor()) editor->ZoomToTitleBlock();
  };
  browser.MakeVectorPainter = [](QPainter& painter) -> std::unique_ptr<IVectorPainter> {
    return std::make_unique<TQtVectorPainter>(painter);
  };
  forms.PrevForm = new TPrevForm(engine, browser, forms.I_Explorer);
  TDefaultsDialogHooks defaults;
  defaults.ShowVectorizeOptions = [&engine] {
    IRecognitionServices& recognition = RecognitionServices(engine);
    if (!recognition.OptionsWindowOpen()) recognition.ShowOptionsPage(1);
  };
  defaults.ShowFilterParameters = [] { EditorCommandDialogs().FilterParameters(0); };
  forms.Dlg_Vorgaben = new TDlg_Vorgaben(engine, defaults, frame);
  // Not a child of the main window, which a progress task disables.
  forms.Dlg_Abort = new TDlg_Abort;
  forms.Dlg_Info = new TDlg_Info(engine, frame);
  forms.Dlg_Print = new TDlg_Print(
      engine, [] { return PrintEditorOf(PrintingEditor()); }, frame);
  forms.Dlg_PrintAbort = new TDlg_PrintAbort(frame);
  forms.Dlg_Batch = new TDlg_Batch(engine, BatchDialogHooks(frame), frame);
  forms.Dlg_Rename = new TDlg_Rename(engine, frame);
  // The indexing form reads its definition once it is made.
  forms.Dlg_ComboEdit = new TDlg_ComboEdit(engine, IndexingHooks(frame), frame);
  // Takes Dlg_ComboEdit, so it has to be made after it.
  forms.Dlg_IndexOpt = new TDlg_IndexOpt(engine, forms.Dlg_ComboEdit, frame);
  forms.Dlg_Table = new TDlg_Table(engine, frame);
}

bool StartRasterProgram(const std::vector<std::string>& files) {
  // A library already started as a control keeps control mode.
  if (UnitsStarted() && !StandAlone()) return false;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // Must come before StartControlLibrary, which starts the units and with them the choice of
  // control mode. A second call of the program finds the forms made and just passes its files to
  // ShowAsProgram.
  StandAlone() = true;
  if (!StartControlLibrary()) return false;
  MutableLibraryForms().Form1->ShowAsProgram(files);
  return true;
}

bool IsRasterProgram() {
  return StandAlone();
}

void InstallRecognitionForEditors() {
  TRasterEngine& engine = RasterEngine();
  // The editor and the parent window are given as functions, so recognition follows whichever
  // editor is active when it asks.
  InstallRecognitionWindows(
      engine, [] { return DigitiserEditorOf(GetActiveEditor()); },
      []() -> QWidget* { return LibraryForms().Form1; });
  SetAutoCalibrator([](TForm2& editor, int32_t terms, const TRasterProgress& progress) {
    // Calibration dereferences all three, so an editor lacking one of them gets an error code. The
    // int32_t gives both returns of the lambda one type.
    if (!editor.Raster || !editor.GeoRef || !editor.Crosses) return int32_t{kRasterInternalError};
    return AutoCalibrate(*editor.Raster, *editor.GeoRef, *editor.Crosses, progress, terms);
  });
}
