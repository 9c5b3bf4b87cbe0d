/*
 * Edits the items of a context menu in one vector, matched by command id: lookup and insertion go
 * by the first match, while removal and enabling reach every item with the id.
 */
#include "mero/framework/entry_menu.h"

#include <algorithm>

int CEntryMenu::FindItem(UINT id) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i].id == id) return static_cast<int>(i);
  return -1;
}

bool CEntryMenu::RemoveItem(UINT id) {
  const size_t before = m_items.size();
  std::erase_if(m_items, [id](const CEntryMenuItem& item) { return item.id == id; });
  return m_items.size() != before;
}

void CEntryMenu::RemoveRange(UINT first, UINT last) {
  // Id 0 marks a separator and is left alone, so a range such as 0..100 does not strip the
  // separators.
  std::erase_if(m_items, [=](const CEntryMenuItem& item) {
    return item.id != 0 && item.id >= first && item.id <= last;
  });
}

bool CEntryMenu::EnableItem(UINT id, bool enabled) {
  bool found = false;
  for (CEntryMenuItem& item : m_items) {
    if (item.id != id) continue;
    item.enabled = enabled;
    found = true;
  }
  return found;
}

void CEntryMenu::InsertBefore(UINT beforeId, CEntryMenuItem item) {
  const int index = FindItem(beforeId);
  if (index < 0)
    m_items.push_back(std::move(item));
  else
    m_items.insert(m_items.begin() + index, std::move(item));
}
