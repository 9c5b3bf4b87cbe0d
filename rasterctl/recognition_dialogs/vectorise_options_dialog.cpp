/*
 * Carries the vectorising, text recognition and wall options between the engine's settings record
 * and the controls of one window. Showing the window fills the controls from the settings; after
 * that, entries live only in the controls until Validate passes and a Store method copies them
 * back. The three pages are not separate widgets but lists of control ids that are shown or hidden
 * together. page_ holds the page on show, and both the tab handler and TakeClick use it to pick
 * the Store method.
 */
#include "rasterctl/recognition_dialogs/vectorise_options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <vector>

#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/recognition_dialogs/dialog_fields.h"

namespace {

// The whole-number fields: edit, spin, range, the check box or label whose
// caption names it.
struct TIntField {
  int edit, spin, minimum, maximum, label;
};
// The constructor binds the spins and Validate checks the texts from this same table, so a changed
// range takes effect in both. The angle, for example, accepts 1 to 15 and refuses 16.
const TIntField kVectorizeFields[] = {
    {TDlg_VecOCR::IDC_EDIT_ANGLE, 112, 1, 15, TDlg_VecOCR::IDC_LIMIT_ANGLE},
    {TDlg_VecOCR::IDC_EDIT_WIDTHS, 115, 1, 3, TDlg_VecOCR::IDC_SPLIT_WIDTHS},
    {TDlg_VecOCR::IDC_EDIT_GAPS, 118, 1, 8, TDlg_VecOCR::IDC_GAPS},
    {TDlg_VecOCR::IDC_EDIT_FILTER, 122, 0, 20, TDlg_VecOCR::IDC_LABEL_FILTER},
    {TDlg_VecOCR::IDC_EDIT_TOLERANCE, 125, 0, 100, TDlg_VecOCR::IDC_LABEL_TOLERANCE},
    {TDlg_VecOCR::IDC_EDIT_ARCS, 134, 0, 100, TDlg_VecOCR::IDC_ARCS},
};
// Stands outside the table because Validate checks it after the two text heights.
const TIntField kDensityField = {TDlg_VecOCR::IDC_EDIT_DENSITY, 156, 1, 100,
                                 TDlg_VecOCR::IDC_HATCHED};

// The control ids of a page, counted from 1; clamp turns 0 into page 1 and 9 into page 3. Each id
// belongs to one list only. The tab and the button IDC_TAKE are in none, so they stay visible on
// every page.
const std::vector<int>& OptionsPageControls(int32_t page) {
  static const std::vector<int> pages[3] = {
      {101, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
       124, 125, 102, 130, 131, 132, 133, 134, 103, 140, 141, 142, 143, 144},
      {150, 151, 104, 105, 106, 152, 107, 153, 154, 155, 156, 108,
       160, 161, 162, 163, 109, 164, 165, 166, 167, 168, 169, 157},
      {170, 171, 172, 173, 174}};
  return pages[std::clamp(page, 1, 3) - 1];
}

}  // namespace

TDlg_VecOCR::TDlg_VecOCR(TRasterEngine& engine, QWidget* main_window)
    : ui::CDialog(IDD, nullptr), engine_(engine), main_window_(main_window) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  for (const TIntField& f : kVectorizeFields)
    BindSpinField(*this, f.edit, f.spin, 3, f.minimum, f.maximum);
  BindSpinField(*this, kDensityField.edit, kDensityField.spin, 3, kDensityField.minimum,
                kDensityField.maximum);
  for (int id : {IDC_EDIT_MIN, IDC_EDIT_MAX})
    if (auto* e = GetDlgItemAs<QLineEdit>(id)) e->setMaxLength(8);
  if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB)) {
    // Puts the tab beneath its sibling controls, which would otherwise lie hidden behind it.
    tab->lower();
    for (const char* caption : {"Vektorisierung", "OCR", "Architektur"})
      tab->InsertItem(tab->GetItemCount(), QString::fromUtf8(caption));
    // Connected after the tabs are inserted, so that filling the tab cannot run PageChanged while
    // the edits are still unloaded.
    QObject::connect(tab, &ui::CTabControl::currentChanged, this,
                     [this](int index) { PageChanged(index); });
  }
  for (int id : {IDC_LIMIT_ANGLE, IDC_SPLIT_WIDTHS, IDC_GAPS, IDC_ARCS, IDC_HATCHED})
    if (auto* box = GetDlgItemAs<QCheckBox>(id))
      QObject::connect(box, &QCheckBox::toggled, this, [this] { EnableEdits(); });
  // The mode radios have no counterpart in the settings and LoadControls leaves them alone, so
  // this default is set once and a later choice outlasts closing the window.
  CheckDlgButton(IDC_RADIO_NORMAL, 1);
  MapCommand(IDC_TAKE, [this] { TakeClick(); });
  // Buttons in a QDialog are auto-default, so Enter in an edit could press one of them.
  for (QWidget* w : Controls())
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setAutoDefault(false);
  ShowPageControls(1);
  // The window object is reused after closing; without this the box disabled by PrepareBatch would
  // still be disabled at the next opening.
  QObject::connect(this, &QDialog::finished, this, [this] { EnableDlgItem(IDC_WALLS, true); });
}

bool TDlg_VecOCR::OnInitDialog() {
  // Beside the main window's right edge, below its top.
  if (main_window_) {
    const QRect frame = main_window_->frameGeometry();
    move(std::max(0, frame.width() - width() - 28), frame.top() + 20);
  }
  return true;
}

void TDlg_VecOCR::showEvent(QShowEvent* event) {
  // Loaded at each show, so entries abandoned by a cancel give way to the stored settings.
  LoadControls();
  ui::CDialog::showEvent(event);
}

void TDlg_VecOCR::LoadControls() {
  const TRasterSettings& s = engine_.RasterSettings;
  const TVectorizeOptions& v = s.Vectorize;
  CheckDlgButton(IDC_LIMIT_ANGLE, v.AlignLines);
  CheckDlgButton(IDC_SPLIT_WIDTHS, v.DistinguishWidths);
  CheckDlgButton(IDC_GAPS, v.CloseGaps);
  CheckDlgButton(IDC_FREE_FORM, v.FreeForm);
  SetDlgItemText(IDC_EDIT_ANGLE, QString::number(v.AlignMaxDegrees));
  SetDlgItemText(IDC_EDIT_WIDTHS, QString::number(v.WidthCount));
  SetDlgItemText(IDC_EDIT_GAPS, QString::number(v.GapSize));
  SetDlgItemText(IDC_EDIT_FILTER, QString::number(v.VectorFilter));
  SetDlgItemText(IDC_EDIT_TOLERANCE, QString::number(v.Tolerance));
  CheckDlgButton(IDC_DASHED, v.Dashed);
  CheckDlgButton(IDC_POLYLINES, v.ClosedPolylines);
  CheckDlgButton(IDC_ARCS, v.CirclesArcs);
  SetDlgItemText(IDC_EDIT_ARCS, QString::number(v.MinArcDiameterMM));
  CheckDlgButton(IDC_OCR, s.OcrEnabled);
  CheckDlgButton(IDC_REMOVE_LINES, s.OcrRemoveLines);
  SetDlgItemText(IDC_EDIT_MIN, FieldNumber(s.OcrMinHeightMM));
  SetDlgItemText(IDC_EDIT_MAX, FieldNumber(s.OcrMaxHeightMM));
  CheckDlgButton(IDC_HATCHED, s.OcrHatched);
  SetDlgItemText(IDC_EDIT_DENSITY, QString::number(s.OcrHatchDensity));
  // Entries 0 to 3 belong to the ids from IDC_MAIN_0 and 4 to 7 to those from IDC_ANGLE_0, so both
  // id groups must stay consecutive. For i = 2, control 162 shows entry 2 and control 166 entry 6.
  for (int i = 0; i < 4; ++i) {
    CheckDlgButton(IDC_MAIN_0 + i, s.OcrAngles[size_t(i)]);
    CheckDlgButton(IDC_ANGLE_0 + i, s.OcrAngles[size_t(4 + i)]);
  }
  CheckDlgButton(IDC_ANY_ANGLE, s.OcrAngles[8]);
  CheckDlgButton(IDC_NO_ORIENTATION, s.OcrAngles[9]);
  CheckDlgButton(IDC_OUTSIDE_ENGINE, s.OcrOutsideEngine);
  CheckDlgButton(IDC_WALLS, s.DetectWalls);
  CheckDlgButton(IDC_WALL_CLOSED, s.WallType == 1);
  CheckDlgButton(IDC_WALL_OPEN, s.WallType == 2);
  CheckDlgButton(IDC_WALL_HATCHED, s.WallType == 3);
  // Needed besides the toggled connections: a box whose loaded value equals its present state
  // sends no signal.
  EnableEdits();
}

void TDlg_VecOCR::EnableEdits() {
  // The boxes here must match those connected in the constructor, or a click would not update
  // their edits. Filter and tolerance have no box and stay enabled.
  const struct {
    int box, edit, spin;
  } pairs[] = {{IDC_LIMIT_ANGLE, IDC_EDIT_ANGLE, 112},
               {IDC_SPLIT_WIDTHS, IDC_EDIT_WIDTHS, 115},
               {IDC_GAPS, IDC_EDIT_GAPS, 118},
               {IDC_ARCS, IDC_EDIT_ARCS, 134},
               {IDC_HATCHED, IDC_EDIT_DENSITY, 156}};
  for (const auto& p : pairs) {
    const bool on = IsDlgButtonChecked(p.box) != 0;
    EnableDlgItem(p.edit, on);
    EnableDlgItem(p.spin, on);
  }
}

// Checks the fields of all pages, hidden or disabled ones included, so an angle of 16 is refused
// even while its box is off. The order of the list decides which of several bad entries is
// reported.
bool TDlg_VecOCR::Validate() {
  std::vector<std::function<void()>> checks;
  auto int_check = [this](const TIntField& f) {
    // Copies the field, so the stored check does not depend on the lambda's reference parameter.
    return [this, f] {
      CheckEditIntRange(FieldText(*this, f.edit), f.minimum, f.maximum, Caption(*this, f.label));
    };
  };
  for (const TIntField& f : kVectorizeFields) checks.push_back(int_check(f));
  checks.push_back([this] { CheckEditFloatMin(FieldText(*this, IDC_EDIT_MIN), "Min:", 0.001); });
  checks.push_back([this] { CheckEditFloatMin(FieldText(*this, IDC_EDIT_MAX), "Max:", 0.001); });
  checks.push_back(int_check(kDensityField));
  return CanCloseDialog(engine_, false, checks);
}

// Expects a passed Validate: the numbers are parsed here without another range check.
void TDlg_VecOCR::StoreVectorize() {
  TVectorizeOptions& v = engine_.RasterSettings.Vectorize;
  v.AlignLines = IsDlgButtonChecked(IDC_LIMIT_ANGLE) != 0;
  v.DistinguishWidths = IsDlgButtonChecked(IDC_SPLIT_WIDTHS) != 0;
  v.CloseGaps = IsDlgButtonChecked(IDC_GAPS) != 0;
  v.FreeForm = IsDlgButtonChecked(IDC_FREE_FORM) != 0;
  v.AlignMaxDegrees = ParseEditInt(FieldText(*this, IDC_EDIT_ANGLE));
  v.WidthCount = ParseEditInt(FieldText(*this, IDC_EDIT_WIDTHS));
  v.GapSize = ParseEditInt(FieldText(*this, IDC_EDIT_GAPS));
  v.VectorFilter = ParseEditInt(FieldText(*this, IDC_EDIT_FILTER));
  v.Tolerance = ParseEditInt(FieldText(*this, IDC_EDIT_TOLERANCE));
  v.Dashed = IsDlgButtonChecked(IDC_DASHED) != 0;
  v.ClosedPolylines = IsDlgButtonChecked(IDC_POLYLINES) != 0;
  v.CirclesArcs = IsDlgButtonChecked(IDC_ARCS) != 0;
  v.MinArcDiameterMM = ParseEditInt(FieldText(*this, IDC_EDIT_ARCS));
}

void TDlg_VecOCR::StoreOcr() {
  TRasterSettings& s = engine_.RasterSettings;
  s.OcrEnabled = IsDlgButtonChecked(IDC_OCR) != 0;
  s.OcrRemoveLines = IsDlgButtonChecked(IDC_REMOVE_LINES) != 0;
  s.OcrMinHeightMM = ParseEditFloat(FieldText(*this, IDC_EDIT_MIN));
  s.OcrMaxHeightMM = ParseEditFloat(FieldText(*this, IDC_EDIT_MAX));
  s.OcrHatched = IsDlgButtonChecked(IDC_HATCHED) != 0;
  s.OcrHatchDensity = ParseEditInt(FieldText(*this, IDC_EDIT_DENSITY));
  for (int i = 0; i < 4; ++i) {
    s.OcrAngles[size_t(i)] = IsDlgButtonChecked(IDC_MAIN_0 + i) != 0;
    s.OcrAngles[size_t(4 + i)] = IsDlgButtonChecked(IDC_ANGLE_0 + i) != 0;
  }
  s.OcrAngles[8] = IsDlgButtonChecked(IDC_ANY_ANGLE) != 0;
  s.OcrAngles[9] = IsDlgButtonChecked(IDC_NO_ORIENTATION) != 0;
  const bool outside = IsDlgButtonChecked(IDC_OUTSIDE_ENGINE) != 0;
  // Acts only on a change, so storing the page again does not load the engine anew. The setting is
  // written first because the call receives nothing but the engine context to read it from.
  if (outside != s.OcrOutsideEngine) {
    s.OcrOutsideEngine = outside;
    // The engine is loaded (or let go) as the option now says.
    ApplyOutsideEngineOption(engine_);
  }
}

void TDlg_VecOCR::StoreWalls() {
  TRasterSettings& s = engine_.RasterSettings;
  s.DetectWalls = IsDlgButtonChecked(IDC_WALLS) != 0;
  // With no radio checked, WallType keeps its value.
  if (IsDlgButtonChecked(IDC_WALL_CLOSED)) s.WallType = 1;
  if (IsDlgButtonChecked(IDC_WALL_OPEN)) s.WallType = 2;
  if (IsDlgButtonChecked(IDC_WALL_HATCHED)) s.WallType = 3;
}

int32_t TDlg_VecOCR::CurrentPage() const {
  return page_;
}

void TDlg_VecOCR::ShowPage(int32_t page) {
  if (page < 1 || page > 3) return;
  if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB)) tab->SetCurSel(page - 1);
  // Called directly, so the controls and page_ are right even if the tab was already on that page
  // and reports no change.
  ShowPageControls(page);
}

void TDlg_VecOCR::ShowPageControls(int32_t page) {
  page_ = page;
  // Each pass shows or hides a whole list; an id listed twice would end up as the last pass leaves
  // it.
  for (int32_t p = 1; p <= 3; ++p)
    for (int id : OptionsPageControls(p)) ShowDlgItem(id, p == page);
}

// The tab has already moved when this runs, while page_ still names the page being left. Going
// from page 1 to tab index 1 stores the vectorising options and then shows page 2.
void TDlg_VecOCR::PageChanged(int index) {
  // The page is left only with valid entries; it is stored first.
  if (!Validate()) {
    // Moves the tab back to the page whose controls are still on show.
    if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB)) tab->SetCurSel(page_ - 1);
    return;
  }
  switch (page_) {
    case 1:
      StoreVectorize();
      break;
    case 2:
      StoreOcr();
      break;
    default:
      StoreWalls();
      break;
  }
  ShowPageControls(index + 1);
}

bool TDlg_VecOCR::Apply() {
  if (!Validate()) return false;
  StoreVectorize();
  StoreOcr();
  StoreWalls();
  return true;
}

void TDlg_VecOCR::PrepareBatch() {
  ShowPage(1);
  engine_.RasterSettings.DetectWalls = false;
  // The box is cleared along with the setting, since a later Apply copies the box back and would
  // switch the detection on again.
  CheckDlgButton(IDC_WALLS, 0);
  EnableDlgItem(IDC_WALLS, false);
}

void TDlg_VecOCR::TakeClick() {
  // A bad entry on another page also stops this, although only the current page would be stored.
  if (!Validate()) return;
  switch (page_) {
    case 1:
      StoreVectorize();
      break;
    case 2:
      StoreOcr();
      break;
    default:
      StoreWalls();
      break;
  }
}

bool TDlg_VecOCR::QuickVectorizing() const {
  return IsDlgButtonChecked(IDC_RADIO_QUICK) != 0;
}

bool TDlg_VecOCR::IntensiveVectorizing() const {
  return IsDlgButtonChecked(IDC_RADIO_INTENSIVE) != 0;
}

void TDlg_VecOCR::OnOK() {
  if (Apply()) EndDialog(ui::IDOK);
}

void TDlg_VecOCR::OnCancel() {
  // Drops unstored entries only; pages already stored by a tab change or by TakeClick remain in
  // the settings.
  EndDialog(ui::IDCANCEL);
}
