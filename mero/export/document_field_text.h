// The text of a document's field as the export reads it (columns and
// conditions). The document entry answers its fields by name; the names it
// does not answer yet come from its typed fields here.
#pragma once

#include <QString>

class CTreeEntry;

QString DocumentFieldText(const CTreeEntry* entry, const QString& name);
