// The form pages of the export entries, on the form page pattern:
// CExport_Dialog (template 10105: file with its browse button, separator,
// header and quoting, the program to start with its browse button and the
// wait, and the three extra options, shown only when an entry above names
// them), CExport_Feld_Dialog (10108: the field chosen among the document's
// fields, title, exported, character limit) and CBedingung_Dialog (10116: relation and value).
#pragma once

#include "mero/framework/form_page.h"

class CExport;

class CExport_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CExport_Dialog)

 public:
  enum : int {
    kTemplate = 10105,
    kIdExtra1 = 5500,
    kIdExtra3 = 5501,
    kIdExtra2 = 5502,
    kIdAnfuehrungsstriche = 5503,
    kIdWarten = 5504,
    kIdBrowseProgramm = 5505,
    kIdBrowseDatei = 5506,
    kIdProgrammLabel = 5507,
    kIdProgramm = 5508,
    kIdProgrammStarten = 5509,
    kIdBeiJedemSpeichern = 5510,
    kIdKopfzeile = 5511,
    kIdTrennzeichenLabel = 5512,
    kIdTrennzeichen = 5513,
    kIdDateiname = 5514,
    kIdDateinameLabel = 5515,
  };

  CExport_Dialog();
  static const CFormPageInfo& PageInfo();
  CExport* GetExport() const;

  void OnInitialUpdate() override;
  // A file name the user typed or chose here is theirs: the run does not
  // ask before it replaces that file.
  void SaveToEntity() override;

 private:
  // The extra options show only with a caption from an entry above.
  void ShowExtraCaptions();
};

class CExport_Feld_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CExport_Feld_Dialog)

 public:
  enum : int {
    kTemplate = 10108,
    kIdAnzahlZeichenLabel = 5500,
    kIdAnzahlZeichen = 5501,
    kIdZeichenanzahlBegrenzen = 5502,
    kIdExportieren = 5503,
    kIdExportnameLabel = 5504,
    kIdExportname = 5505,
    kIdFeldname = 5506,
    kIdFeldnameLabel = 5507,
  };

  CExport_Feld_Dialog();
  static const CFormPageInfo& PageInfo();
  // The field is chosen among the document's fields by the labels the user
  // reads on the document's page and stored by its name; a typed name the
  // documents do not answer is refused with a message.
  void SaveToEntity() override;
  static QString UnknownFieldMessage(const QString& name);
};

class CBedingung_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CBedingung_Dialog)

 public:
  enum : int { kTemplate = 10116, kIdWert = 5500, kIdBeziehung = 5501 };

  CBedingung_Dialog();
  static const CFormPageInfo& PageInfo();
};
