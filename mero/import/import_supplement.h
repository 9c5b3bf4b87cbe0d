// CImportfelderganzung, the base of the supplement rules of an import
// field (the number range, search text and sign rules): the question every
// rule answers for one data row (Evaluate), and the part of the stored
// record that every rule shares (its own version 1 and the data note).
// A bare base entry gives no value for any row.
#pragma once

#include "mero/framework/entry_class.h"

#include <QString>
#include <QStringList>

class CArchive;

class CImportfelderganzung : public CPatternEntry {
  DECLARE_SERIAL(CImportfelderganzung)

 public:
  CImportfelderganzung();
  static const CEntryClassInfo& Info();

  // The rule's value for one row of the text file (its fields in file
  // order, column 1 the first); empty: no value, the next rule is asked.
  virtual QString Evaluate(const QStringList& row) const;

  QString GetDisplayName() const override { return QString(); }

  // Field n (1 for the first) of the row; empty for a column the row does
  // not have (0 or less, or beyond its last field).
  static QString RowField(const QStringList& row, int column);

 protected:
  explicit CImportfelderganzung(const CEntryClassInfo& info);

  // The stored items every rule writes before its own fields: the base's
  // version (1, the only one) with the data note, then the data note once
  // more (a reference to the note just written).
  enum StoredPart { kStoreBasePart = 1000, kStoreNoteAgain = 1001 };
  void SerializeCustom(CArchive& ar, int tag) override;
};
