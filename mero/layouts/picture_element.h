// The picture element (CFormular_Bitmap) of a form layout: a Windows
// bitmap file drawn at a place in centimetres, Höhe high and as wide as
// its proportions give, or stretched to Höhe and Breite with "nicht
// isometrisch". A relative file name is found beside the project file.
#pragma once

#include "mero/framework/entry_class.h"

class CLayoutDrawRequest;

class CFormular_Bitmap : public CPatternEntry {
  DECLARE_SERIAL(CFormular_Bitmap)

 public:
  enum Field { kBezeichnung, kDateiname, kX, kY, kHoehe, kNichtIsometrisch, kBreite };

  CFormular_Bitmap();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetDateiname() const { return GetTextField(kDateiname); }
  void SetDateiname(const QString& v) { SetTextField(kDateiname, v); }
  double GetX() const { return GetDoubleField(kX); }
  void SetX(double v) { SetDoubleField(kX, v); }
  double GetY() const { return GetDoubleField(kY); }
  void SetY(double v) { SetDoubleField(kY, v); }
  double GetHoehe() const { return GetDoubleField(kHoehe); }
  void SetHoehe(double v) { SetDoubleField(kHoehe, v); }
  BOOL GetNichtIsometrisch() const { return GetBoolField(kNichtIsometrisch); }
  void SetNichtIsometrisch(BOOL v) { SetBoolField(kNichtIsometrisch, v); }
  double GetBreite() const { return GetDoubleField(kBreite); }
  void SetBreite(double v) { SetDoubleField(kBreite, v); }

  // The file that Dateiname names: a path stored in Windows form mapped,
  // a relative one taken from the project file's folder. Empty when the
  // name is empty, or relative in a project that has no file yet.
  QString GetPicturePath() const;
  // The rectangle the picture takes on the canvas, for a picture of the
  // pixel size (both sides above 0).
  QRect TargetRect(const class ILayoutCanvas& canvas, QSize picture) const;

  // Draws the picture; nothing when there is no usable picture (a fault of
  // the page when the file is named but cannot be used). Always lets the
  // request go on.
  BOOL Draw(CLayoutDrawRequest& request, BOOL& bContinue);

  static CFormular_Bitmap* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
