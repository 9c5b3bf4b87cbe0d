/*
 * Reads and writes the settings and the index file behind the two windows of an indexing run.
 * TDlg_Index loads its controls from the engine's RasterSettings on each show and stores them back
 * in done(), whatever the result. TDlg_IndexTab needs ShowFile before Store: the first remembers
 * the path and fills the grid, the second turns the grid back into lines of that same file.
 */
#include "rasterctl/standalone/index_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/index_files.h"
#include "rasterctl/vector/file_backup.h"

namespace {}  // namespace

// --- TDlg_Index ------------------------------------------------------------------

TDlg_Index::TDlg_Index(TRasterEngine& engine, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine) {
  AddHelpKey(this, engine_, 1068);
  MapCommand(IDC_END, [this] { EndDialog(ui::IDYES); });
  MapCommand(IDC_BROWSE, [this] { BrowseClick(); });
}

void TDlg_Index::showEvent(QShowEvent* event) {
  FormShow();
  ui::CDialog::showEvent(event);
  if (QWidget* next = GetDlgItem(IDC_NEXT)) next->setFocus();
}

void TDlg_Index::FormShow() {
  const TRasterSettings& s = engine_.RasterSettings;
  CheckDlgButton(IDC_MOVE, s.IndexMoveFiles);
  SetDlgItemText(IDC_MOVE_FOLDER, Q(s.IndexMoveFolder));
  CheckDlgButton(IDC_DELETE, s.IndexDeletePdfTif);
}

void TDlg_Index::FormClose() {
  TRasterSettings& s = engine_.RasterSettings;
  s.IndexMoveFiles = IsDlgButtonChecked(IDC_MOVE) != 0;
  // The limit of 255 counts UTF-8 bytes, not characters, so an umlaut uses up two of them.
  s.IndexMoveFolder = GetDlgItemText(IDC_MOVE_FOLDER).toStdString().substr(0, 255);
  s.IndexDeletePdfTif = IsDlgButtonChecked(IDC_DELETE) != 0;
}

void TDlg_Index::done(int result) {
  // Must come before the base call, while the controls still hold the user's entries. Cancel
  // passes through here too, so going back to the entry also keeps changed settings.
  FormClose();
  ui::CDialog::done(result);
}

void TDlg_Index::BrowseClick() {
  const std::string current = GetDlgItemText(IDC_MOVE_FOLDER).toStdString();
  const std::string folder = PickFolder(this, current, std::string("Zielordner") + ":  " + current);
  // An empty result leaves both the setting and the field as they were.
  if (folder.empty()) return;
  engine_.RasterSettings.IndexMoveFolder = FolderWithSlash(folder).substr(0, 255);
  // The field has to follow the setting, because FormClose later overwrites the setting with the
  // field's text.
  SetDlgItemText(IDC_MOVE_FOLDER, Q(engine_.RasterSettings.IndexMoveFolder));
}

// --- TDlg_IndexTab ---------------------------------------------------------------

TDlg_IndexTab::TDlg_IndexTab(TRasterEngine& engine, std::function<void()> on_stored,
                             QWidget* parent)
    : QDialog(parent), engine_(engine), on_stored_(std::move(on_stored)) {
  setObjectName(QStringLiteral("Dlg_IndexTab"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  resize(640, 400);
  grid_ = new QTableWidget(this);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setFont(QFont(QStringLiteral("Arial"), 9));
  grid_->horizontalHeader()->setDefaultSectionSize(100);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  grid_->verticalHeader()->hide();
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Store()) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(buttons);
  AddHelpKey(this, engine_, 1068);
}

void TDlg_IndexTab::ShowFile(const std::string& file, const std::vector<std::string>& captions) {
  file_ = file;
  setWindowTitle(Q(file));
  // clear() drops items and header labels but keeps the row and column counts, so both counts are
  // set anew and the labels come after it.
  grid_->clear();
  grid_->setColumnCount(static_cast<int>(captions.size()));
  QStringList header;
  for (const std::string& caption : captions) header << Q(caption);
  grid_->setHorizontalHeaderLabels(header);
  std::vector<std::string> lines;
  ReadIndexLines(file, lines);
  grid_->setRowCount(static_cast<int>(lines.size()));
  for (size_t r = 0; r < lines.size(); ++r) {
    // The huge limit splits at every tab: "a.tif", tab, "x", tab gives three cells, the last one
    // empty.
    const std::vector<std::string> cells = SplitIndexLine(lines[r], 0x7FFFFFFF);
    // A row may hold more cells than there are captions. With 3 captions and a row of 5 cells the
    // grid grows to 5 columns, so Store writes all of them back.
    if (static_cast<int>(cells.size()) > grid_->columnCount())
      grid_->setColumnCount(static_cast<int>(cells.size()));
    for (size_t c = 0; c < cells.size(); ++c)
      grid_->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(cells[c])));
  }
  // Column 0 of the last row has an item, since SplitIndexLine returns at least one value even for
  // an empty line.
  if (grid_->rowCount() > 0) grid_->scrollToItem(grid_->item(grid_->rowCount() - 1, 0));
}

bool TDlg_IndexTab::Store() {
  std::vector<std::string> lines;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < grid_->columnCount(); ++c) {
      const QTableWidgetItem* item = grid_->item(r, c);
      // Cells without an item become empty texts, so rows come back equally long: two cells in a
      // four-column grid end in two extra tabs.
      cells.push_back(item ? item->text().toStdString() : std::string());
    }
    lines.push_back(IndexRecordLine(cells));
  }
  // The backup comes first, and if it fails the index file is not written.
  if (!KeepBackupOf(file_, ".~tx") || !WriteIndexLines(file_, lines)) {
    MsgBoxError(engine_, "Fehler beim Speichern");
    return false;
  }
  if (on_stored_) on_stored_();
  return true;
}
