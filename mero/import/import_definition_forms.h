// The form pages of the import definition and its import fields, on the
// form page pattern: CImport_aus_Textdatei_Dialog (template 10091: the
// file with its browse button, the separator, the header line, import on
// opening, the program before the import with its browse button and the
// wait, deleting the file afterwards, inserting at the top) and
// CImport_Feld_Dialog (10066: the receiving field's name and the column,
// chosen by its name from the file's header line).
#pragma once

#include "mero/framework/form_page.h"

class CImport_aus_Textdatei_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CImport_aus_Textdatei_Dialog)

 public:
  enum : int {
    kTemplate = 10091,
    kIdObenEinfuegen = 5500,
    kIdDateiLoeschen = 5501,
    kIdWarten = 5502,
    kIdBrowseProgramm = 5503,
    kIdProgrammLabel = 5504,
    kIdProgramm = 5505,
    kIdProgrammStarten = 5506,
    kIdBeimOeffnenImportieren = 5507,
    kIdKopfzeile = 5508,
    kIdTrennzeichenLabel = 5509,
    kIdTrennzeichen = 5510,
    kIdDateiname = 5511,
    kIdBrowseDatei = 5512,
    kIdDateinameLabel = 5513,
  };

  CImport_aus_Textdatei_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CImport_Feld_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CImport_Feld_Dialog)

 public:
  enum : int {
    kTemplate = 10066,
    kIdImportname = 5500,
    kIdSpaltennameLabel = 5501,
    kIdSpaltenname = 5502,
    kIdSpalteLabel = 5503,
    kIdSpalte = 5504,
    kIdImportnameLabel = 5505,
  };

  CImport_Feld_Dialog();
  static const CFormPageInfo& PageInfo();
};
