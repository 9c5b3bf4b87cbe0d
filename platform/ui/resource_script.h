// The resource script: the text form of dialogs, menus, accelerators,
// toolbars, string tables and symbolic ids, one file per dialog or per
// group below resources/ (dialogs/, menus/, strings/). Files are UTF-8.
//
//   // comment to the end of the line
//   DEFINE ID_DATEI_NEU 32771            a symbolic id, usable where a number is
//
//   DIALOG 10368 "FehlerFenster"         id (number or symbol) and optional name
//   SIZE 380, 102                        in dialog units
//   CAPTION "FehlerFenster"
//   FONT 8, "MS Sans Serif"
//   STYLE CHILD                          optional: a form page
//   BEGIN
//     EDITTEXT      5502, "", 108, 18, 268, 13, AUTOHSCROLL
//     LTEXT         5501, "  Zeit:", 8, 18, 100, 13
//     PUSHBUTTON    IDCANCEL, "Abbrechen", 256, 80, 60, 14
//     DEFPUSHBUTTON IDOK, "Ok", 320, 80, 56, 14
//     CUSTOM        5600, "", 8, 80, 40, 14, TABSTOP, CLASS "CImageButton"
//   END
//
//   Control line: KIND id, "text", x, y, cx, cy [, STYLE | STYLE ...] [, CLASS "name"]
//   Kinds: LTEXT RTEXT CTEXT EDITTEXT PUSHBUTTON DEFPUSHBUTTON CHECKBOX
//   RADIOBUTTON GROUPBOX COMBOBOX LISTBOX LISTCONTROL TREECONTROL TABCONTROL
//   DATEPICKER SPIN PROGRESS CUSTOM. Controls are in tab order.
//
//   MENU 128 "Hauptmenue"
//   BEGIN
//     POPUP "&Datei"
//     BEGIN
//       MENUITEM "&Neu\tStrg+N", ID_DATEI_NEU
//       MENUITEM SEPARATOR
//       MENUITEM "&Beenden", 32772, GRAYED | CHECKED
//     END
//   END
//
//   ACCELERATORS 128
//   BEGIN
//     "Ctrl+N", ID_DATEI_NEU              Qt's portable key text
//     "N", ID_DATEI_NEU, VIRTKEY, CONTROL  or key plus CONTROL / SHIFT / ALT
//   END
//
//   TOOLBAR 128, 16, 15 [, "toolbar_bitmap"]
//   BEGIN
//     BUTTON ID_DATEI_NEU [, "Neu"] [, IMAGE 3]
//     SEPARATOR
//   END
//
//   STRINGTABLE
//   BEGIN
//     10156, "Paßwort und Paßwortwiederholung stimmen nicht überein"
//   END
//
// Strings are in double quotes; inside them "" or \" is a quote, \\ a
// backslash, \t a tab and \n a line break. IDOK, IDCANCEL, IDYES, IDNO,
// IDABORT, IDRETRY, IDIGNORE and IDC_STATIC are known symbols.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <optional>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/menu_template.h"

namespace ui {

// Symbolic ids (case-sensitive, as in C).
using SymbolTable = std::map<QString, long long>;

struct ResourceScript {
  std::vector<DialogTemplate> dialogs;
  std::vector<MenuTemplate> menus;
  std::vector<AcceleratorTable> accelerators;
  std::vector<ToolbarTemplate> toolbars;
  std::map<unsigned, QString> strings;
  SymbolTable symbols;  // the DEFINEs of this script
};

struct ScriptError {
  QString source;
  int line = 0;
  QString message;  // German, e.g. "unbekannte Steuerelementart „FOO“"

  // "source:line: message"
  QString ToString() const;
};

// Parses one script. known: symbols defined elsewhere (other files); the
// script's own DEFINEs may be used after their line. Stops at the first
// error: false, with the error filled.
bool ParseResourceScript(QStringView text, const QString& source, ResourceScript& result,
                         ScriptError& error, const SymbolTable& known = {});
// Only the DEFINE lines of a script (a first pass over several files, so
// that one file may use the ids of another).
bool CollectScriptSymbols(QStringView text, const QString& source, SymbolTable& symbols,
                          ScriptError& error);

// --- The program's resources ---------------------------------------------
// The scripts embedded from resources/ (every file of the kinds "dialogs",
// "menus" and "strings") and the scripts added at run time. Added scripts
// come first, so a language module or a test can replace a template. The
// embedded scripts are parsed once, on the first lookup; a file that does
// not parse is left out and its error is kept.

const DialogTemplate* FindDialogTemplate(int id);
const DialogTemplate* FindDialogTemplate(QStringView name);
const MenuTemplate* FindMenuTemplate(int id);
const AcceleratorTable* FindAcceleratorTable(int id);
const ToolbarTemplate* FindToolbarTemplate(int id);
std::optional<QString> FindResourceString(unsigned id);
// The value of a symbolic id of any script; nullopt when unknown.
std::optional<long long> FindResourceSymbol(QStringView name);

// Adds a script's resources in front of the embedded ones. False, with the
// error, when it does not parse (nothing of it is added then).
bool AddResourceScript(QStringView text, const QString& source, ScriptError* error = nullptr);
// Drops every script added with AddResourceScript (tests).
void ClearAddedResourceScripts();
// The errors of embedded scripts that did not parse (empty when all did).
std::vector<ScriptError> EmbeddedScriptErrors();

// A bitmap of the "bitmaps" resources by number or name ("565" finds
// "565.png" or "565.bmp"); a null image when there is none.
QImage LoadBitmapResource(QStringView name);
QImage LoadBitmapResource(int id);

}  // namespace ui
