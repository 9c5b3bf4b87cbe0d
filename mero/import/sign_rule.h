// The sign rule (CVorzeichen), a supplement of an import field: reads one
// column of the row as a decimal number ("," taken as the decimal point)
// and answers by its sign: at or above zero "Groesserwert" or the amount,
// below zero "Kleinerwert" or the amount, written with four decimals and
// the options' separator. A column that holds no number gives no value.
#pragma once

#include "mero/import/import_supplement.h"

class CVorzeichen : public CImportfelderganzung {
  DECLARE_SERIAL(CVorzeichen)

 public:
  // The names of the group for values at or above zero end in a blank
  // ("fester Wert ", "Betrag "), those of the group below zero do not.
  enum Field {
    kBezeichnung,
    kSpaltenname,
    kSpalte,
    kFesterWertGroesser,
    kGroesserwert,
    kBetragGroesser,
    kFesterWertKleiner,
    kKleinerwert,
    kBetragKleiner
  };
  enum : int { kChildNummernkreis = 3, kChildSuchtext = 4, kChildVorzeichen = 5 };

  CVorzeichen();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetSpaltenname() const { return GetTextField(kSpaltenname); }
  void SetSpaltenname(const QString& v) { SetTextField(kSpaltenname, v); }
  int GetSpalte() const { return GetIntField(kSpalte); }
  void SetSpalte(int v) { SetIntField(kSpalte, v); }
  BOOL GetFesterWertGroesser() const { return GetBoolField(kFesterWertGroesser); }
  void SetFesterWertGroesser(BOOL v) { SetBoolField(kFesterWertGroesser, v); }
  QString GetGroesserwert() const { return GetTextField(kGroesserwert); }
  void SetGroesserwert(const QString& v) { SetTextField(kGroesserwert, v); }
  BOOL GetBetragGroesser() const { return GetBoolField(kBetragGroesser); }
  void SetBetragGroesser(BOOL v) { SetBoolField(kBetragGroesser, v); }
  BOOL GetFesterWertKleiner() const { return GetBoolField(kFesterWertKleiner); }
  void SetFesterWertKleiner(BOOL v) { SetBoolField(kFesterWertKleiner, v); }
  QString GetKleinerwert() const { return GetTextField(kKleinerwert); }
  void SetKleinerwert(const QString& v) { SetTextField(kKleinerwert, v); }
  BOOL GetBetragKleiner() const { return GetBoolField(kBetragKleiner); }
  void SetBetragKleiner(BOOL v) { SetBoolField(kBetragKleiner, v); }

  QString Evaluate(const QStringList& row) const override;
  QString GetDisplayName() const override { return GetBezeichnung(); }

  static CVorzeichen* FromDataObject(const CEntryMimeData& data);
};
