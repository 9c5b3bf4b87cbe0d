/*
 * Implements the dialogs that collect parameters for filters, border shrinking, colour selection,
 * export and dithering. The filter and shrink dialogs load their fields from the engine's
 * RasterSettings when shown, and write them back only after CanCloseDialog has accepted the
 * checks. The colour dialog works on a raster's palette instead: the grid and the dialog share one
 * Selection array, which OK transfers to the raster's FMonoTable. The functions at the end create
 * each form on first use and hand out the stored one later, so control states not reloaded on
 * showing carry over.
 */
#include "rasterctl/editor/filter_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "platform/ui/qt_text.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

// Sets the field's maximum length and lets its arrows step its value
// within the range.
void BindSpin(ui::CControlHost& host, int edit_id, int spin_id, int max_length, int minimum,
              int maximum, std::function<void()> changed = {}) {
  auto* edit = host.GetDlgItemAs<QLineEdit>(edit_id);
  if (!edit) return;
  edit->setMaxLength(max_length);
  if (auto* spin = host.GetDlgItemAs<ui::CSpinButtons>(spin_id)) {
    // The edit field is the context object, so the connection ends when the field is destroyed.
    QObject::connect(
        spin, &ui::CSpinButtons::stepped, edit, [edit, minimum, maximum, changed](int delta) {
          bool ok = false;
          const int value = edit->text().trimmed().toInt(&ok);
          // Text that is not a number restarts at the minimum. In the range 1 to 16, a step up
          // from 16 stays at 16.
          edit->setText(
              QString::number(std::clamp(ok ? value + delta : minimum, minimum, maximum)));
          // setText does not emit textEdited, so a caller that follows typed changes must be told
          // about a step separately.
          if (changed) changed();
        });
  }
}

// The label text of a field (without the "&" of a shortcut).
std::string LabelOf(const ui::CControlHost& host, int label_id) {
  return host.GetDlgItemText(label_id).remove(QLatin1Char('&')).toStdString();
}

// One numeric field of the filter dialog: its range, its maximum text length and the settings
// member it edits. The member pointer lets loops load and store all fields alike.
struct TFilterField {
  int minimum, maximum, length;
  int32_t TRasterSettings::*value;
};

// The order is fixed: group g uses row g - 1 here and the control ids at offset g - 1. A new or
// moved row needs the matching order in the template ids and in the start results.
constexpr TFilterField kFilterFields[5] = {
    {1, 16, 2, &TRasterSettings::ErosionSteps},
    {1, 16, 2, &TRasterSettings::DilationSteps},
    {1, 16, 2, &TRasterSettings::ContourSteps},
    {1, 128, 3, &TRasterSettings::BlackSpeckleSize},
    {0, 128, 3, &TRasterSettings::WhiteSpeckleSize},
};

}  // namespace

// --- TDlg_EroDil ------------------------------------------------------------------

TDlg_EroDil::TDlg_EroDil(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  for (int g = 1; g <= 5; ++g) {
    const TFilterField& f = kFilterFields[g - 1];
    BindSpin(*this, IDC_EDIT1 + g - 1, IDC_SPIN1 + g - 1, f.length, f.minimum, f.maximum);
    // Each start button closes the dialog with its own result, so the caller can tell which filter
    // to run. Group 3 ends with kStartErosion + 2.
    const int result = kStartErosion + g - 1;
    MapCommand(static_cast<unsigned>(IDC_START1 + g - 1), [this, result] {
      // StoreValues checks all five groups, not just the started one, so a bad entry in another
      // group also keeps the dialog open.
      if (StoreValues()) EndDialog(result);
    });
  }
}

// Groups count from 1 to 5, as Page does.
QLineEdit* TDlg_EroDil::Edit(int group) const {
  return GetDlgItemAs<QLineEdit>(IDC_EDIT1 + group - 1);
}

QPushButton* TDlg_EroDil::StartButton(int group) const {
  return GetDlgItemAs<QPushButton>(IDC_START1 + group - 1);
}

bool TDlg_EroDil::OnInitDialog() {
  return false;
}

// Reloads the fields from the settings on every showing, so entries left from a cancelled run are
// dropped. Page must be set before the dialog is shown.
void TDlg_EroDil::showEvent(QShowEvent* event) {
  const TRasterSettings& s = engine_.RasterSettings;
  for (int g = 1; g <= 5; ++g) {
    Edit(g)->setText(QString::number(s.*kFilterFields[g - 1].value));
    // With Page at 0 the start buttons are hidden and the dialog only edits the values.
    ShowDlgItem(IDC_START1 + g - 1, Page > 0);
  }
  ui::CDialog::showEvent(event);
  if (Page >= 1 && Page <= 5) {
    Edit(Page)->setFocus();
    Edit(Page)->selectAll();
  }
}

// Works in two passes: the checks fill a local array, and the settings are written only once all
// have passed. A rejected entry therefore never leaves the settings half updated.
bool TDlg_EroDil::StoreValues() {
  int values[5] = {};
  std::vector<std::function<void()>> checks;
  for (int g = 1; g <= 5; ++g) {
    const TFilterField& f = kFilterFields[g - 1];
    // The check refers to the local values array, so it may only run during this call.
    checks.push_back([this, g, &f, &values] {
      values[g - 1] = CheckEditIntRange(S(Edit(g)), f.minimum, f.maximum,
                                        LabelOf(*this, IDC_LABEL1 + 2 * (g - 1)));
    });
  }
  if (!CanCloseDialog(engine_, false, checks)) return false;
  for (int g = 1; g <= 5; ++g) engine_.RasterSettings.*kFilterFields[g - 1].value = values[g - 1];
  return true;
}

void TDlg_EroDil::OnOK() {
  if (StoreValues()) EndDialog(ui::IDOK);
}

// --- TDlg_ShrinkB -----------------------------------------------------------------

TDlg_ShrinkB::TDlg_ShrinkB(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  BindSpin(*this, IDC_SPECKLE, IDC_SPIN_SPECKLE, 3, 1, 128);
  BindSpin(*this, IDC_OFFSET, IDC_SPIN_OFFSET, 4, -1000, 1000);
  EditSpeckle = GetDlgItemAs<QLineEdit>(IDC_SPECKLE);
  EditOffset = GetDlgItemAs<QLineEdit>(IDC_OFFSET);
  CheckBoxSpeckle = GetDlgItemAs<QCheckBox>(IDC_CHECK_SPECKLE);
  RadioRaster = GetDlgItemAs<QRadioButton>(IDC_RADIO_RASTER);
  RadioMark = GetDlgItemAs<QRadioButton>(IDC_RADIO_MARK);
  // Set once here. showEvent does not reload the radio buttons, so later showings keep the user's
  // last choice.
  RadioRaster->setChecked(true);
}

bool TDlg_ShrinkB::OnInitDialog() {
  return true;
}

void TDlg_ShrinkB::showEvent(QShowEvent* event) {
  const TRasterSettings& s = engine_.RasterSettings;
  EditSpeckle->setText(QString::number(s.ShrinkSpeckleSize));
  CheckBoxSpeckle->setChecked(s.ShrinkIgnoreSpeckles);
  EditOffset->setText(QString::number(s.ShrinkOffset));
  ui::CDialog::showEvent(event);
}

// Restricts the next run to cropping the raster, so SetsMarking returns false. It must be called
// again before each such run, because done() lifts the lock.
void TDlg_ShrinkB::LockToCrop() {
  RadioRaster->setChecked(true);
  RadioMark->setEnabled(false);
}

void TDlg_ShrinkB::UnlockMark() {
  RadioMark->setEnabled(true);
}

bool TDlg_ShrinkB::SetsMarking() const {
  return RadioMark->isChecked();
}

void TDlg_ShrinkB::OnOK() {
  int speckle = 0, offset = 0;
  // The checks write to local variables, so the settings stay unchanged when either field is
  // rejected.
  if (!CanCloseDialog(
          engine_, false,
          {[&] { speckle = CheckEditIntRange(S(EditSpeckle), 1, 128, LabelOf(*this, 101)); },
           [&] { offset = CheckEditIntRange(S(EditOffset), -1000, 1000, LabelOf(*this, 102)); }}))
    return;
  TRasterSettings& s = engine_.RasterSettings;
  s.ShrinkSpeckleSize = speckle;
  s.ShrinkIgnoreSpeckles = CheckBoxSpeckle->isChecked();
  s.ShrinkOffset = offset;
  EndDialog(ui::IDOK);
}

// The form is reused, so a lock from LockToCrop must not outlast the run it was set for. Lifting
// it here covers every result passed to done().
void TDlg_ShrinkB::done(int result) {
  UnlockMark();
  ui::CDialog::done(result);
}

// --- TPaletteGrid ------------------------------------------------------------------

TPaletteGrid::TPaletteGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PaletteGrid"));
  // A margin of 16 pixels, 16 cells of 18 pixels and 2 spare pixels make 306 in each direction.
  setMinimumSize(16 + 18 * 16 + 2, 16 + 18 * 16 + 2);
}

// Turns a widget position into a palette index, or -1 outside the cells. The point (52, 34) lies
// in column 2 and row 1, which gives index 18.
int TPaletteGrid::CellAt(int x, int y) {
  // Tested before dividing, because integer division rounds toward zero: x = 10 would give (10 -
  // 16) / 18 = 0 and count as the first column.
  if (x < 16 || y < 16) return -1;
  const int column = (x - 16) / 18, row = (y - 16) / 18;
  if (column > 15 || row > 15) return -1;
  return row * 16 + column;
}

void TPaletteGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const int index = i * 16 + j;
      const int x = 16 + 18 * j, y = 16 + 18 * i;
      if (Palette) {
        const RGBQUAD& c = Palette[index];
        // A QRect built from two points includes both, so the colour fills 15 x 15 pixels and
        // leaves room for the selection frame around it.
        painter.fillRect(QRect(QPoint(x + 2, y + 2), QPoint(x + 16, y + 16)),
                         QColor(c.rgbRed, c.rgbGreen, c.rgbBlue));
      }
      if (Selection && (*Selection)[static_cast<size_t>(index)]) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // drawRect with a one pixel pen covers one pixel more than the rectangle's width and
        // height. The adjustment keeps the frame inside the cell's 18 pixels.
        painter.drawRect(QRect(QPoint(x, y), QPoint(x + 17, y + 17)).adjusted(0, 0, -1, -1));
      }
    }
  }
}

void TPaletteGrid::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  const int index = CellAt(p.x(), p.y());
  if (index >= 0) emit cellClicked(index, event->modifiers());
}

// --- TDlg_Color --------------------------------------------------------------------

namespace {

// The palette grid as the control class of the colour dialog's template.
const bool kPaletteGridRegistered = [] {
  // Runs during static initialisation, so the class name is known before a dialog builds its
  // controls. The name has to match the one in the dialog template.
  ui::RegisterControlClass(QStringLiteral("ZevPaletteGrid"),
                           [](const ui::ControlTemplate&, QWidget* parent) -> QWidget* {
                             return new TPaletteGrid(parent);
                           });
  return true;
}();

}  // namespace

TDlg_Color::TDlg_Color(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  (void)kPaletteGridRegistered;
  Grid = GetDlgItemAs<TPaletteGrid>(IDC_PALETTE);
  // If the template did not produce a TPaletteGrid, one is put in place of the control, so the
  // rest of the dialog works the same either way.
  if (!Grid) Grid = SubclassDlgItem(IDC_PALETTE, new TPaletteGrid(this));
  if (Grid) {
    // The grid reads the dialog's own array through this pointer, so a change to Selection needs
    // only an update() to become visible.
    Grid->Selection = &Selection;
    Grid->setMinimumSize(0, 0);
    Grid->resize(std::max(Grid->width(), 16 + 18 * 16 + 2),
                 std::max(Grid->height(), 16 + 18 * 16 + 2));
    QObject::connect(Grid, &TPaletteGrid::cellClicked, Grid,
                     [this](int index, Qt::KeyboardModifiers mods) { ClickCell(index, mods); });
  }
  CheckDlgButton(IDC_CHECK_SPOTS, 1);
  if (auto* edit = GetDlgItemAs<QLineEdit>(IDC_SPOTS)) edit->setMaxLength(3);
  BindSpin(*this, IDC_BRIGHTNESS, IDC_SPIN_BRIGHTNESS, 3, 0, 255, [this] { Preselect(); });
  if (auto* edit = GetDlgItemAs<QLineEdit>(IDC_BRIGHTNESS))
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { Preselect(); });
}

// Keeps the raster as a plain pointer, so it must stay alive while the dialog uses it, or be
// replaced by null. Passing the same raster again keeps the user's selection; a different one
// starts from the brightness limit.
void TDlg_Color::SetRaster(TCRaster* raster) {
  const bool other = raster != raster_;
  raster_ = raster;
  if (Grid) Grid->Palette = raster ? raster->GetPalette() : nullptr;
  if (other) Preselect();
  if (Grid) Grid->update();
}

// Replaces the whole selection, including cells clicked by hand, with the entries no brighter than
// the limit. Without a raster or a valid number nothing is selected.
void TDlg_Color::Preselect() {
  Selection.fill(false);
  bool ok = false;
  const int limit = GetDlgItemText(IDC_BRIGHTNESS).trimmed().toInt(&ok);
  if (ok && raster_) {
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& c = *raster_->GetPaletteEntry(i);
      // The weights add up to 256, so white gives 255 and the result stays within 0 to 255. Pure
      // red gives 255 * 77 / 256 = 76: a limit of 76 selects it, 75 does not.
      const int brightness = (c.rgbRed * 77 + c.rgbGreen * 151 + c.rgbBlue * 28) / 256;
      Selection[static_cast<size_t>(i)] = limit >= brightness;
    }
  }
  if (Grid) Grid->update();
}

// The clicked cell is toggled and its new state is given to all affected cells, rather than
// toggling each one. Shift affects the whole palette, Ctrl the row and Alt the column, in that
// order of precedence. Ctrl on the unselected cell 37 selects 32 to 47.
void TDlg_Color::ClickCell(int index, Qt::KeyboardModifiers modifiers) {
  if (index < 0 || index > 255) return;
  const bool state = !Selection[static_cast<size_t>(index)];
  const int row = index / 16, column = index % 16;
  for (int i = 0; i < 256; ++i) {
    const bool affected = (modifiers & Qt::ShiftModifier)     ? true
                          : (modifiers & Qt::ControlModifier) ? i / 16 == row
                          : (modifiers & Qt::AltModifier)     ? i % 16 == column
                                                              : i == index;
    if (affected) Selection[static_cast<size_t>(i)] = state;
  }
  if (Grid) Grid->update();
}

// Extends the selection to all entries with the same colour before writing the table, so equal
// colours are treated alike whatever their index. If entries 3 and 200 are both pure red and only
// 3 is selected, both get 1 in FMonoTable.
void TDlg_Color::StoreSelection() {
  if (!raster_) return;
  std::array<bool, 256> result = Selection;
  for (int i = 0; i < 256; ++i) {
    if (!Selection[static_cast<size_t>(i)]) continue;
    const RGBQUAD& a = *raster_->GetPaletteEntry(i);
    for (int k = 0; k < 256; ++k) {
      const RGBQUAD& b = *raster_->GetPaletteEntry(k);
      if (a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
        result[static_cast<size_t>(k)] = true;
    }
  }
  Selection = result;
  for (size_t i = 0; i < 256; ++i) raster_->FMonoTable[i] = Selection[i] ? 1 : 0;
}

bool TDlg_Color::HasSelection() const {
  return std::any_of(Selection.begin(), Selection.end(), [](bool b) { return b; });
}

bool TDlg_Color::RemoveSpots() const {
  return IsDlgButtonChecked(IDC_CHECK_SPOTS) != 0;
}

// Gives 0 when the text is not a number. After OK the field has passed the check for 0 to 128.
int32_t TDlg_Color::SpotSize() const {
  return GetDlgItemText(IDC_SPOTS).trimmed().toInt();
}

bool TDlg_Color::MakeMono() const {
  return IsDlgButtonChecked(IDC_CHECK_MONO) != 0;
}

void TDlg_Color::OnOK() {
  // The checks only validate and their results are not kept; callers read the spot size from the
  // control later through SpotSize.
  if (!CanCloseDialog(engine_, false,
                      {[this] {
                         CheckEditIntRange(GetDlgItemText(IDC_SPOTS).toStdString(), 0, 128,
                                           LabelOf(*this, 103));
                       },
                       [this] {
                         CheckEditIntRange(GetDlgItemText(IDC_BRIGHTNESS).toStdString(), 0, 255,
                                           LabelOf(*this, 104));
                       }}))
    return;
  // Comes after the checks, so a rejected entry leaves the raster's FMonoTable untouched.
  StoreSelection();
  EndDialog(ui::IDOK);
}

void TDlg_Color::showEvent(QShowEvent* event) {
  ui::CDialog::showEvent(event);
  if (auto* ok = GetDlgItemAs<QPushButton>(ui::IDOK)) ok->setFocus();
}

// --- TDlg_ExportOpt, TDlg_Dither -----------------------------------------------------

TDlg_ExportOpt::TDlg_ExportOpt(QWidget* parent) : ui::CDialog(IDD, parent) {
  RadioMain = GetDlgItemAs<QRadioButton>(IDC_RADIO_MAIN);
  RadioPaste = GetDlgItemAs<QRadioButton>(IDC_RADIO_PASTE);
}

bool TDlg_ExportOpt::PartRasterChosen() const {
  return RadioPaste->isChecked();
}

void TDlg_ExportOpt::showEvent(QShowEvent* event) {
  // Each showing starts with the main raster, so the choice of the previous export does not carry
  // over.
  RadioMain->setChecked(true);
  ui::CDialog::showEvent(event);
}

TDlg_Dither::TDlg_Dither(QWidget* parent) : ui::CDialog(IDD, parent) {
  RDitherPlus = GetDlgItemAs<QRadioButton>(IDC_DITHER_PLUS);
  RDitherMinus = GetDlgItemAs<QRadioButton>(IDC_DITHER_MINUS);
  // Chosen only at construction. The form is kept, so later showings start with the last choice.
  RDitherMinus->setChecked(true);
}

bool TDlg_Dither::Dither() const {
  return RDitherPlus->isChecked();
}

// --- The dialogs -----------------------------------------------------------------------

namespace {

// The form of the library's start-up, made once when it is missing.
template <class TDialog, class... TArguments>
TDialog& LibraryForm(TDialog* TLibraryForms::*form, TArguments&... arguments) {
  // The form's slot is passed as a member pointer, so one template serves all dialogs. The new
  // form goes into that slot and is not deleted here. As the forms are widgets, the QApplication
  // must exist before the first call.
  TLibraryForms& forms = MutableLibraryForms();
  if (!(forms.*form)) forms.*form = new TDialog(arguments...);
  return *(forms.*form);
}

}  // namespace

TDlg_EroDil& FilterParameterDialog() {
  return LibraryForm(&TLibraryForms::Dlg_EroDil, RasterEngine());
}

TDlg_ShrinkB& ShrinkBordersDialog() {
  return LibraryForm(&TLibraryForms::Dlg_ShrinkB, RasterEngine());
}

TDlg_Color& ColourDialog() {
  return LibraryForm(&TLibraryForms::Dlg_Color, RasterEngine());
}

TDlg_ExportOpt& ExportOptionsDialog() {
  return LibraryForm(&TLibraryForms::Dlg_ExportOpt);
}

TDlg_Dither& DitherDialog() {
  return LibraryForm(&TLibraryForms::Dlg_Dither);
}
