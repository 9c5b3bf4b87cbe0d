// The line element (CFormular_Linie) of a form layout: a straight black
// line between two points in centimetres or, with "Rechteck", the outline
// of the rectangle they span, drawn with a pen of its width (0: the
// thinnest line of the device).
#pragma once

#include "mero/framework/entry_class.h"

class CLayoutDrawRequest;

class CFormular_Linie : public CPatternEntry {
  DECLARE_SERIAL(CFormular_Linie)

 public:
  enum Field { kBezeichnung, kX, kY, kX2, kY2, kStrichstaerke, kRechteck };

  CFormular_Linie();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  double GetX() const { return GetDoubleField(kX); }
  void SetX(double v) { SetDoubleField(kX, v); }
  double GetY() const { return GetDoubleField(kY); }
  void SetY(double v) { SetDoubleField(kY, v); }
  double GetX2() const { return GetDoubleField(kX2); }
  void SetX2(double v) { SetDoubleField(kX2, v); }
  double GetY2() const { return GetDoubleField(kY2); }
  void SetY2(double v) { SetDoubleField(kY2, v); }
  int GetStrichstaerke() const { return GetIntField(kStrichstaerke); }
  void SetStrichstaerke(int v) { SetIntField(kStrichstaerke, v); }
  BOOL GetRechteck() const { return GetBoolField(kRechteck); }
  void SetRechteck(BOOL v) { SetBoolField(kRechteck, v); }

  // Draws the line or the outline (along the first point's row first);
  // always lets the request go on.
  BOOL Draw(CLayoutDrawRequest& request, BOOL& bContinue);

  static CFormular_Linie* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
