// The extra column (CZusatzspalte) of an import field: the text of one
// more column of the row with a fixed prefix in front of it, which the
// import field appends to its value on a line of its own. An extra column
// without a column number, or with one the row does not have, adds
// nothing.
#pragma once

#include "mero/framework/entry_class.h"

#include <QString>
#include <QStringList>

class CZusatzspalte : public CPatternEntry {
  DECLARE_SERIAL(CZusatzspalte)

 public:
  enum Field { kSpaltenname, kSpalte, kPrefix };
  // An extra column dropped or pasted on it goes to its import field,
  // right after it.
  enum : int { kChildZusatzspalte = 2 };

  CZusatzspalte();
  static const CEntryClassInfo& Info();

  QString GetSpaltenname() const { return GetTextField(kSpaltenname); }
  void SetSpaltenname(const QString& v) { SetTextField(kSpaltenname, v); }
  int GetSpalte() const { return GetIntField(kSpalte); }
  void SetSpalte(int v) { SetIntField(kSpalte, v); }
  QString GetPrefix() const { return GetTextField(kPrefix); }
  void SetPrefix(const QString& v) { SetTextField(kPrefix, v); }

  // The value for one row of the text file (its fields in file order,
  // column 1 the first): the prefix directly followed by the column's
  // text; empty when the extra column adds nothing.
  QString Evaluate(const QStringList& row) const;

  // The tree shows the class's name whatever the fields hold.
  QString GetDisplayName() const override;

  static CZusatzspalte* FromDataObject(const CEntryMimeData& data);
};
