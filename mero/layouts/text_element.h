// The text element (CFormular_Text) of a form layout: one line of text at
// a place in centimetres, in a font of its name, size in points, bold and
// italic, left- or right-aligned or centred on its x; its text may hold
// field placeholders, filled from the entries up the tree each time it is
// drawn (the element's own fields first).
#pragma once

#include "mero/framework/entry_class.h"

class CLayoutDrawRequest;

class CFormular_Text : public CPatternEntry {
  DECLARE_SERIAL(CFormular_Text)

 public:
  enum Field {
    kBezeichnung,
    kText,
    kX,
    kY,
    kSchriftname,
    kSchriftgroesse,
    kAusrichtung,
    kFett,
    kKursiv
  };
  enum Ausrichtung { kLinks = 0, kRechts = 1, kZentriert = 2 };

  CFormular_Text();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetText() const { return GetTextField(kText); }
  void SetText(const QString& v) { SetTextField(kText, v); }
  double GetX() const { return GetDoubleField(kX); }
  void SetX(double v) { SetDoubleField(kX, v); }
  double GetY() const { return GetDoubleField(kY); }
  void SetY(double v) { SetDoubleField(kY, v); }
  QString GetSchriftname() const { return GetTextField(kSchriftname); }
  void SetSchriftname(const QString& v) { SetTextField(kSchriftname, v); }
  int GetSchriftgroesse() const { return GetIntField(kSchriftgroesse); }
  void SetSchriftgroesse(int v) { SetIntField(kSchriftgroesse, v); }
  int GetAusrichtung() const { return GetIntField(kAusrichtung); }
  void SetAusrichtung(int v) { SetIntField(kAusrichtung, v); }
  BOOL GetFett() const { return GetBoolField(kFett); }
  void SetFett(BOOL v) { SetBoolField(kFett, v); }
  BOOL GetKursiv() const { return GetBoolField(kKursiv); }
  void SetKursiv(BOOL v) { SetBoolField(kKursiv, v); }

  // Draws the element on the request's canvas; always lets it go on.
  BOOL Draw(CLayoutDrawRequest& request, BOOL& bContinue);
  // The text with its placeholders filled.
  QString GetExpandedText();
  // A field's value as the entries from this one up answer it.
  QString LookUpFieldValue(const QString& name);

  static CFormular_Text* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};

// The faces a font name can hold: its first 31 characters.
QString LayoutFaceName(const QString& name);
