// The string table of the active resources: texts by number. The texts
// entered here (a language module, or callers until the resources are
// built) come first; then the built-in German texts of resource_text.h;
// then the string tables of the resource scripts (ui::FindResourceString:
// scripts added at run time, then those embedded from resources/strings/).
// Callers ask here only, whichever table holds the text.
#pragma once

#include <QString>
#include <map>

// The text of the string resource; empty when there is none.
QString LoadResString(unsigned int id);

// Enters or replaces one text of the active table.
void SetResString(unsigned int id, const QString& text);

// Replaces the whole table of entered texts (a language module); an empty
// table leaves the built-in texts.
void SetResStringTable(std::map<unsigned int, QString> table);
