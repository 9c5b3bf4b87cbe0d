/*
 * Keeps a table of text cells twice: grid_ holds the texts, numbers padded with blanks, and a
 * QTableWidget shows them trimmed and right-aligned. Texts typed in the view come back through
 * SetCellText, while the row and column commands change grid_ and let Refresh bring the view in
 * line. Grid row 0 appears as the column heads, so view row r is grid row r + 1. refreshing_ is
 * set while the code itself writes to the view, so that the resulting signals are not taken for
 * user input. Menu commands that change the grid first put what reverses them on undo_, which
 * Undo1Click works off from the end.
 */
#include "rasterctl/standalone/table_editor.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/vector/file_backup.h"

namespace {

// The in-place editor shows a number without its padding.
class TTrimmingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Affects just the text the editor starts with. What the user leaves in it arrives through
  // itemChanged and is padded again by SetCellText.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setText(Q(TrimNumber(index.data(Qt::EditRole).toString().toStdString())));
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }
};

}  // namespace

bool IsNumericCell(const std::string& text);
std::string TrimNumber(const std::string& text);

namespace {

// A cell as the view shows it: a number stands at the right (its padding
// is for the stored grid; the view's font need not be 7 pixels wide).
void ShowCell(QTableWidgetItem* item, const std::string& text) {
  // Changing the text or alignment of an item in the table emits itemChanged, so callers set
  // refreshing_ around this call. Otherwise the trimmed text would go back through SetCellText as
  // if typed.
  const bool number = IsNumericCell(text);
  item->setText(Q(number ? TrimNumber(text) : text));
  item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
}

}  // namespace

bool IsNumericCell(const std::string& text) {
  if (text.empty()) return false;
  // "12,5" and a cell of blanks alone count as numeric. "-5" and "3.5" do not, because of the
  // minus sign and the point, so they are neither trimmed nor padded.
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == ','; });
}

std::string TrimNumber(const std::string& text) {
  if (!IsNumericCell(text)) return text;
  size_t start = text.find_first_not_of(' ');
  // A cell of blanks alone is numeric but has no first non-blank. Three blanks give start = 2 and
  // so one blank; the size is at least 1 here, since IsNumericCell rejects an empty text.
  if (start == std::string::npos) start = text.size() - 1;  // one character stays
  return text.substr(start);
}

std::string PadNumber(const std::string& text, int32_t width) {
  if (!IsNumericCell(text)) return text;
  // Old padding is removed first, so padding a text again for another width replaces its blanks
  // instead of adding to them.
  const std::string trimmed = TrimNumber(text);
  // For "125" in a column of 64 pixels: (64 - 21 - 6) / 7 = 37 / 7 = 5 blanks, 8 characters in
  // all. A number too long for the column gives 0 or less and is stored without blanks, never cut.
  const int32_t n = (width - 7 * static_cast<int32_t>(trimmed.size()) - 6) / 7;
  return n > 0 ? std::string(static_cast<size_t>(n), ' ') + trimmed : trimmed;
}

// The engine is held by reference and must outlive the window; main_window may be null, and then
// the default position stays. The child widgets and the menu have this window as parent, so Qt
// deletes them with it.
TDlg_Table::TDlg_Table(TRasterEngine& engine, QWidget* main_window)
    : QWidget(main_window, Qt::Tool), engine_(engine), main_window_(main_window) {
  setObjectName(QStringLiteral("Dlg_Table"));
  view_ = new QTableWidget(this);
  view_->setObjectName(QStringLiteral("StringGrid1"));
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  view_->setFont(font);
  view_->verticalHeader()->setDefaultSectionSize(18);
  view_->setItemDelegate(new TTrimmingDelegate(view_));
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Events are watched at three places: the viewport gets the mouse clicks on cells, the view gets
  // the keys, and the viewport of the horizontal header gets the end of a width drag. eventFilter
  // tells them apart by the watched object.
  view_->viewport()->installEventFilter(this);
  view_->installEventFilter(this);
  view_->horizontalHeader()->viewport()->installEventFilter(this);
  // Follows the user's moves in the view. Row or column is -1 when no cell is current, and the
  // last valid position is then kept. Moving to another cell already marks the table as modified.
  connect(view_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (refreshing_ || row < 0 || column < 0) return;
    col_ = column;
    row_ = row + 1;
    Modified = true;
  });
  // Fires when the in-place editor commits its text. SetCellText pads the text for the grid and
  // writes the item again under refreshing_, which keeps this handler from calling itself.
  connect(view_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (refreshing_) return;
    SetCellText(item->column(), item->row() + 1, item->text().toStdString());
  });
  // The position is in viewport coordinates, so both indexAt and mapToGlobal work on the viewport.
  // The clicked cell becomes current first, because the menu commands act on col_ and row_.
  connect(view_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    if (index.isValid()) SetCurrentCell(index.column(), index.row() + 1);
    PopupMenu1Popup();
    popup_->popup(view_->viewport()->mapToGlobal(at));
  });

  auto* load = new QPushButton(QStringLiteral("Tabelle laden..."), this);
  auto* store = new QPushButton(QStringLiteral("Tabelle speichern..."), this);
  auto* fresh = new QPushButton(QStringLiteral("Tabelle neu"), this);
  auto* help = new QPushButton(QStringLiteral("?"), this);
  auto* close = new QPushButton(QString::fromUtf8("Schließen"), this);
  load->setObjectName(QStringLiteral("B_Load"));
  store->setObjectName(QStringLiteral("B_Store"));
  fresh->setObjectName(QStringLiteral("B_New"));
  help->setObjectName(QStringLiteral("BitBtn2"));
  connect(load, &QPushButton::clicked, this, [this] { B_LoadClick(); });
  connect(store, &QPushButton::clicked, this, [this] { B_StoreClick(); });
  connect(fresh, &QPushButton::clicked, this, [this] { B_NewClick(); });
  connect(help, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {load, store, fresh, help, close}) buttons->addWidget(b);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(buttons);
  layout->addWidget(view_);

  popup_ = new QMenu(this);
  // Adds a menu entry that calls the given member function on this window. The action is returned
  // for the two entries that PopupMenu1Popup enables and disables.
  auto item = [this](const char* text, void (TDlg_Table::*command)()) {
    QAction* action = popup_->addAction(QString::fromUtf8(text));
    connect(action, &QAction::triggered, this, [this, command] { (this->*command)(); });
    return action;
  };
  item("Ausschneiden", &TDlg_Table::Ausschneiden1Click);
  item("Kopieren", &TDlg_Table::Kopieren1Click);
  paste_item_ = item("Einfügen", &TDlg_Table::Einfuegen1Click);
  item("Löschen", &TDlg_Table::LoeschenClick);
  popup_->addSeparator();
  item("Zeile einfügen vor", &TDlg_Table::ZeileVor1Click);
  item("Zeile einfügen hinter", &TDlg_Table::ZeileHinter1Click);
  item("Zeile löschen", &TDlg_Table::ZeileLoeschen1Click);
  popup_->addSeparator();
  item("Spalte einfügen vor", &TDlg_Table::SpalteVor1Click);
  item("Spalte einfügen hinter", &TDlg_Table::SpalteHinter1Click);
  item("Spalte löschen", &TDlg_Table::SpalteLoeschen1Click);
  popup_->addSeparator();
  undo_item_ = item("Rückgängig", &TDlg_Table::Undo1Click);
  connect(popup_, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });

  // At the right edge of the main window, as high as its client area.
  resize(420, 400);
  if (main_window_) {
    const QRect frame = main_window_->geometry();
    // With a main window 1200 pixels wide and this one 420, the offset is 1200 - 420 - 28 = 752. A
    // main window narrower than 448 gives 0, so this window never starts left of it.
    const int left = std::max(0, frame.width() - width() - 28);
    resize(width(), std::max(200, frame.height() - 18));
    move(frame.left() + left, frame.top());
  }
  AddHelpKey(this, engine_, 2170);
  // Must come after the view is built: it fills the view through Refresh and sets the column
  // widths.
  ClearTable();
}

TDlg_Table::~TDlg_Table() = default;

// --- The grid ----------------------------------------------------------------------

void TDlg_Table::Refresh() {
  // Rebuilds heads and cells from grid_. Column widths are not touched, so callers that change the
  // number of columns call ApplyColumnWidths afterwards.
  refreshing_ = true;
  view_->setColumnCount(grid_.ColCount());
  view_->setRowCount(std::max(0, grid_.RowCount() - 1));
  QStringList heads;
  for (int32_t c = 0; c < grid_.ColCount(); ++c) {
    const std::string& fixed = grid_.Cell(c, 0);
    // A column without a text in the fixed row is headed by its number, counted from 1.
    heads << (fixed.empty() ? QString::number(c + 1) : Q(fixed));
  }
  view_->setHorizontalHeaderLabels(heads);
  for (int32_t r = 1; r < grid_.RowCount(); ++r) {
    for (int32_t c = 0; c < grid_.ColCount(); ++c) {
      QTableWidgetItem* item = view_->item(r - 1, c);
      // Cells that the view has just gained have no item yet; existing items are reused.
      if (!item) {
        item = new QTableWidgetItem;
        view_->setItem(r - 1, c, item);
      }
      ShowCell(item, grid_.Cell(c, r));
    }
  }
  // Moves the view's selection to col_ and row_. Row 0 has no cell in the view, so the selection
  // is then left alone.
  if (row_ >= 1 && row_ < grid_.RowCount() && col_ >= 0 && col_ < grid_.ColCount())
    view_->setCurrentCell(row_ - 1, col_);
  // The flag is a plain switch, not a counter. Code that calls Refresh inside its own refreshing_
  // section finds it cleared afterwards.
  refreshing_ = false;
}

// Out-of-range positions are pulled to the nearest cell. The inner max keeps the upper bound at 0
// for an empty grid, since std::clamp requires a range that is not reversed. Row 0 is accepted,
// but the view cannot select it.
void TDlg_Table::SetCurrentCell(int32_t column, int32_t row) {
  col_ = std::clamp(column, 0, std::max(0, grid_.ColCount() - 1));
  row_ = std::clamp(row, 0, std::max(0, grid_.RowCount() - 1));
  Modified = true;
  refreshing_ = true;
  if (row_ >= 1) view_->setCurrentCell(row_ - 1, col_);
  refreshing_ = false;
}

// Stores the padded text and shows it in the one item concerned, without a full Refresh. A text
// for row 0 reaches only the grid, and the head shows it after the next Refresh. Nothing is
// recorded for undo here, so commands call Record first.
void TDlg_Table::SetCellText(int32_t column, int32_t row, const std::string& text) {
  grid_.SetCell(column, row, PadNumber(text, ColumnWidth(column)));
  refreshing_ = true;
  if (QTableWidgetItem* item = row >= 1 ? view_->item(row - 1, column) : nullptr)
    ShowCell(item, grid_.Cell(column, row));
  refreshing_ = false;
}

int32_t TDlg_Table::ColumnWidth(int32_t column) const {
  // The bounds are those of the view, not of the grid. A column the view does not have counts as
  // 64 pixels, the same default as in ApplyColumnWidths.
  if (column < 0 || column >= view_->columnCount()) return 64;
  return view_->columnWidth(column);
}

void TDlg_Table::SetColumnWidth(int32_t column, int32_t width) {
  if (column < 0 || column >= view_->columnCount()) return;
  refreshing_ = true;
  view_->setColumnWidth(column, width);
  refreshing_ = false;
  // The new width is stored so that a later ApplyColumnWidths does not set the old one again.
  // AlignNumbers comes last because the padding is computed from the width now in the view.
  StoreColumnWidths();
  AlignNumbers();
}

void TDlg_Table::AlignNumbers() {
  for (int32_t r = 0; r < grid_.RowCount(); ++r)
    for (int32_t c = 0; c < grid_.ColCount(); ++c)
      grid_.SetCell(c, r, PadNumber(grid_.Cell(c, r), ColumnWidth(c)));
  Refresh();
}

// Widths belong to the column position, not to its content: after a column is inserted or deleted,
// the others take the width stored for their new place. An entry of 0 or less means 64 pixels, and
// columns from index 32 on have no entry and keep the view's width.
void TDlg_Table::ApplyColumnWidths() {
  const auto& widths = engine_.RasterSettings.TableColumnWidths;
  refreshing_ = true;
  for (int32_t c = 0; c < std::min<int32_t>(32, view_->columnCount()); ++c)
    view_->setColumnWidth(c,
                          widths[static_cast<size_t>(c)] > 0 ? widths[static_cast<size_t>(c)] : 64);
  refreshing_ = false;
}

// Counterpart of ApplyColumnWidths, with the same limit of 32 columns. Entries beyond the present
// columns keep their values for a wider table.
void TDlg_Table::StoreColumnWidths() {
  auto& widths = engine_.RasterSettings.TableColumnWidths;
  for (int32_t c = 0; c < std::min<int32_t>(32, view_->columnCount()); ++c)
    widths[static_cast<size_t>(c)] = view_->columnWidth(c);
}

void TDlg_Table::UpdateCaption() {
  setWindowTitle(TableFileName.empty()
                     ? QStringLiteral("Tabelle")
                     : Q(std::filesystem::path(TableFileName).filename().string()));
}

void TDlg_Table::ClearTable() {
  // One column and two rows: the fixed row and one empty row to type in.
  grid_.SetSize(1, 2);
  grid_.ClearRow(0);
  grid_.ClearRow(1);
  // The position is reset before Refresh, which selects it. ApplyColumnWidths follows Refresh
  // because it works on the columns the view has by then.
  col_ = 0;
  row_ = 1;
  // Without a file name AskSaveTable does not ask, so a cleared table is dropped without a
  // question.
  TableFileName.clear();
  UpdateCaption();
  PastePending = false;
  Modified = false;
  Refresh();
  ApplyColumnWidths();
}

// --- Files --------------------------------------------------------------------------

int TDlg_Table::AskSaveTable() {
  // IDNO tells the caller to go on without saving. On IDYES nothing has been saved yet: the caller
  // must call SaveTable and stop if it fails.
  if (!Modified || !isVisible() || TableFileName.empty()) return ui::IDNO;
  return ui::Prompt().MessageBox(
      QString::fromUtf8("Änderungen in %1 speichern?").arg(Q(TableFileName)),
      QStringLiteral("Tabelle"), ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
}

bool TDlg_Table::SaveTable() {
  TStringGrid copy;
  // The trimming is done on a copy, so the grid behind the window keeps its padding.
  CopyStringGrid(grid_, copy);
  for (int32_t r = 0; r < copy.RowCount(); ++r)
    for (int32_t c = 0; c < copy.ColCount(); ++c) copy.SetCell(c, r, TrimNumber(copy.Cell(c, r)));
  CSafeFileWriter file;
  // The chain stops at the first failure. Commit is thus reached only after the whole text is
  // written and the backup of the previous file is made.
  const bool ok = file.Open(TableFileName) && file.Write(Utf8ToCp1252(GridText(copy, '\t', 1))) &&
                  KeepBackupOf(TableFileName, ".~tx") && file.Commit();
  if (!ok) {
    MsgBoxError(engine_, "Fehler beim Speichern");
    return false;
  }
  Modified = false;
  return true;
}

void TDlg_Table::LoadTableFile(const std::string& file) {
  // A table too large to be read leaves the one shown (and its file) as
  // they were: saving never writes a part of it over the file.
  TStringGrid loaded(1, 2);
  std::string text;
  if (ReadWindowsText(file, text) && !LoadGridFromString(text, loaded, 0)) {
    ReportGridTooLarge(engine_, file);
    return;
  }
  // The loaded grid may be smaller than the old one, so the current cell goes back to the first
  // one before Refresh selects it.
  grid_ = std::move(loaded);
  col_ = 0;
  row_ = 1;
  TableFileName = file;
  UpdateCaption();
  Refresh();
  ApplyColumnWidths();
  // Needs the widths that ApplyColumnWidths has just set, since the numbers are padded for them.
  AlignNumbers();
  if (view_->rowCount() > 0) view_->scrollToTop();
  // The records name rows and columns of the previous table and must not be applied to this one.
  undo_.clear();
}

void TDlg_Table::B_LoadClick() {
  const int answer = AskSaveTable();
  if (answer == ui::IDCANCEL) return;
  // A failed save ends the command, so the unsaved table stays in the window. B_NewClick and
  // closeEvent follow the same rule.
  if (answer == ui::IDYES && !SaveTable()) return;
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Tabelle laden");
  request.filter = QStringLiteral("TXT|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  request.initialPath = Q(TableFileName);
  request.parent = this;
  if (const std::optional<QString> file = ui::GetOpenFileName(request))
    LoadTableFile(file->toStdString());
}

void TDlg_Table::B_NewClick() {
  const int answer = AskSaveTable();
  if (answer == ui::IDCANCEL) return;
  if (answer == ui::IDYES && !SaveTable()) return;
  ClearTable();
  // Six columns, and the fixed row with five rows below it.
  grid_.SetSize(6, 6);
  // Set after ClearTable, which empties the name. With a name in place, AskSaveTable can ask about
  // the new table once it is modified.
  TableFileName = QDir::currentPath().toStdString() + "/unbenannt.txt";
  UpdateCaption();
  Refresh();
  ApplyColumnWidths();
  undo_.clear();
}

void TDlg_Table::B_StoreClick() {
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Tabelle speichern");
  request.filter = QStringLiteral("TXT|*.txt");
  request.defaultExtension = QStringLiteral("txt");
  request.initialPath = Q(TableFileName);
  request.overwritePrompt = true;
  request.parent = this;
  const std::optional<QString> file = ui::Prompt().GetSaveFileName(request);
  if (!file) return;
  // SaveTable writes to TableFileName, so the chosen name has to be set before the call.
  TableFileName = file->toStdString();
  SaveTable();
  UpdateCaption();
}

std::string TDlg_Table::HelpText() {
  return "Strg+Y\t\tÖffnet Tabellenfenster\r\n"
         "Alt+Einf\t\tZeile einfügen hinter aktueller Zeile\r\n"
         "Alt+Entf\t\tAktuelle Zeile löschen\r\n"
         "Alt+Pfeil links\tRückgängig\r\n"
         "Strg+Messen\tUnterdrückt Rasterfang";
}

void TDlg_Table::HelpClick() {
  MsgBoxInfo(engine_, HelpText());
}

// --- Commands -----------------------------------------------------------------------

void TDlg_Table::Record(int32_t col, int32_t kind, int32_t row, const std::string& text,
                        bool new_group) {
  // Records of one command share a group number, and a new command takes the negated number of the
  // last record. Three commands in a row get 1, -1 and 1; neighbours always differ, which is all
  // Undo1Click needs to find where a command begins.
  int32_t group = 1;
  if (!undo_.empty()) group = new_group ? -undo_.back().Group : undo_.back().Group;
  undo_.push_back({col, kind, row, group, text});
}

void TDlg_Table::Ausschneiden1Click() {
  if (col_ < 0 || row_ < 0) return;
  // Recorded before the cell is emptied, as the record must hold the old text.
  Record(col_, TTableUndo::kCellText, row_, grid_.Cell(col_, row_), true);
  QGuiApplication::clipboard()->setText(Q(grid_.Cell(col_, row_)));
  SetCellText(col_, row_, std::string());
}

void TDlg_Table::Kopieren1Click() {
  if (col_ < 0 || row_ < 0) return;
  // The text goes out as the grid stores it, so a number carries its leading blanks. SetCellText
  // trims and aligns it anew when it is pasted here.
  QGuiApplication::clipboard()->setText(Q(grid_.Cell(col_, row_)));
}

void TDlg_Table::Einfuegen1Click() {
  if (col_ < 0 || row_ < 0) return;
  Record(col_, TTableUndo::kCellText, row_, grid_.Cell(col_, row_), true);
  // The clipboard text, cut to 255 characters, goes into one cell as a whole. Tabs and line breaks
  // in it do not spread it over several cells.
  SetCellText(col_, row_, QGuiApplication::clipboard()->text().left(255).toStdString());
}

void TDlg_Table::LoeschenClick() {
  if (col_ < 0 || row_ < 0) return;
  Record(col_, TTableUndo::kCellText, row_, grid_.Cell(col_, row_), true);
  SetCellText(col_, row_, std::string());
}

// Makes row at a blank row and moves the rows from there one down; at may equal the row count,
// which appends. The copying runs from the bottom up, so that a row is read before it is
// overwritten: with 4 rows and at = 2, row 3 goes to 4, then 2 to 3, and row 2 is cleared.
void TDlg_Table::InsertRow(int32_t at) {
  at = std::clamp(at, 0, grid_.RowCount());
  grid_.AddRow();
  for (int32_t r = grid_.RowCount() - 1; r > at; --r)
    for (int32_t c = 0; c < grid_.ColCount(); ++c) grid_.SetCell(c, r, grid_.Cell(c, r - 1));
  grid_.ClearRow(at);
  Refresh();
}

// Closes the gap from the top down and then drops the last row, which has become a duplicate. row_
// is pulled back if it pointed past the new end.
void TDlg_Table::DeleteRow(int32_t at) {
  if (at < 0 || at >= grid_.RowCount()) return;
  for (int32_t r = at; r + 1 < grid_.RowCount(); ++r)
    for (int32_t c = 0; c < grid_.ColCount(); ++c) grid_.SetCell(c, r, grid_.Cell(c, r + 1));
  grid_.SetRowCount(grid_.RowCount() - 1);
  row_ = std::min(row_, grid_.RowCount() - 1);
  Refresh();
}

// Same scheme as InsertRow, from right to left. The new column gets empty cells in the fixed row
// too, so its head shows its number.
void TDlg_Table::InsertColumn(int32_t at) {
  at = std::clamp(at, 0, grid_.ColCount());
  grid_.SetColCount(grid_.ColCount() + 1);
  for (int32_t c = grid_.ColCount() - 1; c > at; --c)
    for (int32_t r = 0; r < grid_.RowCount(); ++r) grid_.SetCell(c, r, grid_.Cell(c - 1, r));
  for (int32_t r = 0; r < grid_.RowCount(); ++r) grid_.SetCell(at, r, std::string());
  Refresh();
  ApplyColumnWidths();
}

void TDlg_Table::DeleteColumn(int32_t at) {
  // The last remaining column is never deleted, so the grid keeps at least one.
  if (at < 0 || at >= grid_.ColCount() || grid_.ColCount() <= 1) return;
  for (int32_t c = at; c + 1 < grid_.ColCount(); ++c)
    for (int32_t r = 0; r < grid_.RowCount(); ++r) grid_.SetCell(c, r, grid_.Cell(c + 1, r));
  grid_.SetColCount(grid_.ColCount() - 1);
  col_ = std::min(col_, grid_.ColCount() - 1);
  Refresh();
  ApplyColumnWidths();
}

void TDlg_Table::ZeileVor1Click() {
  if (col_ < 0 || row_ < 0) return;
  // The row noted is the place of the new row itself, so undoing only has to delete that row.
  // ZeileHinter1Click notes row_ + 1 for the same reason.
  Record(col_, TTableUndo::kRowBefore, row_, std::string(), true);
  InsertRow(row_);
}

void TDlg_Table::ZeileHinter1Click() {
  if (col_ < 0 || row_ < 0) return;
  Record(col_, TTableUndo::kRowAfter, row_ + 1, std::string(), true);
  InsertRow(row_ + 1);
}

void TDlg_Table::ZeileLoeschen1Click() {
  // The fixed row cannot be deleted, nor the last row below it.
  if (row_ <= 0 || grid_.RowCount() <= 2) return;
  // The texts come first and the deletion last, all in one group opened at c == 0. Undo runs
  // backwards, so it inserts the empty row before it puts the texts back into it.
  for (int32_t c = 0; c < grid_.ColCount(); ++c)
    Record(c, TTableUndo::kCellText, row_, grid_.Cell(c, row_), c == 0);
  Record(col_, TTableUndo::kRowDeleted, row_, std::string(), false);
  DeleteRow(row_);
}

void TDlg_Table::SpalteVor1Click() {
  if (col_ < 0 || row_ < 0) return;
  Record(col_, TTableUndo::kColumnBefore, row_, std::string(), true);
  InsertColumn(col_);
}

void TDlg_Table::SpalteHinter1Click() {
  if (col_ < 0 || row_ < 0) return;
  // The new column lies right of the current one, and its own index is recorded for the undo to
  // delete.
  Record(col_ + 1, TTableUndo::kColumnAfter, row_, std::string(), true);
  InsertColumn(col_ + 1);
}

void TDlg_Table::SpalteLoeschen1Click() {
  if (col_ < 0 || row_ < 0 || grid_.ColCount() <= 1) return;
  // Works as in ZeileLoeschen1Click: texts first, then the deletion, so that undo has the column
  // back before it fills it. The group opens at r == 1, the first row below the fixed row.
  for (int32_t r = 1; r < grid_.RowCount(); ++r)
    Record(col_, TTableUndo::kCellText, r, grid_.Cell(col_, r), r == 1);
  Record(col_, TTableUndo::kColumnDeleted, row_, std::string(), false);
  DeleteColumn(col_);
}

// Takes back the last command by running its records from the newest to the oldest until the group
// number changes. The records are removed and no opposite ones are written, so there is no redo.
void TDlg_Table::Undo1Click() {
  if (undo_.empty()) return;
  const int32_t group = undo_.back().Group;
  while (!undo_.empty() && undo_.back().Group == group) {
    // A copy, because pop_back destroys the element while its fields are still needed.
    const TTableUndo record = undo_.back();
    undo_.pop_back();
    // Set before the switch, so that DeleteRow and DeleteColumn can pull the position back if it
    // lies past the new end.
    col_ = record.Col;
    row_ = record.Row;
    switch (record.Kind) {
      case TTableUndo::kCellText:
        grid_.SetCell(record.Col, record.Row, record.Text);
        break;
      case TTableUndo::kRowBefore:
      case TTableUndo::kRowAfter:
        DeleteRow(record.Row);
        break;
      case TTableUndo::kColumnBefore:
      case TTableUndo::kColumnAfter:
        DeleteColumn(record.Col);
        break;
      case TTableUndo::kRowDeleted:
        InsertRow(record.Row);
        break;
      case TTableUndo::kColumnDeleted:
        InsertColumn(record.Col);
        break;
      default:
        break;
    }
  }
  // The text records write only to the grid, and this brings them into the view.
  Refresh();
}

void TDlg_Table::CellClicked(int32_t column, int32_t row) {
  // The waiting paste is good for one left click on a cell. A click on a filled cell pastes
  // nothing but still disarms it, so no existing value is overwritten later by surprise.
  if (PastePending && grid_.Cell(column, row).empty() && row >= 1) {
    SetCurrentCell(column, row);
    Record(column, TTableUndo::kCellText, row, std::string(), true);
    SetCellText(column, row, QGuiApplication::clipboard()->text().left(255).toStdString());
  }
  PastePending = false;
}

void TDlg_Table::PopupMenu1Popup() {
  undo_item_->setEnabled(!undo_.empty());
  paste_item_->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
}

// --- The window ----------------------------------------------------------------------

void TDlg_Table::showEvent(QShowEvent* event) {
  // The table is cleared at the first show only; hiding and showing the window again keeps its
  // content. closeEvent resets shown_, so a window opened again after closing starts empty. A
  // table to be shown must therefore be loaded after the window is shown.
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  ClearTable();
}

void TDlg_Table::closeEvent(QCloseEvent* event) {
  const int answer = AskSaveTable();
  // Cancel, or a save that failed, keeps the window open with its table. After No the changes are
  // given up.
  if (answer == ui::IDCANCEL || (answer == ui::IDYES && !SaveTable())) {
    event->ignore();
    return;
  }
  Modified = false;
  shown_ = false;
  QWidget::closeEvent(event);
}

void TDlg_Table::keyPressEvent(QKeyEvent* event) {
  // The modifiers must be Alt alone; with Ctrl or Shift added the key goes to the base class.
  if (event->modifiers() == Qt::AltModifier) {
    switch (event->key()) {
      case Qt::Key_Delete:
        ZeileLoeschen1Click();
        return;
      case Qt::Key_Insert:
        ZeileHinter1Click();
        return;
      case Qt::Key_Left:
        Undo1Click();
        return;
      default:
        break;
    }
  }
  QWidget::keyPressEvent(event);
}

bool TDlg_Table::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = view_->indexAt(mouse->position().toPoint());
    // Runs before the table handles the press, and the event is passed on below, so the click
    // still selects the cell. A click beside the cells leaves a waiting paste armed.
    if (mouse->button() == Qt::LeftButton && index.isValid())
      CellClicked(index.column(), index.row() + 1);
  }
  if (watched == view_->horizontalHeader()->viewport() &&
      event->type() == QEvent::MouseButtonRelease) {
    // A column's width changed by dragging: the numbers follow it.
    StoreColumnWidths();
    // Also runs after a plain click on the heads; with unchanged widths the padding comes out the
    // same.
    AlignNumbers();
  }
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The view has the focus and would use these keys itself, so Alt combinations are handed to
    // keyPressEvent and withheld from the view by returning true.
    if (key->modifiers() == Qt::AltModifier) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
