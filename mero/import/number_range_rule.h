// The number range rule (CNummernkreis), a supplement of an import field:
// looks in one column of the row for a whole number within "min-Nummer"
// to "max-Nummer" and gives that number or the fixed "Wert"; without one
// it gives "Alternativtext". Signs and decimal points are tokens of their
// own and never join a number: "-7" is checked as 0 and then 7.
#pragma once

#include "mero/import/import_supplement.h"

class CNummernkreis : public CColumnRule {
  DECLARE_SERIAL(CNummernkreis)

 public:
  enum Field {
    kMinNummer = kFirstRuleField,
    kMaxNummer,
    kNummerUebernehmen,
    kTextUebernehmen,
    kWert,
    kAlternativtext
  };

  CNummernkreis();
  static const CEntryClassInfo& Info();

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

  static CNummernkreis* FromDataObject(const CEntryMimeData& data);
};
