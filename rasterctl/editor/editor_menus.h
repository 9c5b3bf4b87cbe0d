// The editor's menus "&Datei", "&Bearbeiten", "&Raster", "&Vektor",
// "&Ansicht", "&Zeichnen" and "&Optionen" as tables of their items in menu order: the
// item's object name, caption, shortcut, help context and the submenu it
// stands in. What an item does is its row of the command table
// (command_table.h); an item that no row names is a submenu, which the
// items naming it as their parent fill. The main frame of the raster
// program shows them for its current editor.
#pragma once

#include <QKeySequence>

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;
class TForm2;

enum class TEditorMenu : uint8_t { File, Edit, Raster, Vector, View, Drawing, Options };

// One item: its object name (null: a separator), caption, shortcut, help
// context and parent submenu (null: the menu itself). The hint is the
// caption without "&", after the parent's caption.
struct TEditorMenuItem {
  const char* Name;
  const char* Caption;
  QKeySequence Shortcut;
  int32_t Help;
  const char* Parent;
};

const char* EditorMenuCaption(TEditorMenu menu);
const std::vector<TEditorMenuItem>& EditorMenuItems(TEditorMenu menu);
// The menu's items into `menu`, each running its command on the editor
// that `editor` answers when the item is chosen (nothing without one).
// The commands' actions carry the property "EditorCommand".
void AddEditorMenu(QMenu& menu, TEditorMenu which, const std::function<TForm2*()>& editor);
// The editor's menus, in their order.
const std::vector<TEditorMenu>& EditorMenus();
