/*
 * Keeps one options window and one digitiser window and answers the recognition services from
 * them. Options() and Digitiser() build a window when it is first needed, while the queries test
 * the pointer first, so asking about a window does not create it. DigitizerNewVectorizing reads
 * the engine's option record and needs no window at all.
 */
#include "rasterctl/recognition_dialogs/recognition_windows.h"

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/recognition_dialogs/vectorise_options_dialog.h"

namespace {

std::unique_ptr<TRecognitionWindows>& InstalledRecognitionWindows() {
  static std::unique_ptr<TRecognitionWindows> windows;
  return windows;
}

}  // namespace

TRecognitionWindows::TRecognitionWindows(TRasterEngine& engine, TDigitiserEditorLookup editor,
                                         std::function<QWidget*()> main_window)
    : engine_(engine), editor_(std::move(editor)), main_window_(std::move(main_window)) {}

// Defaulted here because the header only declares the two window classes, and unique_ptr needs the
// complete types to delete them.
TRecognitionWindows::~TRecognitionWindows() = default;

TDlg_VecOCR& TRecognitionWindows::Options() {
  // The main window is looked up once, at creation. Calling an empty std::function would throw,
  // hence the test.
  if (!options_)
    options_ = std::make_unique<TDlg_VecOCR>(engine_, main_window_ ? main_window_() : nullptr);
  return *options_;
}

TDlg_Hough& TRecognitionWindows::Digitiser() {
  if (!digitiser_) digitiser_ = std::make_unique<TDlg_Hough>(engine_, editor_);
  return *digitiser_;
}

bool TRecognitionWindows::OptionsWindowOpen() {
  return options_ && options_->isVisible();
}

bool TRecognitionWindows::ApplyOptions() {
  // A closed or never made window answers true, leaving the stored settings as they are; only a
  // visible one can refuse.
  return !OptionsWindowOpen() || options_->Apply();
}

bool TRecognitionWindows::QuickVectorizing() {
  // Visibility is not asked: a closed window still answers with the mode last chosen in it.
  return options_ && options_->QuickVectorizing();
}

bool TRecognitionWindows::IntensiveVectorizing() {
  return options_ && options_->IntensiveVectorizing();
}

int32_t TRecognitionWindows::ShowOptionsPage(int32_t Page) {
  TDlg_VecOCR& window = Options();
  window.ShowModeless();
  window.ShowPage(Page);
  return 1;
}

void TRecognitionWindows::CloseOptionsWindow() {
  if (OptionsWindowOpen()) options_->OnCancel();
}

bool TRecognitionWindows::DigitizerVisible() {
  return digitiser_ && digitiser_->isVisible();
}

bool TRecognitionWindows::DigitizerNewVectorizing() {
  // The window's check box "Neu" stores into the option record; the batch
  // run sets it there too.
  return TopGlobals(engine_).DigitizerOptions.NewRestVectors != 0;
}

int32_t TRecognitionWindows::OpenDigitizer() {
  // Tests the lookup itself, then its answer, before any window is made.
  if (!editor_ || !editor_()) return kRasterInternalError;
  Digitiser().ShowModeless();
  return 1;
}

TRecognitionWindows& InstallRecognitionWindows(TRasterEngine& engine, TDigitiserEditorLookup editor,
                                               std::function<QWidget*()> main_window) {
  std::unique_ptr<TRecognitionWindows>& windows = InstalledRecognitionWindows();
  if (!windows) {
    windows =
        std::make_unique<TRecognitionWindows>(engine, std::move(editor), std::move(main_window));
    SetRecognitionWindows(engine, windows.get());
  }
  return *windows;
}

TRecognitionWindows* LibraryRecognitionWindows() {
  return InstalledRecognitionWindows().get();
}
