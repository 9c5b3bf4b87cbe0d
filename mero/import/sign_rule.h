// The sign rule (CVorzeichen), a supplement of an import field: reads one
// column of the row as a decimal number ("," taken as the decimal point)
// and answers by its sign: at or above zero "Groesserwert" or the amount,
// below zero "Kleinerwert" or the amount, written with four decimals and
// the options' separator. A column that holds no number gives no value.
#pragma once

#include "mero/import/import_supplement.h"

class CVorzeichen : public CColumnRule {
  DECLARE_SERIAL(CVorzeichen)

 public:
  // The names of the group for values at or above zero end in a blank
  // ("fester Wert ", "Betrag "), those of the group below zero do not.
  enum Field {
    kFesterWertGroesser = kFirstRuleField,
    kGroesserwert,
    kBetragGroesser,
    kFesterWertKleiner,
    kKleinerwert,
    kBetragKleiner
  };

  CVorzeichen();
  static const CEntryClassInfo& Info();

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

  static CVorzeichen* FromDataObject(const CEntryMimeData& data);
};
