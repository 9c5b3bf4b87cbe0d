// Two small windows of the raster program. TPrevForm2 is the drawing
// surface of the file browser's large preview: it paints what the browser
// draws, holds the two scroll bars of a zoomed view and hands its mouse
// presses and scroll-bar changes to the browser (IPreviewSurfaceOwner).
// TI_Explorer ("Dokumente") shows the files that are no rasters (and PDF
// files not read as rasters) in its embedded web browser WebBrowser1: PDF
// in the browser's PDF viewer, HTML, text and pictures. A kind of file the
// browser has no view for goes to the desktop's program. Where the browser
// cannot start here (the reason is told once), PDF files are shown page by
// page through the engine's PDF reader where it reads them, other files
// through the desktop's program. It is a free window on top of the others,
// or embedded in the browser's preview area.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDocumentBrowser;
class QLabel;
class QPainter;
class QScrollBar;
class QStackedWidget;
class TPdfPageView;
class TRasterEngine;

class IPreviewSurfaceOwner {
 public:
  virtual ~IPreviewSurfaceOwner() = default;
  virtual void PaintPreview(QPainter& Painter) = 0;
  virtual void PreviewMouseDown(int32_t X, int32_t Y, bool Left, bool DoubleClick) = 0;
  virtual void PreviewScrolled() = 0;
  virtual void PreviewResized() = 0;
};

class TPrevForm2 : public QWidget {
 public:
  TPrevForm2(IPreviewSurfaceOwner& Owner, QWidget* Parent);
  QScrollBar* ScrollBarH() const { return bar_h_; }
  QScrollBar* ScrollBarV() const { return bar_v_; }
  // The client area less the visible scroll bars.
  int32_t PreviewWidth() const;
  int32_t PreviewHeight() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  void PlaceBars();
  IPreviewSurfaceOwner& owner_;
  QScrollBar* bar_h_;
  QScrollBar* bar_v_;
};

// Where the free document window goes for the main window's geometry:
// half its width, at its right edge less 28 (not left of 0), its height
// less 64, 20 below its top.
QRect DocumentWindowPlacement(const QRect& MainWindow);

class TI_Explorer : public QWidget {
 public:
  // MainWindow gives the main window's geometry (the default placement).
  TI_Explorer(TRasterEngine& Engine, std::function<QRect()> MainWindow, QWidget* Parent = nullptr);
  ~TI_Explorer() override;

  // Shows the window and the file (an empty name lets go of the shown
  // file); the caption "Dokumente" or "Dokumente: <name>".
  void ShowFile(const std::string& FileName);
  void DefaultPlacement();
  // Into the preview window, filling it without border.
  void EmbedIn(QWidget* Preview);
  // Back to a free window at its default placement.
  void Undock();
  bool Embedded() const { return embedded_; }
  const std::string& ShownFile() const { return shown_; }
  // Whether the shown file is in the web browser.
  bool ShowsInBrowser() const;
  CDocumentBrowser* Browser() const { return browser_; }
  // Whether the shown file is a PDF shown through the engine's reader (the
  // browser could not start).
  bool ShowsPdf() const;
  // How long letting go of a shown file waits at most for the browser to
  // show nothing.
  static constexpr int kReleaseWait = 800;
  // How the desktop's program is started (ShellOpen by default).
  void SetOpener(std::function<bool(const std::string&)> Opener) { opener_ = std::move(Opener); }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  // The file where the browser cannot show it: PDF pages through the
  // engine's reader, else the desktop's program (Why: the browser's
  // reason, shown with the file's note).
  void ShowWithoutBrowser(const std::string& FileName, const QString& Why);
  TRasterEngine& engine_;
  std::function<QRect()> main_window_;
  std::function<bool(const std::string&)> opener_;
  QStackedWidget* pages_;
  QLabel* note_;
  TPdfPageView* pdf_;
  CDocumentBrowser* browser_;
  std::string shown_;
  bool embedded_ = false;
  bool failure_told_ = false;
};
