// The search text rule (CSuchtext), a supplement of an import field: looks
// for "Suchtext_" in one column of the row (case-sensitive, anywhere in
// the text) and on a match gives the search text itself or the fixed
// "Wert"; on a miss, without a column, or with both switched off it gives
// "Alternativtext". An empty search text is found in every text.
#pragma once

#include "mero/import/import_supplement.h"

class CSuchtext : public CColumnRule {
  DECLARE_SERIAL(CSuchtext)

 public:
  enum Field {
    kSuchtext = kFirstRuleField,
    kGesuchtenTextUebernehmen,
    kAnderenTextUebernehmen,
    kWert,
    kAlternativtext
  };

  CSuchtext();
  static const CEntryClassInfo& Info();

  QString GetSuchtext() const { return GetTextField(kSuchtext); }
  void SetSuchtext(const QString& v) { SetTextField(kSuchtext, v); }
  BOOL GetGesuchtenTextUebernehmen() const { return GetBoolField(kGesuchtenTextUebernehmen); }
  void SetGesuchtenTextUebernehmen(BOOL v) { SetBoolField(kGesuchtenTextUebernehmen, v); }
  BOOL GetAnderenTextUebernehmen() const { return GetBoolField(kAnderenTextUebernehmen); }
  void SetAnderenTextUebernehmen(BOOL v) { SetBoolField(kAnderenTextUebernehmen, v); }
  QString GetWert() const { return GetTextField(kWert); }
  void SetWert(const QString& v) { SetTextField(kWert, v); }
  QString GetAlternativtext() const { return GetTextField(kAlternativtext); }
  void SetAlternativtext(const QString& v) { SetTextField(kAlternativtext, v); }

  QString Evaluate(const QStringList& row) const override;

  static CSuchtext* FromDataObject(const CEntryMimeData& data);
};
