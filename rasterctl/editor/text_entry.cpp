/*
 * Lets the user work on the texts of a raster through two windows: one steps through an editor's
 * text list and changes or deletes entries, the other collects typed lines in a chosen font. In
 * the first, Current of the editor's list says which entry the edit fields stand for. A step
 * writes the fields back, moves Current, then loads the new entry and restarts the blinking
 * marker, and that order must be kept. Deleting leaves a flag and a rectangle that outlast the
 * text and are shared by the whole program.
 */
#include "rasterctl/editor/text_entry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

// The flag is a function-local static, so there is one for all editors and text windows; callers
// read and write it through the reference.
bool& TextDeleted() {
  static bool deleted = false;
  return deleted;
}

// Holds zeros until the first deletion and is not reset when TextDeleted is cleared, so the flag
// has to be checked before the rectangle is used.
TRect& DeletedTextRect() {
  static TRect rect{0, 0, 0, 0};
  return rect;
}

// The length is an estimate that takes each character to be as wide as the text is high. At 400
// dpi, 2.5 mm is 39.37 pixels, so ten characters span 393.7; WidthFactor and Oblique do not enter.
TRect TextRectangle(const TText& text, int32_t dpi) {
  const double h = text.Height * (dpi > 0 ? dpi : 400) / 25.4;
  const double a = text.Angle * std::numbers::pi / 180.0;
  // Counted on the QString, not on the UTF-8 bytes, so that an umlaut adds one character width
  // instead of two.
  const double l = static_cast<double>(QString::fromStdString(text.Text).size()) * h;
  // The corners are the insertion point, the point one height above it, and both again moved along
  // the writing direction. Raster y grows downwards, so going up and turning counter-clockwise
  // subtract from y.
  const double xs[4] = {text.X, text.X - h * std::sin(a), text.X + l * std::cos(a),
                        text.X - h * std::sin(a) + l * std::cos(a)};
  const double ys[4] = {text.Y, text.Y - h * std::cos(a), text.Y - l * std::sin(a),
                        text.Y - h * std::cos(a) - l * std::sin(a)};
  // Starts inside out, so that the first corner replaces all four sides.
  TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < 4; ++i) {
    const int32_t x = RoundHalfEven(xs[i]), y = RoundHalfEven(ys[i]);
    r.left = std::min<LONG>(r.left, x), r.right = std::max<LONG>(r.right, x);
    r.top = std::min<LONG>(r.top, y), r.bottom = std::max<LONG>(r.bottom, y);
  }
  InflateNormalized(r, RoundHalfEven(h / 3));
  return r;
}

namespace {

std::string Plain(double value) {
  std::string text = FormatGeneral(value);
  return text;
}

// Uses the same 400 dpi fallback as TextRectangle, and also covers an editor that has no raster.
int32_t DpiOf(const TForm2& editor) {
  const int32_t dpi = editor.GetRaster() ? editor.GetRaster()->GetDpi() : 0;
  return dpi > 0 ? dpi : 400;
}

}  // namespace

TH_TextMode::TH_TextMode(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("Text"));
  auto* grid = new QGridLayout(this);
  auto* buttons = new QHBoxLayout;
  auto add_button = [&](const char* hint, const char* caption, void (TH_TextMode::*slot)()) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(caption));
    b->setToolTip(QString::fromUtf8(hint));
    connect(b, &QToolButton::clicked, this, slot);
    buttons->addWidget(b);
  };
  add_button("Erster Text", "|<", &TH_TextMode::FirstText);
  add_button("Text zurück", "<", &TH_TextMode::PreviousText);
  add_button("Text vor", ">", &TH_TextMode::NextText);
  add_button("Letzter Text", ">|", &TH_TextMode::LastText);
  add_button("Text löschen", "X", &TH_TextMode::DeleteText);
  grid->addLayout(buttons, 0, 0, 1, 4);
  Edittxt = new QLineEdit(this);
  // Matches the cut to 255 characters in TakeOver and StoreDefaults.
  Edittxt->setMaxLength(255);
  grid->addWidget(Edittxt, 1, 0, 1, 4);
  auto add_edit = [&](const char* label, int row, int column) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, column);
    auto* edit = new QLineEdit(this);
    grid->addWidget(edit, row, column + 1);
    connect(edit, &QLineEdit::returnPressed, this, [this] { TakeOver(); });
    return edit;
  };
  EditH = add_edit("Höhe [mm]:", 2, 0);
  EditW = add_edit("Winkel:", 2, 2);
  EditB = add_edit("Breitenfaktor:", 3, 0);
  EditK = add_edit("Neigung:", 3, 2);
  connect(Edittxt, &QLineEdit::returnPressed, this, [this] { TakeOver(); });
  auto* take = new QPushButton(QString::fromUtf8("Übernehmen"), this);
  auto* standard = new QPushButton(QStringLiteral("Standard"), this);
  auto* close_button = new QPushButton(QString::fromUtf8("Schließen"), this);
  connect(take, &QPushButton::clicked, this, [this] { TakeOver(); });
  connect(standard, &QPushButton::clicked, this, [this] { StoreDefaults(); });
  connect(close_button, &QPushButton::clicked, this, &QWidget::close);
  grid->addWidget(take, 4, 1);
  grid->addWidget(standard, 4, 2);
  grid->addWidget(close_button, 4, 3);
  // Only sets the interval; the timer starts running in showEvent or RestartBlink.
  timer_.setInterval(700);
  connect(&timer_, &QTimer::timeout, this, [this] { Blink(); });
}

// The marker belongs to the editor, which can outlive this window, so it is put away here;
// -2000000 is the x it gets wherever no text is current.
TH_TextMode::~TH_TextMode() {
  if (TForm2* editor = Editor()) editor->TextMarker.x = -2000000;
}

// The QPointer turns null when the editor is destroyed, so every caller has to test the result
// before using it.
TForm2* TH_TextMode::Editor() const {
  return TextModeEditor.data();
}

void TH_TextMode::BindEditor(TForm2* editor) {
  TextModeEditor = editor;
  // The index refers to the list of the editor bound before and means nothing in the new one.
  DeletedIndex = -1;
  ShowCurrent(false, false);
}

// Without a current text only the title is reset and the edit fields keep their contents. In both
// cases the deletion flag is cleared, which ends the offer to vectorise the deleted text.
void TH_TextMode::ShowCurrent(bool scroll, bool focus) {
  TForm2* editor = Editor();
  if (!editor) return;
  TTextList& texts = editor->Vectors->Texts;
  if (texts.HasCurrent()) {
    const TText& t = *texts.GetText(texts.Current);
    Edittxt->setText(QString::fromStdString(t.Text));
    EditH->setText(QString::fromStdString(Plain(t.Height)));
    EditW->setText(QString::fromStdString(Plain(t.Angle)));
    EditB->setText(QString::fromStdString(Plain(t.WidthFactor)));
    EditK->setText(QString::fromStdString(Plain(t.Oblique)));
    if (scroll)
      editor->ScrollToPoint(RoundHalfEven(t.X), RoundHalfEven(t.Y), 200, 200);
    else
      editor->RedrawView();
    // Current counts from 0, the title from 1.
    setWindowTitle(QStringLiteral("Text #%1").arg(texts.Current + 1));
  } else {
    setWindowTitle(QStringLiteral("Text"));
  }
  TextDeleted() = false;
  RestartBlink();
  if (focus) {
    Edittxt->setFocus();
    Edittxt->selectAll();
  }
}

void TH_TextMode::RestartBlink() {
  // Starting a running timer begins its interval anew, so after each step the marker stays red
  // (0x0000FF as a COLORREF) for the full 700 ms before it turns white.
  timer_.start();
  BlinkColor = 0x0000FF;
  TForm2* editor = Editor();
  if (!editor) return;
  TTextList& texts = editor->Vectors->Texts;
  if (texts.HasCurrent()) {
    const TText& t = *texts.GetText(texts.Current);
    editor->TextMarker = {RoundHalfEven(t.X), RoundHalfEven(t.Y)};
  } else {
    editor->TextMarker.x = -2000000;
  }
  editor->TextMarkerColor = BlinkColor;
  editor->viewport()->update();
}

void TH_TextMode::Blink() {
  TForm2* editor = Editor();
  if (!editor) return;
  BlinkColor = BlinkColor == 0x0000FF ? 0xFFFFFF : 0x0000FF;
  editor->TextMarkerColor = BlinkColor;
  editor->viewport()->update();
}

// With no editor or no current text there is nothing to write and the result is true. That lets
// the step methods call it unconditionally, also right after a deletion.
bool TH_TextMode::TakeOver() {
  TForm2* editor = Editor();
  if (!editor) return true;
  TTextList& texts = editor->Vectors->Texts;
  if (!texts.HasCurrent()) return true;
  TText& t = *texts.GetText(texts.Current);
  t.Text = Edittxt->text().left(255).toStdString();
  double values[4] = {t.Height, t.Angle, t.WidthFactor, t.Oblique};
  QLineEdit* edits[4] = {EditH, EditW, EditB, EditK};
  bool ok = true;
  // Stops at the first number that cannot be read. The text and the numbers before it are already
  // stored by then; that field and the ones after it keep their old values.
  for (int i = 0; i < 4 && ok; ++i) {
    ok = ParseDecimal(edits[i]->text().trimmed().toStdString(), values[i]);
    if (ok) {
      if (i == 0) t.Height = values[0];
      if (i == 1) t.Angle = values[1];
      if (i == 2) t.WidthFactor = values[2];
      if (i == 3) t.Oblique = static_cast<float>(values[3]);
    }
  }
  if (ok) {
    // Height in hundredths of a pixel: 5 mm at 400 dpi gives 5 * 100 * 400 / 25.4 = 7874. The
    // clamp keeps the value within uint16_t, whose limit is reached at about 41.6 mm for that
    // resolution.
    const double hundredths = std::round(t.Height * 100 * DpiOf(*editor) / 25.4);
    t.PixelHeight = static_cast<uint16_t>(std::clamp(hundredths, 0.0, 65535.0));
  } else {
    MsgBoxError(editor->Engine(), "Falsche Eingabe");
  }
  // Set after a bad number too, because the text itself has been replaced by then.
  texts.Modified = 1;
  editor->RedrawView();
  return ok;
}

bool TH_TextMode::StoreDefaults() {
  TForm2* editor = Editor();
  // Without an editor the defaults go to the program's own engine, so the button works unbound as
  // well.
  TRasterSettings& s = editor ? editor->Engine().RasterSettings : RasterEngine().RasterSettings;
  s.TextDefault = Edittxt->text().left(255).toStdString();
  double* fields[4] = {&s.TextHeightMM, &s.TextAngle, &s.TextWidthFactor, &s.TextSlant};
  QLineEdit* edits[4] = {EditH, EditW, EditB, EditK};
  // Each number is stored as soon as it is read, so a bad one leaves the text and the earlier
  // numbers as new defaults.
  for (int i = 0; i < 4; ++i) {
    double value = 0;
    if (!ParseDecimal(edits[i]->text().trimmed().toStdString(), value)) {
      MsgBoxError(editor ? editor->Engine() : RasterEngine(), "Falsche Eingabe");
      return false;
    }
    *fields[i] = value;
  }
  return true;
}

void TH_TextMode::FirstText() {
  TForm2* editor = Editor();
  if (!editor) return;
  // Must come before Current changes, or the fields would be written into the wrong text. The
  // result is not looked at: after the message for a bad number the step still takes place.
  TakeOver();
  editor->Vectors->Texts.Current = editor->Vectors->Texts.Count() > 0 ? 0 : -1;
  ShowCurrent(true, true);
}

void TH_TextMode::LastText() {
  TForm2* editor = Editor();
  if (!editor) return;
  TakeOver();
  // Gives -1, no current text, for an empty list.
  editor->Vectors->Texts.Current = editor->Vectors->Texts.Count() - 1;
  ShowCurrent(true, true);
}

void TH_TextMode::PreviousText() {
  TForm2* editor = Editor();
  if (!editor) return;
  TakeOver();
  TTextList& texts = editor->Vectors->Texts;
  // After a deletion the step starts from the gap. With index 4 deleted, Current becomes 4 and
  // then 3, the left neighbour.
  if (!texts.HasCurrent() && DeletedIndex >= 0) texts.Current = DeletedIndex;
  texts.Current = std::max(0, texts.Current - 1);
  // For an empty list the line above yields 0, which this turns back into -1.
  if (texts.Current >= texts.Count()) texts.Current = texts.Count() - 1;
  ShowCurrent(true, true);
}

void TH_TextMode::NextText() {
  TForm2* editor = Editor();
  if (!editor) return;
  TakeOver();
  TTextList& texts = editor->Vectors->Texts;
  // The right neighbour has moved into the gap, so the start is one before it: with index 4
  // deleted, Current becomes 3 and the step leads to 4. The upper bound below keeps the last text
  // current at the end of the list.
  if (!texts.HasCurrent() && DeletedIndex >= 0) texts.Current = std::max(0, DeletedIndex - 1);
  texts.Current = std::min(texts.Current + 1, texts.Count() - 1);
  ShowCurrent(true, true);
}

void TH_TextMode::DeleteText() {
  TForm2* editor = Editor();
  if (!editor) return;
  TTextList& texts = editor->Vectors->Texts;
  if (!texts.HasCurrent()) return;
  // Has to be computed before DeleteItem, while the text still exists.
  DeletedTextRect() = TextRectangle(*texts.GetText(texts.Current), DpiOf(*editor));
  DeletedIndex = texts.Current;
  texts.DeleteItem(texts.Current);
  texts.Modified = 1;
  // With no current text, TakeOver leaves the list alone, so the field cleared below is not
  // written into a neighbour.
  texts.Current = -1;
  editor->TextMarker.x = -2000000;
  editor->RedrawView();
  TextDeleted() = true;
  Edittxt->clear();
  setWindowTitle(QString::fromUtf8("F9 vektorisiert den gelöschten Text"));
}

void TH_TextMode::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  timer_.start();
  Edittxt->clear();
}

void TH_TextMode::closeEvent(QCloseEvent* event) {
  // Comes first because it needs Current, which is reset below. A bad number brings up its message
  // but does not keep the window open.
  TakeOver();
  timer_.stop();
  if (TForm2* editor = Editor()) {
    editor->Vectors->Texts.Current = -1;
    editor->TextMarker.x = -2000000;
    editor->RedrawView();
  }
  QWidget::closeEvent(event);
}

// Qt passes a key on to the window when the focused child leaves it unhandled, so these work while
// an edit field has the focus.
void TH_TextMode::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_PageUp) {
    PreviousText();
  } else if (event->key() == Qt::Key_PageDown) {
    NextText();
  } else if (event->key() == Qt::Key_X && (event->modifiers() & Qt::AltModifier)) {
    DeleteText();
  } else {
    QWidget::keyPressEvent(event);
  }
}

// --- Text entry ---

TDlg_TextEdit::TDlg_TextEdit(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Text"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QHBoxLayout;
  auto style_button = [&](const char* caption) {
    auto* b = new QToolButton(this);
    b->setText(QString::fromUtf8(caption));
    b->setCheckable(true);
    connect(b, &QToolButton::toggled, this, [this] { ApplyFont(); });
    panel->addWidget(b);
    return b;
  };
  bold_ = style_button("F");
  italic_ = style_button("K");
  underline_ = style_button("U");
  Fonts = new QComboBox(this);
  QStringList families = QFontDatabase::families();
  families.sort();
  Fonts->addItems(families);
  const int arial = Fonts->findText(QStringLiteral("Arial"));
  // findText returns -1 when the font is not installed; the first family in sorted order is taken
  // then.
  Fonts->setCurrentIndex(arial >= 0 ? arial : 0);
  panel->addWidget(Fonts);
  Size = new QSpinBox(this);
  Size->setRange(1, 256);
  Size->setValue(32);
  panel->addWidget(Size);
  layout->addLayout(panel);
  Memo = new QTextEdit(this);
  // Pasted text loses its formatting, so the one font set by ApplyFont holds for the whole entry.
  Memo->setAcceptRichText(false);
  // Lets eventFilter see the keys before the memo does.
  Memo->installEventFilter(this);
  layout->addWidget(Memo);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  // Connected only after the start values are set, so filling the controls does not call
  // ApplyFont; the call at the end does it once.
  connect(Fonts, &QComboBox::currentIndexChanged, this, [this] { ApplyFont(); });
  connect(Size, &QSpinBox::valueChanged, this, [this] { ApplyFont(); });
  ApplyFont();
}

void TDlg_TextEdit::ApplyFont() {
  QFont font(Fonts->currentText());
  // The size is in pixels, not points.
  font.setPixelSize(Size->value());
  font.setBold(bold_->isChecked());
  font.setItalic(italic_->isChecked());
  font.setUnderline(underline_->isChecked());
  Memo->setFont(font);
}

std::string TDlg_TextEdit::Text() const {
  return Memo->toPlainText().toStdString();
}

// Each showing starts with an empty entry, so a caller has to fetch Text() before the window is
// shown again. Counting the start as an Enter makes Enter on the empty memo accept at once.
void TDlg_TextEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Memo->clear();
  Memo->setFocus();
  last_was_enter_ = true;
}

// Ends the entry on two Enters in a row. The first one passes to the memo and makes a line break;
// the second is consumed here. Another key pressed between them, even a cursor key, resets the
// count.
bool TDlg_TextEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Memo && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && last_was_enter_) {
      // An empty line ends the entry.
      QString text = Memo->toPlainText();
      while (text.endsWith('\n')) text.chop(1);
      // Removes the break left by the first Enter: "Zeile\nzwei\n" is handed over as
      // "Zeile\nzwei".
      Memo->setPlainText(text);
      accept();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      reject();
      return true;
    }
    last_was_enter_ = enter;
  }
  return QDialog::eventFilter(watched, event);
}
