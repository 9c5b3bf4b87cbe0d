/*
 * Turns a text table into a lookup from old to new file names, with a dialog to check and correct
 * which columns are used. Loading fills the grid and guesses the two columns, the dialog shows or
 * steps them, and OK cleans and numbers the new names in place. Only after that does the lookup
 * give names fit for use. Column numbers are 1-based throughout while grid cells are addressed
 * from 0, hence the "- 1" at each access.
 */
#include "rasterctl/standalone/batch_rename.h"

#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/file_lookup.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_definition.h"

namespace {

constexpr int32_t kShownRows = 15;

}  // namespace

// Works byte by byte, which UTF-8 allows because the nine characters are ASCII and do not occur
// inside a longer sequence. The length stays the same, and control characters pass unchanged.
std::string SanitiseFileName(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '-';
  return out;
}

bool TRenameList::Load(const std::string& file_name) {
  Grid = TStringGrid(1, 1);
  std::string text;
  // A file that cannot be read counts as whole and leaves the one empty cell; only a text that
  // does not fit the grid makes the result false.
  const bool whole = !ReadWindowsText(file_name, text) || LoadGridFromString(text, Grid, 0);
  // The default new-name column is 2, so the grid needs two columns even for an empty or
  // one-column list.
  if (Grid.ColCount() < 2) Grid.SetColCount(2);
  DetectColumns();
  return whole;
}

// Looks at row 0 only and takes the first match. "Plan A" and "0815.tif" give old column 2 and new
// column 1; a match in the first column leaves the new names in column 2. ".tif" alone is too
// short and "z.tiff" has its dot one place too early.
void TRenameList::DetectColumns() {
  OldColumn = 1;
  NewColumn = 2;
  for (int32_t c = 0; c < Grid.ColCount(); ++c) {
    const std::string& cell = Grid.Cell(c, 0);
    // A name with a three-letter extension.
    if (cell.size() > 4 && cell[cell.size() - 4] == '.') {
      OldColumn = c + 1;
      if (OldColumn != 1) NewColumn = 1;
      break;
    }
  }
}

void TRenameList::PrepareNewNames() {
  const int32_t column = NewColumn - 1;
  std::map<std::string, int32_t> occurrences;
  // The whole column is cleaned and counted before any name is numbered: cleaning can create
  // duplicates ("Keller/Ost" and "Keller:Ost"), and the first of them needs its "_01" too.
  for (int32_t r = 0; r < Grid.RowCount(); ++r) {
    Grid.SetCell(column, r, SanitiseFileName(Grid.Cell(column, r)));
    ++occurrences[LowerText(Grid.Cell(column, r))];
  }
  std::map<std::string, int32_t> counters;
  Characters = 0;
  for (int32_t r = 0; r < Grid.RowCount(); ++r) {
    const std::string cell = Grid.Cell(column, r);
    const std::string key = LowerText(cell);
    if (occurrences[key] > 1) {
      const int32_t n = ++counters[key];
      Grid.SetCell(column, r, cell + "_" + (n < 10 ? "0" : "") + std::to_string(n));
    }
    // Counted after numbering, so the suffix is included: "Keller-Ost_01" adds 13.
    Characters += static_cast<int32_t>(Utf8Length(Grid.Cell(column, r)));
  }
}

std::string TRenameList::LookupNewName(const std::string& name) const {
  // The first matching row wins. The extension comes from the name asked for, not from the list:
  // "0815.TIF" gives "Plan A.TIF".
  for (int32_t r = 0; r < Grid.RowCount(); ++r) {
    if (!EqualNoCase(Grid.Cell(OldColumn - 1, r), name)) continue;
    const std::string ext = std::filesystem::path(name).extension().string();
    return Grid.Cell(NewColumn - 1, r) + ext;
  }
  return {};
}

TDlg_Rename::TDlg_Rename(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  AddHelpKey(this, engine_, 1065);
  MapCommand(IDC_LIST_BROWSE, [this] { BQuellListeClick(); });
  if (auto* spin = GetDlgItemAs<ui::CSpinButtons>(IDC_OLD_SPIN))
    QObject::connect(spin, &ui::CSpinButtons::stepped, this,
                     [this](int delta) { StepColumn(true, delta); });
  if (auto* spin = GetDlgItemAs<ui::CSpinButtons>(IDC_NEW_SPIN))
    QObject::connect(spin, &ui::CSpinButtons::stepped, this,
                     [this](int delta) { StepColumn(false, delta); });
  if (auto* edit = GetDlgItemAs<QLineEdit>(IDC_LIST_FILE))
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { Reload(); });
}

// Filled before the base class handles the event, so setting the file name before showing is
// enough. Reading the list again also resets stepped columns and prepared names.
void TDlg_Rename::showEvent(QShowEvent* event) {
  Reload();
  ui::CDialog::showEvent(event);
}

void TDlg_Rename::SetListFile(const std::string& file_name) {
  SetDlgItemText(IDC_LIST_FILE, Q(file_name));
}

void TDlg_Rename::Reload() {
  const std::string file_name = GetDlgItemText(IDC_LIST_FILE).toStdString();
  // After the report both sides are still redrawn, so they show the emptied list and not the
  // previous one.
  if (!list_.Load(file_name)) ReportGridTooLarge(engine_, file_name);
  ShowOldColumn();
  ShowNewColumn();
}

void TDlg_Rename::StepColumn(bool old_side, int delta) {
  int32_t& column = old_side ? list_.OldColumn : list_.NewColumn;
  // The inner max keeps the upper bound from falling below 1, which std::clamp requires.
  column = std::clamp(column + delta, 1, std::max(1, list_.Grid.ColCount()));
  ShowSide(old_side);
}

void TDlg_Rename::ShowOldColumn() {
  ShowSide(true);
}

void TDlg_Rename::ShowNewColumn() {
  ShowSide(false);
}

void TDlg_Rename::ShowSide(bool old_side) {
  const int32_t c = old_side ? list_.OldColumn : list_.NewColumn;
  SetDlgItemText(old_side ? IDC_OLD : IDC_NEW, QString::number(c));
  const int label0 = old_side ? IDC_OLD_LABEL0 : IDC_NEW_LABEL0;
  const int list0 = old_side ? IDC_OLD_LIST0 : IDC_NEW_LIST0;
  // The labels, like the boxes, have consecutive ids. For column 1 the left label reads 0 and its
  // box stays empty.
  for (int k = 0; k < 3; ++k) SetDlgItemText(label0 + k, QString::number(c - 1 + k));
  QListWidget* boxes[3];
  for (int k = 0; k < 3; ++k) {
    boxes[k] = GetDlgItemAs<QListWidget>(list0 + k);
    if (boxes[k]) boxes[k]->clear();
  }
  const TStringGrid& grid = list_.Grid;
  QString hint;
  const int32_t rows = std::min(grid.RowCount(), kShownRows);
  for (int32_t r = 0; r < rows; ++r) {
    // Columns c - 1, c and c + 1 (1-based), each only when it exists.
    for (int k = 0; k < 3; ++k) {
      // 0-based: for c = 1 the three boxes take columns -1, 0 and 1, and the first is skipped.
      const int32_t column = c - 2 + k;
      if (!boxes[k] || column < 0 || column >= grid.ColCount()) continue;
      boxes[k]->addItem(Q(grid.Cell(column, r)));
    }
    hint += Q(grid.Cell(c - 1, r)) + QStringLiteral("\r\n");
  }
  if (grid.RowCount() > rows) hint += QStringLiteral("...");
  if (boxes[1]) boxes[1]->setToolTip(hint);
}

void TDlg_Rename::BQuellListeClick() {
  ui::FileDialogRequest request;
  request.title = QStringLiteral("Quell-Liste");
  request.filter = QStringLiteral("TXT|*.txt");
  request.initialPath = Q(engine_.RasterSettings.Batch.SourceFolder);
  request.parent = this;
  if (const std::optional<QString> file = ui::GetOpenFileName(request)) {
    SetDlgItemText(IDC_LIST_FILE, *file);
    Reload();
  }
}

void TDlg_Rename::OnOK() {
  // Must come before the dialog ends, because the caller looks names up afterwards.
  list_.PrepareNewNames();
  EndDialog(ui::IDOK);
}
