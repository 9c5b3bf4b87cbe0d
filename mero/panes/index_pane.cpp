/*
 * Collects the keywords found below a tree entry and lists them, one row per term. RebuildIndex
 * lends its term map to a request, lets the entry fill it, then turns the keys into rows and sorts
 * them. GetIndexPane returns the pane whose CreateChildren ran last, or null once that pane is
 * destroyed.
 */
#include "mero/panes/index_pane.h"

#include "mero/framework/tree_entry.h"

namespace {
CIndexBar* g_pIndexBar = nullptr;
}  // namespace

CIndexListctrl::CIndexListctrl(QWidget* parent) : CPaneListctrl(parent) {
  SetName(QStringLiteral("IndexListctrl"));
}

CIndexListctrl::~CIndexListctrl() = default;

COLORREF CIndexListctrl::GetRowColor(int row, DWORD_PTR /*data*/) const {
  // A row whose keyword is a single dash stands out in green; the others alternate between two
  // shades of blue.
  if (GetItemText(row, 0) == QLatin1String("-")) return RGB(64, 255, 64);
  return row % 2 != 0 ? RGB(236, 236, 255) : RGB(212, 212, 255);
}

CIndexBar::CIndexBar(QWidget* parent) : CListPaneBar(parent) {}

CIndexBar::~CIndexBar() {
  if (g_pIndexBar == this) g_pIndexBar = nullptr;
}

std::vector<CListPaneBar::Column> CIndexBar::Columns() const {
  return {{1318, 328}, {1319, 88}};
}

bool CIndexBar::CreateChildren() {
  g_pIndexBar = this;
  return true;
}

void CIndexBar::ClearIndex() {
  if (GetList()) GetList()->DeleteAllItems();
}

void CIndexBar::RebuildIndex(CTreeEntry* entry) {
  ClearIndex();
  // ClearIndex empties the rows but not the map, so old terms would return without this.
  m_terms.clear();
  if (!entry) return;
  CIndexRequest request;
  request.SetTerms(&m_terms);
  entry->HandleRequest(&request);
  CPaneListctrl* list = GetList();
  if (!list) return;
  // Painting is held back while rows are added; the earlier state is restored, so a caller that
  // had switched updates off keeps them off.
  const bool updates = list->updatesEnabled();
  list->setUpdatesEnabled(false);
  for (auto term = m_terms.cbegin(); term != m_terms.cend(); ++term)
    AddIndexRow(term.key(), QStringLiteral("1"));
  list->SortByColumn(0, TRUE);
  list->setUpdatesEnabled(updates);
}

void CIndexBar::AddIndexRow(const QString& keyword, const QString& countText) {
  CPaneListctrl* list = GetList();
  if (!list) return;
  const int row = list->InsertItem(list->GetItemCount(), keyword);
  list->SetItemText(row, 1, countText);
}

CIndexBar* GetIndexPane() {
  return g_pIndexBar;
}
