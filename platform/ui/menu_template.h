// Menus, accelerator tables and toolbars as data, read from the resource
// script (resource_script.h) and built into Qt menus, shortcuts and
// toolbars by commands.h.
#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

namespace ui {

struct MenuItemTemplate {
  enum class Kind { Command, Separator, Popup };
  Kind kind = Kind::Command;
  // The item text; "&" marks the mnemonic and "\t" starts the shortcut
  // text shown at the right ("&Öffnen...\tStrg+O").
  QString text;
  unsigned id = 0;  // commands only
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItemTemplate> items;  // popups only
};

struct MenuTemplate {
  int id = 0;
  QString name;
  // The top level: popups for a menu bar; a context menu is the first
  // popup's items (as the framework loads a menu and shows its sub-menu 0).
  std::vector<MenuItemTemplate> items;
  QString source;
  int line = 0;
};

struct AcceleratorEntry {
  QKeySequence key;
  unsigned id = 0;
};

struct AcceleratorTable {
  int id = 0;
  QString name;
  std::vector<AcceleratorEntry> entries;
  QString source;
  int line = 0;
};

struct ToolbarButtonTemplate {
  unsigned id = 0;  // 0: separator
  QString text;     // tool tip (empty: the command's menu text)
  int image = -1;   // index into the toolbar's image strip; -1: the button's position
};

struct ToolbarTemplate {
  int id = 0;
  QString name;
  int buttonWidth = 16;  // pixels of one image in the strip
  int buttonHeight = 15;
  QString bitmap;  // image strip (a "bitmaps" resource); empty: text buttons
  std::vector<ToolbarButtonTemplate> buttons;
  QString source;
  int line = 0;
};

}  // namespace ui
