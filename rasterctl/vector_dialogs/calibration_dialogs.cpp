/*
 * Runs the calibration of a raster from pairs of measured and target points. The main window shows
 * the editor's cross list as rows with check boxes; a change there flows back into the crosses, a
 * new fit is made, and the fields, statistics and view follow. Two flags guard this loop: one says
 * that rows and crosses belong together, the other silences the list's signals while code fills
 * it. The options dialog edits the protocol fields held in the settings record, and a small dialog
 * picks a model. One calibration window is kept and reused, opened and closed by the same entry.
 */
#include "rasterctl/vector_dialogs/calibration_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// The position of an item is the value that is later stored, so the order of the given items
// matters.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
  if (!combo) return;
  combo->clear();
  for (const std::string& item : items) combo->addItem(Q(item));
}

// The combo's index; fallback when it shows none.
int32_t ComboIndex(const ui::CControlHost& host, int id, int32_t fallback = 0) {
  auto* combo = host.GetDlgItemAs<QComboBox>(id);
  return combo && combo->currentIndex() >= 0 ? combo->currentIndex() : fallback;
}

void SetComboIndex(const ui::CControlHost& host, int id, int32_t index) {
  // An index outside the items clears the selection, and ComboIndex then answers its fallback. The
  // combo must therefore be filled before an index is set.
  if (auto* combo = host.GetDlgItemAs<QComboBox>(id))
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

QString Fixed5(double value) {
  return Q(FormatFixed(value, 5));
}

void SetMaxChars(const ui::CControlHost& host, int id, int length) {
  if (auto* edit = host.GetDlgItemAs<QLineEdit>(id)) edit->setMaxLength(length);
}

}  // namespace

// --- TDlg_KaliOpt -------------------------------------------------------------

TDlg_KaliOpt::TDlg_KaliOpt(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), m_engine(engine) {
  m_options.LoadFromSettings(engine.RasterSettings);
  FillCombo(GetDlgItemAs<QComboBox>(IDC_PLANTRAEGER), PlanCarrierItems());
  FillCombo(GetDlgItemAs<QComboBox>(IDC_PLANART), PlanKindItems());
  FillCombo(GetDlgItemAs<QComboBox>(IDC_TRAFOMETHODE), TransformMethodItems());
  FillCombo(GetDlgItemAs<QComboBox>(IDC_MAENGELKATEGORIE), DefectCategoryItems());
  FillCombo(GetDlgItemAs<QComboBox>(IDC_TRENNZEICHEN), SeparatorItems());
  FillCombo(GetDlgItemAs<QComboBox>(IDC_KOORD), CoordinateSystemItems());
  SetMaxChars(*this, IDC_NIEDERLASSUNG, 30);
  SetMaxChars(*this, IDC_GEMEINDE, 50);
  SetMaxChars(*this, IDC_PLANNUMMER, 30);
  SetMaxChars(*this, IDC_BEARBEITER, 5);
  SetMaxChars(*this, IDC_SOLLWERT_A, 30);
  SetMaxChars(*this, IDC_SOLLWERT_M, 30);
  SetMaxChars(*this, IDC_PFAD, 255);
  MapCommand(IDC_DURCHSUCHEN, [this] { OnBrowse(); });
}

TDlg_KaliOpt::~TDlg_KaliOpt() = default;

int TDlg_KaliOpt::ShowFor(const std::string& raster_file) {
  // Every showing starts from the settings record.
  m_options.LoadFromSettings(m_engine.RasterSettings);
  // The raster's values are taken after the load, which would otherwise overwrite them.
  m_options.TakeRaster(raster_file);
  ToControls();
  return DoModal();
}

bool TDlg_KaliOpt::OnInitDialog() {
  ToControls();
  return true;
}

void TDlg_KaliOpt::OnOK() {
  // The settings record is written only here, so leaving the dialog in another way drops the
  // edits; the next showing reads the record again.
  FromControls();
  m_options.StoreToSettings(m_engine.RasterSettings);
  // The fields keep what the record keeps (texts cut to its lengths).
  m_options.LoadFromSettings(m_engine.RasterSettings);
  EndDialog(ui::IDOK);
}

void TDlg_KaliOpt::ToControls() {
  const TProtocolOptions& o = m_options;
  SetDlgItemText(IDC_PLANID, Q(o.PlanId));
  SetDlgItemText(IDC_NIEDERLASSUNG, Q(o.Branch));
  SetDlgItemText(IDC_GEMEINDE, Q(o.Municipality));
  SetDlgItemText(IDC_PLANNUMMER, Q(o.PlanNumber));
  SetComboIndex(*this, IDC_PLANTRAEGER, o.PlanCarrier);
  SetComboIndex(*this, IDC_PLANART, o.PlanKind);
  SetDlgItemText(IDC_BEARBEITER, Q(o.Editor));
  SetComboIndex(*this, IDC_TRAFOMETHODE, o.Method);
  SetDlgItemText(IDC_SOLLWERT_A, Q(o.TargetCount));
  SetDlgItemText(IDC_SOLLWERT_M, Q(o.TargetError));
  SetDlgItemText(IDC_BEMERKUNGEN, Q(o.Remarks));
  SetComboIndex(*this, IDC_MAENGELKATEGORIE, o.DefectCategory);
  SetDlgItemText(IDC_VORSCHLAG, Q(o.Proposal));
  SetDlgItemText(IDC_PFAD, Q(o.Folder));
  SetComboIndex(*this, IDC_TRENNZEICHEN, o.Separator);
  SetComboIndex(*this, IDC_KOORD, o.CoordinateSystem);
}

void TDlg_KaliOpt::FromControls() {
  TProtocolOptions& o = m_options;
  o.PlanId = S(GetDlgItemText(IDC_PLANID));
  o.Branch = S(GetDlgItemText(IDC_NIEDERLASSUNG));
  o.Municipality = S(GetDlgItemText(IDC_GEMEINDE));
  o.PlanNumber = S(GetDlgItemText(IDC_PLANNUMMER));
  o.PlanCarrier = ComboIndex(*this, IDC_PLANTRAEGER);
  o.PlanKind = ComboIndex(*this, IDC_PLANART);
  o.Editor = S(GetDlgItemText(IDC_BEARBEITER));
  o.Method = ComboIndex(*this, IDC_TRAFOMETHODE);
  o.TargetCount = S(GetDlgItemText(IDC_SOLLWERT_A));
  o.TargetError = S(GetDlgItemText(IDC_SOLLWERT_M));
  o.Remarks = S(GetDlgItemText(IDC_BEMERKUNGEN));
  o.DefectCategory = ComboIndex(*this, IDC_MAENGELKATEGORIE);
  o.Proposal = S(GetDlgItemText(IDC_VORSCHLAG));
  o.Folder = S(GetDlgItemText(IDC_PFAD));
  // An empty selection is kept as -1 here, while the other combos fall back to 0 and the
  // coordinate system below to 1.
  o.Separator = ComboIndex(*this, IDC_TRENNZEICHEN, -1);
  o.CoordinateSystem = ComboIndex(*this, IDC_KOORD, 1);
}

void TDlg_KaliOpt::OnBrowse() {
  const std::optional<QString> folder = ui::Prompt().BrowseForFolder(
      QStringLiteral("Protokoll-Ordner"), GetDlgItemText(IDC_PFAD), this);
  // A cancelled or empty choice leaves the folder in the field unchanged.
  if (folder && !folder->isEmpty()) SetDlgItemText(IDC_PFAD, *folder);
}

// --- TDlg_AutoKali -----------------------------------------------------------

TDlg_AutoKali::TDlg_AutoKali(QWidget* parent) : ui::CDialog(IDD, parent) {
  FillCombo(GetDlgItemAs<QComboBox>(IDC_MODELL), CalibrationModelItems());
  SetChosenIndex(3);  // "Bi-quadratisch [9 pkt]"
}

int32_t TDlg_AutoKali::ChosenIndex() const {
  return ComboIndex(*this, IDC_MODELL, 3);
}

void TDlg_AutoKali::SetChosenIndex(int32_t index) {
  SetComboIndex(*this, IDC_MODELL, index);
}

// Translates the chosen position into the model's number of terms, which is what
// RunAutoCalibrationDialog hands to its caller.
int32_t TDlg_AutoKali::ChosenTerms() const {
  return CalibrationModelTerms(ChosenIndex());
}

int32_t RunAutoCalibrationDialog(QWidget* parent) {
  TDlg_AutoKali dialog(ui::OwnerWindow(parent));
  // 0 stands for a cancelled dialog, so callers must test for it before using the result as a
  // number of terms.
  return dialog.DoModal() == ui::IDOK ? dialog.ChosenTerms() : 0;
}

// --- TDlg_Kali ----------------------------------------------------------------

TDlg_Kali::TDlg_Kali(TRasterEngine& engine, TEditorLookup editor, QWidget* parent)
    : ui::CDialog(IDD, parent),
      m_engine(engine),
      m_editor(std::move(editor)),
      m_pOptions(std::make_unique<TDlg_KaliOpt>(engine, this)),
      m_captionText(QStringLiteral("Kalibrieren")) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // The window is not modal and stays on top because the user goes on working in the editor while
  // it is open.
  setModal(false);
  if (auto* label = GetDlgItemAs<QLabel>(IDC_LABEL_NR)) {
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  m_pList = GetDlgItemAs<QTreeWidget>(IDC_LIST);
  if (m_pList) {
    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels(
        {QStringLiteral("Nr."), QStringLiteral("Länge"), QStringLiteral("Fehler")});
    m_pList->setColumnWidth(0, 48);
    m_pList->setColumnWidth(1, 100);
    m_pList->setColumnWidth(2, 100);
    // The selected row stays marked while the editor has the focus.
    QPalette palette = m_pList->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
      palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_pList->setPalette(palette);
    // Grid lines between the cells; the selected row keeps its colours.
    m_pList->setStyleSheet(QStringLiteral(
        "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
        "QTreeView::item:selected { background: palette(highlight); "
        "color: palette(highlighted-text); }"));
    // itemChanged comes for a changed tick but also for each text the code sets, hence the flag;
    // without it, filling the columns would start another refresh from within a refresh.
    QObject::connect(m_pList, &QTreeWidget::itemChanged, this, [this] {
      if (!m_bFilling) ListView1Change();
    });
    QObject::connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] {
      if (!m_bFilling) ListView1Change();
    });
  }
  FillCombo(GetDlgItemAs<QComboBox>(IDC_MODELL), CalibrationModelItems());
  SetComboIndex(*this, IDC_MODELL, 0);
  FillCombo(GetDlgItemAs<QComboBox>(IDC_RASTERFANG), {"kein", "Kreuze", "Kreise"});
  // activated is sent for a choice by the user and not for setCurrentIndex. So FormShow can set
  // the snap combo from the settings without the handler below writing them back.
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_MODELL))
    QObject::connect(combo, &QComboBox::activated, this, [this] { Refresh(); });
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_RASTERFANG))
    QObject::connect(combo, &QComboBox::activated, this,
                     [this](int index) { m_engine.RasterSettings.CalibSnap = index; });
  const struct {
    int id;
    QStyle::StandardPixmap icon;
  } images[] = {{IDC_LOAD, QStyle::SP_DialogOpenButton},
                {IDC_STORE, QStyle::SP_DialogSaveButton},
                {IDC_UP, QStyle::SP_ArrowUp},
                {IDC_DOWN, QStyle::SP_ArrowDown},
                {IDC_DELETE, QStyle::SP_DialogDiscardButton}};
  for (const auto& image : images)
    if (auto* button = GetDlgItemAs<QPushButton>(image.id))
      button->setIcon(style()->standardIcon(image.icon));
  // The four editable fields pass their keys and focus changes through eventFilter, which accepts
  // or takes back an entry.
  for (int id : {IDC_IST1, IDC_IST2, IDC_SOLL1, IDC_SOLL2})
    if (QWidget* edit = GetDlgItem(id)) edit->installEventFilter(this);
  // Enter in a coordinate field must not press a button.
  for (QWidget* w : Controls())
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setAutoDefault(false);

  MapCommand(IDC_ALL, [this] { CheckAll(true); });
  MapCommand(IDC_NOTHING, [this] { CheckAll(false); });
  MapCommand(IDC_LOAD, [this] { LoadCrosses(); });
  MapCommand(IDC_STORE, [this] { StoreCrosses(); });
  MapCommand(IDC_UP, [this] { MoveCross(-1); });
  MapCommand(IDC_DOWN, [this] { MoveCross(1); });
  MapCommand(IDC_DELETE, [this] { DeleteCross(); });
  MapCommand(IDC_AUTO, [this] { ButtonAutoClick(); });
  MapCommand(IDC_OPTIONEN, [this] { ButtonOptClick(); });
  MapCommand(IDC_START, [this] { ButtonStartClick(); });
  MapCommand(IDC_UEBERN, [this] { ButtonUebernClick(); });
  MapCommand(IDC_FADENKREUZ, [this] {
    m_engine.RasterSettings.CalibCrosshair = IsDlgButtonChecked(IDC_FADENKREUZ) != 0;
    if (IDialogEditor* e = Editor()) e->RedrawView();
  });
  // finished is sent when the dialog ends with any result, so the editor's state is put back in
  // one place whether the user accepted or cancelled.
  QObject::connect(this, &QDialog::finished, this, [this] { FormClose(); });
  // The vector state now holds a callback that captures this window; the destructor has to clear
  // it, or a later snap would call into a destroyed object.
  VectorState(m_engine).CrossesChanged = [this] { RefreshAfterSnap(); };
  // The window stands 28 pixels inside the main window's right edge and 20
  // below its top.
  if (QWidget* main = ui::GetMainWindow()) {
    const QRect frame = main->frameGeometry();
    move(frame.right() - 28 - width(), frame.top() + 20);
  }
}

TDlg_Kali::~TDlg_Kali() {
  VectorState(m_engine).CrossesChanged = nullptr;
}

// The editor is looked up anew at each use and may be null, so callers must check the answer and
// should not keep the pointer between events.
IDialogEditor* TDlg_Kali::Editor() const {
  return m_editor ? m_editor() : nullptr;
}

TCrossList* TDlg_Kali::Crosses() const {
  IDialogEditor* e = Editor();
  return e ? e->Crosses() : nullptr;
}

int32_t TDlg_Kali::ModelIndex() const {
  return ComboIndex(*this, IDC_MODELL, 0);
}

int32_t TDlg_Kali::SelectedRow() const {
  if (!m_pList) return -1;
  const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
  // Rows have the same index as their crosses; -1 means that nothing is selected.
  return selected.isEmpty() ? -1 : m_pList->indexOfTopLevelItem(selected.front());
}

void TDlg_Kali::SelectRow(int32_t row) {
  if (!m_pList) return;
  if (QTreeWidgetItem* item = m_pList->topLevelItem(row)) {
    m_pList->setCurrentItem(item);
    item->setSelected(true);
  }
}

int32_t TDlg_Kali::CurrentCross() const {
  const int32_t row = SelectedRow();
  // Without a selected row the remembered index is used. It can be -1, so callers have to check
  // the range before they reach for a cross.
  return row >= 0 ? row : m_nCurrentIndex;
}

void TDlg_Kali::Message(const QString& text) {
  ui::MessageBox(text, ui::MB_OK, this);
}

bool TDlg_Kali::OnInitDialog() {
  return true;
}

// --- Refresh steps --------------------------------------------------------------

void TDlg_Kali::ApplyChecks() {
  if (!m_bListReady || !m_pList) return;
  TCrossList* crosses = Crosses();
  if (!crosses) return;
  // The number of rows and crosses can differ for a moment when the list was changed elsewhere, so
  // only the part present in both is touched.
  const int32_t n = std::min<int32_t>(m_pList->topLevelItemCount(), crosses->Count());
  for (int32_t i = 0; i < n; ++i)
    crosses->Items(i)->Used = m_pList->topLevelItem(i)->checkState(0) == Qt::Checked;
  SetDlgItemText(IDC_ANZAHL, QString::number(crosses->CountUsed()));
}

// Records whether the chosen model could be fitted to the crosses. The display methods show a star
// instead of fitted values while this is false, and ButtonStartClick refuses to start.
void TDlg_Kali::Fit() {
  if (!m_bListReady) return;
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  m_bFitOk = e && crosses &&
             FitCalibration(m_engine, *crosses, e->GeoRef(), CalibrationModelTerms(ModelIndex()));
}

void TDlg_Kali::ShowCurrent() {
  if (!m_bListReady) return;
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  const int32_t index = CurrentCross();
  SetDlgItemText(IDC_LABEL_NR, QString::number(index + 1));
  const QString star = QStringLiteral("*");
  // With no valid cross all six fields show a star, so no values of an earlier cross remain.
  if (!e || !crosses || index < 0 || index >= crosses->Count()) {
    for (int id : {IDC_IST1, IDC_IST2, IDC_SOLL1, IDC_SOLL2, IDC_TRAFO1, IDC_TRAFO2})
      SetDlgItemText(id, star);
    return;
  }
  const TCross& c = *crosses->Items(index);
  const TGeoRef* g = &e->GeoRef();
  SetDlgItemText(IDC_IST1, Fixed5(c.IstWorldX(g)));
  SetDlgItemText(IDC_IST2, Fixed5(c.IstWorldY(g)));
  SetDlgItemText(IDC_SOLL1, Fixed5(c.SollX));
  SetDlgItemText(IDC_SOLL2, Fixed5(c.SollY));
  // A cross left out of the fit shows stars for its transformed position even when the fit as a
  // whole succeeded.
  const bool fitted = m_bFitOk && c.Used;
  SetDlgItemText(IDC_TRAFO1, fitted ? Fixed5(c.TrafoX) : star);
  SetDlgItemText(IDC_TRAFO2, fitted ? Fixed5(c.TrafoY) : star);
}

void TDlg_Kali::ShowStatistics() {
  if (!m_bListReady || !m_pList) return;
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  if (!e || !crosses) return;
  const TGeoRef* g = &e->GeoRef();
  const QString star = QStringLiteral("*");
  // Setting a cell's text sends itemChanged, so the handler is silenced for the length of the
  // loop.
  m_bFilling = true;
  const int32_t n = std::min<int32_t>(m_pList->topLevelItemCount(), crosses->Count());
  for (int32_t i = 0; i < n; ++i) {
    const TCross& c = *crosses->Items(i);
    QTreeWidgetItem* item = m_pList->topLevelItem(i);
    item->setText(1, Fixed5(c.Deviation(g)));
    item->setText(2, m_bFitOk && c.Used ? Fixed5(c.Residual()) : star);
  }
  m_bFilling = false;
  SetDlgItemText(IDC_LAENGE, Fixed5(crosses->RmsDeviation()));
  SetDlgItemText(IDC_FEHLER, m_bFitOk ? Fixed5(crosses->RmsResidual()) : star);
  SetDlgItemText(IDC_MAXF, m_bFitOk ? Fixed5(crosses->MaxResidual()) : star);
}

void TDlg_Kali::ShowInEditor() {
  if (!m_bListReady) return;
  IDialogEditor* e = Editor();
  if (!e) return;
  TCrossList* crosses = Crosses();
  const int32_t row = SelectedRow();
  if (crosses && row >= 0 && row < crosses->Count()) {
    const TCross& c = *crosses->Items(row);
    // A selected cross is brought into view; without one the view is only redrawn, so it does not
    // jump.
    e->ScrollToPoint(c.X, c.Y, 200, 200);
  } else {
    e->RedrawView();
  }
}

// The order matters: the ticks decide which crosses take part in the fit, and the fields and
// statistics show the fit's outcome.
void TDlg_Kali::Refresh() {
  if (!m_bListReady) return;
  ApplyChecks();
  Fit();
  ShowCurrent();
  ShowStatistics();
  ShowInEditor();
}

void TDlg_Kali::RefreshAfterSnap() {
  if (!m_bListReady || !m_pList) return;
  // Called through the vector state's callback when crosses change. It refits and updates the
  // current cross and the lengths, but unlike Refresh it neither reads the ticks nor scrolls the
  // editor, which would move the view under the user's hand.
  Fit();
  ShowCurrent();
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  if (!e || !crosses) return;
  m_bFilling = true;
  const int32_t n = std::min<int32_t>(m_pList->topLevelItemCount(), crosses->Count());
  for (int32_t i = 0; i < n; ++i)
    m_pList->topLevelItem(i)->setText(1, Fixed5(crosses->Items(i)->Deviation(&e->GeoRef())));
  m_bFilling = false;
  SetDlgItemText(IDC_LAENGE, Fixed5(crosses->RmsDeviation()));
}

// Rebuilds the rows from the editor's crosses. It must run after crosses are added, removed,
// exchanged or loaded, because the other methods rely on row i showing cross i.
void TDlg_Kali::RefreshCrossList() {
  if (!m_pList) return;
  m_bFilling = true;
  m_pList->clear();
  // Until the new rows stand, the refresh steps must do nothing: ApplyChecks would otherwise copy
  // ticks of old rows into the new crosses.
  m_bListReady = false;
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  if (e && crosses) {
    const QString star = QStringLiteral("*");
    QList<QTreeWidgetItem*> rows;
    for (int32_t i = 0; i < crosses->Count(); ++i) {
      const TCross& c = *crosses->Items(i);
      auto* item = new QTreeWidgetItem();
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, c.Used ? Qt::Checked : Qt::Unchecked);
      item->setText(0, QString::number(i + 1));
      item->setText(1, Fixed5(c.Deviation(&e->GeoRef())));
      item->setText(2, c.Used ? Fixed5(c.Residual()) : star);
      rows.push_back(item);
    }
    m_pList->addTopLevelItems(rows);
  }
  m_bFilling = false;
  m_bListReady = true;
  // The remembered index may be negative, in which case the first row is shown; in an empty list
  // there is no item and nothing is scrolled.
  if (QTreeWidgetItem* item = m_pList->topLevelItem(std::max(0, m_nCurrentIndex)))
    m_pList->scrollToItem(item);
  Refresh();
  // Pending events are handled inside this call, so other handlers may run before the caller
  // continues.
  QCoreApplication::processEvents();
}

// --- Handlers ------------------------------------------------------------------

void TDlg_Kali::FormShow() {
  if (m_pList && m_pList->topLevelItemCount() == 0) m_nCurrentIndex = -1;
  // The editor's shortcuts are off while the window is open; FormClose switches them on again.
  if (IDialogEditor* e = Editor()) e->SetEditShortcuts(false);
  setWindowTitle(m_captionText);
  SetComboIndex(*this, IDC_RASTERFANG, m_engine.RasterSettings.CalibSnap);
  CheckDlgButton(IDC_FADENKREUZ, m_engine.RasterSettings.CalibCrosshair ? 1 : 0);
}

void TDlg_Kali::FormClose() {
  IDialogEditor* e = Editor();
  if (!e) return;
  e->SetEditShortcuts(true);
  e->SetCalibrationMode(false);
  // The crosses live only as long as the calibration; those worth keeping must be stored to a file
  // before closing.
  if (TCrossList* crosses = e->Crosses()) crosses->Clear();
}

void TDlg_Kali::OnCancel() {
  EndDialog(ui::IDCANCEL);
}

void TDlg_Kali::ListView1Change() {
  TCrossList* crosses = Crosses();
  if (!m_bListReady || !crosses) return;
  // Ticks and selection changes both arrive here. The number of used crosses tells them apart:
  // unticking one of five gives four and needs a new fit, while a mere change of row leaves five
  // and only updates the fields and the view.
  const int32_t before = crosses->CountUsed();
  ApplyChecks();
  if (crosses->CountUsed() != before) {
    Refresh();
  } else {
    ShowCurrent();
    ShowInEditor();
  }
}

void TDlg_Kali::CheckAll(bool checked) {
  if (!m_pList) return;
  // The ticks are set silently and handled by one call at the end, so the fit runs once and not
  // once for each row.
  m_bFilling = true;
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
    m_pList->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  m_bFilling = false;
  ListView1Change();
}

void TDlg_Kali::DeleteCross() {
  TCrossList* crosses = Crosses();
  const int32_t row = SelectedRow();
  if (!crosses || row < 0 || row >= crosses->Count()) return;
  crosses->Delete(row);
  --m_nCurrentIndex;
  // The rows are rebuilt because the numbers of all following crosses move up by one.
  RefreshCrossList();
}

void TDlg_Kali::MoveCross(int32_t step) {
  TCrossList* crosses = Crosses();
  const int32_t row = SelectedRow();
  if (!crosses || row < 0 || row >= crosses->Count()) return;
  const int32_t other = row + step;
  // The first cross cannot go up nor the last one down; such a step is ignored.
  if (other < 0 || other >= crosses->Count()) return;
  // Both belong to the one list: exchanging their fields exchanges them.
  std::swap(*crosses->Items(row), *crosses->Items(other));
  RefreshCrossList();
  // Rebuilding the list dropped the selection, so the moved cross is selected at its new place and
  // can be moved again at once.
  SelectRow(other);
}

// Answers a pointer into the cross itself, so writing through it changes the cross. Null marks an
// id that is not a coordinate field.
double* TDlg_Kali::Coordinate(int id, TCross& cross) const {
  switch (id) {
    case IDC_IST1:
      return &cross.IstX;
    case IDC_IST2:
      return &cross.IstY;
    case IDC_SOLL1:
      return &cross.SollX;
    case IDC_SOLL2:
      return &cross.SollY;
    default:
      return nullptr;
  }
}

double& TDlg_Kali::UndoValue(int id) {
  switch (id) {
    case IDC_IST1:
      return m_undoIstX;
    case IDC_IST2:
      return m_undoIstY;
    case IDC_SOLL1:
      return m_undoSollX;
    // The default stands for IDC_SOLL2; callers have already ruled out foreign ids through
    // Coordinate.
    default:
      return m_undoSollY;
  }
}

void TDlg_Kali::AfterCoordinate(int id, TCross& cross) {
  IDialogEditor* e = Editor();
  // The measured position is typed in world units, while the cross also has a place in pixels,
  // which must follow the entry. The target position has no such counterpart and only needs the
  // refresh.
  if (e && id == IDC_IST1) cross.SetPixelFromIstX(&e->GeoRef());
  if (e && id == IDC_IST2) cross.SetPixelFromIstY(&e->GeoRef());
  Refresh();
}

void TDlg_Kali::AcceptCoordinate(int id) {
  TCrossList* crosses = Crosses();
  const int32_t index = CurrentCross();
  // The entry flag stops a second run: the message box below takes the focus from the field, whose
  // FocusOut would come back here and report the same text again.
  if (!crosses || index < 0 || index >= crosses->Count() || m_bInEntry) return;
  TCross& cross = *crosses->Items(index);
  double* coordinate = Coordinate(id, cross);
  if (!coordinate) return;
  m_bInEntry = true;
  // The old value is kept before it is overwritten, for UndoCoordinate.
  UndoValue(id) = *coordinate;
  const QString text = GetDlgItemText(id);
  double value = 0;
  // On a text that is no number the cross stays as it was and the text stays in the field for
  // correction.
  if (!ParseDecimal(S(text), value, '.')) {
    Message(QStringLiteral("\"%1\" ist kein Gleitkommawert.").arg(text));
  } else {
    *coordinate = value;
    if (auto* edit = GetDlgItemAs<QLineEdit>(id)) edit->selectAll();
    AfterCoordinate(id, cross);
    // The refresh has rewritten the field with five decimals, which drops the selection, so it is
    // selected once more.
    if (auto* edit = GetDlgItemAs<QLineEdit>(id)) edit->selectAll();
  }
  m_bInEntry = false;
}

void TDlg_Kali::UndoCoordinate(int id) {
  TCrossList* crosses = Crosses();
  const int32_t index = CurrentCross();
  if (!crosses || index < 0 || index >= crosses->Count()) return;
  TCross& cross = *crosses->Items(index);
  if (double* coordinate = Coordinate(id, cross)) {
    *coordinate = UndoValue(id);
    AfterCoordinate(id, cross);
  }
}

bool TDlg_Kali::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  const int id = widget ? GetDlgCtrlID(widget) : ui::IDC_STATIC;
  if (id != ui::IDC_STATIC) {
    // Enter and Alt+Backspace are swallowed so that neither the dialog nor the field's own undo
    // acts on them. FocusOut is passed on after the entry is accepted, because the field has to
    // handle losing the focus itself.
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        AcceptCoordinate(id);
        return true;
      }
      if (key->key() == Qt::Key_Backspace && (key->modifiers() & Qt::AltModifier)) {
        UndoCoordinate(id);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut) {
      AcceptCoordinate(id);
    }
  }
  return ui::CDialog::eventFilter(watched, event);
}

void TDlg_Kali::ButtonStartClick() {
  IDialogEditor* e = Editor();
  if (!e || !e->Raster()) return;
  // The model's number of terms doubles as the smallest number of points, so the message names it.
  if (!m_bFitOk) {
    const int32_t model = ModelIndex();
    Message(Q(CalibrationModelItems()[static_cast<size_t>(model)]) + QStringLiteral(":\n") +
            QStringLiteral("Benötige mindestens %1 Punkte für diese Transformation.")
                .arg(CalibrationModelTerms(model)));
    return;
  }
  m_bPartMode = false;
  if (e->Raster()->FPartRaster) {
    // Only with an existing part raster is there a choice: 0 gives up, 2 calibrates the part
    // raster itself, and another answer calibrates the raster into a part raster. The choice is
    // remembered, as the protocol and ButtonUebernClick depend on it.
    const int32_t target = e->ChooseCalibrationTarget();
    if (target == 0) return;
    m_bPartMode = target == 2;
  }
  if (m_bPartMode)
    e->CalibratePartRaster();
  else
    e->CalibrateIntoPartRaster();
}

void TDlg_Kali::ButtonAutoClick() {
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  if (!e || !crosses || !e->Raster()) return;
  // The crosses are found from the grid, so it has to be switched on first.
  if (!e->GeoRef().Grid.Visible) {
    Message(QStringLiteral("Benötige Gitter."));
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  crosses->AutoFromGrid(*e->Raster(), e->Marking(), e->SnapFunction());
  RefreshCrossList();
  QApplication::restoreOverrideCursor();
}

namespace {

// The name of the protocolled raster: a part raster without a file of its
// own is protocolled under its raster's name.
std::string ProtocolRasterName(TCRaster& raster, bool part) {
  if (part && raster.FPartRaster) {
    const std::string& name = raster.FPartRaster->GetFileName();
    if (!name.empty() && ExtractFileName(name) != "unbenannt") return name;
  }
  return raster.GetFileName();
}

}  // namespace

std::string TDlg_Kali::ProtocolFile() {
  IDialogEditor* e = Editor();
  if (!e || !e->Raster()) return {};
  return ProtocolFileName(m_pOptions->Options().Folder,
                          ProtocolRasterName(*e->Raster(), m_bPartMode));
}

bool TDlg_Kali::WriteProtocolFile() {
  IDialogEditor* e = Editor();
  TCrossList* crosses = Crosses();
  if (!e || !crosses || !e->Raster()) return false;
  TCRaster* raster = e->Raster();
  TGeoRef& g = e->GeoRef();
  const bool part = m_bPartMode && raster->FPartRaster;
  TCRaster* target = part ? raster->FPartRaster.get() : raster;
  // For a part raster the georeference is moved into the part's own pixels for the time of
  // writing. X loses the part's left edge; Y loses the number of rows below the part. With a
  // height of 1000 and a bottom of 799 these are 200 rows, so 900 becomes 900 + 799 - 1000 + 1 =
  // 700.
  if (part) {
    const TRect& r = raster->FPartRect;
    const int32_t h = raster->GetHeight();
    m_savedOX = g.OX;
    m_savedOY = g.OY;
    m_savedRX = g.RX;
    m_savedRY = g.RY;
    g.SetOriginPixelX(m_savedOX - r.left);
    g.SetOriginPixelY(m_savedOY + r.bottom - h + 1);
    g.SetRefPixelX(m_savedRX - r.left);
    g.SetRefPixelY(m_savedRY + r.bottom - h + 1);
    g.AttachRaster(target);
  }
  TProtocolInput input;
  input.Options = &m_pOptions->Options();
  input.GeoRef = &g;
  input.Crosses = crosses;
  input.RasterFile = ProtocolRasterName(*raster, part);
  input.Dpi = target->GetDpi();
  input.Width = target->GetWidth();
  input.Height = target->GetHeight();
  // The time is that of the main raster's file even for a part raster, which may have no file.
  input.FileTime = FileModificationTime(raster->GetFileName());
  input.Model = ModelIndex();
  const bool written = WriteProtocol(ProtocolFile(), input);
  // The georeference belongs to the editor, so it is restored whether or not the writing
  // succeeded. The modified mark is cleared last, since the shift and its reversal are no change
  // by the user.
  if (part) {
    g.SetOriginPixelX(m_savedOX);
    g.SetOriginPixelY(m_savedOY);
    g.SetRefPixelX(m_savedRX);
    g.SetRefPixelY(m_savedRY);
    g.AttachRaster(raster);
    g.ClearModified();
  }
  return written;
}

void TDlg_Kali::ButtonUebernClick() {
  IDialogEditor* e = Editor();
  if (!e || !e->Raster()) return;
  // The protocol comes first because it needs the crosses, which are cleared below; if it cannot
  // be written, nothing is applied and the window stays open.
  if (!WriteProtocolFile()) {
    Message(QStringLiteral("Fehler beim Schreiben des Protokolls!"));
    return;
  }
  if (!e->Raster()->FPartRaster) {
    Message(QStringLiteral("Benötige Teilraster."));
    return;
  }
  // In part mode the part raster itself was calibrated, so there is no result left to carry over.
  if (!m_bPartMode) e->ApplyCalibration();
  e->SetCalibrationMode(false);
  if (TCrossList* crosses = Crosses()) crosses->Clear();
  RefreshCrossList();
  EndDialog(ui::IDOK);
}

void TDlg_Kali::ButtonOptClick() {
  IDialogEditor* e = Editor();
  const std::string raster = e && e->Raster() ? e->Raster()->GetFileName() : std::string();
  m_pOptions->ShowFor(raster);
  // The view is redrawn whether the options were accepted or cancelled.
  if (e) e->RedrawView();
}

void TDlg_Kali::LoadCrosses() {
  TCrossList* crosses = Crosses();
  if (!crosses) return;
  ui::FileDialogRequest request;
  request.filter = QStringLiteral("Trafo Parameter (*.tpa)|*.tpa||");
  request.initialPath = m_startFolder;
  request.parent = this;
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  if (!files.isEmpty()) {
    crosses->LoadFromFile(S(files.front()));
    // The folder is remembered for the next dialog, shared by loading and storing.
    m_startFolder = QFileInfo(files.front()).absolutePath();
  }
  RefreshCrossList();
}

void TDlg_Kali::StoreCrosses() {
  TCrossList* crosses = Crosses();
  if (!crosses) return;
  ui::FileDialogRequest request;
  request.filter = QStringLiteral("Trafo Parameter (*.tpa)|*.tpa||");
  request.defaultExtension = QStringLiteral("tpa");
  request.initialPath = m_startFolder;
  request.overwritePrompt = true;
  request.parent = this;
  const std::optional<QString> file = ui::Prompt().GetSaveFileName(request);
  if (!file) return;
  crosses->SaveToFile(S(*file));
  m_startFolder = QFileInfo(*file).absolutePath();
}

// --- The editor's entries --------------------------------------------------------

namespace {

std::unique_ptr<TDlg_Kali>& CalibrationWindowSlot() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TDlg_Kali>& window = *new std::unique_ptr<TDlg_Kali>;
  return window;
}

}  // namespace

TDlg_Kali* CalibrationWindow() {
  return CalibrationWindowSlot().get();
}

void DestroyCalibrationWindow() {
  // Deletes the window but keeps the slot, so a later ToggleCalibration can create a new one. As a
  // widget, the window has to go while the application object still exists.
  CalibrationWindowSlot().reset();
}

TDlg_Kali* ToggleCalibration(TRasterEngine& engine, TEditorLookup editor, QWidget* parent) {
  std::unique_ptr<TDlg_Kali>& window = CalibrationWindowSlot();
  // The editor is fetched before the lookup function is moved into a new window further down,
  // after which it could no longer be called.
  IDialogEditor* e = editor ? editor() : nullptr;
  if (window && window->isVisible()) {
    if (e) {
      e->SetCalibrationMode(false);
      if (TCrossList* crosses = e->Crosses()) crosses->Clear();
    }
    // The crosses were cleared just before, so this empties the visible list too and the next
    // opening starts without old rows.
    window->RefreshCrossList();
    window->EndDialog(ui::IDCANCEL);
    return window.get();
  }
  // An existing window is reused with the engine, lookup and parent of its first creation; those
  // passed later do not reach it.
  if (!window) window = std::make_unique<TDlg_Kali>(engine, std::move(editor), parent);
  if (e) e->SetCalibrationMode(true);
  window->ShowModeless();
  // FormShow runs before the list is filled: it resets the remembered index when the list is still
  // empty, and the filling then uses that index.
  window->FormShow();
  window->RefreshCrossList();
  return window.get();
}
