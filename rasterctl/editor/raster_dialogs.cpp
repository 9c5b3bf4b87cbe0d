/*
 * Builds the modal dialogs with Qt widgets and moves values between their fields and the engine.
 * The new-raster and paper dialogs load TRasterSettings in showEvent and write it back in done(),
 * while the scale dialog leaves its two ratios in public fields for the caller to read. OK and
 * Cancel both end in the virtual done(), so that is where input is checked: returning from it
 * before QDialog::done leaves the window open. The information dialog has no engine and no input;
 * its caller fills it through ShowFileInfo and SetGeoRefLine.
 */
#include "rasterctl/editor/raster_dialogs.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/raster/file_info.h"

namespace {

// The object name is the key by which findChild reaches the field, so it must stay as it is even
// if the visible label changes. maxLength also cuts text that code sets, not just what is typed.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int maxLength) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setMaxLength(maxLength);
  return edit;
}

// Returns the widget it was given, so a control can be created, named and stored in one expression
// while keeping its concrete type.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// accept and reject are QDialog slots that call done() with Accepted or Rejected, which brings
// both buttons to the checks in the dialog's own override. The box is a child of the dialog and is
// deleted with it.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OKButton"));
  box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
  box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

// A real in the dialogs' form: "." as decimal separator, no needless zeros.
QString RealText(double value) {
  return QString::number(value, 'g', 10);
}

// The digits with "." between the thousands ("%.0n").
QString GroupedNumber(int64_t value) {
  // The sign is split off first so that the loop sees digits only. Points go in from the right,
  // which keeps the positions further left valid: 1234567 has 7 digits, gets a point at 4
  // (1234.567) and then at 1 (1.234.567). The condition i > 0 keeps 123 from becoming .123.
  QString digits = QString::number(value < 0 ? -value : value);
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char('.'));
  return value < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

// --- TDlg_NeuesRaster -------------------------------------------------------------

TDlg_NeuesRaster::TDlg_NeuesRaster(TRasterEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
  setObjectName(QStringLiteral("Dlg_NeuesRaster"));
  setWindowTitle(QStringLiteral("Neues Raster"));
  Edit1 = MakeEdit(this, "Edit1", QStringLiteral("640"), 6);
  Edit2 = MakeEdit(this, "Edit2", QStringLiteral("480"), 6);
  Edit3 = MakeEdit(this, "Edit3", QStringLiteral("400"), 4);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Breite:"), Edit1);
  form->addRow(QStringLiteral("Höhe:"), Edit2);
  form->addRow(QStringLiteral("DPI:"), Edit3);
  // The four radios remain children of the dialog, because a plain layout does not become a
  // parent. As siblings they exclude one another. None is checked here; showEvent picks one from
  // the settings.
  Radio01 = Named(new QRadioButton(QStringLiteral("Schwarz/Weiß"), this), "Radio01");
  RadioGr = Named(new QRadioButton(QStringLiteral("Graustufen"), this), "RadioGr");
  Radio08 = Named(new QRadioButton(QStringLiteral("256 Farben"), this), "Radio08");
  Radio24 = Named(new QRadioButton(QStringLiteral("16 M Farben"), this), "Radio24");
  auto* colours = new QVBoxLayout;
  for (QRadioButton* radio : {Radio01, RadioGr, Radio08, Radio24}) colours->addWidget(radio);
  auto* row = new QHBoxLayout;
  row->addLayout(form);
  row->addLayout(colours);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(OkCancel(this));
}

// Parses the text afresh at each call, so the result follows the field and not the settings.
// done() calls this after the checks have passed.
int TDlg_NeuesRaster::Width() const {
  return ParseEditInt(S(Edit1));
}
int TDlg_NeuesRaster::Height() const {
  return ParseEditInt(S(Edit2));
}
int TDlg_NeuesRaster::Dpi() const {
  return ParseEditInt(S(Edit3));
}

// The result is the code stored in NewRasterType and read back by showEvent, so both mappings must
// change together. With none of the first three checked the answer is 4, which also covers a
// dialog that was not yet shown.
int TDlg_NeuesRaster::ColourType() const {
  if (Radio01->isChecked()) return 1;
  if (RadioGr->isChecked()) return 2;
  if (Radio08->isChecked()) return 3;
  return 4;
}

// Reloads the fields at each showing, which drops edits left over from a cancelled round. A stored
// type other than 1, 2 or 3 selects "16 M Farben".
void TDlg_NeuesRaster::showEvent(QShowEvent* event) {
  const TRasterSettings& s = engine_.RasterSettings;
  Edit1->setText(QString::number(s.NewRasterWidth));
  Edit2->setText(QString::number(s.NewRasterHeight));
  Edit3->setText(QString::number(s.NewRasterDpi));
  switch (s.NewRasterType) {
    case 1:
      Radio01->setChecked(true);
      break;
    case 2:
      RadioGr->setChecked(true);
      break;
    case 3:
      Radio08->setChecked(true);
      break;
    default:
      Radio24->setChecked(true);
      break;
  }
  QDialog::showEvent(event);
  // Focus and selection come after the texts are set, so typing at once replaces the whole width.
  Edit1->setFocus();
  Edit1->selectAll();
}

// Cancelling skips the checks and leaves the settings as they were. On OK, width and height must
// be positive, while a resolution of 0 is accepted.
void TDlg_NeuesRaster::done(int result) {
  if (result == Accepted) {
    if (!CanCloseDialog(engine_, false,
                        {[&] { CheckEditIntPositive(S(Edit1), "Breite:"); },
                         [&] { CheckEditIntPositive(S(Edit2), "Höhe:"); },
                         [&] { CheckEditIntNotNegative(S(Edit3), "DPI:"); }})) {
      // Leaving without QDialog::done keeps the dialog on screen with the user's input still in
      // the fields.
      return;
    }
    // Reached only after the checks have passed, so the settings take over the four values
    // together or not at all.
    TRasterSettings& s = engine_.RasterSettings;
    s.NewRasterWidth = Width();
    s.NewRasterHeight = Height();
    s.NewRasterDpi = Dpi();
    s.NewRasterType = ColourType();
  }
  QDialog::done(result);
}

// --- TDlg_Scale -------------------------------------------------------------------

TDlg_Scale::TDlg_Scale(TRasterEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
  setObjectName(QStringLiteral("Dlg_Scale"));
  setWindowTitle(QStringLiteral("Skalieren"));
  Edit1 = MakeEdit(this, "Edit1", QStringLiteral("1"), 6);
  Edit2 = MakeEdit(this, "Edit2", QStringLiteral("1"), 6);
  Edit3 = MakeEdit(this, "Edit3", QStringLiteral("1"), 6);
  Edit4 = MakeEdit(this, "Edit4", QStringLiteral("1"), 6);
  CheckBoxFak = Named(new QCheckBox(QStringLiteral("Faktor X = Faktor Y"), this), "CheckBoxFak");
  CheckBoxDPI = Named(new QCheckBox(QStringLiteral("DPI anpassen"), this), "CheckBoxDPI");
  CheckBoxFak->setChecked(true);
  CheckBoxDPI->setChecked(true);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Faktor X:"), this), 0, 0);
  grid->addWidget(Edit1, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral(":"), this), 0, 2);
  grid->addWidget(Edit2, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Faktor Y:"), this), 1, 0);
  grid->addWidget(Edit3, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral(":"), this), 1, 2);
  grid->addWidget(Edit4, 1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(CheckBoxFak);
  layout->addWidget(CheckBoxDPI);
  layout->addWidget(OkCancel(this));
  // clicked is emitted for user clicks and click(), but not for setChecked, so code that sets the
  // box has to call ApplyLinkState itself.
  connect(CheckBoxFak, &QCheckBox::clicked, this, [this] { ApplyLinkState(); });
  // While linked, what is typed into the X fields shows in the Y fields.
  connect(Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
    // textEdited reports typing only and stays silent on setText. Text set by code is therefore
    // not mirrored here; done() copies the X fields once more to cover that case.
    if (Linked()) Edit3->setText(text);
  });
  connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (Linked()) Edit4->setText(text);
  });
}

bool TDlg_Scale::Linked() const {
  return CheckBoxFak->isChecked();
}

bool TDlg_Scale::AdjustDpi() const {
  return CheckBoxDPI->isChecked();
}

// Locks the Y fields while the factors are linked and ties the DPI box to the same state.
// Unlinking switches "DPI anpassen" off and greys it out, so AdjustDpi() is then false. Linking
// switches it on again, and since showEvent calls this too, a box unticked by hand is ticked again
// at the next showing.
void TDlg_Scale::ApplyLinkState() {
  const bool linked = Linked();
  Edit3->setEnabled(!linked);
  Edit4->setEnabled(!linked);
  CheckBoxDPI->setChecked(linked);
  CheckBoxDPI->setEnabled(linked);
}

// Does not reload the factor fields, so they keep the texts of the last round, unlike the dialogs
// that start from the settings.
void TDlg_Scale::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit1->setFocus();
  ApplyLinkState();
}

// FactorX and FactorY change only when OK passes the checks. After a cancel they still hold the
// ratios of the last accepted round, so a caller has to look at the dialog's result before using
// them.
void TDlg_Scale::done(int result) {
  if (result == Accepted) {
    // The copy must precede the checks, because they read the Y fields as well. After relinking,
    // those fields can still hold older text.
    if (Linked()) {
      Edit3->setText(Edit1->text());
      Edit4->setText(Edit2->text());
    }
    double v[4] = {};
    QLineEdit* edits[4] = {Edit1, Edit2, Edit3, Edit4};
    std::vector<std::function<void()>> checks;
    for (int i = 0; i < 4; ++i) {
      // The index is captured by value since the loop variable is gone when the check runs, while
      // v and edits outlive the CanCloseDialog call and can be captured by reference. Fields 0 and
      // 1 report under "Faktor X:", 2 and 3 under "Faktor Y:".
      checks.push_back([&, i] {
        v[i] = CheckEditFloatMin(S(edits[i]), i < 2 ? "Faktor X:" : "Faktor Y:", 0.00001);
      });
    }
    if (!CanCloseDialog(engine_, false, checks)) return;
    // The checks have filled v by now, and their lower limit holds for the divisors too, which
    // rules out a division by zero. Entering 2 : 3 gives 0.666..., and 1 : 2 gives 0.5.
    FactorX = v[0] / v[1];
    FactorY = v[2] / v[3];
  }
  QDialog::done(result);
}

// --- TDlg_RasterInfo --------------------------------------------------------------

namespace {

// Each text serves as the visible caption and as the object name of the value label beside it.
// ShowFileInfo looks the labels up by the same strings, so a changed caption has to be changed
// there as well.
const char* const kInfoLabels[] = {
    "Dateiname:",     "Dateigröße:", "Erstellt:",   "Format:",
    "Komprimierung:", "Breite:",     "Höhe:",       "DPI x:",
    "DPI y:",         "Farbtiefe:",  "# Streifen:", "# Zeilen pro Streifen:",
    "# Seiten:"};

}  // namespace

TDlg_RasterInfo::TDlg_RasterInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Dlg_RasterInfo"));
  setWindowTitle(QStringLiteral("Raster Information"));
  auto* form = new QFormLayout;
  // The caption label that addRow creates from the string gets no object name, so a search for
  // that name finds the value label alone.
  for (const char* label : kInfoLabels) {
    auto* value = new QLabel(QStringLiteral("unbekannt"), this);
    value->setObjectName(QString::fromUtf8(label));
    form->addRow(QString::fromUtf8(label), value);
  }
  geoRefLabel_ = new QLabel(QStringLiteral("GeoRef:"), this);
  geoRefValue_ = new QLabel(QStringLiteral("unbekannt"), this);
  geoRefValue_->setObjectName(QStringLiteral("GeoRef:"));
  form->addRow(geoRefLabel_, geoRefValue_);
  // The line starts hidden and appears only when SetGeoRefLine receives a file name.
  geoRefLabel_->hide();
  geoRefValue_->hide();
  auto* close = new QPushButton(QStringLiteral("Schließen"), this);
  close->setObjectName(QStringLiteral("CloseButton"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(close, 0, Qt::AlignRight);
}

// Returns null for a text that is not among the object names. ShowFileInfo uses the result without
// a test, so it may pass only captions from kInfoLabels.
QLabel* TDlg_RasterInfo::Value(const char* label) const {
  return findChild<QLabel*>(QString::fromUtf8(label));
}

// Takes any string and answers an unknown label with an empty QString instead of failing.
QString TDlg_RasterInfo::ValueOf(const QString& label) const {
  const QLabel* value = findChild<QLabel*>(label);
  return value ? value->text() : QString();
}

// Overwrites the table's value labels on each call, so one dialog can be reused for several files.
// The "GeoRef:" line is not touched here.
void TDlg_RasterInfo::ShowFileInfo(const TFileInfo& info) {
  const auto unknownIfNotPositive = [](int32_t n) {
    return n > 0 ? QString::number(n) : QStringLiteral("unbekannt");
  };
  setWindowTitle(Q(info.FName));
  // The title shows the full path, the "Dateiname:" line just the part after the last slash:
  // "/data/plaene/plan 7.tif" becomes "plan 7.tif". A name without a slash is shown whole.
  const size_t slash = info.FName.find_last_of('/');
  Value("Dateiname:")
      ->setText(Q(slash == std::string::npos ? info.FName : info.FName.substr(slash + 1)));
  Value("Dateigröße:")->setText(GroupedNumber(info.FSize) + QStringLiteral(" Bytes"));
  Value("Erstellt:")->setText(Q(info.FDateText));
  Value("Format:")->setText(info.FFormatLabel.empty() ? QStringLiteral("unbekannt")
                                                      : Q(info.FFormatLabel));
  Value("Komprimierung:")->setText(Q(CompressionName(info.FCompressionCode)));
  Value("Breite:")->setText(QString::number(info.FWidth));
  Value("Höhe:")->setText(QString::number(info.FHeight));
  Value("DPI x:")->setText(QString::number(info.FXDpi));
  Value("DPI y:")->setText(QString::number(info.FYDpi));
  // The depth recorded for the file takes precedence, and 0 there falls back to the raster's own:
  // file 0 and raster 8 show "8 Bits pro Pixel". The singular wording depends on FBitCount alone,
  // so a raster of 1 bit reads "1 Bit pro Pixel" whatever the file value is.
  const int32_t bits = info.FFileBitCount > 0 ? info.FFileBitCount : info.FBitCount;
  Value("Farbtiefe:")
      ->setText(info.FBitCount == 1 ? QStringLiteral("1 Bit pro Pixel")
                                    : QStringLiteral("%1 Bits pro Pixel").arg(bits));
  Value("# Streifen:")->setText(unknownIfNotPositive(info.FStripCount));
  Value("# Zeilen pro Streifen:")->setText(unknownIfNotPositive(info.FRowsPerStrip));
  Value("# Seiten:")->setText(QString::number(info.FImageCount));
}

// Three cases: no value returns at once, an empty string hides caption and value, and a name shows
// both. Hiding also empties the text, so ValueOf("GeoRef:") then yields an empty string.
void TDlg_RasterInfo::SetGeoRefLine(const std::optional<std::string>& geoRefFile) {
  if (!geoRefFile) return;
  const bool shown = !geoRefFile->empty();
  geoRefValue_->setText(Q(*geoRefFile));
  geoRefLabel_->setVisible(shown);
  geoRefValue_->setVisible(shown);
}

// --- TDlg_DinA --------------------------------------------------------------------

TDlg_DinA::TDlg_DinA(TRasterEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine) {
  setObjectName(QStringLiteral("Dlg_DinA"));
  setWindowTitle(QStringLiteral("Standardformate"));
  ComboDinA = Named(new QComboBox(this), "ComboDinA");
  // The position in this list is what the settings store as PaperFormat: 0 is A0, 4 is A4, 7 is
  // B0. Inserting or reordering entries would change the meaning of stored values.
  for (const char* item : {"A0 - 1189 x 841 [mm]", "A1 - 841 x 594 [mm]", "A2 - 594 x 420 [mm]",
                           "A3 - 420 x 297 [mm]", "A4 - 297 x 210 [mm]", "A5 - 210 x 148 [mm]",
                           "A6 - 148 x 105 [mm]", "B0 - 1414 x 1000 [mm]", "B1 - 1000 x 707 [mm]",
                           "B2 - 707 x 500 [mm]", "B3 - 500 x 353 [mm]", "B4 - 353 x 250 [mm]",
                           "B5 - 250 x 176 [mm]", "B6 - 176 x 125 [mm]"}) {
    ComboDinA->addItem(QString::fromLatin1(item));
  }
  ComboDinA->setCurrentIndex(0);
  RadioOpt = Named(new QRadioButton(QStringLiteral("optimiert"), this), "RadioOpt");
  RadioHoch = Named(new QRadioButton(QStringLiteral("Hochformat"), this), "RadioHoch");
  RadioQuer = Named(new QRadioButton(QStringLiteral("Querformat"), this), "RadioQuer");
  RadioOpt->setChecked(true);
  CheckBoxZentr = Named(new QCheckBox(QStringLiteral("Zentriert"), this), "CheckBoxZentr");
  CheckBoxZentr->setChecked(true);
  EditOffset = MakeEdit(this, "EditOffset", QStringLiteral("0"), 3);
  auto* up = Named(new QToolButton(this), "UpDownOffsetUp");
  auto* down = Named(new QToolButton(this), "UpDownOffsetDown");
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  // A field that does not read as an integer counts as 0, so one step up from an empty field gives
  // 1. A step up at 100 stays at 100.
  const auto stepOffset = [this](int delta) {
    bool ok = false;
    const int value = EditOffset->text().toInt(&ok);
    EditOffset->setText(QString::number(std::clamp((ok ? value : 0) + delta, -100, 100)));
  };
  connect(up, &QToolButton::clicked, this, [stepOffset] { stepOffset(1); });
  connect(down, &QToolButton::clicked, this, [stepOffset] { stepOffset(-1); });
  EditX = MakeEdit(this, "EditX", QStringLiteral("1"), 6);
  EditY = MakeEdit(this, "EditY", QStringLiteral("1"), 6);
  RadioNoFit =
      Named(new QRadioButton(QStringLiteral("Immer gewähltes Papierformat erzeugen"), this),
            "RadioNoFit");
  RadioFit =
      Named(new QRadioButton(QStringLiteral("Bild in nächstgrößeres Papierformat einpassen"), this),
            "RadioFit");
  RadioFit->setChecked(true);
  RadioRaster =
      Named(new QRadioButton(QStringLiteral("Raster zurechtschneiden"), this), "RadioRaster");
  RadioMark = Named(new QRadioButton(QStringLiteral("Markierung setzen"), this), "RadioMark");
  RadioRaster->setChecked(true);

  // Adding a radio to the layout of a group box makes the box its parent. The three boxes thus
  // split the seven radios into separately exclusive groups; left as siblings in the dialog, just
  // one of the seven could be on.
  auto* orientation = new QGroupBox(this);
  auto* orientationLayout = new QVBoxLayout(orientation);
  for (QRadioButton* radio : {RadioOpt, RadioHoch, RadioQuer}) orientationLayout->addWidget(radio);
  auto* fit = new QGroupBox(this);
  auto* fitLayout = new QVBoxLayout(fit);
  fitLayout->addWidget(RadioNoFit);
  fitLayout->addWidget(RadioFit);
  fitLayout->addWidget(new QLabel(
      QStringLiteral("(es wird dabei mindestens das gewählte Papierformat erzeugt)"), fit));
  auto* action = new QGroupBox(this);
  auto* actionLayout = new QVBoxLayout(action);
  actionLayout->addWidget(RadioRaster);
  actionLayout->addWidget(RadioMark);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Papierformat:"), this), 0, 0);
  grid->addWidget(ComboDinA, 0, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Parallelabstand [pixel]:"), this), 1, 0);
  grid->addWidget(EditOffset, 1, 1);
  auto* updown = new QVBoxLayout;
  updown->setSpacing(0);
  updown->addWidget(up);
  updown->addWidget(down);
  grid->addLayout(updown, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Skalierung:"), this), 2, 0);
  grid->addWidget(EditX, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral(":"), this), 2, 2);
  grid->addWidget(EditY, 2, 3);
  auto* side = new QHBoxLayout;
  side->addWidget(orientation);
  side->addWidget(CheckBoxZentr);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(side);
  layout->addWidget(fit);
  layout->addWidget(action);
  layout->addWidget(OkCancel(this));
}

// Call this before showing the dialog. Checking RadioRaster unchecks RadioMark through their
// group, and showEvent leaves this pair alone, so the selection survives until done() enables
// RadioMark again.
void TDlg_DinA::PrepareForBatch() {
  RadioRaster->setChecked(true);
  RadioMark->setEnabled(false);
}

bool TDlg_DinA::SetsMarking() const {
  return RadioMark->isChecked();
}

// Orientation 1 is "Hochformat", 2 is "Querformat", and any other value falls to "optimiert".
void TDlg_DinA::showEvent(QShowEvent* event) {
  const TRasterSettings& s = engine_.RasterSettings;
  (s.PaperOrientation == 1   ? RadioHoch
   : s.PaperOrientation == 2 ? RadioQuer
                             : RadioOpt)
      ->setChecked(true);
  // Clamping keeps a stored index outside the list usable: with 14 entries, 20 selects the last
  // one and -1 the first.
  ComboDinA->setCurrentIndex(std::clamp(s.PaperFormat, 0, ComboDinA->count() - 1));
  EditOffset->setText(QString::number(s.PaperOffset));
  EditX->setText(RealText(s.PaperScaleX));
  EditY->setText(RealText(s.PaperScaleY));
  CheckBoxZentr->setChecked(s.PaperCentred);
  (s.PaperFitNext ? RadioFit : RadioNoFit)->setChecked(true);
  QDialog::showEvent(event);
}

// Runs for OK and Cancel alike, because the radio disabled by PrepareForBatch has to be released
// on either way out.
void TDlg_DinA::done(int result) {
  int offset = 0;
  double x = 1.0;
  double y = 1.0;
  // Cancellation is passed on instead of skipping the call, and a cancelled dialog closes even
  // with a wrong offset. The checks store the parsed numbers in the locals, which are used only
  // after OK.
  if (!CanCloseDialog(engine_, result != Accepted,
                      {[&] {
                         offset = CheckEditIntRange(S(EditOffset), -100, 100,
                                                    "Parallelabstand [pixel]:");
                       },
                       [&] { x = CheckEditFloatMin(S(EditX), "Skalierung:", 0.00001); },
                       [&] { y = CheckEditFloatMin(S(EditY), "Skalierung:", 0.00001); }})) {
    return;
  }
  // Placed after the early return, so a refused OK leaves RadioMark disabled while the batch
  // dialog is still open.
  RadioMark->setEnabled(true);
  if (result == Accepted) {
    TRasterSettings& s = engine_.RasterSettings;
    // Writes the same codes that showEvent reads. The choice between cutting and marking is not
    // stored and must be asked from SetsMarking().
    s.PaperOrientation = RadioHoch->isChecked() ? 1 : RadioQuer->isChecked() ? 2 : 0;
    s.PaperFormat = ComboDinA->currentIndex();
    s.PaperOffset = offset;
    s.PaperScaleX = x;
    s.PaperScaleY = y;
    s.PaperCentred = CheckBoxZentr->isChecked();
    s.PaperFitNext = RadioFit->isChecked();
  }
  QDialog::done(result);
}
