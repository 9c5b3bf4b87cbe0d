/*
 * Runs printing from the choice of options through the page preview to the cancel window.
 * TDlg_Print turns its controls into a TPrintOptions, and the preview calls back for that snapshot
 * at each drawing, so both work from the same values. The preview takes the paper from the shared
 * TPrinterChoice, fits it to its client area and lets the active editor paint the page into the
 * panel. Confirming the preview goes through TDlg_Print::OnOK, which checks the entries again and
 * stores the scale. The editor is looked up anew at each use, and a null result is handled as
 * having none.
 */
#include "rasterctl/standalone/print_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/qt_text.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"

namespace {

// The index in this list is the value of TPrintOptions::Position, so the order must stay in step
// with the numbering there.
const char* const kPositions[] = {"oben links",  "oben mitte",  "oben rechts",
                                  "unten links", "unten mitte", "unten rechts"};

}  // namespace

// --- TPrinterChoice ----------------------------------------------------------------

TPrinterChoice& TPrinterChoice::Instance() {
  static TPrinterChoice choice;
  return choice;
}

// The QPrinter is made on first use and kept, so output file, page size and margins set on it last
// until Reset. A system without a default printer still gets a QPrinter object, which is why
// callers ask PrinterInstalled separately.
QPrinter& TPrinterChoice::Printer() {
  if (!printer_) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    printer_ = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                             : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }
  return *printer_;
}

// The stored pointer is tested directly rather than through Printer(), so that asking the question
// creates no printer. An output file name is enough for a yes, even where the system knows no
// printer.
bool TPrinterChoice::PrinterInstalled() {
  const bool known = known_ ? known_() : !QPrinterInfo::availablePrinters().isEmpty();
  return known || (printer_ && !printer_->outputFileName().isEmpty());
}

bool TPrinterChoice::Setup(QWidget* parent) {
  // A replacement set by SetSetupDialog gets the same shared printer and takes the place of the
  // system dialog entirely.
  if (setup_) return setup_(Printer(), parent);
  QPrintDialog dialog(&Printer(), parent);
  dialog.setWindowTitle(QStringLiteral("Druckereinrichtung"));
  return dialog.exec() == QDialog::Accepted;
}

// References handed out earlier by Printer() dangle after this. The two replacement functions stay
// set; the next Printer() call starts from the system default again.
void TPrinterChoice::Reset() {
  printer_.reset();
}

// Whether a printer is installed is not tested here; that is up to the caller. Once the file name
// is set, PrinterInstalled() answers true.
void TPrinterChoice::OfferFileOutput(const std::string& RasterFile) {
  QPrinter& printer = Printer();
  // A name that is already set may come from the setup, so neither it nor the output format is
  // touched.
  if (!printer.outputFileName().isEmpty()) return;
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  // The complete base name drops just the last suffix: "plan.v2.tif" gives "plan.v2.pdf". An empty
  // raster name gives "Druck.pdf".
  const QString stem = QFileInfo(QString::fromStdString(RasterFile)).completeBaseName();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QDir(folder).filePath(
      (stem.isEmpty() ? QStringLiteral("Druck") : stem) + QStringLiteral(".pdf")));
}

// --- TDlg_Print ---------------------------------------------------------------------

TDlg_Print::TDlg_Print(TRasterEngine& engine, TPrintEditorLookup editor, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine), editor_(std::move(editor)) {
  AddHelpKey(this, engine_, 1060);
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_POSITION)) {
    for (const char* p : kPositions) combo->addItem(QString::fromUtf8(p));
    // Index 4 is "unten mitte", the same default as in TPrintOptions.
    combo->setCurrentIndex(4);
  }
  for (int id : {IDC_EDIT1, IDC_EDIT2})
    if (auto* edit = GetDlgItemAs<QLineEdit>(id)) edit->setMaxLength(6);
  // The limits 4 to 128 and 1 to 16 appear again in Options() and CheckEntries(); change them
  // together, or the spin buttons will offer values that the checks refuse.
  BindSpinButtons(*this, IDC_FONT, IDC_FONT_SPIN, 3, 4, 128);
  BindSpinButtons(*this, IDC_WIDTH, IDC_WIDTH_SPIN, 2, 1, 16);
  CheckDlgButton(IDC_ALL, 1);
  CheckDlgButton(IDC_ANG, 1);
  // Both buttons are hidden, but their commands stay mapped below and work when sent by id.
  ShowDlgItem(IDC_UNITS, false);
  ShowDlgItem(IDC_DPI, false);
  MapCommand(IDC_ANG, [this] { UpdateControls(); });
  MapCommand(IDC_SKAL, [this] { UpdateControls(); });
  MapCommand(IDC_PREVIEW, [this] { ButtonPreviewClick(); });
  MapCommand(IDC_SETUP, [this] {
    TPrinterChoice::Instance().Setup(this);
    UpdateControls();
  });
  // The lookup runs at the click, so the dialog acts on the editor active at that moment.
  // UpdateControls follows because the units dialog may have changed the label.
  MapCommand(IDC_UNITS, [this] {
    if (IPrintEditor* e = editor_ ? editor_() : nullptr) e->ShowUnitsDialog();
    UpdateControls();
  });
  MapCommand(IDC_DPI, [this] {
    if (IPrintEditor* e = editor_ ? editor_() : nullptr) e->ShowDpiDialog();
    UpdateControls();
  });
}

void TDlg_Print::UpdateControls() {
  const bool scaled = IsDlgButtonChecked(IDC_SKAL) != 0;
  EnableDlgItem(IDC_EDIT1, scaled);
  EnableDlgItem(IDC_EDIT2, scaled);
  IPrintEditor* e = editor_ ? editor_() : nullptr;
  SetDlgItemText(IDC_LABEL_MASS, e ? QString::fromStdString(e->UnitLabel()) : QString());
}

// Call it before the dialog is shown. The disabled preview button also tells FormShow that the
// restriction holds, so that the marked area is not enabled again.
void TDlg_Print::RestrictToWholeRaster() {
  CheckDlgButton(IDC_ALL, 1);
  CheckDlgButton(IDC_MARK, 0);
  CheckDlgButton(IDC_WIND, 0);
  for (int id : {IDC_MARK, IDC_WIND, IDC_PREVIEW, IDC_UNITS, IDC_DPI}) EnableDlgItem(id, false);
}

TPrintOptions TDlg_Print::Options() const {
  TPrintOptions o;
  // The marked area wins over the window's content, and anything else counts as the whole raster,
  // so the result is defined even with no button checked.
  o.Area = IsDlgButtonChecked(IDC_MARK)   ? TPrintOptions::kMarked
           : IsDlgButtonChecked(IDC_WIND) ? TPrintOptions::kWindow
                                          : TPrintOptions::kAll;
  o.Scaled = IsDlgButtonChecked(IDC_SKAL) != 0;
  o.Frame = IsDlgButtonChecked(IDC_FRAME) != 0;
  o.FileName = IsDlgButtonChecked(IDC_FILENAME) != 0;
  // A combo box without a selection reports -1, which the clamp turns into 0, "oben links".
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_POSITION))
    o.Position = std::clamp(combo->currentIndex(), 0, 5);
  // The fields after a successful check; their designed values otherwise.
  bool ok = false;
  // The preview can ask for options while a field is being edited or empty. A text that is no
  // number or lies outside the range falls back to 12 here, and to 3 for the vector width, instead
  // of reaching the print routine.
  const int font = GetDlgItemText(IDC_FONT).trimmed().toInt(&ok);
  o.FontSize = ok && font >= 4 && font <= 128 ? font : 12;
  const int width = GetDlgItemText(IDC_WIDTH).trimmed().toInt(&ok);
  o.VectorWidth = ok && width >= 1 && width <= 16 ? width : 3;
  o.ScaleFirst = S(GetDlgItemText(IDC_EDIT1).left(16));
  o.ScaleSecond = S(GetDlgItemText(IDC_EDIT2).left(16));
  return o;
}

// The two scale texts are checked even when "Skalierung" is off and their fields are disabled,
// because FormClose stores and divides them in either case.
bool TDlg_Print::CheckEntries() {
  return CheckDialogEntries(
      engine_, this,
      {[this] { CheckEditFloatMin(S(GetDlgItemText(IDC_EDIT1)), "&Skalierung:", 0.00001); },
       [this] { CheckEditFloatMin(S(GetDlgItemText(IDC_EDIT2)), "&Skalierung:", 0.00001); },
       [this] {
         CheckEditIntRange(S(GetDlgItemText(IDC_FONT)), 4, 128, LabelText(*this, IDC_FONT_LABEL));
       },
       [this] {
         CheckEditIntRange(S(GetDlgItemText(IDC_WIDTH)), 1, 16, S(GetDlgItemText(IDC_WIDTH_LABEL)));
       }});
}

void TDlg_Print::showEvent(QShowEvent* event) {
  FormShow();
  ui::CDialog::showEvent(event);
}

// Runs at each show, so scale texts left over from a cancelled session are replaced by the stored
// ones. The other fields keep what they held.
void TDlg_Print::FormShow() {
  UpdateControls();
  const TRasterSettings& s = engine_.RasterSettings;
  SetDlgItemText(IDC_EDIT1, QString::fromStdString(s.PrintScaleXText));
  SetDlgItemText(IDC_EDIT2, QString::fromStdString(s.PrintScaleYText));
  if (IPrintEditor* e = editor_ ? editor_() : nullptr) {
    const bool marking = e->HasMarking();
    // An enabled preview button means that RestrictToWholeRaster is not in force; only then may
    // the marking decide about this button.
    if (GetDlgItem(IDC_PREVIEW)->isEnabled()) EnableDlgItem(IDC_MARK, marking);
    // The marking may have gone since the last show. The choice then moves to the whole raster, so
    // that no disabled button stays checked.
    if (!marking && IsDlgButtonChecked(IDC_MARK)) {
      CheckDlgButton(IDC_MARK, 0);
      CheckDlgButton(IDC_ALL, 1);
    }
  }
  for (int id : {IDC_ALL, IDC_MARK, IDC_WIND})
    if (IsDlgButtonChecked(id))
      if (QWidget* w = GetDlgItem(id)) w->setFocus();
}

// Also reached from an accepted preview. A failed check leaves the dialog open with nothing
// stored; FormClose must run before EndDialog so the settings are up to date when the caller
// continues.
void TDlg_Print::OnOK() {
  UpdateControls();
  if (!CheckEntries()) return;
  FormClose(true);
  EndDialog(ui::IDOK);
}

void TDlg_Print::OnCancel() {
  FormClose(false);
  EndDialog(ui::IDCANCEL);
}

// The restriction lasts for one showing, so the buttons come back on OK and on cancel alike. The
// marking button is enabled here too, and the next FormShow adjusts it to the editor's marking.
void TDlg_Print::FormClose(bool ok) {
  for (int id : {IDC_MARK, IDC_WIND, IDC_PREVIEW, IDC_UNITS, IDC_DPI}) EnableDlgItem(id, true);
  if (!ok) return;
  TRasterSettings& s = engine_.RasterSettings;
  s.PrintScaleXText = S(GetDlgItemText(IDC_EDIT1).left(16));
  s.PrintScaleYText = S(GetDlgItemText(IDC_EDIT2).left(16));
  try {
    const double first = ParseEditFloat(s.PrintScaleXText);
    const double second = ParseEditFloat(s.PrintScaleYText);
    // The stored factor is first divided by second: "2.5" and "100" give 0.025. The lower bound of
    // 0.00001 keeps a zero from becoming the divisor.
    s.PrintScale = first / std::max(0.00001, second);
  } catch (const TEditConversionError&) {
    // Texts that are no numbers leave the factor as it was.
  }
}

// The preview captures this dialog and is also its Qt child. The unique_ptr member is destroyed
// before the QWidget base, so the preview leaves the child list before the base deletes its
// remaining children.
TDlg_PrintPrev& TDlg_Print::Preview() {
  if (!preview_)
    preview_ = std::make_unique<TDlg_PrintPrev>(
        editor_, [this] { return Options(); }, this);
  return *preview_;
}

void TDlg_Print::ButtonPreviewClick() {
  UpdateControls();
  if (!CheckEntries()) return;
  if (!(editor_ && editor_())) return;
  // "Drucken" in the preview confirms the print dialog as well; closing the preview any other way
  // returns to the still open options.
  if (Preview().exec() == QDialog::Accepted) OnOK();
}

// --- TDlg_PrintPrev -----------------------------------------------------------------

TPreviewLayout LayoutPreviewPage(const QSize& client, const QSizeF& paper_mm,
                                 const QRectF& printable_mm) {
  TPreviewLayout l;
  // Sizes converted from printer pixels are slightly off, such as 209.99 for 210, so they are
  // rounded to whole millimetres. The minimum of 1 keeps the ratio and the scale free of division
  // by zero.
  const double w_mm = std::max(1.0, std::round(paper_mm.width()));
  const double h_mm = std::max(1.0, std::round(paper_mm.height()));
  const double r = w_mm / h_mm;
  const int cw = client.width(), ch = client.height();
  int pw, ph, left, top;
  // A client area wider in proportion than the paper is filled by height, otherwise by width. For
  // A4 portrait in 800 x 600, 790 / 565 is about 1.40 against 0.71, so the height becomes 555, the
  // width 392 and the left edge 204.
  if (static_cast<double>(cw - 10) / std::max(1, ch - 35) >= r) {
    ph = ch - 45;
    pw = RoundHalfAway(r * ph);
    left = (cw - pw) / 2;
    top = 35;
  } else {
    pw = cw - 20;
    ph = RoundHalfAway(pw / r);
    left = 10;
    // The paper's middle sits 8 pixels below the client's middle to allow for the button bar: for
    // a height of 600 and a paper of 410, 300 + 8 - 205 gives 103.
    top = RoundHalfAway(ch / 2.0 + 8 - ph / 2.0);
  }
  l.Paper = QRect(left, top, pw, ph);
  // One scale serves both directions. At 555 / 297 a margin of 5 mm becomes 9 pixels.
  const double scale = ph / h_mm;
  l.Printable = QRect(left + RoundHalfAway(printable_mm.left() * scale),
                      top + RoundHalfAway(printable_mm.top() * scale),
                      RoundHalfAway(printable_mm.width() * scale),
                      RoundHalfAway(printable_mm.height() * scale));
  return l;
}

// The printable area of the preview: white, drawn by the print routine.
class TPreviewPanel : public QWidget {
 public:
  // The owner is also the Qt parent, so the raw pointer stays valid for the panel's lifetime.
  explicit TPreviewPanel(TDlg_PrintPrev* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("Panelx"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_->DrawPage(painter);
  }

 private:
  TDlg_PrintPrev* owner_;
};

TDlg_PrintPrev::TDlg_PrintPrev(TPrintEditorLookup editor, std::function<TPrintOptions()> options,
                               QWidget* parent)
    : QDialog(parent), editor_(std::move(editor)), options_(std::move(options)) {
  setObjectName(QStringLiteral("Dlg_PrintPrev"));
  setWindowTitle(QStringLiteral("Druckvorschau"));
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0, 128, 128));
  setPalette(p);
  bar_ = new QWidget(this);
  bar_->setAutoFillBackground(true);
  QPalette bar_colours = bar_->palette();
  bar_colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  bar_->setPalette(bar_colours);
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(4, 2, 4, 2);
  auto* print = new QToolButton(bar_);
  print->setObjectName(QStringLiteral("SpeedButton1"));
  print->setToolTip(QStringLiteral("Drucken"));
  print->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                  style()->standardIcon(QStyle::SP_DialogApplyButton)));
  auto* setup = new QToolButton(bar_);
  setup->setObjectName(QStringLiteral("SpeedButton2"));
  setup->setToolTip(QStringLiteral("Druckereinrichtung"));
  setup->setIcon(QIcon::fromTheme(QStringLiteral("document-properties"),
                                  style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
  auto* close = new QPushButton(QStringLiteral("&Schließen"), bar_);
  close->setObjectName(QStringLiteral("Button1"));
  row->addWidget(print);
  row->addWidget(setup);
  row->addWidget(close);
  row->addStretch(1);
  connect(print, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(setup, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  connect(close, &QPushButton::clicked, this, [this] { Button1Click(); });
  shape_ = new QWidget(this);
  shape_->setObjectName(QStringLiteral("Shape1"));
  shape_->setAutoFillBackground(true);
  QPalette paper = shape_->palette();
  paper.setColor(QPalette::Window, QColor(224, 224, 224));
  shape_->setPalette(paper);
  // Created after shape_, so it is stacked above the grey paper and leaves just the margins of it
  // visible.
  panel_ = new TPreviewPanel(this);
  // Three quarters of the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QSize s = screen->availableGeometry().size();
    resize(s.width() * 3 / 4, s.height() * 3 / 4);
  } else {
    resize(800, 600);
  }
}

// Without an installed printer just the bar is placed; paper, panel and last_size_ keep their
// earlier values.
void TDlg_PrintPrev::LayoutPage() {
  bar_->setGeometry(0, 0, width(), 30);
  TPrinterChoice& choice = TPrinterChoice::Instance();
  if (!choice.PrinterInstalled()) return;
  QPrinter& printer = choice.Printer();
  const int res = std::max(1, printer.resolution());
  const double mm_per_pixel = 25.4 / res;
  const QRect full = printer.pageLayout().fullRectPixels(res);
  const QRect paint = printer.pageLayout().paintRectPixels(res);
  // Both rectangles are taken at the printer's own resolution and converted to millimetres, with
  // the printable one made relative to the paper's corner as LayoutPreviewPage expects.
  const QSizeF paper(full.width() * mm_per_pixel, full.height() * mm_per_pixel);
  const QRectF printable((paint.left() - full.left()) * mm_per_pixel,
                         (paint.top() - full.top()) * mm_per_pixel, paint.width() * mm_per_pixel,
                         paint.height() * mm_per_pixel);
  layout_ = LayoutPreviewPage(size(), paper, printable);
  shape_->setGeometry(layout_.Paper);
  panel_->setGeometry(layout_.Printable);
  last_size_ = size();
}

int32_t TDlg_PrintPrev::PrintableWidth() const {
  return panel_->width();
}

void TDlg_PrintPrev::showEvent(QShowEvent* event) {
  LayoutPage();
  QDialog::showEvent(event);
}

void TDlg_PrintPrev::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // LayoutPage has already handled this size, for instance in showEvent, so a second layout and
  // repaint would bring nothing new.
  if (event->size() == last_size_) return;
  LayoutPage();
  panel_->update();
}

// Serves both the panel's paint event and PageImage, so the picture and the screen come from the
// same call.
void TDlg_PrintPrev::DrawPage(QPainter& painter) {
  IPrintEditor* e = editor_ ? editor_() : nullptr;
  TPrinterChoice& choice = TPrinterChoice::Instance();
  if (!e || !choice.PrinterInstalled() || panel_->width() <= 1) return;
  // The page at the printer's proportions, at the panel's resolution.
  QPrinter& printer = choice.Printer();
  const int res = std::max(1, printer.resolution());
  const QRect paint = printer.pageLayout().paintRectPixels(res);
  const double factor = static_cast<double>(panel_->width()) / std::max(1, paint.width());
  // The resolution shrinks with the page, so sizes in points or millimetres keep their proportion:
  // 1200 dpi over 210 mm drawn 392 pixels wide gives 47 dpi.
  const int32_t dpi = std::max(1, RoundHalfAway(res * factor));
  painter.save();
  painter.setClipRect(panel_->rect());
  e->DrawPage(painter, panel_->size(), dpi, options_ ? options_() : TPrintOptions());
  painter.restore();
}

QImage TDlg_PrintPrev::PageImage() {
  QImage image(panel_->size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  DrawPage(painter);
  return image;
}

void TDlg_PrintPrev::SpeedButton1Click() {
  accept();
}

// The page is laid out again whatever Setup returns. The explicit update is needed because a
// change of printer can leave the panel's geometry as it was, and then Qt sends no paint event by
// itself.
void TDlg_PrintPrev::SpeedButton2Click() {
  TPrinterChoice::Instance().Setup(this);
  LayoutPage();
  panel_->update();
}

void TDlg_PrintPrev::Button1Click() {
  reject();
}

// --- TDlg_PrintAbort ----------------------------------------------------------------

TDlg_PrintAbort::TDlg_PrintAbort(QWidget* parent) : ui::CDialog(IDD, parent) {
  // With CustomizeWindowHint the frame gets just the named parts, here a title without a close
  // button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void TDlg_PrintAbort::showEvent(QShowEvent* event) {
  setWindowTitle(QString::fromUtf8(kRasterProgramTitle));
  // Cleared at each show, so one window can serve several jobs without an old cancel stopping the
  // next.
  Abort = false;
  ui::CDialog::showEvent(event);
}

void TDlg_PrintAbort::SetText(const QString& text) {
  SetDlgItemText(IDC_PANEL, text);
}

QString TDlg_PrintAbort::Text() const {
  return GetDlgItemText(IDC_PANEL);
}

void TDlg_PrintAbort::BitBtn1Click() {
  Abort = true;
  EndDialog(ui::IDCANCEL);
}

void TDlg_PrintAbort::OnCancel() {
  BitBtn1Click();
}

// OK counts as a cancel too, so both standard commands end with the flag set and the result
// IDCANCEL.
void TDlg_PrintAbort::OnOK() {
  BitBtn1Click();
}
