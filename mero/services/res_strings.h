// The string table of the active resources: texts by number. The texts
// entered here (a language module, or callers until the resources are
// built) come first; then the built-in German texts of resource_text.h;
// then the string tables of the resource scripts (ui::FindResourceString:
// scripts added at run time, then those embedded from resources/strings/).
// Callers ask here only, whichever table holds the text.
#pragma once

#include <QString>
#include <map>

// The string resources that code in more than one place reads by name:
// the short weekday names of the calendar (Monday first, kStringMo + 0 to
// 6: "Mo" ... "So"), the full ones (kStringMontag + 0 to 6), and the names
// of the separators of the import and the export in the interface
// language.
enum : unsigned {
  kStringMo = 10008,
  kStringMi = kStringMo + 2,
  kStringFr = kStringMo + 4,
  kStringSa = kStringMo + 5,
  kStringSo = kStringMo + 6,
  kStringSemikolon = 10092,
  kStringTabulator = 10094,
  kStringKomma = 10121,
  kStringMontag = 10315,
};

// The text of the string resource; empty when there is none.
QString LoadResString(unsigned int id);

// Enters or replaces one text of the active table.
void SetResString(unsigned int id, const QString& text);

// Replaces the whole table of entered texts (a language module); an empty
// table leaves the built-in texts.
void SetResStringTable(std::map<unsigned int, QString> table);
