// TForm1, the main window of the stand-alone raster program. In the control
// server it is created hidden at start-up and never shown; it stays the
// home of the status panels and of the progress display (IProgressDisplay)
// that every long raster operation reports to: the status caption Panel1,
// the resolution, zoom and position panels PanelRight1 to PanelRight3 and
// the progress bar ProgressBar1 laid over the position panel. In the
// stand-alone raster program it is shown maximised with its tool bar of
// speed buttons Panel2, its menus and status bar; its editors are MDI
// children, and closing it ends the program after the close query.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QList>
#include <QMainWindow>

#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/program_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/tool_palette.h"

class QAction;
class QUrl;
class QLabel;
class QMdiArea;
class QProgressBar;
class QToolBar;
class QToolButton;
class TDlg_NeuesRaster;

class TForm1 : public QMainWindow,
               public IProgressDisplay,
               public IEditorFrame,
               public IToolButtons,
               public IProgramWindow {
 public:
  explicit TForm1(QWidget* Parent = nullptr);
  ~TForm1() override;

  // The stand-alone program: the window shown maximised and its start
  // message posted, which opens the files (a file name without "." gets
  // ".tif"); closing the window then ends the program.
  void ShowAsProgram(std::vector<std::string> Files);
  bool IsProgram() const { return program_; }
  // The start message: the tool palette and the overview window reopened
  // when the settings say they were open, then each file opened without
  // reporting a missing one. The window comes first: until the system has
  // shown it (for a while at most) the message comes again, and it is
  // painted before the first file loads; Esc in a load ends the start.
  void StartMessage();
  // "&Werkzeugkasten" and "&Übersichtsfenster/Lupe" of "&Ansicht": the
  // window shown or closed, its state kept in the settings.
  void Werkzeugkasten1Click();
  void Uebersichtsfenster1Click();
  // The hint and caption of "X:Y" from the settings' ratio, and the pen
  // and eraser widths in the hints of "Stift" and "Radiergummi".
  void UpdateZoomXYButton();
  void UpdatePenHints();
  // The tool bar and its speed buttons (by their object names, SB_...).
  QToolBar* Panel2() const { return panel2_; }
  QToolButton* SpeedButton(const char* Name) const;

  // Opens the raster file (a ".grf" file opens the raster it names with
  // it; a PDF with a companion "<name>.pdf.tif" opens the companion under
  // the PDF's name) in a new editor window, which becomes the current
  // editor. The status: 1, -1 for a missing file (told when ReportMissing
  // is set, and dropped from the recent files), the engine's status of an
  // unreadable raster, -2 when opening raised.
  int OpenRasterFile(const std::string& FileName, bool ReportMissing);
  // After a file was opened: a PDF shown as document (Document) goes into
  // the document window, beside the indexing form while that is shown
  // with a current editor, as large as the editor; after a raster
  // (Document empty) a visible document window is closed while the
  // indexing form is shown, else minimised.
  void PlaceDocumentWindow(const std::string& Document);
  // The recent-file items H1 to H4 and their separator after the list.
  void UpdateRecentFiles() override;
  // The new-raster command with its dialog (the library's, or this
  // window's own when none is set).
  void SetNewRasterDialog(TDlg_NeuesRaster* Dialog) { newRasterDialog_ = Dialog; }
  void Neu1Click();
  // Makes the raster of the new-raster dialog's values (after OK): an
  // editor window for it, or the engine's message. The status.
  int CreateNewRaster();
  // "&Import Raster...": the chosen files, from the last to the first.
  void Import1Click();
  // Files dropped from the desktop: each opened as by OpenRasterFile, in
  // the order given.
  void DropFiles(const QList<QUrl>& Urls);
  // A file dragged out of the file browser's list onto this window or an
  // editor: the drag ends, the file opens, the browser gets the focus.
  void DropBrowserFile(const std::string& File);
  // "&Preview..." (the file browser shown or closed), "&Vorgaben...",
  // "Dokumente" (the document window shown or closed) and "Inf&o...".
  void Preview1Click();
  void Vorgaben1Click();
  void Dokumente1Click();
  // "Bilder glätten": the smoothed display of zoomed-out rasters switched
  // on or off, every editor's view painted anew.
  void Halbtondarstellung1Click();
  void Info1Click();
  // The help handler: command 0 with data 0 the contents, command 1 the
  // topic of the help context data.
  bool HelpRequest(int32_t Command, intptr_t Data);
  // The editor windows (MDI children).
  QMdiArea* MdiArea() const { return mdi_; }
  // The caption of recent-file item Index (0 to 3), empty when hidden.
  QString RecentItemText(int Index) const;

  // The three status texts the current editor fills.
  void SetResolutionText(const std::string& Text);
  void SetZoomText(const std::string& Text);
  void SetPositionText(const std::string& Text);

  // The current editor's own progress bar: shown at a position, or hidden
  // (Position below 0). Without a hook it is the progress bar the current
  // editor holds.
  using EditorProgressHook = std::function<void(int Position)>;
  void SetEditorProgressHook(EditorProgressHook Hook) { editorProgress_ = std::move(Hook); }

  // The X : Y zoom factor, the status of the last file opened and the
  // placement offset of new editor windows.
  void SetZoomXYFactor(double Factor) { zoomXY_ = Factor; }
  int LastFileStatus = 0;
  int NewWindowOffset = 0;
  int EditorWindowOffset() const override { return NewWindowOffset; }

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
  void ShowZoomButtons(uint8_t ZoomMode, uint8_t ZoomWindowState) override;
  double ZoomXYFactor() const override { return zoomXY_; }
  QWidget* FrameWindow() const override { return const_cast<TForm1*>(this); }

  // IToolButtons: the tool and pen colour buttons pressed, the eraser's
  // width in its hint.
  void PressToolButton(uint8_t Tool) override;
  void PressPenColourButton(COLORREF Colour) override;
  void ShowEraserWidth(int32_t Width) override;

  // For the tests: the panels by their names.
  QLabel* Panel1() const { return panel1_; }
  QLabel* PanelRight2() const { return panelRight2_; }
  QLabel* PanelRight3() const { return panelRight3_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  bool InProgress() const { return inProgress_; }

 protected:
  bool event(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Asks the table editor to keep its changes first.
  void closeEvent(QCloseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  void ShowEditorProgress(int Position);
  void MakeToolBar();
  // A speed button's command on the active editor (nothing without one).
  void RunEditorItem(const char* Item);
  void SyncZoomButtons();
  void SpeedButtonClick(const char* Name);
  void ZoomXYDialogAt(const QPoint& Global);

  QLabel* panel1_;
  QLabel* panelRight1_;
  QLabel* panelRight2_;
  QLabel* panelRight3_;
  QProgressBar* progressBar1_;
  QMdiArea* mdi_;
  QAction* recentSeparator_ = nullptr;
  QAction* recentItems_[4] = {};
  TDlg_NeuesRaster* newRasterDialog_ = nullptr;
  std::string positionText_;
  std::string zoomText_;
  EditorProgressHook editorProgress_;
  double zoomXY_ = 1.0;
  bool inProgress_ = false;
  bool watchEscape_ = false;
  bool abortRequested_ = false;
  bool program_ = false;
  std::vector<std::string> startFiles_;
  int startDeferrals_ = 0;
  QToolBar* panel2_ = nullptr;
  QAction* toolBoxItem_ = nullptr;
  QAction* overviewItem_ = nullptr;
};

// The start message of the stand-alone program (the window message
// WM_USER + 1 of its main window).
inline constexpr int kStartMessageEvent = 1000 + 1025;
