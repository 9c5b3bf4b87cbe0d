/*
 * Registers the messages pane as the target of new message lines and chooses the colours of its
 * rows.
 */
#include "mero/panes/messages_pane.h"

#include "mero/panes/pane_fill.h"

CMeldungListctrl::CMeldungListctrl(QWidget* parent) : CPaneListctrl(parent) {
  SetName(QStringLiteral("MeldungListctrl"));
}

CMeldungListctrl::~CMeldungListctrl() = default;

COLORREF CMeldungListctrl::GetRowColor(int row, DWORD_PTR data) const {
  // Tested before the missing entry, because a separator may have no entry either and would
  // otherwise turn red.
  if (GetItemText(row, 0) == QLatin1String("-")) return RGB(64, 255, 64);
  if (!data) return RGB(255, 64, 64);
  return CPaneListctrl::GetRowColor(row, data);
}

CMeldungBar::CMeldungBar(QWidget* parent) : CListPaneBar(parent) {}

CMeldungBar::~CMeldungBar() {
  // Another pane may have registered since; its registration must survive this one's end.
  if (GetMessagesPane() == this) SetMessagesPane(nullptr);
}

std::vector<CListPaneBar::Column> CMeldungBar::Columns() const {
  return {{10020, 80}, {10019, 304}, {10021, 144}};
}

bool CMeldungBar::CreateChildren() {
  SetMessagesPane(this);
  return true;
}
