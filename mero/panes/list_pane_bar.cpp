/*
 * Provides the common frame of the list panes: a widget that creates its list, sets up the columns
 * and keeps the layout in step with its size. Create drives the hooks of the derived pane in a
 * fixed order: CreateChildren, then MakeList and ListRect, then Columns. The list itself reports
 * its name when it gets the focus and passes a left double click on to ShowPaneEntry.
 */
#include "mero/panes/list_pane_bar.h"

#include "mero/panes/list_pane_host.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/res_strings.h"
#include "platform/ui/dialog_builder.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// --- CPaneListctrl ----------------------------------------------------------

CPaneListctrl::CPaneListctrl(QWidget* parent) : CTreeEntryListctrl(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::StrongFocus);
}

CPaneListctrl::~CPaneListctrl() = default;

int CPaneListctrl::GetFirstSelectedRow() const {
  // Stays -1 when nothing is selected. The lowest row is searched for because the selection is not
  // promised to come in row order.
  int first = -1;
  for (const QTreeWidgetItem* item : selectedItems()) {
    const int row = indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    if (row >= 0 && (first < 0 || row < first)) first = row;
  }
  return first;
}

void CPaneListctrl::OnDoubleClick() {
  ShowPaneEntry(*this);
}

void CPaneListctrl::mouseDoubleClickEvent(QMouseEvent* event) {
  CTreeEntryListctrl::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) OnDoubleClick();
}

void CPaneListctrl::focusInEvent(QFocusEvent* event) {
  CTreeEntryListctrl::focusInEvent(event);
  // A list without a name reports nothing, so the key noted before stays in force.
  if (!m_strName.isEmpty()) Host().NoteFieldKey(m_strName);
}

// --- CListPaneBar -------------------------------------------------------------

CListPaneBar::CListPaneBar(QWidget* parent) : QWidget(parent) {}

CListPaneBar::~CListPaneBar() = default;

bool CListPaneBar::Create() {
  if (!CreateChildren()) return false;
  // Calling Create again keeps the existing list, and the column flag below keeps the columns from
  // being inserted twice.
  if (!m_pList) {
    m_pList = MakeList();
    if (!m_pList) return false;
    m_pList->setParent(this);
    m_pList->setObjectName(QStringLiteral("List-%1").arg(kListId));
    m_pList->setGeometry(ListRect(size()));
    m_pList->show();
  }
  if (m_nColumnsCreated) return true;
  m_pList->SetHighlightMode(2);
  // The widths are meant for the panes' small font, whose characters are
  // 6 pixels wide on average; a wider font widens them alike, so that a
  // date still fits its column.
  const int charWidth =
      std::max(int(kDesignCharWidth), ui::DialogBaseUnits(m_pList->font()).width());
  const std::vector<Column> columns = Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    const int column = static_cast<int>(i);
    // Multiplied before dividing to keep the precision: a width of 88 at 8 pixels per character
    // gives 704 / 6 = 117. Narrower fonts do not shrink it, since charWidth starts at the design
    // width.
    m_pList->InsertColumn(column, LoadResString(columns[i].titleId), CListCtrlEx::LVCFMT_LEFT,
                          columns[i].width * charWidth / kDesignCharWidth);
  }
  // One sort type per column, so that clicks on the header sort without regard to case.
  const std::vector<BYTE> types(columns.size(), LVEX_NOCASE);
  m_pList->SetColumnSortTypes(types.data(), static_cast<int>(types.size()));
  m_pList->EnableHeaderSort(TRUE);
  m_nColumnsCreated = 1;
  return true;
}

void CListPaneBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  // Black shows wherever the children leave a gap, such as the line between a field and the list.
  painter.fillRect(rect(), Qt::black);
}

void CListPaneBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren(event->size());
  // A resize can come before Create has made the list.
  if (m_pList) m_pList->setGeometry(ListRect(event->size()));
}
