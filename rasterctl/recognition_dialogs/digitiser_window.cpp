/*
 * Runs the tool window in which room polygons are listed, edited, labelled and exported. A typical
 * polygon command hands the list to Table.SaveUndo, alters it through the editor, marks the table
 * as changed and calls RefreshTable, which rebuilds the table from the polygons, redraws the
 * labels and refills the grid. Typed cells go the other way, from the grid into Table.Grid.
 * Options pass from the controls to the engine's records in StoreControls and from there to the
 * vector view in SyncOptions. The editor is looked up anew when a handler runs, and handlers do
 * without it when there is none.
 */
#include "rasterctl/recognition_dialogs/digitiser_window.h"

#include <QAbstractButton>

#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition_dialogs/dialog_fields.h"
#include "rasterctl/recognition_dialogs/polygon_dialogs.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

constexpr double kDigitiserPi = 3.14159265358979323846;
constexpr unsigned kPopupTimer = 1;

// Pages count from 1 and out-of-range numbers fall on the nearest page: 0 gives the first list and
// 7 the sixth. An id may stand in one list only, because ShowPageControls shows or hides the lists
// one after the other and the last one would win.
const std::vector<int>& DigitiserPageControls(int32_t page) {
  static const std::vector<int> pages[6] = {
      {110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
       127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142},
      {150, 151, 152, 153, 154, 155},
      {160, 161, 162, 163, 164, 165, 166, 167, 168, 169,
       170, 171, 172, 173, 174, 175, 176, 177, 178, 179},
      {190, 191, 192, 193, 194, 195, 196, 197, 198, 199},
      {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213},
      {220, 221, 222, 223, 224, 225, 226, 227, 228}};
  return pages[std::clamp(page, 1, 6) - 1];
}

// Text that is no whole number yields the fallback, while a number outside the range is moved to
// its limit. With 1 to 32, "40" gives 32 and "4x" gives the fallback.
int32_t DigitiserIntField(const ui::CControlHost& host, int id, int32_t fallback, int32_t lo,
                          int32_t hi) {
  bool ok = false;
  const int v = host.GetDlgItemText(id).trimmed().toInt(&ok);
  return ok ? std::clamp(v, lo, hi) : fallback;
}

bool DigitiserShiftHeld() {
  return QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
}
bool DigitiserCtrlHeld() {
  return QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
}

}  // namespace

// Builds the window once; showEvent fills it with current values. Signals are connected here, so
// later code that sets controls or cells must reckon with these handlers running.
TDlg_Hough::TDlg_Hough(TRasterEngine& engine, TDigitiserEditorLookup editor)
    : ui::CDialog(IDD, nullptr), Table(engine), engine_(engine), editor_(std::move(editor)) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // The window must not be modal, since the user captures points in the editor while it is open.
  setModal(false);
  if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB)) {
    tab->lower();
    for (const char* caption : {"Digit", "Arch", "Ansicht", "Optionen", "DXF/ XLS/PDF", "Hough"})
      tab->InsertItem(tab->GetItemCount(), QString::fromUtf8(caption));
    // "Arch" shows in the architecture and FM modes; "Hough" stays hidden.
    tab->TabBar()->setTabVisible(1, false);
    tab->TabBar()->setTabVisible(5, false);
    // Connected only after the tabs are in place, so inserting them does not switch pages. The
    // first page is shown explicitly at the end of the constructor. Tab index 0 is page 1.
    QObject::connect(tab, &ui::CTabControl::currentChanged, this,
                     [this](int index) { ShowPageControls(index + 1); });
  }
  grid_ = SubclassDlgItem(IDC_TABLE, new QTableWidget());
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->verticalHeader()->setVisible(false);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid_, &QTableWidget::cellChanged, this,
                   [this](int row, int column) { CellEdited(row, column); });
  QObject::connect(grid_, &QTableWidget::currentCellChanged, this,
                   [this](int row, int, int old, int) {
                     // Three cases are kept out: a grid being refilled, a move within the same
                     // row, and the heading row. When SelectRow itself moved the current cell,
                     // no_zoom_ is set and the nested call leaves the view where it is.
                     if (!filling_ && row != old && row > 0) SelectRow(row, !no_zoom_);
                   });
  QObject::connect(grid_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint&) {
    if (IDigitiserEditor* e = Editor()) {
      TDlg_HoughOpt dialog(engine_, *this, *e, this);
      dialog.DoModal();
    }
  });
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_COLOUR_COLUMN)) {
    // Column 2 is left out, so the combo index is not the column number: index 0 is column 1,
    // index 1 is column 3, and the preset index 2 is column 4. ColouringColumn stores the combo
    // index.
    for (int c : {1, 3, 4, 5, 6, 7, 8}) combo->addItem(QString::fromUtf8(kAreaHeadings[c]));
    combo->setCurrentIndex(2);
  }
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_HEIGHT_RULE))
    for (const char* rule : {"H1", "H2", "H1 oder H2", "zwischen H1 und H2"})
      combo->addItem(QString::fromUtf8(rule));
  struct {
    int id;
    void (TDlg_Hough::*run)();
  } const commands[] = {{IDC_ROW_UP, &TDlg_Hough::RowUpClick},
                        {IDC_ROW_DOWN, &TDlg_Hough::RowDownClick},
                        {IDC_DELETE, &TDlg_Hough::DeleteClick},
                        {IDC_SCALE, &TDlg_Hough::ScaleClick},
                        {IDC_FM, &TDlg_Hough::FmModeClick},
                        {IDC_ARCH, &TDlg_Hough::ArchModeClick},
                        {IDC_MOVE_LINE, &TDlg_Hough::MoveLineClick},
                        {IDC_CHANGE_LINE, &TDlg_Hough::ChangeLineClick},
                        {IDC_JOIN, &TDlg_Hough::JoinClick},
                        {IDC_UNDO, &TDlg_Hough::UndoClick},
                        {IDC_POINT_BACK, &TDlg_Hough::PointBackClick},
                        {IDC_ASSIGN, &TDlg_Hough::AssignClick},
                        {IDC_GENERATE, &TDlg_Hough::GenerateClick},
                        {IDC_ALL_ORTHO, &TDlg_Hough::AllOrthoClick},
                        {IDC_DELETE_ALL, &TDlg_Hough::DeleteAllClick},
                        {IDC_HOUGH_ASSIGN, &TDlg_Hough::HoughAssignClick},
                        {IDC_TAKE, &TDlg_Hough::TakeClick}};
  // The member pointer is copied into the handler because the commands array ends with the
  // constructor, while the handlers live as long as the window.
  for (const auto& c : commands) MapCommand(c.id, [this, run = c.run] { (this->*run)(); });
  MapCommand(IDC_EDIT_MODE, [this] { SetMode(1); });
  MapCommand(IDC_DIGIT_MODE, [this] { SetMode(2); });
  MapCommand(IDC_NEW_POLYGON, [this] { SetMode(2); });
  if (auto* skip = GetDlgItemAs<QAbstractButton>(IDC_SKIP1))
    skip->setToolTip(QString::fromUtf8("nächster Rasterfang aus"));
  if (auto* skip = GetDlgItemAs<QAbstractButton>(IDC_SKIP2))
    skip->setToolTip(QString::fromUtf8("nächster und übernächster Rasterfang aus"));
  // A speed button that stays down: the points clicked meanwhile are arc
  // points, as with Shift held.
  if (auto* arc = GetDlgItemAs<QAbstractButton>(IDC_ARC)) arc->setCheckable(true);
  MapCommand(IDC_SKIP1, [this] { SkipSnap(1); });
  MapCommand(IDC_SKIP2, [this] { SkipSnap(2); });
  // Reloads the usage codes too and keeps the current row, unlike most edit commands, which
  // refresh with the codes already in memory.
  MapCommand(IDC_REFRESH, [this] { RefreshTable(true, true); });
  MapCommand(IDC_SAVE, [this] { SaveProject(); });
  MapCommand(IDC_XLS, [this] {
    if (IDigitiserEditor* e = Editor()) ExportXls(DigitiserFile(e->FileName(), ".xls"));
  });
  MapCommand(IDC_DXF, [this] { ExportDxf(); });
  MapCommand(IDC_PDF, [this] { ExportPdf(); });
  MapCommand(IDC_LOAD_VECTORS, [this] {
    if (IDigitiserEditor* e = Editor()) {
      e->LoadVectorsDialog(e->Polygons());
      RefreshTable(false, true);
    }
  });
  MapCommand(IDC_SAVE_VECTORS, [this] {
    if (IDigitiserEditor* e = Editor()) e->SaveVectorsDialog(e->Polygons());
  });
  // Every check box stores the switches; the label parts rebuild the labels.
  for (int id :
       {IDC_ON_RASTER,  IDC_CONTOUR,      IDC_ORTHO,        IDC_ONLY_0_90,    IDC_ORTHO_FREE,
        IDC_COLOURING,  IDC_LEGEND,       IDC_AREA_SUM,     IDC_STAMP_NUMBER, IDC_STAMP_NAME,
        IDC_STAMP_AREA, IDC_STAMP_CODE,   IDC_STAMP_OBJECT, IDC_STOREY,       IDC_BLACK_TEXT,
        IDC_PREVIEW,    IDC_POPUP_MENU,   IDC_CROSSHAIR,    IDC_AUX_LINE,     IDC_DXF_POLYLINES,
        IDC_DXF_HATCH,  IDC_DXF_IMPORTED, IDC_DXF_HIDE2,    IDC_FM_NEW,       IDC_XLS_SORT,
        IDC_XLS_SPLIT}) {
    // One handler serves all the boxes, as StoreControls reads the whole window anyway. The range
    // test depends on the numeric order of the ids: a new label switch needs an id between
    // IDC_COLOURING and IDC_BLACK_TEXT, or the labels will not follow it.
    MapCommand(static_cast<unsigned>(id), [this, id] {
      StoreControls();
      if (id >= IDC_COLOURING && id <= IDC_BLACK_TEXT) ApplyLabels();
    });
  }
  MapCommand(IDC_SHOW_RASTER, [this] {
    if (IDigitiserEditor* e = Editor()) e->SetRasterShown(IsDlgButtonChecked(IDC_SHOW_RASTER));
  });
  MapCommand(IDC_SHOW_TEXTS, [this] {
    if (IDigitiserEditor* e = Editor()) e->SetTextsShown(IsDlgButtonChecked(IDC_SHOW_TEXTS));
  });
  for (int id : {IDC_ANGLE, IDC_OFFSET})
    if (auto* edit = GetDlgItemAs<QLineEdit>(id))
      QObject::connect(edit, &QLineEdit::returnPressed, this, [this, edit, id] {
        // A decimal comma is turned into a point before parsing. Text that still does not parse
        // leaves the stored angle or offset as it was.
        edit->setText(edit->text().replace(QLatin1Char(','), QLatin1Char('.')));
        double v = 0;
        if (!ParseDecimal(edit->text().trimmed().toStdString(), v)) return;
        TVectorState& state = VectorState(engine_);
        if (id == IDC_ANGLE) {
          // The field counts from the other axis than the stored angle. Typing 30 stores 60
          // degrees, about 1.0472 in radians, and ShowAngle turns that back into 30.
          SetDrawingAngle(state, (90 - v) * kDigitiserPi / 180);
          ShowAngle();
          if (IDigitiserEditor* e = Editor()) e->RedrawView();
        } else {
          state.Digitizer.SideOffset = v;
        }
      });
  // Push buttons in a dialog are automatic defaults, so without this Return in an edit field would
  // also press one of them.
  for (QWidget* w : Controls())
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setAutoDefault(false);
  ShowPageControls(1);
  // The headings have to be in the table before FillGrid, which copies row 0 along with the rest
  // and then hides it.
  Table.WriteHeadings();
  FillGrid();
}

TDlg_Hough::~TDlg_Hough() = default;

bool TDlg_Hough::OnInitDialog() {
  return true;
}

void TDlg_Hough::showEvent(QShowEvent* event) {
  IDigitiserEditor* e = Editor();
  if (QWidget* main = e ? e->MainWindow() : nullptr) {
    const QRect frame = main->frameGeometry();
    // The width is settled before the move, which uses it to align the right edges. With the main
    // window ending at x 1919 and a width of 300, the window starts at 1619.
    resize(std::max(width(), 300), height());
    move(frame.right() - width(), frame.top() + 20);
  }
  LoadControls();
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_LAYER)) {
    // This runs each time the window is shown, so the old entries go first; otherwise the layers
    // would pile up.
    combo->clear();
    const TVectorState& state = VectorState(engine_);
    for (const TLayer& layer : state.Layers) {
      // An entry reads "5 Walls - Rooms" for number 5 with both names. The second name is dropped
      // when it is empty or equal to the first.
      std::string text = std::to_string(layer.Number);
      if (!layer.Name.empty()) text += " " + layer.Name;
      if (!layer.FmName.empty() && layer.FmName != layer.Name) text += " - " + layer.FmName;
      combo->addItem(Q(text));
    }
    combo->setCurrentIndex(std::clamp(state.Digitizer.Layer, 0, combo->count() - 1));
  }
  VectorState(engine_).Digitizer.Visible = true;
  CheckDlgButton(IDC_SHOW_RASTER, 1);
  CheckDlgButton(IDC_SHOW_TEXTS, 1);
  if (e) e->SetRasterShown(true);
  ui::CDialog::showEvent(event);
  // The grid is filled last, after the options and the layer have been set, and this is where the
  // usage codes are read for the newly opened window.
  RefreshTable(false, true);
}

void TDlg_Hough::closeEvent(QCloseEvent* event) {
  // Cancel keeps the window open; Yes saves first.
  if (AskSaveChanges() == ui::IDCANCEL) {
    event->ignore();
    return;
  }
  ui::CDialog::closeEvent(event);
}

void TDlg_Hough::OnCancel() {
  // The question must come before EndDialog, because AskSaveChanges answers "no" without asking
  // once the window is hidden. On cancel nothing has been changed yet, so the window simply goes
  // on.
  if (AskSaveChanges() == ui::IDCANCEL) return;
  TVectorState& state = VectorState(engine_);
  state.Digitizer.Visible = false;
  // Leaving puts the editor back into its normal state: edit mode, with raster, texts and edit
  // shortcuts on, whatever was switched off while the window was open.
  SetMode(1);
  if (IDigitiserEditor* e = Editor()) {
    e->SetRasterShown(true);
    e->SetTextsShown(true);
    e->SetEditShortcuts(true);
    e->RedrawView();
  }
  EndDialog(ui::IDCANCEL);
}

void TDlg_Hough::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
    if (IDigitiserEditor* e = Editor()) e->CopyRasterToClipboard();
    return;
  }
  // Return in the grid spreads the current cell's text over the marked rows. The event is not
  // passed on, since the dialog would treat Return as a press of its default button.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && grid_ &&
      grid_->hasFocus()) {
    const int column = grid_->currentColumn();
    const QTableWidgetItem* item = grid_->currentItem();
    if (column > 0 && item) ApplyToMarked(column, item->text().toStdString());
    // ApplyToMarked refills the grid but does not rebuild the labels, so that is done here for
    // mode 1.
    if (VectorState(engine_).Digitizer.Mode == 1) ApplyLabels();
    return;
  }
  ui::CDialog::keyPressEvent(event);
}

// --- The options ------------------------------------------------------------------

void TDlg_Hough::LoadControls() {
  // Shows the stored options and writes nothing but the view's copies at the end. It must run
  // before StoreControls is used, because a check box that was never loaded would be stored as
  // off.
  const TTopGlobals& g = TopGlobals(engine_);
  const TDigitizerOptions o = g.DigitizerOptions;  // packed: a copy
  const TSnapOptions sn = g.SnapOptions;
  const THoughParams hp = g.HoughParams;
  const TDigitizerView& d = VectorState(engine_).Digitizer;
  CheckDlgButton(IDC_ON_RASTER, sn.OnRaster);
  CheckDlgButton(IDC_CONTOUR, sn.Contour);
  CheckDlgButton(IDC_ORTHO, sn.OrthoXY);
  CheckDlgButton(IDC_ONLY_0_90, sn.Only0And90);
  CheckDlgButton(IDC_ORTHO_FREE, sn.FreeOrtho);
  CheckDlgButton(IDC_POPUP_MENU, sn.PopupMenu);
  CheckDlgButton(IDC_CROSSHAIR, sn.Crosshair);
  CheckDlgButton(IDC_AUX_LINE, sn.AuxiliaryLine);
  // Offset and angle are only displayed here. StoreControls does not read them back; they take
  // effect when Return is pressed in their own field.
  SetDlgItemText(IDC_OFFSET, Q(FormatFixed(d.SideOffset, 4)));
  ShowAngle();
  SetDlgItemText(IDC_DIMENSION_TOL, QString::number(o.ArchMassTol));
  SetDlgItemText(IDC_WALL_TOL, QString::number(o.ArchWandTol));
  // The box stands for a mode number: 2 is checked and anything else is unchecked. StoreControls
  // writes 2 or 1 accordingly.
  CheckDlgButton(IDC_COLOURING, d.ColouringMode == 2);
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_COLOUR_COLUMN))
    combo->setCurrentIndex(std::clamp(d.ColouringColumn, 0, combo->count() - 1));
  CheckDlgButton(IDC_LEGEND, o.Legend);
  CheckDlgButton(IDC_AREA_SUM, o.AreaSum);
  CheckDlgButton(IDC_STAMP_NUMBER, o.RoomNumber);
  CheckDlgButton(IDC_STAMP_NAME, o.Designation);
  CheckDlgButton(IDC_STAMP_AREA, o.Area);
  CheckDlgButton(IDC_STAMP_CODE, o.UseCode);
  CheckDlgButton(IDC_STAMP_OBJECT, o.ObjectNumber);
  CheckDlgButton(IDC_STOREY, o.StoreyPolygon);
  CheckDlgButton(IDC_BLACK_TEXT, o.BlackText);
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_HEIGHT_RULE))
    combo->setCurrentIndex(std::clamp(int32_t{o.TextHeightChoice}, 0, 3));
  SetDlgItemText(IDC_H1, QString::number(o.H1));
  SetDlgItemText(IDC_H2, QString::number(o.H2));
  SetDlgItemText(IDC_SHOW_FROM, QString::number(o.StempelQM));
  SetDlgItemText(IDC_POPUP_DELAY, QString::number(o.PopupDelay));
  CheckDlgButton(IDC_PREVIEW, o.ShowVectors);
  CheckDlgButton(IDC_DXF_POLYLINES, o.DxfPolylines);
  CheckDlgButton(IDC_DXF_HATCH, o.DxfHatch);
  CheckDlgButton(IDC_DXF_IMPORTED, o.DxfImportedVectors);
  CheckDlgButton(IDC_DXF_HIDE2, o.DxfHideLayer2);
  CheckDlgButton(IDC_FM_NEW, o.NewRestVectors);
  CheckDlgButton(IDC_XLS_SORT, o.XlsSortByObject);
  CheckDlgButton(IDC_XLS_SPLIT, o.XlsSplitUseColumns);
  SetDlgItemText(IDC_PDF_DPI, QString::number(o.PDF_DPI));
  SetDlgItemText(IDC_PDF_PEN, QString::number(o.PDF_PenWidth));
  SetDlgItemText(IDC_P_TOTAL, QString::number(hp.pTotal));
  SetDlgItemText(IDC_P_MAXMIN, QString::number(hp.pMaxMin));
  SetDlgItemText(IDC_FAK, QString::number(hp.Fak));
  SetDlgItemText(IDC_MIN_ST, QString::number(hp.MinSt));
  // The view is brought into line even if the user changes nothing, as the drawing code reads the
  // view and not the records.
  SyncOptions();
}

void TDlg_Hough::StoreControls() {
  // Takes over the whole window at once, so a number typed into a field is stored with the next
  // check box click or by TakeClick. A new option needs its line here, in LoadControls and, if the
  // vector view uses it, in SyncOptions.
  TTopGlobals& g = TopGlobals(engine_);
  TDigitizerOptions& o = g.DigitizerOptions;
  TSnapOptions& sn = g.SnapOptions;
  auto on = [this](int id) { return static_cast<uint8_t>(IsDlgButtonChecked(id) != 0); };
  sn.OnRaster = on(IDC_ON_RASTER);
  sn.Contour = on(IDC_CONTOUR);
  sn.OrthoXY = on(IDC_ORTHO);
  sn.Only0And90 = on(IDC_ONLY_0_90);
  sn.FreeOrtho = on(IDC_ORTHO_FREE);
  sn.PopupMenu = on(IDC_POPUP_MENU);
  sn.Crosshair = on(IDC_CROSSHAIR);
  sn.AuxiliaryLine = on(IDC_AUX_LINE);
  // The option page stores 0 (snap) when snapping on the raster is on.
  sn.SnapRadius = sn.OnRaster ? 0 : 2147483647;
  // The old value is the fallback, so a field that is empty or half typed does not reset the
  // option. The number fields below work the same way.
  o.ArchMassTol = DigitiserIntField(*this, IDC_DIMENSION_TOL, o.ArchMassTol, 4, 63);
  o.ArchWandTol = DigitiserIntField(*this, IDC_WALL_TOL, o.ArchWandTol, 1, 63);
  o.Legend = on(IDC_LEGEND);
  o.AreaSum = on(IDC_AREA_SUM);
  o.RoomNumber = on(IDC_STAMP_NUMBER);
  o.Designation = on(IDC_STAMP_NAME);
  o.Area = on(IDC_STAMP_AREA);
  o.UseCode = on(IDC_STAMP_CODE);
  o.ObjectNumber = on(IDC_STAMP_OBJECT);
  o.StoreyPolygon = on(IDC_STOREY);
  o.BlackText = on(IDC_BLACK_TEXT);
  // A combo box without a selection reports -1, which is stored as 0. The same holds for the
  // colouring column and the layer below.
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_HEIGHT_RULE))
    o.TextHeightChoice = std::max(0, combo->currentIndex());
  o.H1 = DigitiserIntField(*this, IDC_H1, o.H1, 1, 32);
  o.H2 = DigitiserIntField(*this, IDC_H2, o.H2, 1, 32);
  o.StempelQM = DigitiserIntField(*this, IDC_SHOW_FROM, o.StempelQM, 0, 1000000);
  o.PopupDelay = DigitiserIntField(*this, IDC_POPUP_DELAY, o.PopupDelay, 0, 100);
  o.ShowVectors = on(IDC_PREVIEW);
  o.DxfPolylines = on(IDC_DXF_POLYLINES);
  o.DxfHatch = on(IDC_DXF_HATCH);
  o.DxfImportedVectors = on(IDC_DXF_IMPORTED);
  o.DxfHideLayer2 = on(IDC_DXF_HIDE2);
  o.NewRestVectors = on(IDC_FM_NEW);
  o.XlsSortByObject = on(IDC_XLS_SORT);
  o.XlsSplitUseColumns = on(IDC_XLS_SPLIT);
  o.PDF_DPI = DigitiserIntField(*this, IDC_PDF_DPI, o.PDF_DPI, 10, 2400);
  o.PDF_PenWidth = DigitiserIntField(*this, IDC_PDF_PEN, o.PDF_PenWidth, 1, 99);
  THoughParams& hp = g.HoughParams;
  hp.pTotal = DigitiserIntField(*this, IDC_P_TOTAL, hp.pTotal, 1, 100000);
  hp.pMaxMin = DigitiserIntField(*this, IDC_P_MAXMIN, hp.pMaxMin, 1, 100000);
  hp.Fak = DigitiserIntField(*this, IDC_FAK, hp.Fak, 1, 1000);
  hp.MinSt = DigitiserIntField(*this, IDC_MIN_ST, hp.MinSt, 1, 1000);
  TDigitizerView& d = VectorState(engine_).Digitizer;
  d.ColouringMode = IsDlgButtonChecked(IDC_COLOURING) ? 2 : 1;
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_COLOUR_COLUMN))
    d.ColouringColumn = std::max(0, combo->currentIndex());
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_LAYER))
    d.Layer = std::max(0, combo->currentIndex());
  SyncOptions();
}

// What the vector model reads of the digitiser follows the option records.
void TDlg_Hough::SyncOptions() {
  // Copies in one direction only, from the records to the view. A value set directly in one of
  // these view fields is overwritten at the next check box click.
  const TTopGlobals& g = TopGlobals(engine_);
  const TDigitizerOptions o = g.DigitizerOptions;
  const TSnapOptions sn = g.SnapOptions;
  TDigitizerView& d = VectorState(engine_).Digitizer;
  d.ShowLegend = o.Legend;
  d.WithAreaSum = o.AreaSum;
  d.RoomNumber = o.RoomNumber;
  d.Designation = o.Designation;
  d.AreaValue = o.Area;
  d.UsageCode = o.UseCode;
  d.ObjectNumber = o.ObjectNumber;
  d.FloorPolygon = o.StoreyPolygon;
  d.BlackText = o.BlackText;
  d.TextHeight1 = o.H1;
  d.TextHeight2 = o.H2;
  // The limits keep the cast within the four rules offered in the combo box, numbered 0 to 3 in
  // the order in which they were added.
  d.HeightRule =
      static_cast<TDigitizerView::THeightRule>(std::clamp(int32_t{o.TextHeightChoice}, 0, 3));
  d.ShowFromArea = o.StempelQM;
  d.Polylines = o.DxfPolylines;
  d.SolidHatch = o.DxfHatch;
  d.HideLayer2 = o.DxfHideLayer2;
  // Limits are applied again here, so a record value that never went through a field still reaches
  // the view in range. An Arc of 0 becomes 1 and 20 becomes 15.
  d.ArcStepDegrees = std::clamp(int32_t{o.Arc}, 1, 15);
  d.DimensionTolerance = std::clamp(int32_t{o.ArchMassTol}, 4, 63);
  d.WallTolerance = std::clamp(int32_t{o.ArchWandTol}, 1, 63);
  d.OnGrid = sn.OnRaster;
  d.Ortho = sn.OrthoXY;
  d.Only0And90 = sn.Only0And90;
  d.CaptureMode = sn.CaptureMode;
}

// Answers from the check box itself and not from the option record, so it is right even before
// StoreControls has run. Crosshair and AuxLine do the same.
bool TDlg_Hough::NewVectorizing() const {
  return IsDlgButtonChecked(IDC_FM_NEW) != 0;
}
bool TDlg_Hough::Crosshair() const {
  return IsDlgButtonChecked(IDC_CROSSHAIR) != 0;
}
// Without the button on the dialog the answer is false, so points count as ordinary ones.
bool TDlg_Hough::ArcPoints() const {
  const auto* arc = GetDlgItemAs<QAbstractButton>(IDC_ARC);
  return arc && arc->isChecked();
}
bool TDlg_Hough::AuxLine() const {
  return IsDlgButtonChecked(IDC_AUX_LINE) != 0;
}

void TDlg_Hough::ShowPageControls(int32_t page) {
  page_ = page;
  // Goes through all six pages rather than just the old and the new one, so the result does not
  // depend on what was visible before.
  for (int32_t p = 1; p <= 6; ++p)
    for (int id : DigitiserPageControls(p)) ShowDlgItem(id, p == page);
}

// --- The table --------------------------------------------------------------------

void TDlg_Hough::FillGrid() {
  if (!grid_) return;
  // Filling the cells fires cellChanged and may fire currentCellChanged. Without this flag
  // CellEdited and SelectRow would run on a half-filled grid. It has to be cleared again on every
  // way out, or later typing would be ignored.
  filling_ = true;
  const TStringGrid& g = Table.Grid;
  grid_->setColumnCount(kAreaColumns);
  grid_->setRowCount(std::max(0, g.RowCount()));
  for (int32_t c = 0; c < kAreaColumns; ++c)
    grid_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kAreaHeadings[c])));
  for (int32_t r = 0; r < g.RowCount(); ++r)
    for (int32_t c = 0; c < kAreaColumns; ++c) {
      auto* item = new QTableWidgetItem(Q(g.Cell(c, r)));
      // Only columns 1 and 3 to 8 can be typed into, and never the heading row. The remaining
      // columns are shown but stay read-only.
      const bool editable = r > 0 && (c == 1 || (c >= 3 && c <= 8));
      if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      // The grid takes ownership of the item and deletes the one it replaces, so item pointers
      // obtained before a refill are no longer valid.
      grid_->setItem(r, c, item);
    }
  // Row 0 holds the headings, which the header shows.
  if (g.RowCount() > 0) grid_->setRowHidden(0, true);
  filling_ = false;
}

void TDlg_Hough::Changed() {
  // AskSaveChanges asks only when this flag is set, so a command that alters the polygons or the
  // table has to call Changed, or closing would drop the work without a question.
  Table.Changed = true;
}

void TDlg_Hough::CellEdited(int row, int column) {
  // Handles one typed cell: the text goes into Table.Grid first, and only then are the derived
  // cells worked out and the grid refilled.
  if (filling_ || row <= 0) return;
  const QTableWidgetItem* item = grid_->item(row, column);
  const std::string text = item ? item->text().toStdString() : std::string();
  // Leaving a cell with the same text is not a change, so the save question does not appear for
  // it.
  if (Table.Grid.Cell(column, row) == text) return;
  Table.Grid.SetCell(column, row, text);
  Changed();
  const int32_t delay = TopGlobals(engine_).DigitizerOptions.PopupDelay;
  if (column == kAreaName && delay > 0 && !text.empty()) {
    // The usage names that begin with the text, offered after the delay.
    QTimer::singleShot(delay * 100, this, [this, row, text] {
      const QString typed = Q(text).toLower();
      QMenu menu(this);
      for (int32_t r = 0; r < Table.Codes.RowCount(); ++r) {
        const QString name = Q(Table.Codes.Cell(0, r));
        // The comparison ignores case and skips a name equal to the typed text. Choosing an entry
        // sets the cell and so runs CellEdited again; the skip keeps that name from being offered
        // a second time.
        if (name.toLower().startsWith(typed) && name.toLower() != typed) menu.addAction(name);
      }
      if (menu.isEmpty()) return;
      const QRect cell = grid_->visualItemRect(grid_->item(row, kAreaName));
      if (QAction* chosen = menu.exec(grid_->viewport()->mapToGlobal(cell.bottomLeft())))
        if (QTableWidgetItem* item2 = grid_->item(row, kAreaName)) item2->setText(chosen->text());
    });
  }
  if (column == kAreaName || column == kAreaCode) {
    if (IDigitiserEditor* e = Editor()) {
      if (column == kAreaName) Table.ApplyUsageCodes(e->Polygons());
      // Refilling replaces the item read at the top of this method, so only the copied text may be
      // used from here on.
      FillGrid();
    }
  }
}

// Returns the marked rows in ascending order, since the selection itself may list them in any
// order. The heading row is left out, and without a grid or a selection the result is empty.
std::vector<int32_t> TDlg_Hough::MarkedRows() const {
  std::vector<int32_t> rows;
  if (!grid_) return rows;
  for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
    if (index.row() > 0) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TDlg_Hough::ApplyToMarked(int column, const std::string& text) {
  // Writes to the table and not to the grid cells, so CellEdited does not run for each row. The
  // usage codes and the grid are then brought up to date once for the whole batch.
  for (int32_t r : MarkedRows()) Table.Grid.SetCell(column, r, text);
  Changed();
  if (IDigitiserEditor* e = Editor(); e && (column == kAreaName || column == kAreaCode))
    Table.ApplyUsageCodes(e->Polygons());
  FillGrid();
}

// The result can be 0 for the heading row or -1 for no row at all, so callers have to test for a
// value above 0.
int32_t TDlg_Hough::SelectedRow() const {
  return grid_ ? grid_->currentRow() : -1;
}

// Marks the polygon of a table row in the editor and optionally zooms to it. Rows are tied to
// polygons by the start point of the chain, not by an index, so the table must match the polygon
// list when this is called.
void TDlg_Hough::SelectRow(int32_t row, bool zoom) {
  IDigitiserEditor* e = Editor();
  if (!e || row <= 0 || row >= Table.Grid.RowCount()) return;
  if (grid_ && grid_->currentRow() != row) {
    // Moving the current cell fires the grid's handler, which calls SelectRow again. The flag
    // makes that inner call skip the zoom, and the outer call then zooms if it was asked to. The
    // column is kept, but at least 1.
    no_zoom_ = true;
    grid_->setCurrentCell(row, std::max(1, grid_->currentColumn()));
    no_zoom_ = false;
  }
  TRect box{};
  e->Polygons().SelectChain(Table.RowX(row), Table.RowY(row), box);
  // The box starts out as zeros, so one that SelectChain leaves untouched is not zoomed to.
  if (zoom && box.right > 0) e->ZoomToRect(box);
  e->RedrawView();
}

void TDlg_Hough::RefreshTable(bool keep_selection, bool load_codes, bool zoom) {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  // The current row is read before the rebuild, because refilling the grid can move it.
  // PendingRow, set by a command that moved a room, takes precedence below even when the selection
  // is to be kept.
  const int32_t selected = keep_selection ? SelectedRow() : Table.PendingRow;
  // The highest chain number among the imported vectors, or 0 without such vectors, goes into the
  // rebuild as the base for the rooms.
  const int32_t base = e->Imported().Count() > 0 ? e->Imported().MaxChain() : 0;
  Table.Refresh(e->Polygons(), e->GeoRef(), base, e->DxfOffsetX(), e->DxfOffsetY(), load_codes,
                GetLibraryFolder(engine_) + "nutzcode.txt");
  if (!load_codes) Table.ApplyUsageCodes(e->Polygons());
  ApplyLabels();
  FillGrid();
  // A row beyond the end falls back to the last one: with three rooms the row count is 4 including
  // the headings, so a former row 5 becomes 3. Without a pending or kept row, -1 becomes 1.
  const int32_t row =
      std::clamp(Table.PendingRow >= 0 ? Table.PendingRow : selected, 1, Table.Grid.RowCount() - 1);
  // The request holds for one refresh only; left in place, it would pull later refreshes back to
  // the same row.
  Table.PendingRow = -1;
  if (Table.Grid.RowCount() > 1) SelectRow(row, zoom);
}

void TDlg_Hough::ApplyLabels() {
  IDigitiserEditor* e = Editor();
  // The raster supplies the resolution and width for placing texts, so without one the labels stay
  // as they are.
  if (!e || !e->Raster()) return;
  TVecList& polygons = e->Polygons();
  TVecList& notes = e->Annotations();
  // A raster without a resolution is treated as 300 dpi, which keeps the text sizes from depending
  // on zero.
  const double dpi = e->Raster()->GetDpi() > 0 ? e->Raster()->GetDpi() : 300;
  polygons.ApplyAreaTableLabels(Table.Grid, true, dpi, &e->Architecture(), &e->GeoRef());
  // The annotations are built anew on each call, or legends and plan heads would pile up. Whatever
  // else is put into this list is lost at the next call.
  notes.FreeAll();
  notes.Texts.FreeAllTexts();
  const TDigitizerOptions o = TopGlobals(engine_).DigitizerOptions;
  if (o.Legend)
    polygons.PlaceCategoryLegend(dpi, e->Raster()->GetWidth(), notes, "Legende:", o.H1,
                                 engine_.RasterSettings.MeasureDecimals);
  // The plan heads: rows that name a DXF file of the program folder.
  for (int32_t r = 1; r < Table.Grid.RowCount(); ++r) {
    const std::string& name = Table.Grid.Cell(kAreaName, r);
    if (name.find(".dxf") == std::string::npos) continue;
    std::error_code ec;
    // Folder and name are joined without a separator, so the folder text has to end in one. The
    // form with the error code reports a path that cannot be checked as missing instead of
    // throwing.
    if (!std::filesystem::exists(GetLibraryFolder(engine_) + name, ec)) continue;
    polygons.InsertDxfBlocks(Table.Grid, r, e->FileName(), e->GeoRef(), notes);
    e->SetDxfOffsets(0, 0);
  }
  e->RedrawView();
}

void TDlg_Hough::SelectChainOfVector(const TVec* element) {
  IDigitiserEditor* e = Editor();
  if (!e || !element) return;
  TVecList& p = e->Polygons();
  for (int32_t i = 0; i < p.Count(); ++i) {
    // The element is found by identity, so it must belong to the polygon list itself; a copy with
    // equal coordinates is not recognised. Its row is then looked up by the start point of its
    // chain, rounded to whole numbers, and selected without moving the view.
    if (p.GetVec(i) != element) continue;
    const TVec* first = p.GetVec(p.ChainRunStart(i));
    const int32_t row = Table.RowOfChainStart(RoundHalfEven(first->X1), RoundHalfEven(first->Y1));
    if (row > 0) SelectRow(row, false);
    return;
  }
}

void TDlg_Hough::ShowAngle() {
  const double degrees = 90 - VectorState(engine_).MainAngle * 180 / kDigitiserPi;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", degrees);
  // A stored angle of 0 gives 90 degrees and is shown as 0. The test uses the formatted text, so
  // 89.99996, which prints as 90.0000, counts as well. A stored angle of a third of pi shows
  // 30.0000.
  SetDlgItemText(IDC_ANGLE, std::string(text) == "90.0000" ? QStringLiteral("0.0000") : Q(text));
}

int TDlg_Hough::AskSaveChanges() {
  IDigitiserEditor* e = Editor();
  // With nothing changed, a hidden window or no editor the answer is "no" without a question, so
  // callers need to test for cancel only.
  if (!Table.Changed || !isVisible() || !e) return ui::IDNO;
  const int answer = ui::MessageBox(Q(Table.SaveQuestion(e->FileName())),
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
  if (answer == ui::IDYES) SaveProject();
  return answer;
}

int32_t TDlg_Hough::SaveProject() {
  IDigitiserEditor* e = Editor();
  if (!e) return kRasterInternalError;
  return Table.SaveProject(e->Polygons(), e->FileName());
}

int32_t TDlg_Hough::ExportXls(const std::string& file_name) {
  IDigitiserEditor* e = Editor();
  if (!e) return kRasterInternalError;
  const TDigitizerOptions o = TopGlobals(engine_).DigitizerOptions;
  return Table.ExportXls(e->Polygons(), file_name, e->GeoRef().Dec, o.XlsSplitUseColumns != 0,
                         o.XlsSortByObject != 0);
}

int32_t TDlg_Hough::ExportDxf() {
  IDigitiserEditor* e = Editor();
  if (!e || !e->Raster()) return kRasterInternalError;
  // Everything to be exported is gathered as copies in a temporary list, so the editor's own lists
  // keep their elements and stay unaltered by the export.
  TVecList all(engine_);
  auto add = [&all](const TVecList& list) {
    for (TOwnedObject* item : list.Items)
      if (item) all.AddVec(TVec::CreateCopy(*static_cast<TVec*>(item)));
    for (int32_t i = 0; i < list.Texts.Count(); ++i)
      all.Texts.AddText(TText::CreateCopy(*list.Texts.GetText(i)));
  };
  // The vectorised list takes precedence; the room polygons are written only when it is empty.
  // Imported vectors depend on the option, while annotations are added in either case.
  add(e->Working().Count() > 0 ? e->Working() : e->Polygons());
  if (TopGlobals(engine_).DigitizerOptions.DxfImportedVectors) add(e->Imported());
  add(e->Annotations());
  // The corners are inclusive: a raster 1000 pixels wide ends at 999.
  const TRect extent{0, 0, e->Raster()->GetWidth() - 1, e->Raster()->GetHeight() - 1};
  const int32_t status = all.ExportDxf(DigitiserFile(e->FileName(), ".dxf"), extent,
                                       TRasterProgress(), e->DxfOffsetX(), e->DxfOffsetY(),
                                       engine_.RasterSettings.DxfDecimals, e->GeoRef());
  // Here 1 alone means success. The table's own change flag stays set, as this export does not
  // replace saving the project.
  if (status == 1) {
    e->Working().Modified = 0;
    e->Working().Texts.Modified = 0;
  } else {
    MsgBoxError(engine_, kDigitiserSaveFailed);
  }
  return status;
}

int32_t TDlg_Hough::ExportPdf() {
  IDigitiserEditor* e = Editor();
  if (!e) return kRasterInternalError;
  const int32_t status = e->SaveAsPdf(DigitiserFile(e->FileName(), ".pdf"));
  // Unlike the DXF export, any status above 0 counts as success here.
  if (status <= 0) MsgBoxError(engine_, kDigitiserSaveFailed);
  return status;
}

void TDlg_Hough::MoveRow(int32_t from, int32_t to) {
  IDigitiserEditor* e = Editor();
  // Row 0 holds the headings, so valid rooms run from 1 to the row count less one; other values do
  // nothing.
  if (!e || from <= 0 || to <= 0 || from >= Table.Grid.RowCount() || to >= Table.Grid.RowCount() ||
      from == to)
    return;
  Table.SaveUndo(e->Polygons());
  // The room of row `from` goes next to the room of row `to`: after it when
  // it moves down, before it when it moves up.
  e->Polygons().MoveChainNextTo(Table.RowX(to), Table.RowY(to), Table.RowX(from), Table.RowY(from));
  // Lets the selection follow the room to its new row when the table is rebuilt.
  Table.PendingRow = to;
  Changed();
  RefreshTable(false, false);
}

// --- Commands -----------------------------------------------------------------------

void TDlg_Hough::SetMode(int32_t mode) {
  // Any value other than 2 means edit mode. The mode is kept even without an editor, since
  // PointBackClick tests it.
  Mode = mode == 2 ? 2 : 1;
  if (IDigitiserEditor* e = Editor()) e->SetCaptureMode(Mode);
}

void TDlg_Hough::SkipSnap(int32_t count) {
  // With raster snapping off there is no snap to skip, and a countdown set now would still be
  // waiting later.
  if (!TopGlobals(engine_).SnapOptions.OnRaster) return;
  if (IDigitiserEditor* e = Editor()) e->SetSnapCountdown(count);
}

void TDlg_Hough::RowUpClick() {
  IDigitiserEditor* e = Editor();
  const int32_t row = SelectedRow();
  // Row 1 is the first room and has nothing above it but the headings. For row 4, rooms 4 and 3
  // change places and the selection goes on to row 3.
  if (!e || row <= 1) return;
  // The undo state has to be taken before the list is altered. The start points of both rows are
  // still those of the table as it stands, because it is rebuilt only by RefreshTable.
  Table.SaveUndo(e->Polygons());
  e->Polygons().SwapChains(Table.RowX(row), Table.RowY(row), Table.RowX(row - 1),
                           Table.RowY(row - 1));
  Table.PendingRow = row - 1;
  Changed();
  RefreshTable(false, false);
}

void TDlg_Hough::RowDownClick() {
  IDigitiserEditor* e = Editor();
  const int32_t row = SelectedRow();
  if (!e || row <= 0 || row + 1 >= Table.Grid.RowCount()) return;
  Table.SaveUndo(e->Polygons());
  e->Polygons().SwapChains(Table.RowX(row), Table.RowY(row), Table.RowX(row + 1),
                           Table.RowY(row + 1));
  Table.PendingRow = row + 1;
  Changed();
  RefreshTable(false, false);
}

void TDlg_Hough::DeleteClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  std::vector<int32_t> rows = MarkedRows();
  // Without marked rows the current row is meant. A heading row or no row at all ends the command
  // before the question.
  if (rows.empty() && SelectedRow() > 0) rows.push_back(SelectedRow());
  if (rows.empty()) return;
  const QString question =
      rows.size() > 1 ? QStringLiteral("Wollen Sie die markierten Polygone wirklich löschen?")
                      : QStringLiteral("Wollen Sie dieses Polygon wirklich löschen?");
  if (ui::MessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION, this) != ui::IDYES) return;
  Table.SaveUndo(e->Polygons());
  // Polygons are found by start point, so deleting one does not shift the others still to come;
  // row numbers stay valid because the table is refreshed only after the loop. Rows without a
  // start point are passed over.
  for (int32_t r : rows)
    if (Table.RowX(r) != kNoRowPoint) e->Polygons().DeleteChainAt(Table.RowX(r), Table.RowY(r));
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::ScaleClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  TDlg_HoughScale dialog(engine_, *e, this);
  const int result = dialog.DoModal();
  // Three outcomes are told apart: cancel changes nothing, kScaleResult goes on to scale the
  // raster, and any other result just refreshes the table.
  if (result == ui::IDCANCEL) return;
  RefreshTable(true, false);
  if (result != TDlg_HoughScale::kScaleResult) return;
  double fx = 1, fy = 1;
  // The factors worked out from the nominal areas only preset the editor's dialog. It may change
  // them, and the polygons are scaled by what it hands back.
  e->Polygons().ScaleFromNominal(e->GeoRef(), Table.Grid, kAreaValue, fx, fy);
  if (!e->ScaleRaster(fx, fy)) return;
  // The polygons follow the raster's new size.
  if (fx > 1e-9 && fy > 1e-9) {
    // Factors at or near zero never get here, as they would shrink the polygons to a point or a
    // line. The texts are a separate list and need their own scaling.
    e->Polygons().ScaleAllXY(fx, fy);
    e->Polygons().Texts.ScaleXY(fx, fy);
  }
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::FmModeClick() {
  TDigitizerView& d = VectorState(engine_).Digitizer;
  // FM and architecture share one mode field, so turning one on turns the other off: from 1 this
  // goes to 2, and from 2 back to 0. ArchModeClick does the same with 1.
  d.Mode = d.Mode == 2 ? 0 : 2;
  TopGlobals(engine_).DigitizerOptions.Mode = d.Mode;
  if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB))
    tab->TabBar()->setTabVisible(1, d.Mode != 0);
  if (IDigitiserEditor* e = Editor()) e->SetTextsShown(d.Mode == 2);
  RefreshTable(true, false);
}

void TDlg_Hough::ArchModeClick() {
  TDigitizerView& d = VectorState(engine_).Digitizer;
  d.Mode = d.Mode == 1 ? 0 : 1;
  TopGlobals(engine_).DigitizerOptions.Mode = d.Mode;
  if (auto* tab = GetDlgItemAs<ui::CTabControl>(IDC_TAB))
    tab->TabBar()->setTabVisible(1, d.Mode != 0);
  RefreshTable(true, false);
}

void TDlg_Hough::MoveLineClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  const TAffinArray& p = e->Points();
  const int32_t n = e->PointIndex();
  TVecList& polygons = e->Polygons();
  Table.SaveUndo(polygons);
  // Points count from 1. Two points with Shift move all polygons by the way from the first to the
  // second, and with Ctrl the marked ones; Shift wins if both are held. From (100, 50) to (130,
  // 45) that is 30 and -5.
  if (n == 2 && (DigitiserShiftHeld() || DigitiserCtrlHeld())) {
    const double dx = double(p[2].X) - p[1].X, dy = double(p[2].Y) - p[1].Y;
    if (DigitiserShiftHeld())
      polygons.MoveAll(dx, dy);
    else
      polygons.MoveMarked(true, dx, dy);
  } else if (n >= 1) {
    const TAffinPoint& last = p[size_t(n)];
    // Without a modifier the last point both picks the nearest side and tells where it should go;
    // the side is shifted along its own normal. A negative index means no side was found, and the
    // captured points are kept.
    const int32_t i = polygons.NearestLineAt(last.X, last.Y);
    if (i < 0) return;
    const TVec& side = *polygons.GetVec(i);
    polygons.ShiftChainSide(&e->GeoRef(), last.X, last.Y, last.X, last.Y, side.NX, side.NY);
  } else {
    return;
  }
  // The points are used up, so the next click begins a new series instead of repeating this move.
  e->PointIndex() = 0;
  e->UpdatePointInputPanel();
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::ChangeLineClick() {
  IDigitiserEditor* e = Editor();
  // Needs three points, passed on in the order in which they were captured. Further points are
  // ignored, and all of them are dropped afterwards.
  if (!e || e->PointIndex() < 3) return;
  const TAffinArray& p = e->Points();
  Table.SaveUndo(e->Polygons());
  e->Polygons().SetChainSide(TopGlobals(engine_).SnapOptions.Only0And90 != 0, p[1].X, p[1].Y,
                             p[2].X, p[2].Y, p[3].X, p[3].Y);
  e->PointIndex() = 0;
  e->UpdatePointInputPanel();
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::JoinClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  TVecList& polygons = e->Polygons();
  const double tolerance = VectorState(engine_).Digitizer.WallTolerance;
  Table.SaveUndo(polygons);
  // Ctrl with two points limits the work to aligning neighbours along the line given by them,
  // within the wall tolerance. Otherwise all outlines are snapped and the captured points are
  // kept.
  if (DigitiserCtrlHeld() && e->PointIndex() >= 2) {
    const TAffinArray& p = e->Points();
    polygons.AlignNeighbourChains(-1, -1, tolerance, p[1].X, p[1].Y, p[2].X, p[2].Y);
    e->PointIndex() = 0;
    e->UpdatePointInputPanel();
  } else {
    polygons.SnapAllOutlines();
  }
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::UndoClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  // A saved state is restored first. Only when there is none does the command offer to delete the
  // last polygon instead.
  if (Table.RestoreUndo(e->Polygons())) {
    FillGrid();
    RefreshTable(true, false);
    return;
  }
  if (e->Polygons().Count() == 0) return;
  if (ui::MessageBox(QStringLiteral("Wollen Sie wirklich das letzte Polygon löschen?"),
                     ui::MB_YESNO | ui::MB_ICONQUESTION, this) != ui::IDYES)
    return;
  e->Polygons().DeleteLastChain();
  // Goes back to the point count held before, at least 0, so the capture can continue from there.
  e->PointIndex() = std::max(0, e->PointIndexPrevious());
  e->UpdatePointInputPanel();
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::PointBackClick() {
  IDigitiserEditor* e = Editor();
  if (!e || Mode != 2 || e->PointIndex() <= 0) return;
  // Only the count goes down; the point's coordinates remain in the array until the next capture
  // overwrites them.
  --e->PointIndex();
  e->UpdatePointInputPanel();
  e->RedrawView();
}

void TDlg_Hough::AssignClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  TVecList& arch = e->Architecture();
  // The dimension chains of the four directions are matched in turn.
  const double r = 1 / std::sqrt(2.0);
  for (const auto& [nx, ny] :
       {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{r, r}, std::pair{r, -r}})
    arch.AssignDimensionChains(nx, ny);
  arch.ShowLayer(12, true);
  arch.ShowLayer(13, true);
  RefreshTable(true, false);
}

void TDlg_Hough::GenerateClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  Table.SaveUndo(e->Polygons());
  // The outlines are snapped first, so the walls are made from sides that already line up.
  e->Polygons().SnapAllOutlines();
  e->Polygons().MakeWalls();
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::AllOrthoClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  Table.SaveUndo(e->Polygons());
  e->Polygons().OrthogonalizeOutlines();
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::DeleteAllClick() {
  IDigitiserEditor* e = Editor();
  if (!e) return;
  if (ui::MessageBox(QStringLiteral("Wollen Sie wirklich alle Vektoren löschen?"),
                     ui::MB_YESNO | ui::MB_ICONQUESTION, this) != ui::IDYES)
    return;
  // The state is saved after the question and before the list is emptied, so a declined question
  // leaves the earlier undo state alone.
  Table.SaveUndo(e->Polygons());
  e->Polygons().FreeAll();
  Changed();
  RefreshTable(false, false);
}

void TDlg_Hough::HoughAssignClick() {
  IDigitiserEditor* e = Editor();
  if (!e || !e->Raster()) return;
  // Values typed into the Hough fields are stored before the chains are worked on, as typing alone
  // does not change the records.
  StoreControls();
  Table.SaveUndo(e->Polygons());
  RegulariseChains(*e->Raster(), e->Polygons());
  Changed();
  RefreshTable(true, false);
}

void TDlg_Hough::TakeClick() {
  StoreControls();
  if (!grid_) return;
  const int column = grid_->currentColumn();
  const QTableWidgetItem* item = grid_->currentItem();
  // The current cell's text goes to the marked rows only when a cell below the headings and right
  // of column 0 is current.
  if (column > 0 && item && grid_->currentRow() > 0)
    ApplyToMarked(column, item->text().toStdString());
  // The labels come last because they are built from both the options and the cells just taken
  // over.
  ApplyLabels();
}
