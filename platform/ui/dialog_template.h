// Dialog resources as data: a dialog (or form page) template with its id,
// name, caption, font, size in dialog units and its controls in tab order.
// Templates are written in the resource script format of resource_script.h
// and turned into windows by dialog_builder.h.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace ui {

// The answers of dialogs and message boxes, and the ids of the standard
// buttons: a push button with id 1 ends a dialog with OK, id 2 with Cancel.
enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDC_STATIC = -1,  // labels that code never asks for
};

enum class ControlKind {
  Static,         // LTEXT (RTEXT, CTEXT set the alignment style)
  Edit,           // EDITTEXT
  PushButton,     // PUSHBUTTON
  DefPushButton,  // DEFPUSHBUTTON
  CheckBox,       // CHECKBOX
  RadioButton,    // RADIOBUTTON
  GroupBox,       // GROUPBOX
  ComboBox,       // COMBOBOX
  ListBox,        // LISTBOX
  ListControl,    // LISTCONTROL (a list with columns)
  TreeControl,    // TREECONTROL
  TabControl,     // TABCONTROL (its pages' controls are siblings on top of it)
  DatePicker,     // DATEPICKER
  Spin,           // SPIN (up/down arrows)
  Progress,       // PROGRESS
  Custom,         // CUSTOM with CLASS "name" (see RegisterControlClass)
};

// The keyword of a kind in the script ("EDITTEXT"), and back.
QString ControlKindKeyword(ControlKind kind);
bool ControlKindFromKeyword(QStringView keyword, ControlKind& kind);

// Control styles, combined with "|" in the script by these names. Each
// applies only to the kinds named in resource_script.cpp's style table.
namespace style {
enum : std::uint64_t {
  TABSTOP = 1ull << 0,  // every control but labels, group boxes and bars stops by default
  NOTABSTOP = 1ull << 1,
  GROUP = 1ull << 2,  // starts a group (radio buttons exchange their index per group)
  DISABLED = 1ull << 3,
  HIDDEN = 1ull << 4,
  BORDER = 1ull << 5,
  VSCROLL = 1ull << 6,
  HSCROLL = 1ull << 7,
  LEFT = 1ull << 8,
  RIGHT = 1ull << 9,
  CENTER = 1ull << 10,
  SUNKEN = 1ull << 11,
  NOPREFIX = 1ull << 12,  // "&" is shown, not a mnemonic
  NOTIFY = 1ull << 13,
  AUTOHSCROLL = 1ull << 14,
  AUTOVSCROLL = 1ull << 15,
  MULTILINE = 1ull << 16,
  WANTRETURN = 1ull << 17,
  READONLY = 1ull << 18,
  PASSWORD = 1ull << 19,
  NUMBER = 1ull << 20,
  UPPERCASE = 1ull << 21,
  LOWERCASE = 1ull << 22,
  TRISTATE = 1ull << 23,
  PUSHLIKE = 1ull << 24,
  FLAT = 1ull << 25,
  OWNERDRAW = 1ull << 26,
  DROPDOWN = 1ull << 27,      // combo box with an edit
  DROPDOWNLIST = 1ull << 28,  // combo box without an edit
  SIMPLE = 1ull << 29,
  SORT = 1ull << 30,
  MULTIPLESEL = 1ull << 31,
  EXTENDEDSEL = 1ull << 32,
  REPORT = 1ull << 33,
  ICON = 1ull << 34,
  SMALLICON = 1ull << 35,
  LIST = 1ull << 36,
  SINGLESEL = 1ull << 37,
  SHOWSELALWAYS = 1ull << 38,
  NOSORTHEADER = 1ull << 39,
  NOCOLUMNHEADER = 1ull << 40,
  EDITLABELS = 1ull << 41,
  CHECKBOXES = 1ull << 42,
  FULLROWSELECT = 1ull << 43,
  HASBUTTONS = 1ull << 44,
  HASLINES = 1ull << 45,
  LINESATROOT = 1ull << 46,
  SHORTDATE = 1ull << 47,
  LONGDATE = 1ull << 48,
  TIMEFORMAT = 1ull << 49,
  SHOWNONE = 1ull << 50,
  UPDOWN = 1ull << 51,
  ALIGNRIGHT = 1ull << 52,
  ALIGNLEFT = 1ull << 53,
  AUTOBUDDY = 1ull << 54,
  SETBUDDYINT = 1ull << 55,
  ARROWKEYS = 1ull << 56,
  HORZ = 1ull << 57,
  SMOOTH = 1ull << 58,
  VERTICAL = 1ull << 59,
  NOINTEGRALHEIGHT = 1ull << 60,
};
}  // namespace style

struct ControlTemplate {
  int id = IDC_STATIC;
  ControlKind kind = ControlKind::Static;
  QString text;
  // Position and size in dialog units.
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::uint64_t styles = 0;
  QString className;  // CUSTOM controls only
  int line = 0;       // line in the script, for messages

  bool Has(std::uint64_t s) const { return (styles & s) != 0; }
  // Whether the control takes part in the tab order (its kind's default,
  // changed by TABSTOP / NOTABSTOP).
  bool IsTabStop() const;
};

struct DialogTemplate {
  int id = 0;
  QString name;     // the resource's name (may be empty)
  QString caption;  // the window title
  int fontSize = 8;
  QString fontName = QStringLiteral("MS Sans Serif");
  // Size in dialog units.
  int cx = 0;
  int cy = 0;
  bool child = false;                     // STYLE CHILD: a form page or a page inside a window
  std::vector<ControlTemplate> controls;  // in tab order
  QString source;                         // script the template came from
  int line = 0;

  // The first control with the id; null when none.
  const ControlTemplate* FindControl(int id) const;
};

}  // namespace ui
