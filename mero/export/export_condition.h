// The export condition (CBedingung): a relation ("Beziehung": "=", "<",
// ">", ">=", "<=", "<>" or any typed text) and a value ("Wert") below an
// export column. A document meets it when its value of the column's field
// compares to Wert as the relation says; the texts are compared byte by
// byte in Windows-1252, case-sensitive, without number or date reading.
#pragma once

#include "mero/framework/entry_class.h"

class CBedingung : public CPatternEntry {
  DECLARE_SERIAL(CBedingung)

 public:
  enum Field { kBeziehung, kWert };
  // Its own type at child position 2: a condition dropped on it lands
  // after it in its column.
  enum : int { kChildBedingung = 2 };

  CBedingung();
  static const CEntryClassInfo& Info();

  QString GetBeziehung() const { return GetTextField(kBeziehung); }
  void SetBeziehung(const QString& v) { SetTextField(kBeziehung, v); }
  QString GetWert() const { return GetTextField(kWert); }
  void SetWert(const QString& v) { SetTextField(kWert, v); }

  // Whether a value meets the condition (an unknown relation passes).
  bool Test(const QString& value) const;

  static CBedingung* FromDataObject(const CEntryMimeData& data);

  // Relation, a blank, value.
  QString GetDisplayName() const override;

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// Byte-wise comparison of the two texts in Windows-1252 (a character
// outside it counts as "?"): below 0, 0 or above 0.
int CompareExportTexts(const QString& a, const QString& b);
