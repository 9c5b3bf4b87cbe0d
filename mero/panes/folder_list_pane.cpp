/*
 * Delays a folder search until typing in a field has paused, then fills a list with the answers.
 * CSuchOrdner puts a job in the shared queue, the job finds the pane through g_pOrdnerlisteBar and
 * sends the field's text to the root document, and AddRow takes one answer per call. The pointer
 * is set in CreateChildren and reset in the destructor, so a job that runs after the pane is gone
 * returns at once.
 */
#include "mero/panes/folder_list_pane.h"

#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

COrdnerlisteBar* g_pOrdnerlisteBar = nullptr;

// The wait cursor while it lives.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CSuchOrdner::CSuchOrdner(QWidget* parent) : CEditEx(parent) {}

CSuchOrdner::~CSuchOrdner() = default;

void CSuchOrdner::keyPressEvent(QKeyEvent* event) {
  CEditEx::keyPressEvent(event);
  // Delete can arrive with a control character as its text, so the test for empty text alone would
  // let it through.
  if (event->text().isEmpty() || event->key() == Qt::Key_Delete) return;
  CJobQueue& jobs = CJobQueue::Instance();
  // The waiting job has to go first: the new one starts the full delay again.
  jobs.RemoveJob(QStringLiteral("jbOrdnerSuchen"));
  jobs.AddJob(new jbOrdnerSuchen);
}

COrdnerlisteBar::COrdnerlisteBar(QWidget* parent) : CListPaneBar(parent) {}

COrdnerlisteBar::~COrdnerlisteBar() {
  // A pane created later may have taken over the pointer and must stay registered.
  if (g_pOrdnerlisteBar == this) g_pOrdnerlisteBar = nullptr;
}

std::vector<CListPaneBar::Column> COrdnerlisteBar::Columns() const {
  return {{1209, 32}, {1210, 480}};
}

bool COrdnerlisteBar::CreateChildren() {
  g_pOrdnerlisteBar = this;
  if (!m_pSearchField) {
    m_pSearchField = new CSuchOrdner(this);
    m_pSearchField->setObjectName(QStringLiteral("Edit-%1").arg(kSearchFieldId));
    LayoutChildren(size());
    m_pSearchField->show();
  }
  return true;
}

QRect COrdnerlisteBar::ListRect(QSize client) const {
  // The field's 24 pixels and one pixel of gap come off the top; max() keeps a pane lower than
  // that from giving a negative height.
  return QRect(0, 25, client.width(), std::max(0, client.height() - 25));
}

void COrdnerlisteBar::LayoutChildren(QSize client) {
  if (m_pSearchField) m_pSearchField->setGeometry(1, 0, std::max(0, client.width() - 1), 24);
}

COrdnerlisteBar* GetFolderListPane() {
  return g_pOrdnerlisteBar;
}

void COrdnerlisteBar::AddRow(const QString& keyText, const QString& name, CTreeEntry* entry) {
  CPaneListctrl* list = GetList();
  if (!list) return;
  const int row = list->InsertItem(list->GetItemCount(), keyText);
  list->SetItemText(row, 1, name);
  list->SetItemEntry(row, entry);
}

void jbOrdnerSuchen::Execute() {
  COrdnerlisteBar* pane = g_pOrdnerlisteBar;
  if (!pane || !pane->GetList()) return;
  const WaitCursor wait;
  pane->GetList()->DeleteAllItems();
  const QString text = pane->GetSearchField()->text();
  CTreeDocument* document = g_pShownEntry ? g_pShownEntry->GetRootDocument() : nullptr;
  if (document) {
    CFolderSearchRequest request;
    request.SetText(text);
    document->SendToRoot(&request);
  }
}
