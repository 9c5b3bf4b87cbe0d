// The number range rule (CNummernkreis), a supplement of an import field:
// looks in one column of the row for a whole number within "min-Nummer"
// to "max-Nummer" and gives that number or the fixed "Wert"; without one
// it gives "Alternativtext". Signs and decimal points are tokens of their
// own and never join a number: "-7" is checked as 0 and then 7.
#pragma once

#include "mero/import/import_supplement.h"

class CNummernkreis : public CImportfelderganzung {
  DECLARE_SERIAL(CNummernkreis)

 public:
  enum Field {
    kBezeichnung,
    kSpaltenname,
    kSpalte,
    kMinNummer,
    kMaxNummer,
    kNummerUebernehmen,
    kTextUebernehmen,
    kWert,
    kAlternativtext
  };
  // Rules dropped or pasted on the rule go to its import field, right
  // after it.
  enum : int { kChildNummernkreis = 3, kChildSuchtext = 4, kChildVorzeichen = 5 };

  CNummernkreis();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetSpaltenname() const { return GetTextField(kSpaltenname); }
  void SetSpaltenname(const QString& v) { SetTextField(kSpaltenname, v); }
  int GetSpalte() const { return GetIntField(kSpalte); }
  void SetSpalte(int v) { SetIntField(kSpalte, v); }
  int GetMinNummer() const { return GetIntField(kMinNummer); }
  void SetMinNummer(int v) { SetIntField(kMinNummer, v); }
  int GetMaxNummer() const { return GetIntField(kMaxNummer); }
  void SetMaxNummer(int v) { SetIntField(kMaxNummer, v); }
  BOOL GetNummerUebernehmen() const { return GetBoolField(kNummerUebernehmen); }
  void SetNummerUebernehmen(BOOL v) { SetBoolField(kNummerUebernehmen, v); }
  BOOL GetTextUebernehmen() const { return GetBoolField(kTextUebernehmen); }
  void SetTextUebernehmen(BOOL v) { SetBoolField(kTextUebernehmen, v); }
  QString GetWert() const { return GetTextField(kWert); }
  void SetWert(const QString& v) { SetTextField(kWert, v); }
  QString GetAlternativtext() const { return GetTextField(kAlternativtext); }
  void SetAlternativtext(const QString& v) { SetTextField(kAlternativtext, v); }

  QString Evaluate(const QStringList& row) const override;
  QString GetDisplayName() const override { return GetBezeichnung(); }

  static CNummernkreis* FromDataObject(const CEntryMimeData& data);
};
