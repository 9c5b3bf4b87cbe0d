/*
 * Holds the editor's menus as static tables and builds Qt menus from them. AddEditorMenu walks one
 * table from top to bottom and asks the command table about each named item: an item with a
 * command becomes an action, one without becomes a submenu for later rows to fill. A parent row
 * must therefore stand before its children. The editor is looked up when an action is triggered,
 * not when the menu is built, so one menu can serve changing editors.
 */
#include "rasterctl/editor/editor_menus.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <map>
#include <stdexcept>
#include <string>

#include "rasterctl/editor/command_table.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/tool_palette.h"

namespace {

// Stands for "no shortcut". It must be defined before kSeparator, which copies it during static
// initialisation.
const QKeySequence kNone;
// The null name is what AddEditorMenu recognises as a separator; the null parent puts the line
// into the menu itself.
const TEditorMenuItem kSeparator{nullptr, nullptr, kNone, 0, nullptr};

// Like the other tables, this one is built on the first call and lives until the program ends, so
// callers may keep the reference. Row order is menu order, and the first string of a row is the
// key by which its command is found.
const std::vector<TEditorMenuItem>& FileItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Export1", "&Export Raster...", kNone, 1040, nullptr},
      kSeparator,
      {"Vektorenladen1", "Vektoren laden...", kNone, 1045, nullptr},
      {"Vektorenspeichern1", "Vektoren speichern...", kNone, 1046, nullptr},
      {"ExportDXF1", "Export D&XF...", kNone, 1050, nullptr},
      kSeparator,
      {"Drucken1", "&Drucken...", QKeySequence(Qt::CTRL | Qt::Key_P), 1060, nullptr},
  };
  return items;
}

// Rows with a last string belong to the submenu of that name: "EinfuegenTeilraster1" goes under
// "Einfuegen1". The parent names must match exactly, and the parent rows must have no command of
// their own, or the lookup of the submenu fails.
const std::vector<TEditorMenuItem>& EditItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Undo1", "&Rückgängig", QKeySequence(Qt::ALT | Qt::Key_Backspace), 2010, nullptr},
      {"Wiederholen1", "&Wiederholen", QKeySequence(Qt::Key_F5), 2020, nullptr},
      kSeparator,
      {"Ausschneiden1", "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X), 2030, nullptr},
      {"Kopieren1", "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C), 2040, nullptr},
      {"Einfuegen1", "&Einfügen", kNone, 2050, nullptr},
      {"EinfuegenTeilraster1", "als &Teilraster", QKeySequence(Qt::CTRL | Qt::Key_V), 2050,
       "Einfuegen1"},
      {"EinfuegenNeuesFenster1", "in &neues Fenster", QKeySequence(Qt::CTRL | Qt::Key_F), 2050,
       "Einfuegen1"},
      {"Loeschen1", "&Löschen", QKeySequence(Qt::Key_Delete), 2060, nullptr},
      kSeparator,
      {"KopierenIn1", "Kopieren &in", kNone, 2070, nullptr},
      {"KopierendiesesFenster1", "&dieses Fenster", kNone, 2070, "KopierenIn1"},
      {"KopierenneuesFenster1", "&neues Fenster", kNone, 2070, "KopierenIn1"},
      {"Kopierennach1", "Kopieren &nach...", kNone, 2080, nullptr},
      {"Einfuegenaus1", "Einfügen a&us...", kNone, 2090, nullptr},
      kSeparator,
      {"Teilrastererzeugen1", "&Teilraster erzeugen", kNone, 2100, nullptr},
      {"TeilrasterLoeschen1", "Teilraster erzeugen + L&öschen", kNone, 2105, nullptr},
      {"TeilrasterUebernehmen1", "Teilraster &übernehmen", kNone, 2110, nullptr},
      {"TeilrasterUeberEntfernen1", "Teilraster ü&bernehmen + entfernen", kNone, 2115, nullptr},
      {"Teilrasterentfernen1", "Teilraster ent&fernen", QKeySequence(Qt::CTRL | Qt::Key_Delete),
       2120, nullptr},
      kSeparator,
      {"Allesmarkieren1", "Alle&s markieren", QKeySequence(Qt::CTRL | Qt::Key_A), 2140, nullptr},
      {"LetzteMarkierung1", "Let&zte Markierung setzen", QKeySequence(Qt::CTRL | Qt::Key_L), 2150,
       nullptr},
      {"Markierungloeschen1", "Markierung lös&chen", kNone, 2160, nullptr},
      {"SpezielleMarkierung1", "Papierformat &ändern", kNone, 2165, nullptr},
      {"ShrinkBorders1", "&Shrink Borders...", kNone, 2165, "SpezielleMarkierung1"},
      {"Standardformate1", "S&tandardformate...", kNone, 2165, "SpezielleMarkierung1"},
      {"MessenP1", "&Messen/Polylinie", QKeySequence(Qt::CTRL | Qt::Key_M), 2170, nullptr},
  };
  return items;
}

// Several submenus contain an item captioned "Start", and "Fleckenentfernen1" has two. The object
// name, not the caption, decides which command runs, so names have to stay distinct while captions
// may repeat.
const std::vector<TEditorMenuItem>& RasterItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Invertieren1", "&Invertieren", kNone, 3010, nullptr},
      {"Faerben1", "F&ärben", kNone, 3020, nullptr},
      {"FaerbenSchwarz1", "&schwarz", kNone, 3020, "Faerben1"},
      {"FaerbenWeiss1", "&weiß", kNone, 3020, "Faerben1"},
      {"Spiegeln1", "&Spiegeln", kNone, 3030, nullptr},
      {"HorizontaleAchse1", "&Horizontale Achse", kNone, 3030, "Spiegeln1"},
      {"VertikaleAchse1", "&Vertikale Achse", kNone, 3030, "Spiegeln1"},
      {"Drehen1", "&Drehen", kNone, 3040, nullptr},
      {"N90Gradlinks1", "90 Grad &links", kNone, 3040, "Drehen1"},
      {"N90Gradrechts1", "90 Grad &rechts", kNone, 3040, "Drehen1"},
      {"N180Grad1", "&180 Grad", kNone, 3040, "Drehen1"},
      {"beliebigerWinkel1", "&beliebiger Winkel...", kNone, 3040, "Drehen1"},
      {"Skalieren1", "Skalie&ren...", kNone, 3045, nullptr},
      {"Ausrichten1", "Ausric&hten...", kNone, 3050, nullptr},
      {"AutoAusrichten1", "Auto-Ausrichten", QKeySequence(Qt::Key_F2), 3055, nullptr},
      {"Zusammenfuegen1", "Zusammenf&ügen...", kNone, 3060, nullptr},
      kSeparator,
      {"Filtern1", "&Filtern", kNone, 3070, nullptr},
      {"Filternfein1", "&fein", QKeySequence(Qt::Key_F3), 3070, "Filtern1"},
      {"Filterngrob1", "&grob", QKeySequence(Qt::Key_F4), 3070, "Filtern1"},
      {"Fleckenentfernen1", "Fle&cken entfernen", kNone, 3080, nullptr},
      {"SchwarzeFleckenStart1", "Start", kNone, 3080, "Fleckenentfernen1"},
      {"WeisseFleckenStart1", "Start", kNone, 3080, "Fleckenentfernen1"},
      {"FleckenGroesse1", "Flecken&größe...", kNone, 3080, "Fleckenentfernen1"},
      {"Abschliessen1", "&Abschließen", kNone, 3090, nullptr},
      {"Abschliessenfein1", "&fein", kNone, 3090, "Abschliessen1"},
      {"Abschliessengrob1", "&grob", kNone, 3090, "Abschliessen1"},
      {"Erosion1", "&Erosion", kNone, 3100, nullptr},
      {"ErosionStart1", "Start", kNone, 3100, "Erosion1"},
      {"ErosionSchritte1", "&Anzahl der Schritte...", kNone, 3100, "Erosion1"},
      {"Dilatation1", "Dilatatio&n", kNone, 3110, nullptr},
      {"DilatationStart1", "Start", kNone, 3110, "Dilatation1"},
      {"DilatationSchritte1", "&Anzahl der Schritte...", kNone, 3110, "Dilatation1"},
      {"Konturenbilden1", "&Konturen bilden", kNone, 3120, nullptr},
      {"KonturenStart1", "Start", kNone, 3120, "Konturenbilden1"},
      {"KonturenSchritte1", "&Anzahl der Schritte...", kNone, 3120, "Konturenbilden1"},
      {"Kalibrieren1", "Kalibrieren...", QKeySequence(Qt::Key_F8), 3125, nullptr},
      {"AutoKalibrieren1", "Auto-Kalibrieren...", QKeySequence(Qt::CTRL | Qt::Key_F2), 3126,
       nullptr},
      kSeparator,
      {"Farbenreduzieren1", "Far&ben reduzieren...", kNone, 3130, nullptr},
      {"FarbtiefeAendern1", "Farb&tiefe ändern", kNone, 3135, nullptr},
      {"Farben01", "&Schwarz/Weiß", kNone, 3135, "FarbtiefeAendern1"},
      {"Farben08", "&256 Farben", kNone, 3135, "FarbtiefeAendern1"},
      {"Farben24", "&16 M Farben", kNone, 3135, "FarbtiefeAendern1"},
      {"Graustufenbild1", "&Graustufenbild", kNone, 3140, nullptr},
      kSeparator,
      {"Info1", "Rasterinf&o...", kNone, 3150, nullptr},
  };
  return items;
}

// No row here names a parent, so the whole menu is one level deep.
const std::vector<TEditorMenuItem>& VectorItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Vektorisieren1", "&Vektorisieren", QKeySequence(Qt::Key_F9), 4010, nullptr},
      {"OptionenVektorisierung1", "Optio&nen Vektorisierung...", kNone, 4013, nullptr},
      {"OptionenOCR1", "Optionen O&CR...", kNone, 4015, nullptr},
      {"AlleVektorenloeschen1", "&Alle Vektoren löschen", QKeySequence(Qt::ALT | Qt::Key_F9), 4020,
       nullptr},
      {"Vektorinfo1", "Vektorinf&o...", kNone, 4030, nullptr},
      kSeparator,
      {"Textmodus1", "&Textmodus", QKeySequence(Qt::CTRL | Qt::Key_T), 4040, nullptr},
      kSeparator,
      {"Digitalisieren1", "&Digitalisieren...", QKeySequence(Qt::Key_F7), 4050, nullptr},
  };
  return items;
}

// "Werkzeugkasten1a" shares its caption with "Werkzeugkasten1" of the drawing menu; the differing
// names keep their command lookups apart.
const std::vector<TEditorMenuItem>& ViewItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"ZoomAbbrechen1", "&Zoom abbrechen", kNone, 5010, nullptr},
      {"ZoomPlus1", "Zoom &Plus", kNone, 5020, nullptr},
      {"ZoomMinus1", "Zoom &Minus", kNone, 5030, nullptr},
      {"ZoomFenster1", "Zoom &Fenster", kNone, 5040, nullptr},
      {"ZoomXY1", "Zoom &X : Y", kNone, 5050, nullptr},
      {"XYZoomen1", "&Zoomen", kNone, 5050, "ZoomXY1"},
      {"XYsetzen1", "X : Y &setzen...", kNone, 5050, "ZoomXY1"},
      {"ZoomGrenzen1", "Zoom &Grenzen", kNone, 5060, nullptr},
      {"ZoomGrenzenT_1", "&Total", kNone, 5060, "ZoomGrenzen1"},
      {"ZoomGrenzenB_1", "&Breite", kNone, 5060, "ZoomGrenzen1"},
      {"ZoomGrenzenH_1", "&Höhe", kNone, 5060, "ZoomGrenzen1"},
      {"VorherigeAnsicht1", "Vor&herige Ansicht", kNone, 5070, nullptr},
      {"Neuzeichnen1", "&Neu zeichnen", QKeySequence(Qt::CTRL | Qt::Key_W), 5080, nullptr},
      kSeparator,
      {"DarstellungTeilraster1", "Darstellung &Teilraster", kNone, 5090, nullptr},
      {"TeilrasterTransparent1", "&transparent", kNone, 5090, "DarstellungTeilraster1"},
      {"TeilrasterOben1", "&oben", kNone, 5090, "DarstellungTeilraster1"},
      {"TeilrasterUnten1", "&unten", kNone, 5090, "DarstellungTeilraster1"},
      {"Schnittvertikal1", "Schnitt &vertikal", kNone, 5090, "DarstellungTeilraster1"},
      {"Schnitthorizontal1", "Schnitt &horizontal", kNone, 5090, "DarstellungTeilraster1"},
      {"Schnittschraeg1", "Schnitt &schräg", kNone, 5090, "DarstellungTeilraster1"},
      {"Rasteranzeigen1", "&Raster anzeigen", kNone, 5100, nullptr},
      {"Vektorenanzeigen1", "&Vektoren anzeigen", kNone, 5110, nullptr},
      {"Punkteanzeigen1", "Pun&kte anzeigen", kNone, 5115, nullptr},
      {"Kleinetexte1", "Kleine Te&xte", kNone, 5117, nullptr},
      kSeparator,
      {"Werkzeugkasten1a", "&Werkzeugkasten", kNone, 5120, nullptr},
      {"Uebersichtsfenster1", "&Übersichtsfenster/Lupe", kNone, 5130, nullptr},
  };
  return items;
}

// The caption of "Stiftfarbe1" is just its starting text. AddEditorMenu finds the action by this
// name and rewrites the text whenever the menu is about to open, so renaming the row means
// changing that search as well.
const std::vector<TEditorMenuItem>& DrawingItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Werkzeugkasten1", "&Werkzeugkasten", kNone, 6010, nullptr},
      {"Konstruktionspunkte1", "&Konstruktionspunkte", kNone, 6020, nullptr},
      kSeparator,
      {"Markierer1", "&Markierer", kNone, 6030, nullptr},
      {"Stift1", "&Stift", kNone, 6040, nullptr},
      {"Radier1", "&Radiergummi", kNone, 6050, nullptr},
      kSeparator,
      {"Stiftbreite1", "Stift- und Radier&breite...", kNone, 6060, nullptr},
      {"Stiftfarbe1", "Stift&farbe: weiß", kNone, 6070, nullptr},
  };
  return items;
}

const std::vector<TEditorMenuItem>& OptionItems() {
  static const std::vector<TEditorMenuItem> items = {
      {"Masseinheit1", "&Maßeinheit...", kNone, 7010, nullptr},
      {"Ursprung1", "&Ursprung...", kNone, 7015, nullptr},
      {"DPI1", "&DPI...", kNone, 7020, nullptr},
      {"GeoRef1", "&GeoRef...", kNone, 7030, nullptr},
  };
  return items;
}

}  // namespace

// The "&" marks the access key, as in the item captions. A value outside the enumeration gives an
// empty caption, whereas EditorMenuItems throws for it.
const char* EditorMenuCaption(TEditorMenu menu) {
  switch (menu) {
    case TEditorMenu::File:
      return "&Datei";
    case TEditorMenu::Edit:
      return "&Bearbeiten";
    case TEditorMenu::Raster:
      return "&Raster";
    case TEditorMenu::Vector:
      return "&Vektor";
    case TEditorMenu::View:
      return "&Ansicht";
    case TEditorMenu::Drawing:
      return "&Zeichnen";
    case TEditorMenu::Options:
      return "&Optionen";
  }
  return "";
}

// A new menu needs a case here and in EditorMenuCaption as well as an entry in EditorMenus.
const std::vector<TEditorMenuItem>& EditorMenuItems(TEditorMenu menu) {
  switch (menu) {
    case TEditorMenu::File:
      return FileItems();
    case TEditorMenu::Edit:
      return EditItems();
    case TEditorMenu::Raster:
      return RasterItems();
    case TEditorMenu::Vector:
      return VectorItems();
    case TEditorMenu::View:
      return ViewItems();
    case TEditorMenu::Drawing:
      return DrawingItems();
    case TEditorMenu::Options:
      return OptionItems();
  }
  // There is no table to return a reference to, so an unknown value ends in an exception.
  throw std::logic_error("unknown editor menu");
}

const std::vector<TEditorMenu>& EditorMenus() {
  static const std::vector<TEditorMenu> menus = {
      TEditorMenu::File, TEditorMenu::Edit,    TEditorMenu::Raster, TEditorMenu::Vector,
      TEditorMenu::View, TEditorMenu::Drawing, TEditorMenu::Options};
  return menus;
}

// Builds the menu in one pass. The two maps remember the submenus made so far, by object name: one
// holds the menu to add to, the other the plain caption for the hints of its children.
void AddEditorMenu(QMenu& menu, TEditorMenu which, const std::function<TForm2*()>& editor) {
  std::map<std::string, QMenu*> submenus;
  std::map<std::string, QString> parents;
  for (const TEditorMenuItem& item : EditorMenuItems(which)) {
    QMenu* target = &menu;
    QString hint;
    if (item.Parent) {
      // Throws std::out_of_range when the parent has not been added yet, or when it has a command
      // and so was added as an action.
      target = submenus.at(item.Parent);
      // For "N90Gradlinks1" the hint starts with "Drehen " and ends as "Drehen 90 Grad links".
      hint = parents.at(item.Parent) + QLatin1Char(' ');
    }
    // Checked after the parent, so a separator row that names a parent would land in that submenu.
    // It has no caption or action, hence the early continue.
    if (!item.Name) {
      target->addSeparator();
      continue;
    }
    // The captions contain umlauts and are read as UTF-8; the object names are plain ASCII, for
    // which Latin-1 is enough.
    const QString caption = QString::fromUtf8(item.Caption);
    // remove() changes the string it is called on, so it works on a copy and the caption keeps its
    // "&" for the menu.
    hint += QString(caption).remove(QLatin1Char('&'));
    QAction* action = nullptr;
    if (const TEditorCommand* command = EditorCommandOfItem(item.Name)) {
      action = target->addAction(caption);
      action->setShortcut(item.Shortcut);
      action->setProperty("EditorCommand", true);
      // The function is copied out of the row, so the connection below does not depend on the
      // pointer to the command.
      const TEditorRun run = command->Run;
      // The lambda keeps its own copy of the lookup, because the caller's may be gone by the time
      // an item is chosen. With the menu as context, the connection ends when the menu is
      // destroyed.
      QObject::connect(action, &QAction::triggered, &menu, [editor, run] {
        // Both an empty lookup function and a lookup that answers null make the item do nothing.
        if (TForm2* e = editor ? editor() : nullptr) run(*e);
      });
    } else {
      QMenu* sub = target->addMenu(caption);
      sub->setObjectName(QString::fromLatin1(item.Name));
      // Registered at once so that the rows that follow can find it as their parent.
      submenus[item.Name] = sub;
      // Stores the submenu's own caption, not its full hint. A third level would show just its
      // direct parent in the hint; the tables here go no deeper than two.
      parents[item.Name] = QString(caption).remove(QLatin1Char('&'));
      // A submenu is represented by its menu action, so the name, hint and help context below are
      // set the same way for both kinds of item.
      action = sub->menuAction();
    }
    action->setObjectName(QString::fromLatin1(item.Name));
    action->setStatusTip(hint);
    action->setProperty("HelpContext", item.Help);
  }
  // The pen colour can change between two openings of the menu, so the text is chosen on
  // aboutToShow and not once while building.
  if (which == TEditorMenu::Drawing) {
    // The pen colour's caption names the colour the command switches to.
    if (auto* colour = menu.findChild<QAction*>(QStringLiteral("Stiftfarbe1")))
      QObject::connect(&menu, &QMenu::aboutToShow, colour, [colour] {
        // Pen colour 0 offers "weiß" as the next colour, any other value offers "schwarz".
        colour->setText(PenColor() == 0 ? QStringLiteral("Stift&farbe: weiß")
                                        : QStringLiteral("Stift&farbe: schwarz"));
      });
  }
}
