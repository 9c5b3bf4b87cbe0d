/*
 * Fills the list of templates and turns a double-clicked row into a request for a new document.
 * The pane enters itself in a file-wide pointer when its children are created; the free functions
 * work through that pointer and do nothing while it is null. Rows hold bare file names, so the
 * full path is built again from the folder option on each use.
 */
#include "mero/panes/templates_pane.h"

#include "mero/framework/requests.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/list_pane_host.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"

#include <QDir>
#include <QFileInfo>

namespace {

CVorlagenBar* g_pVorlagenBar = nullptr;

QString TemplatePath(const QString& fileName) {
  return ResolvePath(g_Options.GetVorlagenVerzeichnis(), fileName);
}

}  // namespace

void CVorlagenListctrl::OnDoubleClick() {
  const int row = GetFirstSelectedRow();
  if (row < 0) return;
  const QString fileName = GetItemText(row, 0);
  if (fileName.isEmpty()) return;
  QString drive;
  QString folder;
  QString name;
  QString extension;
  SplitPath(TemplatePath(fileName), &drive, &folder, &name, &extension);
  // The name goes in as the proposal and comes back as the answer; false means cancelled.
  if (!Host().AskNewName(name)) return;
  CDocumentTextsRequest request;
  request.SetSourcePath(TemplatePath(fileName));
  request.SetTitle(name);
  if (g_pShownEntry) g_pShownEntry->HandleRequestUp(&request);
}

CVorlagenBar::CVorlagenBar(QWidget* parent) : CListPaneBar(parent) {}

CVorlagenBar::~CVorlagenBar() {
  // A pane created later may have taken the pointer over, and its entry must survive this one's
  // end.
  if (g_pVorlagenBar == this) g_pVorlagenBar = nullptr;
}

std::vector<CListPaneBar::Column> CVorlagenBar::Columns() const {
  return {{1346, 480}};
}

bool CVorlagenBar::CreateChildren() {
  g_pVorlagenBar = this;
  return true;
}

CVorlagenBar* GetTemplatesPane() {
  return g_pVorlagenBar;
}

void FillTemplateList() {
  if (!g_pVorlagenBar || !g_pVorlagenBar->GetList()) return;
  // Emptied before the folder is checked, so that an unset option leaves no old rows.
  g_pVorlagenBar->GetList()->DeleteAllItems();
  const QString folder = g_Options.GetVorlagenVerzeichnis();
  if (folder.isEmpty()) return;
  const QString extensions = g_Options.GetErweiterungen().toUpper();
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo& file : files) {
    const QString fileName = file.fileName();
    if (fileName.startsWith(QLatin1Char('~'))) continue;
    QString drive;
    QString dir;
    QString name;
    QString extension;
    SplitPath(fileName, &drive, &dir, &name, &extension);
    // A plain substring test: ".HTM" passes because of ".HTML", and an empty extension is part of
    // any text.
    if (!extensions.contains(extension.toUpper())) continue;
    AddTemplateRow(fileName);
  }
}

void AddTemplateRow(const QString& text) {
  if (!g_pVorlagenBar || !g_pVorlagenBar->GetList()) return;
  CPaneListctrl* list = g_pVorlagenBar->GetList();
  list->InsertItem(list->GetItemCount(), text);
}
