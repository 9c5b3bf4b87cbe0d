#include "rasterctl/editor/library_startup.h"

#include <QApplication>

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/control_mode.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/editor/window_raster_host.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"

namespace {

TLibraryForms& Forms() {
  static TLibraryForms forms;
  return forms;
}

// Recognition's progress stages on the library's progress display.
class TRecognitionProgress : public IRecognitionProgress {
 public:
  void Start(const char* Title, bool Abortable) override { SetProgressTitle(Title, Abortable); }
  void Caption(const char* Text) override { SetProgressText(Text); }
  void BeginStages(int32_t Count) override { SetProgressParts(Count); }
  void NextStage() override { NextProgressPart(); }
  void StageRange(int32_t Base, int32_t Span) override { SetProgressRange(Base, Span); }
};

bool& UnitsStarted() {
  static bool started = false;
  return started;
}

}  // namespace

void StartLibraryUnits() {
  if (UnitsStarted()) return;
  UnitsStarted() = true;
  TRasterEngine& engine = RasterEngine();
  // Recognition first: its option records are read with the settings.
  StartRecognition(engine);
  static TRecognitionProgress recognition_progress;
  TopGlobals(engine).Progress = &recognition_progress;
  StartRasterConfiguration(engine);
  ProgressState() = TProgressState{};
  SwitchControlModeOn(engine);
  static TWindowRasterHost host;
  engine.SetHost(&host);
}

bool StartControlLibrary() {
  if (Forms().Form1) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  StartLibraryUnits();
  TRasterEngine& engine = RasterEngine();
  // Made once and kept for the life of the process, as the application
  // object's forms are.
  TLibraryForms& forms = Forms();
  forms.Form1 = new TForm1;
  SetProgressDisplay(forms.Form1);
  SetEditorFrame(forms.Form1);
  SetEditorProgress(ProgressRoutine());
  forms.Dlg_Scale = new TDlg_Scale(engine);
  forms.Dlg_DinA = new TDlg_DinA(engine);
  forms.Dlg_NeuesRaster = new TDlg_NeuesRaster(engine);
  forms.Form1->SetNewRasterDialog(forms.Dlg_NeuesRaster);
  forms.Dlg_RasterInfo = new TDlg_RasterInfo;
  return true;
}

bool ControlLibraryStarted() {
  return Forms().Form1 != nullptr;
}

const TLibraryForms& LibraryForms() {
  return Forms();
}
