// The context menu of an entry class as data: items with command id, text
// and enabled state. The user interface builds its popup from it and hands
// the chosen command back to the entry's OnCommand. Each entry class has
// one menu object, made from its menu template when first asked and kept
// for the rest of the run. (What an entry's update handler sets is the
// framework's ui::CCmdUI.)
#pragma once

#include "platform/win/win_types.h"

#include <QString>

#include <vector>

struct CEntryMenuItem {
  UINT id = 0;  // 0: separator
  QString text;
  bool enabled = true;
};

class CEntryMenu {
 public:
  CEntryMenu() = default;
  explicit CEntryMenu(std::vector<CEntryMenuItem> items) : m_items(std::move(items)) {}

  const std::vector<CEntryMenuItem>& GetItems() const { return m_items; }
  // Index of the first item with the id, or -1.
  int FindItem(UINT id) const;
  bool HasItem(UINT id) const { return FindItem(id) >= 0; }
  // Removes every item with the id; answers whether one was there.
  bool RemoveItem(UINT id);
  // Removes every item whose id lies in first..last.
  void RemoveRange(UINT first, UINT last);
  // Enables or greys the items with the id; false when there is none.
  bool EnableItem(UINT id, bool enabled);
  // Inserts before the first item with beforeId (at the end without one).
  void InsertBefore(UINT beforeId, CEntryMenuItem item);

 private:
  std::vector<CEntryMenuItem> m_items;
};
