// The import field (CImport_Feld) of an import definition: the name of the
// field that receives a value ("Importname") and where the value of one
// data row comes from: a column of the row ("Spalte in Textdatei", from 1;
// the column's name from the header line beside it), or, without a
// column, the first of its supplement rules (number range, search text,
// sign) that gives one. The values of its extra columns follow, each on a
// line of its own (Evaluate).
//
// Also here: the storing rule of the import's entries with child lists
// (SerializeHoldingLists) and the report of XML children that a list does
// not take (ReportForeignXmlChildren).
#pragma once

#include "mero/framework/entry_class.h"

#include <QString>
#include <QStringList>

class TiXmlElement;

class CImport_Feld : public CPatternEntry {
  DECLARE_SERIAL(CImport_Feld)

 public:
  enum Field { kImportname, kSpaltenname, kSpalte };
  enum List { kRegeln, kZusatzspalten };
  // Child types: the commands ID_ENTRY_NEW_CHILD + k ("Neuer &Nummernkreis"
  // to "Neuer &Zusatzspalte") and the order in which dropped data is
  // tested. A bare supplement base (only ever read from a file) is taken
  // into the rule list too.
  enum : int {
    kChildImport_Feld = 0,
    kChildNummernkreis = 1,
    kChildSuchtext = 2,
    kChildVorzeichen = 3,
    kChildZusatzspalte = 4,
    kChildImportfelderganzung = 5,
  };
  enum : UINT {
    kCmdNewNummernkreis = ID_ENTRY_NEW_CHILD + kChildNummernkreis,
    kCmdNewSuchtext = ID_ENTRY_NEW_CHILD + kChildSuchtext,
    kCmdNewVorzeichen = ID_ENTRY_NEW_CHILD + kChildVorzeichen,
    kCmdNewZusatzspalte = ID_ENTRY_NEW_CHILD + kChildZusatzspalte,
  };
  static constexpr int kNewestVersion = 6;

  CImport_Feld();
  static const CEntryClassInfo& Info();

  QString GetImportname() const { return GetTextField(kImportname); }
  void SetImportname(const QString& v) { SetTextField(kImportname, v); }
  QString GetSpaltenname() const { return GetTextField(kSpaltenname); }
  void SetSpaltenname(const QString& v) { SetTextField(kSpaltenname, v); }
  int GetSpalte() const { return GetIntField(kSpalte); }
  void SetSpalte(int v) { SetIntField(kSpalte, v); }
  CObArray* GetRuleList() const { return GetList(kRegeln); }
  void SetRuleList(CObArray* list) { ListRef(kRegeln) = list; }
  CObArray* GetExtraColumnList() const { return GetList(kZusatzspalten); }
  void SetExtraColumnList(CObArray* list) { ListRef(kZusatzspalten) = list; }

  // The value for one data row (its fields in file order, column 1 the
  // first): the column's field, or else the first non-empty answer of the
  // rules in list order, followed by CR LF and each non-empty value of the
  // extra columns. Without a column value or rule answer the extra values
  // stand alone (no leading line break). A column the row does not have is
  // an empty text.
  QString Evaluate(const QStringList& row) const;
  // A column number of 1 or more, or at least one rule.
  BOOL HasSource() const;

  static CImport_Feld* FromDataObject(const CEntryMimeData& data);

  int GetImageIndex() const override;
  // Tree image positions of the two states, set when the application
  // builds the tree image list (-1: the class's own image).
  static void SetImageIndexes(int withSource, int withoutSource);

  void Serialize(CArchive& ar) override;
  // Child elements of a class their list does not take are skipped and
  // reported once.
  BOOL ReadXml(const TiXmlElement* element) override;
};

// The version an entry is written in: its write version, or, when a child
// list that holds entries is not part of that version's record (a record
// kept with "NOUPDATE"), the lowest newer version whose record holds every
// such list, so that no child is lost.
int StoredVersionHoldingLists(const CPatternEntry& entry);
// The pattern's Serialize, storing in StoredVersionHoldingLists; the
// entry's write version itself stays.
void SerializeHoldingLists(CPatternEntry& entry, CArchive& ar);

// Reports the child elements of element that ReadXml skips: those named by
// a list of the entry's class whose "TypeOf" names no class that list
// takes. One report for all of them; nothing when there are none.
void ReportForeignXmlChildren(const CPatternEntry& entry, const TiXmlElement* element);
