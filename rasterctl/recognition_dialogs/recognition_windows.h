// The windows of recognition behind its services (IRecognitionWindows): the
// one vectorising options window and the one digitiser window of the
// library, made on first use and kept; the library start installs them for
// its engine, with the lookup of the current editor and of the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition_dialogs/digitiser_editor.h"

class QWidget;
class TDlg_Hough;
class TDlg_VecOCR;
class TRasterEngine;

class TRecognitionWindows : public IRecognitionWindows {
 public:
  TRecognitionWindows(TRasterEngine& engine, TDigitiserEditorLookup editor,
                      std::function<QWidget*()> main_window);
  ~TRecognitionWindows() override;

  TDlg_VecOCR& Options();
  TDlg_Hough& Digitiser();
  // The digitiser window when it has been made (null otherwise).
  TDlg_Hough* DigitiserIfMade() const { return digitiser_.get(); }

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
  TRasterEngine& engine_;
  TDigitiserEditorLookup editor_;
  std::function<QWidget*()> main_window_;
  std::unique_ptr<TDlg_VecOCR> options_;
  std::unique_ptr<TDlg_Hough> digitiser_;
};

// Makes the library's windows and installs them behind the engine's
// recognition services (once; later calls answer the windows made).
TRecognitionWindows& InstallRecognitionWindows(TRasterEngine& engine, TDigitiserEditorLookup editor,
                                               std::function<QWidget*()> main_window);
// The installed windows; null before InstallRecognitionWindows.
TRecognitionWindows* LibraryRecognitionWindows();
