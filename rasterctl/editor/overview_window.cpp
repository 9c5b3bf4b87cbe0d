/*
 * Shows the current editor's raster a second time in a small window, either whole or enlarged
 * around the mouse, and steers the editor from there. Each paint borrows the editor's raster,
 * lists and view state in DrawBitmap, draws them at this window's own scale, and works out where
 * the editor's visible area lies. The paint event then lays the frames and the index text on top.
 * Clicks and menu commands go the other way, through the editor's ZoomAt. Size, mode and
 * visibility live in the engine's settings, so they outlast the window object.
 */
#include "rasterctl/editor/overview_window.h"

#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <filesystem>

#include "rasterctl/core/numbers.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"

// QRect's right() and bottom() are the last pixels inside, hence the + 1. The window stays clear
// of the right edge by a scroll bar plus 6 pixels: a client area at (100, 50) of 1200 x 800 and a
// 300 x 260 window give left = 1300 - 300 - bar - 6 and top = 850 - 260 = 590. The two max calls
// keep a window larger than the client area at its left and top edges.
QRect OverviewPlacement(const QRect& frame_client, int32_t width, int32_t height) {
  const int32_t bar = T_Scroller::ScrollBarHeight();
  const int32_t border = 4;
  int32_t left = frame_client.right() + 1 - width - bar - border - 2;
  left = std::max(left, static_cast<int32_t>(frame_client.left()));
  int32_t top = frame_client.bottom() + 1 - height;
  top = std::max(top, static_cast<int32_t>(frame_client.top()));
  return QRect(left, top, width, height);
}

namespace {

// The main window's client area in screen coordinates (the primary
// screen's available area without a main window).
QRect FrameClientArea() {
  if (IEditorFrame* frame = EditorFrame()) {
    if (QWidget* w = frame->FrameWindow()) return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
  }
  if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  // Last resort when there is neither a frame widget nor a screen, so the caller still gets a
  // usable rectangle.
  return QRect(0, 0, 1024, 768);
}

}  // namespace

TViewForm2::TViewForm2(QWidget* parent)
    : TForm2(parent, TEditorSetting::Overview, std::string(), nullptr) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Raster points either at own_raster_, which the unique_ptr owns, or at a raster borrowed from
  // the editor, so this window must not own what Raster points to.
  OwnsRaster = false;
  own_raster_ = TCRaster::CreateBlank(engine_, 8, 8, 1, 400, 0xFF);
  TRasterSettings& s = engine_.RasterSettings;
  const QRect client = FrameClientArea();
  // One side below 33 pixels replaces both, which makes the window a square of two fifths of the
  // client height: 700 gives 280.
  if (s.OverviewWidth < 33 || s.OverviewHeight <= 32)
    s.OverviewWidth = s.OverviewHeight = std::max(33, client.height() * 2 / 5);
  setGeometry(OverviewPlacement(client, s.OverviewWidth, s.OverviewHeight));
  popup_ = new QMenu(this);
  popup_->addAction(QString::fromUtf8("Ver&größern"), this, [this] { Vergroessern1Click(); });
  popup_->addAction(QString::fromUtf8("Ver&kleinern"), this, [this] { Verkleinern1Click(); });
  // No slot is attached: choosing this entry just closes the popup.
  popup_->addAction(QString::fromUtf8("&Abbrechen"));
  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName(QStringLiteral("MainMenu2"));
  overview_item_ = menu_bar_->addAction(QString::fromUtf8("&Übersicht"));
  overview_item_->setObjectName(QStringLiteral("Uebersicht1"));
  connect(overview_item_, &QAction::triggered, this, [this] { SetOverviewMode(true); });
  magnifier_item_ = menu_bar_->addAction(QStringLiteral("&Lupe"));
  magnifier_item_->setObjectName(QStringLiteral("Lupe1"));
  connect(magnifier_item_, &QAction::triggered, this, [this] { SetOverviewMode(false); });
  redraw_item_ = menu_bar_->addAction(QStringLiteral("&Neu zeichnen"));
  redraw_item_->setObjectName(QStringLiteral("Neuzeichnen2"));
  connect(redraw_item_, &QAction::triggered, this, [this] { viewport()->update(); });
  // Reserves the strip above the viewport in which resizeEvent places the menu bar; without it the
  // bar would cover the top of the picture.
  setViewportMargins(0, menu_bar_->sizeHint().height(), 0, 0);
  ShowModeMenu();
  AttachRaster(own_raster_.get(), std::string());
  SetCurrentViewForm(this);
  s.OverviewVisible = true;
}

// Members of this class are destroyed before the base destructor runs, so Raster is cleared here
// rather than left pointing at a freed own_raster_. Clearing the current form lets
// ToggleOverviewWindow create a new window next time.
TViewForm2::~TViewForm2() {
  if (CurrentViewForm() == this) SetCurrentViewForm(nullptr);
  GeoRef.reset();
  Raster = nullptr;
}

bool TViewForm2::OverviewMode() const {
  return engine_.RasterSettings.OverviewWholeImage;
}

void TViewForm2::SetOverviewMode(bool overview) {
  engine_.RasterSettings.OverviewWholeImage = overview;
  drag_frame_ = TRect{-1, -1, -1, -1};
  ShowModeMenu();
  // With an active editor the title is the raster's file name, which DrawBitmap sets; the mode's
  // name is used only without one.
  if (!GetActiveEditor()) SetCaption();
  viewport()->update();
}

// Both modes share one menu bar. Switching changes its object name, hides or shows the redraw
// entry and moves the bold font between the two mode entries.
void TViewForm2::ShowModeMenu() {
  if (!menu_bar_) return;
  const bool overview = OverviewMode();
  menu_bar_->setObjectName(overview ? QStringLiteral("MainMenu2") : QStringLiteral("MainMenu3"));
  redraw_item_->setVisible(overview);
  // The default item of the mode's menu is shown bold.
  QFont normal = menu_bar_->font();
  QFont bold = normal;
  bold.setBold(true);
  overview_item_->setFont(overview ? bold : normal);
  magnifier_item_->setFont(overview ? normal : bold);
}

void TViewForm2::SetCaption() {
  // Until it shows an editor's raster, the window is named after its mode.
  setWindowTitle(QString::fromUtf8(OverviewMode() ? "Übersicht" : "Lupe"));
}

// A plain repaint is enough, because DrawBitmap recomputes the frame from the editor's current
// view.
void TViewForm2::RedrawVisibleFrame() {
  viewport()->update();
}

// Swapping is its own inverse, so a second call restores both sides. Between the two calls the
// editor holds this window's lists; code there must not return early or rely on the editor's
// lists.
void TViewForm2::SwapLists(TForm2& editor) {
  std::swap(Vectors, editor.Vectors);
  std::swap(OverlayVectors, editor.OverlayVectors);
  std::swap(DigiVectors, editor.DigiVectors);
  std::swap(AuxVectors, editor.AuxVectors);
  std::swap(LayerVectors, editor.LayerVectors);
  std::swap(Crosses, editor.Crosses);
}

void TViewForm2::DrawBitmap(QPainter& painter, int32_t sx, int32_t sy) {
  // The borrowed raster may have changed since the last paint.
  ResetPicture();
  TForm2* editor = GetActiveEditor();
  if (!editor || !editor->GetRaster()) {
    // The own blank raster at scale 1.
    Raster = own_raster_.get();
    ComputeViewBounds();
    // Set after ComputeViewBounds so that the fixed origin is the one used for drawing.
    ViewOrigin = {16, 16};
    Scroller->SetScale(1.0);
    TForm2::DrawBitmap(painter, 0, 0);
    // A right edge left of the left edge means "no frame" to paintEvent.
    visible_frame_ = TRect{0, 0, -1, -1};
    SetCaption();
    return;
  }
  // The editor's picture, drawn with this window's scale and position.
  Raster = editor->GetRaster();
  SwapLists(*editor);
  PartRasterMode = editor->PartRasterMode;
  PointInputKind = editor->PointInputKind;
  PointIndex = editor->PointIndex;
  PointLimit = editor->PointLimit;
  Points = editor->Points;
  HasMarking = editor->HasMarking;
  Marking = editor->Marking;
  CutLine = editor->CutLine;
  ShowRaster = editor->ShowRaster;
  ShowVectors = editor->ShowVectors;
  ShowPoints = editor->ShowPoints;
  ComputeViewBounds();
  const int32_t cw = ClientWidth(), ch = ClientHeight();
  double scale = 1;
  if (OverviewMode()) {
    // The smaller ratio makes the whole extent fit both ways. For an extent 3021 wide and a client
    // width of 300, the horizontal ratio is 299 / 3021, about 0.099.
    scale = std::min(static_cast<double>(ch - 1) / ViewExtent.y,
                     static_cast<double>(cw - 1) / ViewExtent.x);
    sx = sy = 0;
  } else {
    scale = EditorFrame() ? EditorFrame()->ZoomXYFactor() : engine_.RasterSettings.ZoomXY;
    if (scale <= 0) scale = 1;
    // Puts the editor's mouse position in the middle of the window. At scale 4, a cursor 100 units
    // from the origin and a client width of 200 give 400 - 100 = 300, so that point is drawn at
    // client x 100.
    sx = RoundHalfEven((editor->CursorPos.x - ViewOrigin.x) * scale) - cw / 2;
    sy = RoundHalfEven((editor->CursorPos.y - ViewOrigin.y) * scale) - ch / 2;
  }
  Scroller->SetScale(scale);
  Scroller->SetViewSize(cw, ch);
  Scroller->SetRanges(1 << 30, 1 << 30);
  Scroller->SetPositions(sx, sy);
  TForm2::DrawBitmap(painter, Scroller->HPosition(), Scroller->VPosition());
  SwapLists(*editor);
  // The point input and marking were copied for this paint only; switch them off so that the
  // window does not keep them as its own state.
  PointIndex = -1;
  PointLimit = 0;
  HasMarking = false;
  setWindowTitle(QString::fromStdString(
      std::filesystem::path(editor->GetRaster()->GetFileName()).filename().string()));
  if (!OverviewMode()) {
    painter.save();
    // This mode computes NOT source XOR destination, so the blue circle is blue on white and
    // yellow on black and stays visible on both.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QColor(0, 0, 255));
    painter.drawEllipse(QPoint(cw / 2, ch / 2), 8, 8);
    painter.restore();
    visible_frame_ = TRect{0, 0, -1, -1};
    return;
  }
  // The editor's visible area.
  const TRect r =
      editor->ClientRectToRaster(TRect{0, 0, editor->ClientWidth(), editor->ClientHeight()});
  // Goes from editor client to raster to this window's client coordinates. The second step needs
  // the scale and positions set above, so it has to follow them.
  visible_frame_ = RasterRectToClient(r);
}

void TViewForm2::paintEvent(QPaintEvent* event) {
  TForm2::paintEvent(event);
  QPainter painter(viewport());
  // Under this mode white paper inside the frame takes the fill colour, while black pixels turn
  // dark blue, so the picture stays readable through the frame.
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  if (visible_frame_.right >= visible_frame_.left) {
    const QRect r(QPoint(visible_frame_.left, visible_frame_.top),
                  QPoint(visible_frame_.right, visible_frame_.bottom));
    painter.fillRect(r, QColor(255, 255, 192));
    painter.setPen(QPen(QColor(0, 100, 0), 2));
    painter.drawRect(r);
  }
  // The reset value has right and bottom at -1 and hides the frame; one non-negative edge is
  // enough to draw it.
  if (drag_frame_.right >= 0 || drag_frame_.bottom >= 0) {
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawRect(QRect(QPoint(drag_frame_.left, drag_frame_.top),
                           QPoint(drag_frame_.right, drag_frame_.bottom)));
  }
  if (!index_text_.empty()) {
    // Back to normal painting, so the text keeps its blue over dark pixels. drawText takes a
    // baseline, hence the ascent as y to put the text's top at 0.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(QPoint(0, QFontMetrics(font).ascent()), QString::fromStdString(index_text_));
  }
}

void TViewForm2::SetIndexText(const std::string& text) {
  if (text == index_text_) return;
  index_text_ = text;
  viewport()->update();
}

void TViewForm2::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (menu_bar_) {
    const QRect inside = contentsRect();
    menu_bar_->setGeometry(inside.left(), inside.top(), inside.width(),
                           menu_bar_->sizeHint().height());
  }
  engine_.RasterSettings.OverviewWidth = width();
  engine_.RasterSettings.OverviewHeight = height();
  viewport()->update();
}

void TViewForm2::mouseMoveEvent(QMouseEvent* event) {
  if (EditorFrame()) EditorFrame()->SetCursorText(std::string());
  if (!OverviewMode() || !HasActiveRaster()) return;
  const QPoint p = event->position().toPoint();
  const int32_t w = visible_frame_.right - visible_frame_.left;
  const int32_t h = visible_frame_.bottom - visible_frame_.top;
  // The right edge is computed from the left one to keep the size exact for odd widths: w = 79 at
  // x = 200 gives 161 to 240.
  drag_frame_ = TRect{p.x() - w / 2, p.y() - h / 2, p.x() - w / 2 + w, p.y() - h / 2 + h};
  viewport()->update();
}

void TViewForm2::mousePressEvent(QMouseEvent* event) {
  if (!OverviewMode() || !HasActiveRaster()) return;
  TForm2* editor = GetActiveEditor();
  drag_frame_ = TRect{-1, -1, -1, -1};
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    int32_t rx = 0, ry = 0;
    ClientToRaster(p.x(), p.y(), rx, ry);
    // Client coordinates of this window's last paint: the raster point
    // goes to the middle of the editor.
    const TRect raster_point{rx, ry, rx, ry};
    int32_t cx = 0, cy = 0;
    editor->RasterToClient(raster_point.left, raster_point.top, cx, cy);
    // The scale passed is the editor's present one, so the click moves the view without zooming.
    editor->ZoomAt(cx, cy, editor->Scroller->Scale());
  } else if (event->button() == Qt::RightButton) {
    popup_->popup(event->globalPosition().toPoint());
  }
  viewport()->update();
}

void TViewForm2::keyReleaseEvent(QKeyEvent*) {
  if (OverviewMode()) viewport()->update();
}

// Doubles the editor's scale about the middle of its client area; this window's own scale is not
// touched. Verkleinern1Click is the counterpart and halves it.
void TViewForm2::Vergroessern1Click() {
  TForm2* editor = GetActiveEditor();
  if (!editor || !editor->GetRaster()) return;
  drag_frame_ = TRect{-1, -1, -1, -1};
  editor->ZoomAt(editor->ClientWidth() / 2, editor->ClientHeight() / 2,
                 2 * editor->Scroller->Scale());
}

void TViewForm2::Verkleinern1Click() {
  TForm2* editor = GetActiveEditor();
  if (!editor || !editor->GetRaster()) return;
  drag_frame_ = TRect{-1, -1, -1, -1};
  editor->ZoomAt(editor->ClientWidth() / 2, editor->ClientHeight() / 2,
                 editor->Scroller->Scale() / 2);
}

// The constructor registers the window and sets OverviewVisible; the destructor unregisters it but
// leaves that setting alone, so it is cleared here.
void ToggleOverviewWindow() {
  TRasterSettings& s = RasterEngine().RasterSettings;
  if (TViewForm2* form = CurrentViewForm()) {
    delete form;
    s.OverviewVisible = false;
    return;
  }
  auto* form = new TViewForm2();
  form->show();
}
