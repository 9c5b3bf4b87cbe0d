// The element condition (CFormularbedingung) of an element group: two
// texts with placeholders and a relation between them, "=" or "<>",
// compared exactly after both were filled. Asked by the group's condition
// check, a condition that does not hold clears the check's result; any
// other relation always holds.
#pragma once

#include "mero/framework/entry_class.h"

class CConditionCheckRequest;

class CFormularbedingung : public CPatternEntry {
  DECLARE_SERIAL(CFormularbedingung)

 public:
  enum Field { kText1, kRelation, kText2 };
  enum Relation { kGleich = 0, kUngleich = 1 };

  CFormularbedingung();
  static const CEntryClassInfo& Info();

  QString GetText1() const { return GetTextField(kText1); }
  void SetText1(const QString& v) { SetTextField(kText1, v); }
  int GetRelation() const { return GetIntField(kRelation); }
  void SetRelation(int v) { SetIntField(kRelation, v); }
  QString GetText2() const { return GetTextField(kText2); }
  void SetText2(const QString& v) { SetTextField(kText2, v); }

  // Clears the request's result when the condition does not hold; the
  // request goes on.
  BOOL Evaluate(CConditionCheckRequest& request, BOOL& bContinue);
  // Whether the condition holds now.
  bool Holds();
  QString ExpandText(const QString& text);
  QString LookUpFieldValue(const QString& name);

  // Text1, " = " or " <> " (a blank for any other relation), Text2.
  QString GetDisplayName() const override;

  static CFormularbedingung* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
