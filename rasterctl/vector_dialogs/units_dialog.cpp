/*
 * Edits the scale, unit, grid, origin, resolution and export options of the current editor's
 * raster in a modeless dialog with four pages. LoadFromGeoRef copies the values into the fields,
 * and the Apply methods carry them back into the georeference, the raster and the engine's
 * settings. OK applies all pages and "Take" the active one, both after Validate has checked the
 * fields; a few controls apply at once. The editor is looked up anew for each action, so it may
 * change or vanish while the dialog is open. Files are loaded through the same fields and checks
 * as typed values.
 */
#include "rasterctl/vector_dialogs/units_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/resource_script.h"
#include "platform/win/process.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/shell_files.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/measure_window.h"

namespace {

constexpr unsigned kLoadTitleId = 28433;
constexpr unsigned kSaveTitleId = 28434;
constexpr unsigned kEditTitleId = 28435;
// Pages are numbered from 1 in this dialog while these arrays and the tabs count from 0, so they
// are read with the page less one.
const char* const kPageCaptions[] = {"Maßeinheit", "Ursprung", "DPI", "GeoRef"};
const int kHelpContexts[] = {7010, 7015, 7020, 7030};
const char* const kGrfFilter = "GeoRef (*.grf)|*.grf||";

QString Res(unsigned id, const char* fallback) {
  // The built-in text serves when the resource string is absent or empty.
  const std::optional<QString> text = ui::FindResourceString(id);
  return text && !text->isEmpty() ? *text : QString::fromUtf8(fallback);
}

QString General(double value) {
  return Q(FormatGeneral(value));
}

// The picture of the "Ursprung" page: the raster with its origin O, from
// which the pixel rows are counted upwards, and the reference point R.
class TOriginPicture : public QWidget {
 protected:
  // A fixed sketch whose proportions come from the widget's size; it does not read the
  // georeference. O lies a sixth of the width from the left and a quarter of the height from the
  // bottom, R in the opposite corner.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(4, 4, -5, -5);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(palette().color(QPalette::Base));
    p.drawRect(r);
    const QPoint o(r.left() + r.width() / 6, r.bottom() - r.height() / 4);
    const QPoint q(r.right() - r.width() / 6, r.top() + r.height() / 4);
    p.setPen(QPen(QColor(0, 0, 160), 1));
    p.drawLine(o, QPoint(r.right() - 4, o.y()));
    p.drawLine(o, QPoint(o.x(), r.top() + 2));
    p.drawText(QPoint(r.right() - 12, o.y() - 3), QStringLiteral("x"));
    p.drawText(QPoint(o.x() + 4, r.top() + 12), QStringLiteral("y"));
    p.setPen(QPen(QColor(192, 0, 0), 2));
    for (const auto& [point, name] : {std::pair{o, "O"}, std::pair{q, "R"}}) {
      p.drawLine(point + QPoint(-4, 0), point + QPoint(4, 0));
      p.drawLine(point + QPoint(0, -4), point + QPoint(0, 4));
      p.drawText(point + QPoint(-14, -4), QString::fromLatin1(name));
    }
  }
};

void RefreshMeasureWindow() {
  // Does nothing until the measuring window has been made, so a change here never opens it.
  if (TH_Messen* window = MeasureWindow()) window->UpdateResults();
}

}  // namespace

// ShowPage, SetPagesEnabled and Validate find a page's controls through these lists. A control
// missing here would stay visible on all pages and keep working while the pages are disabled. Page
// numbers outside 1..4 are cut to the range, so 0 gives the first page.
const std::vector<int>& TDlg_Mass::PageControls(int page) {
  static const std::vector<std::vector<int>> pages = {
      {410, 411, 412, 413, 414, 415, 416, 417, 418, 419, 420, 421, 422},
      {430, 431, 432, 433, 434, 435, 436, 437, 438, 439, 440, 441, 442,
       443, 444, 445, 446, 447, 448, 449, 450, 451, 452, 453, 454},
      {460, 461},
      {470, 471, 472, 473, 474, 475, 476, 477, 478, 479, 480},
  };
  return pages.at(static_cast<size_t>(std::clamp(page, 1, 4) - 1));
}

TDlg_Mass::TDlg_Mass(TRasterEngine& engine, TEditorLookup editor, QWidget* parent)
    : ui::CDialog(IDD, parent), m_engine(engine), m_editor(std::move(editor)) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(false);
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT)) {
    // The order is part of the data: ApplyUnit uses the index of the chosen entry as the unit
    // number and LoadFromGeoRef selects by it.
    for (const char* unit :
         {"[mm]", "[cm]", "[m]eter", "[km]", "[in]ch", "[ft] foot", "[mi]le", "[pixel]"})
      combo->addItem(QString::fromUtf8(unit));
    // The activated signal comes only from a choice by the user, so filling the dialog with
    // setCurrentIndex does not apply a unit.
    QObject::connect(combo, &QComboBox::activated, this, [this] { ApplyUnit(); });
  }
  const struct {
    int id;
    int length;
  } lengths[] = {{IDC_M1, 3}, {IDC_M2, 8}, {IDC_D, 1},  {IDC_GRID, 8}, {IDC_U1, 8},
                 {IDC_U2, 8}, {IDC_R1, 8}, {IDC_R2, 8}, {IDC_DPI, 4}};
  for (const auto& l : lengths)
    if (auto* edit = GetDlgItemAs<QLineEdit>(l.id)) edit->setMaxLength(l.length);
  SubclassDlgItem(IDC_PICTURE, new TOriginPicture());
  m_pTab = GetDlgItemAs<ui::CTabControl>(IDC_TAB);
  if (m_pTab) {
    // The pages' group frames lie on the tab control, not under it.
    m_pTab->lower();
    for (int i = 0; i < 4; ++i) m_pTab->InsertItem(i, QString::fromUtf8(kPageCaptions[i]));
    // Connected after the tabs are inserted, so that inserting them does not switch pages; the
    // ShowPage(1) at the end sets the first state.
    QObject::connect(m_pTab, &ui::CTabControl::currentChanged, this,
                     [this](int index) { ShowPage(index + 1); });
  }
  // The decimals' up-down buttons apply at once; typed decimals wait.
  if (auto* spin = GetDlgItemAs<ui::CSpinButtons>(IDC_UPDOWN_D))
    QObject::connect(spin, &ui::CSpinButtons::stepped, this, [this](int delta) {
      bool ok = false;
      const int value = GetDlgItemText(IDC_D).trimmed().toInt(&ok);
      m_bUpDownChanging = true;
      // A field without a number counts as 0 before the step, and at 8 a step up leaves 8.
      SetDlgItemText(IDC_D, QString::number(std::clamp((ok ? value : 0) + delta, 0, 8)));
      ApplyDecimals();
      m_bUpDownChanging = false;
    });
  MapCommand(IDC_TAKE, [this] { Take(); });
  MapCommand(IDC_CHECK_U, [this] {
    if (IDialogEditor* e = Editor()) {
      e->GeoRef().DrawOrg = IsDlgButtonChecked(IDC_CHECK_U) ? 1 : 0;
      e->RedrawView();
    }
  });
  MapCommand(IDC_CHECK_R, [this] {
    // The reference fields are enabled or disabled first, even without an editor. The measuring
    // window is refreshed at the end because the reference point can change the world coordinates
    // it measures with.
    UpdateControls();
    if (IDialogEditor* e = Editor()) {
      e->GeoRef().SetUseRef(IsDlgButtonChecked(IDC_CHECK_R) != 0);
      e->RedrawView();
    }
    RefreshMeasureWindow();
  });
  MapCommand(IDC_AUTOSAVE, [this] { ApplyExportOptions(); });
  MapCommand(IDC_BUTTON_U, [this] { PickPoint(false); });
  MapCommand(IDC_BUTTON_R, [this] { PickPoint(true); });
  MapCommand(IDC_GR1, [this] { LoadGeoRef(); });
  MapCommand(IDC_GR2, [this] { SaveGeoRefAs(); });
  MapCommand(IDC_GR3, [this] { EditGeoRef(); });
  MapCommand(IDC_GR4, [this] { RemoveGeoRef(); });
  ShowPage(1);
}

TDlg_Mass::~TDlg_Mass() = default;

// An editor without a raster counts as none, so callers may use Raster() on the result without a
// check of their own.
IDialogEditor* TDlg_Mass::Editor() const {
  IDialogEditor* e = m_editor ? m_editor() : nullptr;
  return e && e->Raster() ? e : nullptr;
}

void TDlg_Mass::Message(const QString& text) {
  ui::MessageBox(text, ui::MB_OK | ui::MB_ICONERROR, this);
}

bool TDlg_Mass::OnInitDialog() {
  return true;
}

// --- Pages -------------------------------------------------------------------------

int TDlg_Mass::ActivePage() const {
  return m_pTab ? std::clamp(m_pTab->GetCurSel() + 1, 1, 4) : 1;
}

void TDlg_Mass::ShowPage(int page) {
  page = std::clamp(page, 1, 4);
  // The tab is set only when it differs. Should setting it bring a nested ShowPage through the
  // tab's signal, that call finds the page already selected and goes no further round.
  if (m_pTab && m_pTab->GetCurSel() != page - 1) m_pTab->SetCurSel(page - 1);
  for (int p = 1; p <= 4; ++p)
    for (int id : PageControls(p)) ShowDlgItem(id, p == page);
  UpdateControls();
}

void TDlg_Mass::SetPagesEnabled(bool enabled) {
  // The flag is stored first because UpdateControls reads it: a page or checkbox change while a
  // point is picked must not enable the reference fields again. On enabling, the loop switches on
  // the whole page lists, and UpdateControls then takes back the reference fields when their
  // checkbox is off.
  m_bPagesDisabled = !enabled;
  if (m_pTab) m_pTab->setEnabled(enabled);
  for (int p = 1; p <= 4; ++p)
    for (int id : PageControls(p))
      if (QWidget* w = GetDlgItem(id)) w->setEnabled(enabled);
  if (enabled) UpdateControls();
}

void TDlg_Mass::UpdateControls() {
  const bool reference = IsDlgButtonChecked(IDC_CHECK_R) != 0 && !m_bPagesDisabled;
  for (int id : {IDC_R1, IDC_R2, IDC_KR1, IDC_KR2, IDC_BUTTON_R}) EnableDlgItem(id, reference);
  UpdateCaption();
  m_nHelpContext = kHelpContexts[ActivePage() - 1];
}

// Joins the page name, the raster's file name and, for a georeferenced raster, the name of its
// georeference file.
void TDlg_Mass::UpdateCaption() {
  QString caption = QString::fromUtf8(kPageCaptions[ActivePage() - 1]);
  if (IDialogEditor* e = Editor()) {
    caption += QStringLiteral(" - ") + Q(ExtractFileName(e->Raster()->GetFileName()));
    const TGeoRef& g = e->GeoRef();
    if (g.IsGeoReferenced()) caption += QStringLiteral(" - ") + Q(ExtractFileName(g.GrfFile));
  }
  setWindowTitle(caption);
}

// --- Filling and applying ------------------------------------------------------------

void TDlg_Mass::LoadFromGeoRef(TCRaster* raster, const TGeoRef& g) {
  // Only fills the fields and applies nothing, so it also takes a georeference that is not the
  // editor's, as LoadGeoRef does. A unit above the last entry selects "[pixel]", and no raster
  // shows 0 dpi. The export checkboxes come from the engine's settings, not from the georeference.
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT))
    combo->setCurrentIndex(static_cast<int>(std::min<uint32_t>(g.Unit, kUnitPixel)));
  SetDlgItemText(IDC_M1, General(g.ScaleX));
  SetDlgItemText(IDC_M2, General(g.ScaleY));
  SetDlgItemText(IDC_D, QString::number(g.Dec));
  SetDlgItemText(IDC_GRID, General(g.GridSpacing));
  CheckDlgButton(IDC_GRID_CHECK, g.Grid.Visible ? 1 : 0);
  SetDlgItemText(IDC_U1, QString::number(g.OX));
  SetDlgItemText(IDC_U2, QString::number(g.OY));
  SetDlgItemText(IDC_KU1, General(g.x_O));
  SetDlgItemText(IDC_KU2, General(g.y_O));
  SetDlgItemText(IDC_R1, QString::number(g.RX));
  SetDlgItemText(IDC_R2, QString::number(g.RY));
  SetDlgItemText(IDC_KR1, General(g.x_R));
  SetDlgItemText(IDC_KR2, General(g.y_R));
  CheckDlgButton(IDC_CHECK_U, g.DrawOrg ? 1 : 0);
  CheckDlgButton(IDC_CHECK_R, g.UseRef ? 1 : 0);
  SetDlgItemText(IDC_DPI, QString::number(raster ? raster->GetDpi() : 0));
  const TRasterSettings& s = m_engine.RasterSettings;
  CheckDlgButton(IDC_AUTOSAVE, s.GeoRefAutoSave ? 1 : 0);
  CheckDlgButton(IDC_WORLDFILE, s.WriteWorldFile ? 1 : 0);
  CheckDlgButton(IDC_TAF, s.WriteTafFile ? 1 : 0);
  CheckDlgButton(IDC_TAF_LT, s.TafTopLeft ? 1 : 0);
  CheckDlgButton(IDC_GEOTIFF, s.WriteGeoTiff ? 1 : 0);
  UpdateControls();
  // Keeps Del and Ctrl+X/C/V for the text fields instead of the raster while values are typed.
  if (IDialogEditor* e = Editor()) e->SetEditShortcuts(false);
}

double TDlg_Mass::NumberOf(int id) const {
  double value = 0;
  // The outcome of the parse is not looked at here; OK, "Take" and loading a file run Validate
  // first.
  ParseDecimal(S(GetDlgItemText(id)), value, '.');
  return value;
}

int32_t TDlg_Mass::IntegerOf(int id) const {
  int32_t value = 0;
  ParseInt32(S(GetDlgItemText(id)), value);
  return value;
}

void TDlg_Mass::AfterGeoRefStep() {
  if (IDialogEditor* e = Editor()) e->UpdateStatusPanels();
  RefreshMeasureWindow();
}

void TDlg_Mass::ApplyScale() {
  IDialogEditor* e = Editor();
  if (!e) return;
  TGeoRef& g = e->GeoRef();
  const double m1 = NumberOf(IDC_M1), m2 = NumberOf(IDC_M2);
  g.SetScale(m1, m2);
  // The scale of a raster without a georeference file also becomes the default in the engine's
  // settings, from which RemoveGeoRef starts again. The values of a georeferenced raster stay with
  // that raster. ApplyUnit and ApplyDecimals follow the same rule.
  if (!g.IsGeoReferenced()) {
    m_engine.RasterSettings.ScaleNumerator = m1;
    m_engine.RasterSettings.ScaleDenominator = m2;
  }
  AfterGeoRefStep();
}

void TDlg_Mass::ApplyUnit() {
  IDialogEditor* e = Editor();
  if (!e) return;
  TGeoRef& g = e->GeoRef();
  auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT);
  // Without a resolution a pixel has no length, so the unit becomes pixels whatever the list
  // shows, and the default unit in the settings is left alone. ApplyDpi must therefore run first
  // when both change.
  const bool resolution = e->Raster()->GetDpi() > 0;
  const uint32_t unit =
      resolution && combo ? static_cast<uint32_t>(std::max(0, combo->currentIndex())) : kUnitPixel;
  g.SetUnit(unit);
  if (resolution && !g.IsGeoReferenced())
    m_engine.RasterSettings.MeasureUnit = static_cast<int32_t>(unit);
  AfterGeoRefStep();
}

void TDlg_Mass::ApplyDecimals() {
  IDialogEditor* e = Editor();
  if (!e) return;
  TGeoRef& g = e->GeoRef();
  const int32_t decimals = IntegerOf(IDC_D);
  g.SetDecimals(decimals);
  // Stores g.Dec rather than the typed number, so the default is the value that the georeference
  // holds after SetDecimals.
  if (!g.IsGeoReferenced()) m_engine.RasterSettings.MeasureDecimals = g.Dec;
  AfterGeoRefStep();
}

void TDlg_Mass::ApplyUnitPage() {
  IDialogEditor* e = Editor();
  if (!e) return;
  ApplyScale();
  ApplyUnit();
  ApplyDecimals();
  TGeoRef& g = e->GeoRef();
  double spacing = 0;
  // Scale, unit and decimals are already applied when unreadable grid text ends the method here.
  if (!ParseDecimal(S(GetDlgItemText(IDC_GRID)), spacing, '.')) return;
  // The sign is dropped and a spacing below the minimum becomes 1: -5 gives 5, and 0 gives 1.
  spacing = std::fabs(spacing);
  if (spacing < kMinGridSpacing) spacing = 1;
  const bool visible = IsDlgButtonChecked(IDC_GRID_CHECK) != 0;
  // A visible grid is redrawn even when its own values are unchanged, since the scale and unit
  // applied above can move its lines.
  if (spacing != g.GridSpacing || visible != g.Grid.Visible || g.Grid.Visible) {
    g.SetGridSpacing(spacing);
    g.Grid.Visible = visible;
    e->RedrawView();
  }
  m_engine.RasterSettings.GridSpacing = spacing;
  m_engine.RasterSettings.GridVisible = visible;
}

void TDlg_Mass::ApplyOrigin() {
  IDialogEditor* e = Editor();
  if (!e) return;
  TGeoRef& g = e->GeoRef();
  // The world coordinates are set on every call. The pixel positions and the two switches are
  // compared with the current values first, and the view is redrawn only when one of them differs.
  g.SetOriginWorldX(NumberOf(IDC_KU1));
  g.SetOriginWorldY(NumberOf(IDC_KU2));
  g.SetRefWorldX(NumberOf(IDC_KR1));
  g.SetRefWorldY(NumberOf(IDC_KR2));
  const int32_t ox = IntegerOf(IDC_U1), oy = IntegerOf(IDC_U2);
  const int32_t rx = IntegerOf(IDC_R1), ry = IntegerOf(IDC_R2);
  const bool draw = IsDlgButtonChecked(IDC_CHECK_U) != 0;
  const bool use = IsDlgButtonChecked(IDC_CHECK_R) != 0;
  if (ox != g.OX || oy != g.OY || rx != g.RX || ry != g.RY || draw != (g.DrawOrg != 0) ||
      use != (g.UseRef != 0)) {
    g.SetOriginPixelX(ox);
    g.SetOriginPixelY(oy);
    g.SetRefPixelX(rx);
    g.SetRefPixelY(ry);
    g.DrawOrg = draw ? 1 : 0;
    g.SetUseRef(use);
    e->RedrawView();
  }
  AfterGeoRefStep();
}

void TDlg_Mass::ApplyDpi() {
  IDialogEditor* e = Editor();
  if (!e) return;
  e->Raster()->SetDpi(IntegerOf(IDC_DPI));
  AfterGeoRefStep();
}

void TDlg_Mass::ApplyExportOptions() {
  TRasterSettings& s = m_engine.RasterSettings;
  // Writes all five options although only the autosave checkbox calls this at once; the other four
  // are stored along with it, or by "Take" or OK.
  s.GeoRefAutoSave = IsDlgButtonChecked(IDC_AUTOSAVE) != 0;
  s.WriteWorldFile = IsDlgButtonChecked(IDC_WORLDFILE) != 0;
  s.WriteTafFile = IsDlgButtonChecked(IDC_TAF) != 0;
  s.TafTopLeft = IsDlgButtonChecked(IDC_TAF_LT) != 0;
  s.WriteGeoTiff = IsDlgButtonChecked(IDC_GEOTIFF) != 0;
}

// Runs the checks in the order of the list and stops at the first that throws, with a message and
// the field selected. All pages are checked, even when "Take" applies only one, and the reference
// fields are checked even when they are disabled. The lower bound of 1e-7 refuses a scale of 0.
bool TDlg_Mass::Validate() {
  const auto text = [this](int id) { return S(GetDlgItemText(id)); };
  const std::vector<std::pair<int, std::function<void()>>> checks = {
      {IDC_D, [&] { CheckEditIntRange(text(IDC_D), 0, 8, "Dezimalstellen (Statuszeile)"); }},
      {IDC_M1, [&] { CheckEditFloatMin(text(IDC_M1), "Maßstab", 1e-7); }},
      {IDC_M2, [&] { CheckEditFloatMin(text(IDC_M2), "Maßstab", 1e-7); }},
      {IDC_GRID, [&] { CheckEditFloatMin(text(IDC_GRID), "Gitter", 1e-7); }},
      {IDC_U1, [&] { ParseEditInt(text(IDC_U1)); }},
      {IDC_U2, [&] { ParseEditInt(text(IDC_U2)); }},
      {IDC_R1, [&] { ParseEditInt(text(IDC_R1)); }},
      {IDC_R2, [&] { ParseEditInt(text(IDC_R2)); }},
      {IDC_KU1, [&] { ParseEditFloat(text(IDC_KU1)); }},
      {IDC_KU2, [&] { ParseEditFloat(text(IDC_KU2)); }},
      {IDC_KR1, [&] { ParseEditFloat(text(IDC_KR1)); }},
      {IDC_KR2, [&] { ParseEditFloat(text(IDC_KR2)); }},
      {IDC_DPI, [&] { CheckEditIntNotNegative(text(IDC_DPI), "DPI (dots per inch)"); }},
  };
  for (const auto& [id, check] : checks) {
    try {
      check();
    } catch (const TEditConversionError& error) {
      Message(Q(error.what()));
      // The user is taken to the field at fault.
      for (int p = 1; p <= 4; ++p) {
        const std::vector<int>& ids = PageControls(p);
        // The field's page has to be shown before the focus is set, because a field on a hidden
        // page cannot take it.
        if (std::find(ids.begin(), ids.end(), id) != ids.end() && p != ActivePage()) ShowPage(p);
      }
      if (auto* edit = GetDlgItemAs<QLineEdit>(id)) {
        edit->setFocus();
        edit->selectAll();
      }
      return false;
    }
  }
  return true;
}

// --- Handlers ------------------------------------------------------------------------

void TDlg_Mass::FormShow() {
  // Refills the fields each time the dialog is shown, so entries that were typed but not applied
  // are replaced by the editor's values. The focus then goes to the first field in use on the
  // current page.
  IDialogEditor* e = Editor();
  if (e) {
    e->SetEditShortcuts(false);
    LoadFromGeoRef(e->Raster(), e->GeoRef());
  }
  const int page = ActivePage();
  ShowPage(page);
  const int focus = page == 1 ? IDC_UNIT : page == 2 ? IDC_U1 : page == 3 ? IDC_DPI : IDC_GR1;
  if (QWidget* w = GetDlgItem(focus)) {
    w->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
  }
}

void TDlg_Mass::FormClose(bool ok) {
  // Ends a running point pick: PickPoint leaves the pages disabled and the editor in measure mode.
  // The pages are enabled before the editor is looked up, so they come back even when it is gone.
  SetPagesEnabled(true);
  IDialogEditor* e = Editor();
  if (!e) return;
  e->SetEditShortcuts(true);
  e->SetMeasureMode(false);
  // Cancelling drops the fields, but what "Take" or the controls that act at once have applied
  // stays.
  if (!ok) return;
  // The resolution comes first because ApplyUnit depends on it. If 300 dpi is entered for a raster
  // with 0 and millimetres are chosen, the other order would set the unit to pixels.
  ApplyDpi();
  ApplyUnitPage();
  ApplyOrigin();
  ApplyExportOptions();
  const TGeoRef& g = e->GeoRef();
  // The question comes only for changed values that belong to no file yet, and the caption is
  // renewed when the user agrees.
  if (g.IsModified() && !g.IsGeoReferenced() && e->AskGeoRefQuestion()) e->RenewCaption();
}

void TDlg_Mass::OnOK() {
  if (IDialogEditor* e = Editor()) e->RefreshPrintUnit();
  // A failed check leaves the dialog open with the field selected and the georeference unchanged.
  if (!Validate()) return;
  FormClose(true);
  EndDialog(ui::IDOK);
}

void TDlg_Mass::OnCancel() {
  FormClose(false);
  EndDialog(ui::IDCANCEL);
}

// Applies the active page and keeps the dialog open. A wrong value on another page still stops it,
// since Validate looks at all of them.
void TDlg_Mass::Take() {
  if (!Validate()) return;
  switch (ActivePage()) {
    case 1:
      ApplyUnitPage();
      break;
    case 2:
      ApplyOrigin();
      break;
    case 3:
      ApplyDpi();
      break;
    default:
      ApplyExportOptions();
      break;
  }
  if (IDialogEditor* e = Editor()) e->RefreshPrintUnit();
}

void TDlg_Mass::PickPoint(bool reference) {
  IDialogEditor* e = Editor();
  if (!e) return;
  // While a point is picked the user works in the raster: the pages are locked, the editing
  // shortcuts and the focus go back to the main window, and running zoom modes are cancelled
  // before measure mode starts. FormClose undoes the lock and the mode.
  SetPagesEnabled(false);
  e->SetEditShortcuts(true);
  e->FocusMainWindow();
  e->CancelZoomMode();
  if (!reference) e->CancelZoomWindow();
  e->SetMeasureMode(true);
  // The checkbox is set together with DrawOrg so that they agree; ApplyOrigin later takes the
  // checkbox's state as the one to store.
  CheckDlgButton(IDC_CHECK_U, 1);
  e->GeoRef().DrawOrg = 1;
}

// --- The georeference file ------------------------------------------------------------

void TDlg_Mass::LoadGeoRef() {
  IDialogEditor* e = Editor();
  if (!e) return;
  ui::FileDialogRequest request;
  request.title = Res(kLoadTitleId, "GeoRef laden");
  request.filter = QString::fromUtf8(kGrfFilter);
  request.initialPath = Q(m_engine.RasterSettings.ImportFolder);
  request.parent = this;
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  // An empty list means the user cancelled, and nothing has been changed so far.
  if (files.isEmpty()) return;
  // The file's values fill the dialog; the editor's georeference keeps its
  // own file and state.
  TGeoRef loaded(m_engine);
  loaded.Init(nullptr, 0, 0, 1, 1, 100, false);
  loaded.LoadGrf(S(files.front()));
  // The resolution shown is still that of the editor's raster, so the ApplyDpi below sets it to
  // the value it already has.
  LoadFromGeoRef(e->Raster(), loaded);
  // The file's values pass the same checks as typed ones before they reach the editor. If one
  // fails, the fields are filled again from the editor's own georeference and nothing is applied.
  // ApplyDpi runs before ApplyUnitPage here too, for the unit's sake.
  if (Validate()) {
    ApplyDpi();
    ApplyUnitPage();
    ApplyOrigin();
    ApplyExportOptions();
    e->RedrawView();
    e->RenewCaption();
  } else {
    LoadFromGeoRef(e->Raster(), e->GeoRef());
  }
}

// Returns IDOK after a successful save and 0 in the other cases: no editor, a raster without a
// name of its own, a cancelled dialog, a read-only target or a failed write.
int TDlg_Mass::SaveGeoRefAs() {
  IDialogEditor* e = Editor();
  if (!e) return 0;
  const std::string raster = e->Raster()->GetFileName();
  if (raster.empty() || ExtractFileName(raster) == "unbenannt") return 0;
  TGeoRef& g = e->GeoRef();
  ui::FileDialogRequest request;
  request.title = Res(kSaveTitleId, "GeoRef speichern unter");
  request.filter = QString::fromUtf8(kGrfFilter);
  request.defaultExtension = QStringLiteral("grf");
  request.overwritePrompt = true;
  request.parent = this;
  // Suggests the present georeference file if there is one. Otherwise it suggests the name derived
  // from the raster, in the raster's folder or, when that is not writable, in the folder used
  // last.
  if (g.IsGeoReferenced()) {
    request.initialPath = Q(g.GrfFile);
  } else {
    std::string folder = ExtractFolder(raster);
    if (CheckFolderWritable(folder) != 0) folder = m_engine.RasterSettings.GeoRefFolder;
    request.initialPath = Q(folder + "/" + ExtractFileName(GrfFileName(raster)));
  }
  const std::optional<QString> file = ui::Prompt().GetSaveFileName(request);
  if (!file) return 0;
  // A read-only file is refused, as the save dialog does.
  const QFileInfo info(*file);
  if (info.exists() && !info.isWritable()) return 0;
  std::string georef_folder = ExtractFolder(S(*file));
  // A folder path longer than 255 bytes is not remembered, but the file is still saved there. The
  // folder is kept before writing, so it stays remembered even if the save fails.
  if (georef_folder.size() <= 255) m_engine.RasterSettings.GeoRefFolder = georef_folder;
  if (g.SaveGrf(S(*file), nullptr) != 1) return 0;
  e->RenewCaption();
  UpdateCaption();
  return ui::IDOK;
}

// Needs no editor and reads nothing back: the file opens in another program, and its values reach
// the dialog only through LoadGeoRef. A result up to 32 from the shell means that opening failed.
void TDlg_Mass::EditGeoRef() {
  ui::FileDialogRequest request;
  request.title = Res(kEditTitleId, "GeoRef bearbeiten");
  request.filter = QString::fromUtf8(kGrfFilter);
  request.initialPath = Q(m_engine.RasterSettings.ImportFolder);
  request.parent = this;
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  if (files.isEmpty()) return;
  // The desktop's program for the file, started with the name as one
  // argument; the dialog does not wait for it.
  if (ShellOpen(S(files.front())) <= 32)
    Message(QStringLiteral("\"%1\" kann nicht geöffnet werden.").arg(files.front()));
}

void TDlg_Mass::RemoveGeoRef() {
  IDialogEditor* e = Editor();
  if (!e) return;
  TGeoRef& g = e->GeoRef();
  // There has to be a file on disk to remove; values that were never saved are left as they are.
  if (g.GrfFile.empty() || !QFileInfo::exists(Q(g.GrfFile))) return;
  // The user confirms, as the desktop's trash asks.
  if (ui::MessageBox(QStringLiteral("Möchten Sie \"%1\" wirklich in den Papierkorb verschieben?")
                         .arg(Q(ExtractFileName(g.GrfFile))),
                     ui::MB_YESNO | ui::MB_ICONQUESTION, this) != ui::IDYES)
    return;
  // The georeference is reset only after the file is gone, so a failed deletion leaves both in
  // place.
  if (!ShellDeleteFile(m_engine, g.GrfFile, true, false)) return;
  const TRasterSettings& s = m_engine.RasterSettings;
  // Starts again from the engine's settings, where the Apply methods keep the scale, unit and
  // decimals last used without a georeference file.
  g.Init(e->Raster(), static_cast<uint32_t>(s.MeasureUnit), s.MeasureDecimals, s.ScaleNumerator,
         s.ScaleDenominator, s.GridSpacing, s.GridVisible);
  // The fields are refilled as well, otherwise a later OK would apply the removed file's values
  // again.
  LoadFromGeoRef(e->Raster(), g);
  e->RenewCaption();
  e->UpdateStatusPanels();
  e->RedrawView();
  RefreshMeasureWindow();
}

// --- The editor's entries --------------------------------------------------------

namespace {

std::unique_ptr<TDlg_Mass>& Window() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TDlg_Mass>& window = *new std::unique_ptr<TDlg_Mass>;
  return window;
}

}  // namespace

TDlg_Mass* UnitsDialog() {
  return Window().get();
}

void DestroyUnitsDialog() {
  Window().reset();
}

// Engine, lookup and parent count only when the dialog is made; later calls use the page and keep
// the first lookup. FormShow comes after ShowModeless, so that the focus goes to a field that is
// already visible.
TDlg_Mass* ShowUnitsDialog(TRasterEngine& engine, TEditorLookup editor, int page, QWidget* parent) {
  std::unique_ptr<TDlg_Mass>& window = Window();
  if (!window) window = std::make_unique<TDlg_Mass>(engine, std::move(editor), parent);
  window->ShowPage(page);
  window->ShowModeless();
  window->FormShow();
  return window.get();
}
