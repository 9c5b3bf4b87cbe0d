// TForm1, the main window of the stand-alone raster program. In the control
// server it is created hidden at start-up and never shown; it stays the
// home of the status panels and of the progress display (IProgressDisplay)
// that every long raster operation reports to: the status caption Panel1,
// the resolution, zoom and position panels PanelRight1 to PanelRight3 and
// the progress bar ProgressBar1 laid over the position panel.
#pragma once

#include <functional>
#include <string>

#include <QMainWindow>

#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/progress_callback.h"

class QLabel;
class QProgressBar;

class TForm1 : public QMainWindow, public IProgressDisplay, public IEditorFrame {
 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  // The three status texts the current editor fills.
  void SetResolutionText(const std::string& Text);
  void SetZoomText(const std::string& Text);
  void SetPositionText(const std::string& Text);

  // The current editor's own progress bar: shown at a position, or hidden
  // (Position below 0). Set by whoever owns the editor; empty: none.
  using EditorProgressHook = std::function<void(int Position)>;
  void SetEditorProgressHook(EditorProgressHook Hook) { editorProgress_ = std::move(Hook); }

  // The X : Y zoom factor, the status of the last file opened and the
  // placement offset of new editor windows.
  void SetZoomXYFactor(double Factor) { zoomXY_ = Factor; }
  int LastFileStatus = 0;
  int NewWindowOffset = 0;

  // IProgressDisplay
  void BeginProgress(const std::string& Caption, bool ShowPercent, bool EscapeAllowed) override;
  void StepProgress(int32_t Percent, bool ShowPercent) override;
  void EndProgress() override;
  void SetStatusCaption(const std::string& Caption) override;
  bool AbortRequested() override;
  void ProcessMessages() override;

  // IEditorFrame: what the current editor shows in this window.
  void SetStatusPanels(const std::string& Resolution, const std::string& Zoom,
                       const std::string& Measure) override;
  void SetCursorText(const std::string& Text) override;
  void ShowZoomButtons(uint8_t, uint8_t) override {}
  double ZoomXYFactor() const override { return zoomXY_; }
  QWidget* FrameWindow() const override { return const_cast<TForm1*>(this); }

  // For the tests: the panels by their names.
  QLabel* Panel1() const { return panel1_; }
  QLabel* PanelRight2() const { return panelRight2_; }
  QLabel* PanelRight3() const { return panelRight3_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  bool InProgress() const { return inProgress_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QLabel* panel1_;
  QLabel* panelRight1_;
  QLabel* panelRight2_;
  QLabel* panelRight3_;
  QProgressBar* progressBar1_;
  std::string positionText_;
  std::string zoomText_;
  EditorProgressHook editorProgress_;
  double zoomXY_ = 1.0;
  bool inProgress_ = false;
  bool watchEscape_ = false;
  bool abortRequested_ = false;
};
