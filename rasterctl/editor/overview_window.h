// TViewForm2, the overview and magnifier window: a small stay-on-top tool
// window that shows the current editor's whole raster with a frame around
// the part visible in the editor ("Übersicht"), or an enlarged
// neighbourhood of the editor's mouse position ("Lupe"). Also its
// placement at the right edge of the main window and the command that
// opens and closes it.
#pragma once

#include <QRect>
#include <memory>

#include "rasterctl/editor/editor_window.h"

class QAction;
class QMenu;
class QMenuBar;

class TViewForm2 : public TForm2 {
  Q_OBJECT

 public:
  // Own raster: 8 x 8 pixels, 1 bit, 400 dpi, white.
  explicit TViewForm2(QWidget* parent = nullptr);
  ~TViewForm2() override;

  void DrawBitmap(QPainter& painter, int32_t sx, int32_t sy) override;
  void SetCaption() override;
  void SetPanelRight123(bool) override {}
  // Redraws the frame of the editor's visible area.
  void RedrawVisibleFrame();
  // Overview mode ("&Übersicht", true) or magnifier mode ("&Lupe"), each
  // with its menu: "&Übersicht" (the default item), "&Lupe" and "&Neu
  // zeichnen" in overview mode, "&Übersicht" and "&Lupe" (the default
  // item) in magnifier mode.
  void SetOverviewMode(bool overview);
  QMenuBar* MenuBar() const { return menu_bar_; }
  bool OverviewMode() const;
  void Vergroessern1Click();  // "Ver&größern"
  void Verkleinern1Click();   // "Ver&kleinern"

  // The editor's visible area in this window's client coordinates, as the
  // last paint drew it.
  const TRect& VisibleFrame() const { return visible_frame_; }
  const TRect& DragFrame() const { return drag_frame_; }
  // The scale of the last paint.
  double ViewScale() const { return Scroller->Scale(); }
  // The text the indexing form writes over the window (its first field's
  // value), in blue at the top left; empty: none.
  void SetIndexText(const std::string& text);
  const std::string& IndexText() const { return index_text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent*) override {}
  void mouseDoubleClickEvent(QMouseEvent*) override {}
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // Borrows the editor's lists for one paint (and gives them back).
  void SwapLists(TForm2& editor);
  std::unique_ptr<TCRaster> own_raster_;
  TRect visible_frame_{0, 0, -1, -1};
  TRect drag_frame_{-1, -1, -1, -1};
  void ShowModeMenu();
  QMenu* popup_ = nullptr;
  QMenuBar* menu_bar_ = nullptr;
  QAction* overview_item_ = nullptr;
  QAction* magnifier_item_ = nullptr;
  QAction* redraw_item_ = nullptr;
  std::string index_text_;
};

// Where the overview window goes: at the right edge of the main window's
// client area (given in screen coordinates), its top so that its bottom
// meets the client area's bottom; never left of the client area.
QRect OverviewPlacement(const QRect& frame_client, int32_t width, int32_t height);
// The main frame's "&Übersichtsfenster/Lupe": closes the overview window
// when it exists, else creates and shows it; whether it is open is kept
// in the settings.
void ToggleOverviewWindow();
