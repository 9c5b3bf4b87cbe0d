// CImportfelderganzung, the base of the supplement rules of an import
// field (the number range, search text and sign rules, on CColumnRule): the question every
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

  // Rules dropped or pasted on a rule go to its import field, right after
  // it (the child-type positions every rule has).
  enum : int { kChildNummernkreis = 3, kChildSuchtext = 4, kChildVorzeichen = 5 };

 protected:
  explicit CImportfelderganzung(const CEntryClassInfo& info);

  // Table parts every rule shares. A field of the table with its XML name
  // and default; the fields every rule begins with ("Bezeichnung", its tree
  // label, "Spaltenname in Textdatei" and "Spalte in Textdatei", indices 0
  // to 2); the child types that pass rules on to the import field and the
  // menu with copy, delete and paste.
  static CFieldDef RuleField(const QString& name, FieldKind kind, unsigned flags,
                             const QString& xmlName, double def = 0);
  static void AddColumnFields(CEntryClassInfo& c);
  static void AddRuleChildTypesAndMenu(CEntryClassInfo& c);
  // Flags of the rules' fields: texts also by "Key " name, numbers not in
  // the renderings, booleans without placeholders.
  static constexpr unsigned kRuleText = kFieldStandard | kFieldKey;
  static constexpr unsigned kRuleNumber = kFieldStandard & ~kFieldRendered;
  static constexpr unsigned kRuleFlag = kFieldStandard & ~kFieldPlaceholder;

  // The stored items every rule writes before its own fields: the base's
  // version (1, the only one) with the data note, then the data note once
  // more (a reference to the note just written).
  enum StoredPart { kStoreBasePart = 1000, kStoreNoteAgain = 1001 };
  void SerializeCustom(CArchive& ar, int tag) override;
};

// The base of the rules that read a column of the row (number range, search
// text, sign): the three fields they begin with (AddColumnFields) and their
// tree label "Bezeichnung".
class CColumnRule : public CImportfelderganzung {
  DECLARE_DYNAMIC(CColumnRule)

 public:
  enum ColumnField { kBezeichnung, kSpaltenname, kSpalte, kFirstRuleField };

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetSpaltenname() const { return GetTextField(kSpaltenname); }
  void SetSpaltenname(const QString& v) { SetTextField(kSpaltenname, v); }
  int GetSpalte() const { return GetIntField(kSpalte); }
  void SetSpalte(int v) { SetIntField(kSpalte, v); }

  QString GetDisplayName() const override { return GetBezeichnung(); }

 protected:
  explicit CColumnRule(const CEntryClassInfo& info) : CImportfelderganzung(info) {}
};
