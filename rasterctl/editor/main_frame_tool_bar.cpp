// The main window as the stand-alone raster program shows it: the tool bar
// Panel2 with its speed buttons, the start message, the tool palette and
// overview window commands of "&Ansicht".
#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <filesystem>

#include "platform/ui/qt_text.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/command_table.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/vector_commands.h"

namespace {

// Selects the picture that Glyph() draws. A new value needs a case there, or its button gets an
// empty, transparent icon.
enum class TGlyph : uint8_t {
  Scanner,
  Preview,
  Import,
  Export,
  Printer,
  Merge,
  Vectorise,
  ZoomPlus,
  ZoomMinus,
  Text,
  ZoomBounds,
  Previous,
  Marker,
  Pen,
  Eraser,
  PenWidth,
  Black,
  White,
};

// The speed buttons, from the left.
struct TSpeedButton {
  // Serves as the button's object name and as the key that SpeedButtonClick compares. It has to be
  // a string literal, because the click handler keeps the pointer for as long as the button lives.
  const char* Name;
  // UTF-8 text for tool tip and status tip. For the pen, the eraser and "X:Y" it is only the first
  // value: MakeToolBar ends by replacing it with one that shows the current width or ratio.
  const char* Hint;
  const char* Caption;  // for the text buttons
  TGlyph Glyph;
  bool Checkable;
  // Puts a separator in front of the button, which starts a new group.
  bool GapBefore;
};

// The order here is the order on the bar. The names are repeated as plain strings in the methods
// below, so a name changed in one place still compiles, but its button is no longer found or its
// click does nothing.
constexpr TSpeedButton kSpeedButtons[] = {
    {"SB_Scannen1", "Scannen", nullptr, TGlyph::Scanner, false, false},
    {"SB_Preview1", "Preview", nullptr, TGlyph::Preview, false, false},
    {"SB_Import1", "Import Raster", nullptr, TGlyph::Import, false, false},
    {"SB_Export1", "Export Raster", nullptr, TGlyph::Export, false, false},
    {"SB_Drucken1", "Drucken", nullptr, TGlyph::Printer, false, false},
    {"SB_Zusammenfuegen1", "Zusammenfügen", nullptr, TGlyph::Merge, false, true},
    {"SB_Vektorisieren1", "Vektorisieren", nullptr, TGlyph::Vectorise, false, false},
    {"SB_ZoomPlus1", "Zoom Plus", nullptr, TGlyph::ZoomPlus, true, true},
    {"SB_ZoomMinus1", "Zoom Minus", nullptr, TGlyph::ZoomMinus, true, false},
    {"SB_ZoomFenster1", "Zoom Fenster", " F", TGlyph::Text, true, false},
    {"SB_ZoomXY1", "Zoom X : Y ", "X:Y", TGlyph::Text, true, false},
    {"SB_ZoomGrenzen1", "Zoom Grenzen", nullptr, TGlyph::ZoomBounds, false, false},
    {"SB_VorherigeAnsicht1", "Vorherige Ansicht", nullptr, TGlyph::Previous, false, false},
    {"SB_Markierer1", "Markierer", nullptr, TGlyph::Marker, true, true},
    {"SB_Stift1", "Stift", nullptr, TGlyph::Pen, true, false},
    {"SB_Radier1", "Radiergummi", nullptr, TGlyph::Eraser, true, false},
    {"SB_Stiftbreite1", "Stift- und Radierbreite", nullptr, TGlyph::PenWidth, false, false},
    {"SB_StiftfarbeSchwarz1", "Stiftfarbe: Schwarz", nullptr, TGlyph::Black, true, true},
    {"SB_StiftfarbeWeiss1", "Stiftfarbe: Weiß", nullptr, TGlyph::White, true, false},
};

// Leaves the painter with a thinner pen than the handle's, with which the caller draws the sign
// inside the lens.
void DrawMagnifier(QPainter& p) {
  p.setPen(QPen(Qt::black, 1.6));
  p.setBrush(QColor(220, 235, 255));
  p.drawEllipse(QRectF(2.5, 2.5, 10, 10));
  p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(11.5, 11.5), QPointF(16.5, 16.5));
  p.setPen(QPen(Qt::black, 1.4));
}

// The picture of a speed button, drawn at 18 x 18 pixels.
QIcon Glyph(TGlyph glyph) {
  QPixmap pixmap(18, 18);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen line(Qt::black, 1.2);
  p.setPen(line);
  switch (glyph) {
    case TGlyph::Scanner:
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(1.5, 8.5, 15, 6));
      p.setPen(QPen(QColor(0, 160, 0), 1.5));
      p.drawLine(QPointF(3, 11.5), QPointF(15, 11.5));
      // Back to the black outline after the green scan line, or the sheet of paper would get a
      // green border.
      p.setPen(line);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 2.5, 9, 6));
      break;
    case TGlyph::Preview:
      p.setBrush(QColor(255, 255, 210));
      // i % 2 gives the column and i / 2 the row, so i = 3 puts the last square at (9.5, 9.5).
      for (int i = 0; i < 4; ++i) p.drawRect(QRectF(1.5 + (i % 2) * 8, 1.5 + (i / 2) * 8, 6, 6));
      break;
    case TGlyph::Import:
      p.setBrush(QColor(250, 215, 100));
      p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6.5, 4.5), QPointF(8, 6.5),
                               QPointF(15.5, 6.5), QPointF(15.5, 15.5), QPointF(1.5, 15.5)}));
      break;
    case TGlyph::Export:
      p.setBrush(QColor(70, 100, 170));
      p.drawRect(QRectF(1.5, 1.5, 15, 15));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 9, 6));
      p.drawRect(QRectF(4.5, 10.5, 9, 6));
      break;
    case TGlyph::Printer:
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 9, 6));
      p.setBrush(QColor(170, 170, 170));
      p.drawRect(QRectF(1.5, 7.5, 15, 6));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 11.5, 9, 5));
      break;
    case TGlyph::Merge:
      p.setBrush(QColor(180, 210, 255));
      p.drawRect(QRectF(1.5, 1.5, 10, 10));
      p.setBrush(QColor(255, 190, 190));
      p.drawRect(QRectF(6.5, 6.5, 10, 10));
      break;
    case TGlyph::Vectorise:
      p.setPen(QPen(QColor(200, 0, 0), 1.4));
      p.drawPolyline(QPolygonF({QPointF(2, 15), QPointF(6, 4), QPointF(11, 12), QPointF(16, 3)}));
      p.setBrush(Qt::black);
      p.setPen(Qt::NoPen);
      // The same four points as the polyline above, each marked by a 3 x 3 square centred on it;
      // the two lists have to change together.
      for (const QPointF& node : {QPointF(2, 15), QPointF(6, 4), QPointF(11, 12), QPointF(16, 3)})
        p.drawRect(QRectF(node.x() - 1.5, node.y() - 1.5, 3, 3));
      break;
    case TGlyph::ZoomPlus:
    case TGlyph::ZoomMinus:
    case TGlyph::ZoomBounds:
      DrawMagnifier(p);
      // Bounds gets an unfilled frame inside the lens. The other two share the horizontal stroke,
      // and plus adds the vertical one.
      if (glyph == TGlyph::ZoomBounds) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(5, 5, 5, 5));
      } else {
        p.drawLine(QPointF(5, 7.5), QPointF(10, 7.5));
        if (glyph == TGlyph::ZoomPlus) p.drawLine(QPointF(7.5, 5), QPointF(7.5, 10));
      }
      break;
    case TGlyph::Previous:
      p.setBrush(QColor(0, 130, 0));
      p.setPen(Qt::NoPen);
      p.drawPolygon(
          QPolygonF({QPointF(1.5, 9), QPointF(8.5, 2.5), QPointF(8.5, 6.5), QPointF(16.5, 6.5),
                     QPointF(16.5, 11.5), QPointF(8.5, 11.5), QPointF(8.5, 15.5)}));
      break;
    case TGlyph::Marker:
      p.setPen(QPen(Qt::black, 1, Qt::DashLine));
      p.drawRect(QRectF(2.5, 3.5, 13, 11));
      break;
    case TGlyph::Pen:
      p.setBrush(QColor(240, 200, 60));
      p.drawPolygon(QPolygonF({QPointF(13, 1.5), QPointF(16.5, 5), QPointF(6, 15.5),
                               QPointF(1.5, 16.5), QPointF(2.5, 12)}));
      break;
    case TGlyph::Eraser:
      p.setBrush(QColor(240, 150, 170));
      p.drawPolygon(
          QPolygonF({QPointF(9, 2.5), QPointF(16, 9.5), QPointF(9.5, 16), QPointF(2.5, 9)}));
      break;
    case TGlyph::PenWidth:
      // Three lines of width 1, 3 and 5 at the heights 3, 8.5 and 14.
      for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(Qt::black, 1 + 2 * i, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(2, 3 + i * 5.5), QPointF(16, 3 + i * 5.5));
      }
      break;
    case TGlyph::Black:
    case TGlyph::White:
      p.setBrush(glyph == TGlyph::Black ? Qt::black : Qt::white);
      p.drawRect(QRectF(3.5, 3.5, 11, 11));
      break;
    // Text buttons show their caption, and MakeToolBar asks for no picture when there is one.
    case TGlyph::Text:
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

// Builds the bar from the table and then sets the buttons' first state. The calls at the end look
// the buttons up by name, so they have to follow the loop. Qt's parent links own everything: the
// frame owns the bar, and the bar its buttons.
void TForm1::MakeToolBar() {
  panel2_ = new QToolBar(this);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  panel2_->setWindowTitle(QStringLiteral("Symbolleiste"));
  panel2_->setMovable(false);
  panel2_->setFloatable(false);
  panel2_->setIconSize(QSize(18, 18));
  // Otherwise a right click on the bar would bring up the main window's own menu, which can hide
  // tool bars.
  panel2_->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, panel2_);
  for (const TSpeedButton& item : kSpeedButtons) {
    if (item.GapBefore) panel2_->addSeparator();
    auto* button = new QToolButton(panel2_);
    button->setObjectName(QString::fromLatin1(item.Name));
    button->setAutoRaise(true);
    button->setFixedSize(26, 24);
    if (item.Caption) {
      button->setText(QString::fromUtf8(item.Caption));
      button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
      button->setIcon(Glyph(item.Glyph));
    }
    const QString hint = QString::fromUtf8(item.Hint);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    // The state of a checkable button follows the editor and the tools,
    // not the click.
    button->setCheckable(item.Checkable);
    // The lambda copies only the pointer, which stays valid because it points to a literal in the
    // table. Qt sends clicked() after it has toggled a checkable button, and setChecked() does not
    // send it, so correcting the state in the handler cannot start the handler again.
    const char* name = item.Name;
    connect(button, &QToolButton::clicked, this, [this, name] { SpeedButtonClick(name); });
    panel2_->addWidget(button);
  }
  // Lets the frame see the mouse events of "X:Y" before the button does, which a right click
  // needs, since clicked() comes from the left button only.
  if (QToolButton* xy = SpeedButton("SB_ZoomXY1")) xy->installEventFilter(this);
  SyncZoomButtons();
  PressToolButton(FreehandTool());
  PressPenColourButton(PenColor());
  UpdateZoomXYButton();
  UpdatePenHints();
}

// Gives null before the bar is made and for an unknown name, so callers check the result.
QToolButton* TForm1::SpeedButton(const char* name) const {
  return panel2_ ? panel2_->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
}

// Runs the command that the table holds for a menu item, so that button and menu share one
// implementation. Without an active editor, for an unknown item or for an entry without Run,
// nothing happens.
void TForm1::RunEditorItem(const char* item) {
  TForm2* editor = GetActiveEditor();
  const TEditorCommand* command = EditorCommandOfItem(item);
  if (editor && command && command->Run) command->Run(*editor);
}

// Finds the action by the button's name, then sets the checkable buttons from the real state,
// whatever the action did. Example: a click on "Zoom Plus" without an editor leaves the button
// pressed by Qt; SyncZoomButtons finds kZoomNone and releases it.
void TForm1::SpeedButtonClick(const char* name) {
  // As a string_view the comparisons below test the characters; comparing the bare pointers with
  // literals would not.
  const std::string_view button(name);
  TForm2* editor = GetActiveEditor();
  if (button == "SB_Scannen1") {
    // Scanning is not part of this program.
  } else if (button == "SB_Preview1") {
    Preview1Click();
  } else if (button == "SB_Import1") {
    Import1Click();
  } else if (button == "SB_Export1") {
    RunEditorItem("Export1");
  } else if (button == "SB_Drucken1") {
    RunEditorItem("Drucken1");
  } else if (button == "SB_Zusammenfuegen1") {
    RunEditorItem("Zusammenfuegen1");
  } else if (button == "SB_Vektorisieren1") {
    RunEditorItem("Vektorisieren1");
  } else if (button == "SB_ZoomPlus1" || button == "SB_ZoomMinus1" || button == "SB_ZoomXY1") {
    const uint8_t mode = button == "SB_ZoomPlus1"    ? kZoomPlus
                         : button == "SB_ZoomMinus1" ? kZoomMinus
                                                     : kZoomXY;
    // A click on the mode already active leaves it. From plus to minus the modes differ, so the
    // new mode's item runs instead.
    if (editor && editor->ZoomMode == mode)
      editor->CancelZoomMode();
    else
      RunEditorItem(mode == kZoomPlus    ? "ZoomPlus1"
                    : mode == kZoomMinus ? "ZoomMinus1"
                                         : "XYZoomen1");
  } else if (button == "SB_ZoomFenster1") {
    // Any state but off counts as active, so a click also cancels a zoom window whose selection
    // has gone beyond the armed state.
    if (editor && editor->ZoomWindowState != kZoomWindowOff)
      editor->CancelZoomWindow();
    else
      RunEditorItem("ZoomFenster1");
  } else if (button == "SB_ZoomGrenzen1") {
    RunEditorItem("ZoomGrenzenT_1");
  } else if (button == "SB_VorherigeAnsicht1") {
    RunEditorItem("VorherigeAnsicht1");
  } else if (button == "SB_Markierer1" || button == "SB_Stift1" || button == "SB_Radier1") {
    // FreehandTool() still gives the previous tool until SelectPenTool runs at the end of this
    // branch, so the first click on the eraser only selects it. At a width of 32 the next click
    // passes 64, and it is SetEraserWidth that turns this into 8.
    const uint8_t tool = button == "SB_Markierer1" ? kToolMarker
                         : button == "SB_Stift1"   ? kToolPen
                                                   : kToolEraser;
    // A second click on the eraser doubles its width (8, 16, 32, 8, ...).
    if (tool == kToolEraser && FreehandTool() == kToolEraser) SetEraserWidth(2 * GetEraserWidth());
    // Ends a running zoom and removes the marking before the tool changes. The tool belongs to no
    // single editor, so it is selected even when none is open.
    if (editor) {
      editor->ZoomAbbrechen1Click();
      editor->Markierungloeschen1Click();
    }
    SelectPenTool(tool);
  } else if (button == "SB_Stiftbreite1") {
    TDlg_Stiftbreite dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
      // Passes the unchanged width through the setter, so that a width accepted in the dialog is
      // handled like one set by clicking the eraser.
      SetEraserWidth(GetEraserWidth());
      UpdatePenHints();
    }
  } else if (button == "SB_StiftfarbeSchwarz1") {
    SelectPenColour(0);
  } else if (button == "SB_StiftfarbeWeiss1") {
    SelectPenColour(0xFFFFFF);
  }
  SyncZoomButtons();
  PressToolButton(FreehandTool());
  PressPenColourButton(PenColor());
}

// Without an active editor the starting values remain, which releases all four zoom buttons.
void TForm1::SyncZoomButtons() {
  uint8_t mode = kZoomNone;
  uint8_t window = kZoomWindowOff;
  if (const TForm2* editor = GetActiveEditor()) {
    mode = editor->ZoomMode;
    window = editor->ZoomWindowState;
  }
  ShowZoomButtons(mode, window);
}

// Takes the state as arguments instead of asking the active editor. The first three buttons
// exclude each other, since zoomMode has one value; the window button depends on its own state.
void TForm1::ShowZoomButtons(uint8_t zoomMode, uint8_t zoomWindowState) {
  const struct {
    const char* name;
    bool down;
  } buttons[] = {{"SB_ZoomPlus1", zoomMode == kZoomPlus},
                 {"SB_ZoomMinus1", zoomMode == kZoomMinus},
                 {"SB_ZoomXY1", zoomMode == kZoomXY},
                 {"SB_ZoomFenster1", zoomWindowState != kZoomWindowOff}};
  for (const auto& b : buttons) {
    if (QToolButton* button = SpeedButton(b.name)) button->setChecked(b.down);
  }
}

// The tool's number is the index into the names, so their order has to match the values of the
// kTool constants. A number above 2 releases all three buttons.
void TForm1::PressToolButton(uint8_t tool) {
  const char* names[] = {"SB_Markierer1", "SB_Stift1", "SB_Radier1"};
  for (uint8_t i = 0; i < 3; ++i) {
    if (QToolButton* button = SpeedButton(names[i])) button->setChecked(i == tool);
  }
}

// A colour other than pure black or white leaves both buttons released.
void TForm1::PressPenColourButton(COLORREF colour) {
  if (QToolButton* black = SpeedButton("SB_StiftfarbeSchwarz1")) black->setChecked(colour == 0);
  if (QToolButton* white = SpeedButton("SB_StiftfarbeWeiss1"))
    white->setChecked(colour == 0xFFFFFF);
}

// The argument is ignored: UpdatePenHints reads the width from the settings, so it has to be
// stored there before this call.
void TForm1::ShowEraserWidth(int32_t) {
  UpdatePenHints();
}

void TForm1::UpdatePenHints() {
  const TRasterSettings& s = RasterEngine().RasterSettings;
  const struct {
    const char* name;
    const char* text;
    int32_t width;
  } hints[] = {{"SB_Stift1", "Stift", s.PenWidth}, {"SB_Radier1", "Radiergummi", s.EraserWidth}};
  for (const auto& h : hints) {
    if (QToolButton* button = SpeedButton(h.name)) {
      // A width of 16 gives "Radiergummi (16)". QLatin1String suits these two ASCII words; a text
      // with an umlaut would need fromUtf8.
      const QString hint = QStringLiteral("%1 (%2)").arg(QLatin1String(h.text)).arg(h.width);
      button->setToolTip(hint);
      button->setStatusTip(hint);
    }
  }
}

void TForm1::UpdateZoomXYButton() {
  const TRasterSettings& s = RasterEngine().RasterSettings;
  // Set before the button is looked up, so the factor is right even without a tool bar. A ratio
  // that is zero or negative counts as 1.
  zoomXY_ = s.ZoomXY > 0 ? s.ZoomXY : 1.0;
  QToolButton* button = SpeedButton("SB_ZoomXY1");
  if (!button) return;
  const QString x = Q(s.ZoomXText);
  const QString y = Q(s.ZoomYText);
  const QString hint = QStringLiteral("Zoom %1 : %2").arg(x, y);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  // The small button has room for one character on each side: "2" and "1" show as "2:1", while
  // "10" and "3" or "0.5" and "1" show as "X:Y". The hint carries the full ratio in either case.
  button->setText(x.size() == 1 && y.size() == 1 ? QStringLiteral("%1:%2").arg(x, y)
                                                 : QStringLiteral("X:Y"));
}

// The position is in screen coordinates, as the dialog is a window of its own. Cancelling leaves
// factor, caption and hint as they were.
void TForm1::ZoomXYDialogAt(const QPoint& global) {
  TDlg_Zoomx_y dialog(this);
  dialog.move(global);
  if (dialog.exec() == QDialog::Accepted) UpdateZoomXYButton();
}

// Only stores the files and shows the window; StartMessage opens them later from the event loop.
// The list has to be stored before the event is posted.
void TForm1::ShowAsProgram(std::vector<std::string> files) {
  program_ = true;
  startFiles_ = std::move(files);
  // Maximised; where no window manager maximises, the screen's free area
  // stands in.
  if (const QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  // Adds the flag to the present state instead of replacing it.
  setWindowState(windowState() | Qt::WindowMaximized);
  show();
  // Posted rather than sent, so it is handled after this method has returned to the event loop. Qt
  // takes over the event and deletes it.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kStartMessageEvent)));
}

// Handles the frame's own start event and passes every other one to QMainWindow, which needs them
// for painting, layout and closing.
bool TForm1::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(kStartMessageEvent)) {
    StartMessage();
    return true;
  }
  return QMainWindow::event(event);
}

void TForm1::StartMessage() {
  // A large file takes a while: the window is on the screen before it.
  constexpr int kMostDeferrals = 100;  // 2 s for the window manager
  // While the window is not yet exposed, the event is posted again every 20 ms, up to 100 times,
  // which makes the 2 s. After that the start goes ahead anyway, so a system that never reports
  // exposure cannot block it. The timer is tied to the frame and lapses if the frame is destroyed.
  const QWindow* handle = windowHandle();
  if (handle && !handle->isExposed() && startDeferrals_ < kMostDeferrals) {
    ++startDeferrals_;
    QTimer::singleShot(20, this, [this] {
      QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kStartMessageEvent)));
    });
    return;
  }
  repaint();
  // Paints what is pending but leaves clicks and keys in the queue, so no command can run before
  // the palette, the overview and the files are open.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const TRasterSettings& s = RasterEngine().RasterSettings;
  // Both click methods are toggles, hence the checks: called for a window that is already open,
  // they would close it and store that in the settings.
  if (s.ToolBoxVisible && !ToolBoxWindow().isVisible()) Werkzeugkasten1Click();
  if (s.OverviewVisible && !CurrentViewForm()) Uebersichtsfenster1Click();
  // Takes the list out of the member before the first load, so another start message would find
  // nothing to open again. The clear() is needed because a moved-from vector has no guaranteed
  // content.
  const std::vector<std::string> files = std::move(startFiles_);
  startFiles_.clear();
  // A copy, since the extension may be added to it. Only the last part of the path is searched for
  // a dot: "/a.b/plan" becomes "/a.b/plan.tif", and "plan.x" stays. Results other than
  // kRasterCancelled do not stop the loop, so a missing file is passed over.
  for (std::string file : files) {
    // A name without an extension is a TIFF file's.
    if (std::filesystem::path(file).filename().string().find('.') == std::string::npos)
      file += ".tif";
    // Esc in a long load ends the start; the files after it stay closed.
    if (OpenRasterFile(file, false) == kRasterCancelled) break;
  }
}

// Toggles the palette. After showing it, the frame is activated again so that the keyboard stays
// with the main window. The setting is read from the window afterwards and so records what really
// happened.
void TForm1::Werkzeugkasten1Click() {
  TToolBox& box = ToolBoxWindow();
  if (box.isVisible()) {
    box.close();
  } else {
    box.show();
    activateWindow();
  }
  RasterEngine().RasterSettings.ToolBoxVisible = box.isVisible();
}

void TForm1::Uebersichtsfenster1Click() {
  // Remembered before the toggle, because afterwards CurrentViewForm() describes the new state.
  // The frame is activated again only when the window was opened and the frame itself is on the
  // screen.
  const bool open = CurrentViewForm() == nullptr;
  ToggleOverviewWindow();
  if (open && isVisible()) activateWindow();
  RasterEngine().RasterSettings.OverviewVisible = CurrentViewForm() != nullptr;
}
