/*
 * Keeps the freehand tool, pen colour and shape as process-wide values and gives the small tool
 * windows their behaviour. The Select functions and SetEraserWidth store the value first and then
 * tell the main frame through the registered IToolButtons, if there is one. Both dialogs fill
 * their fields from the engine's RasterSettings whenever they are shown and write back in done(),
 * after an accepted entry has passed its check. A shape chosen in the palette goes through
 * SelectPenTool, so the main frame's pen button follows it.
 */
#include "rasterctl/editor/tool_palette.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// Not owned here. While it is null the setters change the state and notify nobody, so whoever
// registers an object must take it back with SetToolButtons(nullptr) before that object dies.
IToolButtons* tool_buttons = nullptr;

}  // namespace

// Returns a reference to the one shared value, so callers can also assign through it. Such an
// assignment presses no button; SelectPenTool does both.
uint8_t& FreehandTool() {
  static uint8_t tool = kToolMarker;
  return tool;
}

COLORREF& PenColor() {
  static COLORREF colour = 0;
  return colour;
}

uint8_t& ShapeType() {
  static uint8_t shape = kShapeLine;
  return shape;
}

void SetToolButtons(IToolButtons* buttons) {
  tool_buttons = buttons;
}

// Every value is stored, but only 0 to 2 have a button: tool 7 becomes the current tool while the
// button pressed last stays as it was.
void SelectPenTool(uint8_t tool) {
  FreehandTool() = tool;
  if (tool_buttons && tool <= kToolEraser) tool_buttons->PressToolButton(tool);
}

// Only black and white have a button. For another colour, such as 0x00FF00, the pen colour changes
// and the buttons are not told.
void SelectPenColour(COLORREF colour) {
  PenColor() = colour;
  if (tool_buttons && (colour == 0 || colour == 0xFFFFFF))
    tool_buttons->PressPenColourButton(colour);
}

// Whatever is given, the setting ends up as 8, 16 or 32. GetToolCursor and the radio buttons of
// TDlg_Stiftbreite compare with exactly these three, so other code should set the width through
// here.
void SetEraserWidth(int32_t width) {
  const int32_t stored = width >= 9 && width <= 16 ? 16 : width >= 17 && width <= 32 ? 32 : 8;
  RasterEngine().RasterSettings.EraserWidth = stored;
  if (tool_buttons) tool_buttons->ShowEraserWidth(stored);
}

int32_t GetEraserWidth() {
  return RasterEngine().RasterSettings.EraserWidth;
}
int32_t GetPenWidth() {
  return RasterEngine().RasterSettings.PenWidth;
}
bool GetPenWidthAbsolute() {
  return RasterEngine().RasterSettings.PenWidthAbsolute;
}

// The ratio is assigned only after both checks have passed, so a failed call leaves the caller's
// value alone; the message is written only on failure. "1" and "2.5" give 0.4.
bool ZoomRatioOf(const std::string& x, const std::string& y, double& ratio, std::string& message) {
  try {
    const double vx = CheckEditFloatMin(x, "Zoomfaktor", 0.00001);
    const double vy = CheckEditFloatMin(y, "Zoomfaktor", 0.00001);
    // The lower bound on the divisor rules out a division by zero independently of the check
    // above.
    ratio = vx / std::max(0.00001, vy);
    return true;
  } catch (const TEditConversionError& error) {
    message = error.what();
    return false;
  }
}

// The check runs before the settings are touched, so texts and ratio change together or not at
// all.
bool StoreZoomRatio(const std::string& x, const std::string& y, std::string& message) {
  double ratio = 1;
  if (!ZoomRatioOf(x, y, ratio, message)) return false;
  TRasterSettings& s = RasterEngine().RasterSettings;
  // The cut affects only the stored text; the ratio was computed from the full one.
  s.ZoomXText = x.substr(0, 16);
  s.ZoomYText = y.substr(0, 16);
  s.ZoomXY = ratio;
  return true;
}

// --- "Zoom X : Y" ---

TDlg_Zoomx_y::TDlg_Zoomx_y(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Zoom X : Y"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Zoomfaktor"), this);
  auto* row = new QHBoxLayout(group);
  Edit1 = new QLineEdit(group);
  Edit2 = new QLineEdit(group);
  Edit1->setMaxLength(6);
  Edit2->setMaxLength(6);
  row->addWidget(Edit1);
  row->addWidget(new QLabel(QStringLiteral(":"), group));
  row->addWidget(Edit2);
  layout->addWidget(group);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

// Refilling the fields at each show drops whatever was typed before an earlier Cancel. The second
// number gets the focus with its text selected, so typing replaces it.
void TDlg_Zoomx_y::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const TRasterSettings& s = RasterEngine().RasterSettings;
  Edit1->setText(QString::fromStdString(s.ZoomXText));
  Edit2->setText(QString::fromStdString(s.ZoomYText));
  Edit2->setFocus();
  Edit2->selectAll();
}

// OK and Cancel both arrive here through accept() and reject(). Returning without calling the base
// class keeps the dialog open with the typed texts, so the user can correct them.
void TDlg_Zoomx_y::done(int result) {
  if (result == QDialog::Accepted) {
    std::string message;
    if (!StoreZoomRatio(Edit1->text().toStdString(), Edit2->text().toStdString(), message)) {
      MsgBoxError(RasterEngine(), message);
      return;
    }
  }
  QDialog::done(result);
}

// --- "Stift- und Radierbreite" ---

TDlg_Stiftbreite::TDlg_Stiftbreite(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Stift- und Radierbreite"));
  auto* layout = new QVBoxLayout(this);
  auto* pen = new QGroupBox(QStringLiteral("Stiftbreite [pixel]"), this);
  auto* pen_layout = new QGridLayout(pen);
  Edit1 = new QLineEdit(pen);
  Edit1->setMaxLength(2);
  auto* up = new QToolButton(pen);
  auto* down = new QToolButton(pen);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  // Text that is not a number becomes 1, whichever arrow was pressed; otherwise the result is held
  // within 1 to 99, so up from 99 stays 99 and down from 1 stays 1.
  auto step = [this](int delta) {
    bool ok = false;
    const int value = Edit1->text().toInt(&ok);
    Edit1->setText(QString::number(std::clamp(ok ? value + delta : 1, 1, 99)));
  };
  connect(up, &QToolButton::clicked, this, [step] { step(1); });
  connect(down, &QToolButton::clicked, this, [step] { step(-1); });
  // Radio buttons exclude each other within one parent widget. The mode buttons belong to the pen
  // box and the widths to the eraser box, so the two choices stay independent.
  Radio1 = new QRadioButton(QStringLiteral("absolut"), pen);
  Radio2 = new QRadioButton(QString::fromUtf8("der Ansicht angepaßt"), pen);
  pen_layout->addWidget(Edit1, 0, 0);
  pen_layout->addWidget(up, 0, 1);
  pen_layout->addWidget(down, 0, 2);
  pen_layout->addWidget(Radio1, 1, 0, 1, 3);
  pen_layout->addWidget(Radio2, 2, 0, 1, 3);
  layout->addWidget(pen);
  auto* eraser = new QGroupBox(QStringLiteral("Radierbreite [pixel]"), this);
  auto* eraser_layout = new QHBoxLayout(eraser);
  RB_08 = new QRadioButton(QStringLiteral("8"), eraser);
  RB_16 = new QRadioButton(QStringLiteral("16"), eraser);
  RB_32 = new QRadioButton(QStringLiteral("32"), eraser);
  for (QRadioButton* b : {RB_08, RB_16, RB_32}) eraser_layout->addWidget(b);
  layout->addWidget(eraser);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

void TDlg_Stiftbreite::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const TRasterSettings& s = RasterEngine().RasterSettings;
  Edit1->setText(QString::number(s.PenWidth));
  (s.PenWidthAbsolute ? Radio1 : Radio2)->setChecked(true);
  if (s.EraserWidth == 8) RB_08->setChecked(true);
  if (s.EraserWidth == 16) RB_16->setChecked(true);
  if (s.EraserWidth == 32) RB_32->setChecked(true);
  Edit1->setFocus();
  Edit1->selectAll();
}

// The pen width is checked before anything is stored, so a refused entry changes neither the
// eraser width nor the mode, and the dialog stays open.
void TDlg_Stiftbreite::done(int result) {
  if (result == QDialog::Accepted) {
    int width = 0;
    try {
      width = CheckEditIntPositive(Edit1->text().toStdString(), "Stiftbreite [pixel]");
    } catch (const TEditConversionError& error) {
      MsgBoxError(RasterEngine(), error.what());
      return;
    }
    TRasterSettings& s = RasterEngine().RasterSettings;
    s.PenWidth = width;
    // Goes through SetEraserWidth instead of writing the setting, so that the main frame's display
    // follows. With neither 8 nor 16 checked the width is 32.
    SetEraserWidth(RB_08->isChecked() ? 8 : RB_16->isChecked() ? 16 : 32);
    s.PenWidthAbsolute = Radio1->isChecked();
  }
  QDialog::done(result);
}

// --- The tool palette ---

TToolBox::TToolBox(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  // The order must match the kShape constants: the index picks the hint and is also the shape
  // value passed to ChooseShape.
  static const char* const kHints[11] = {
      "Linie",   "Freiformlinie",   "Rechteck",  "Rechteck gefüllt",  "Kreis", "Kreis gefüllt",
      "Ellipse", "Ellipse gefüllt", "Polylinie", "Polylinie gefüllt", "Text"};
  auto* layout = new QHBoxLayout(this);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (uint8_t i = 0; i < 11; ++i) {
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setToolTip(QString::fromUtf8(kHints[i]));
    b->setText(i == kShapeText ? QStringLiteral("T") : QString::fromUtf8(kHints[i]).left(2));
    group->addButton(b);
    connect(b, &QToolButton::released, this, [this, i] { ChooseShape(i); });
    layout->addWidget(b);
    Shapes[i] = b;
  }
  // Checking a button from code emits no released signal, so this marks the line shape without
  // running ChooseShape.
  Shapes[kShapeLine]->setChecked(true);
  auto* undo = new QToolButton(this);
  undo->setText(QString::fromUtf8("Rückgängig"));
  connect(undo, &QToolButton::clicked, this, [this] { Undo(); });
  layout->addWidget(undo);
}

// Also callable without a click, hence the check of the button here. The index test guards only
// the array access; the shape value is stored in any case.
void TToolBox::ChooseShape(uint8_t shape) {
  ShapeType() = shape;
  if (shape < Shapes.size()) Shapes[shape]->setChecked(true);
  SelectPenTool(kToolPen);
  if (TForm2* editor = GetActiveEditor()) editor->ZoomAbbrechen1Click();
}

// Does nothing without an active editor, without a raster, for a raster of more than 1 bit per
// pixel or with an empty undo list.
void TToolBox::Undo() {
  TForm2* editor = GetActiveEditor();
  if (!editor || !editor->GetRaster() || editor->GetRaster()->GetBitCount() != 1) return;
  if (editor->UndoList->Count() < 1) return;
  editor->UndoList->Undo();
  editor->RasterChanged(true);
}

// Placed anew at each show, relative to the main window's current position; without a frame window
// the position is left alone.
void TToolBox::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (IEditorFrame* frame = EditorFrame()) {
    if (QWidget* main = frame->FrameWindow()) move(main->x() + 495, main->y() + 4);
  }
}

// Closing returns the shape to the line but leaves the freehand tool as it is. Hiding with
// setVisible(false) sends no close event, so the shape survives that.
void TToolBox::closeEvent(QCloseEvent* event) {
  ShapeType() = kShapeLine;
  Shapes[kShapeLine]->setChecked(true);
  QWidget::closeEvent(event);
}
