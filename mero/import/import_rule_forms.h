// The form pages of an import field's children, on the form page pattern:
// CNummernkreis_Dialog (template 10402: name, column, range, number or
// fixed value, alternative text), CSuchtext_Dialog (10412: name, column,
// search text, found text or fixed value, alternative text),
// CVorzeichen_Dialog (10424: name, column, and for each sign a fixed value
// or the amount) and CZusatzspalte_Dialog (10435: column and prefix).
// Each offers the column names of the import file's header line; choosing
// one also sets the column's number. CImportPageFields fills the tables of
// the import's pages.
#pragma once

#include "mero/framework/form_page.h"

// Fills the table of an import page: each control's key is the class's
// prefix ("C" + type word + "_") and the field's name as the keys spell
// it; Column adds the combo box of column names with the column's number
// beside it, whose choice also sets the number.
class CImportPageFields {
 public:
  CImportPageFields(CFormPageInfo& page, const QString& typeWord);
  CImportPageFields& Add(int controlId, CFormFieldBinding::Kind kind, int field,
                         const char* keyName, int enabledBy = 0);
  CImportPageFields& Column(int comboId, int nameField, int numberId, int numberField);
  // The list items of the control added last, and the codes they store.
  CImportPageFields& Choices(QStringList items, QStringList values);

 private:
  CFormPageInfo& m_page;
  QString m_strPrefix;
};

class CNummernkreis_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CNummernkreis_Dialog)

 public:
  enum : int {
    kTemplate = 10402,
    kIdAlternativtextLabel = 5500,
    kIdAlternativtext = 5501,
    kIdSpaltennameLabel = 5502,
    kIdSpaltenname = 5503,
    kIdSpalteLabel = 5504,
    kIdSpalte = 5505,
    kIdWertLabel = 5506,
    kIdWert = 5507,
    kIdTextUebernehmen = 5508,
    kIdNummerUebernehmen = 5509,
    kIdUebernahme = 5510,
    kIdMaxNummerLabel = 5511,
    kIdMaxNummer = 5512,
    kIdMinNummerLabel = 5513,
    kIdMinNummer = 5514,
    kIdBezeichnungLabel = 5515,
    kIdBezeichnung = 5516,
  };

  CNummernkreis_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CSuchtext_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CSuchtext_Dialog)

 public:
  enum : int {
    kTemplate = 10412,
    kIdSuchtextLabel = 5500,
    kIdSuchtext = 5501,
    kIdAlternativtextLabel = 5502,
    kIdAlternativtext = 5503,
    kIdSpaltennameLabel = 5504,
    kIdSpaltenname = 5505,
    kIdSpalteLabel = 5506,
    kIdSpalte = 5507,
    kIdWertLabel = 5508,
    kIdWert = 5509,
    kIdAnderenTextUebernehmen = 5510,
    kIdGesuchtenTextUebernehmen = 5511,
    kIdUebernahme = 5512,
    kIdBezeichnungLabel = 5513,
    kIdBezeichnung = 5514,
  };

  CSuchtext_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CVorzeichen_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CVorzeichen_Dialog)

 public:
  // The controls of the group for values at or above zero end in
  // "Groesser", those of the group below zero in "Kleiner".
  enum : int {
    kTemplate = 10424,
    kIdBetragGroesser = 5500,
    kIdGroesserwertLabel = 5501,
    kIdGroesserwert = 5502,
    kIdFesterWertGroesser = 5503,
    kIdGroesserGruppe = 5504,
    kIdKleinerwertLabel = 5505,
    kIdKleinerwert = 5506,
    kIdFesterWertKleiner = 5507,
    kIdBetragKleiner = 5508,
    kIdKleinerGruppe = 5509,
    kIdSpaltennameLabel = 5510,
    kIdSpaltenname = 5511,
    kIdSpalteLabel = 5512,
    kIdSpalte = 5513,
    kIdBezeichnungLabel = 5514,
    kIdBezeichnung = 5515,
  };

  CVorzeichen_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CZusatzspalte_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CZusatzspalte_Dialog)

 public:
  enum : int {
    kTemplate = 10435,
    kIdPrefixLabel = 5500,
    kIdPrefix = 5501,
    kIdSpaltennameLabel = 5502,
    kIdSpaltenname = 5503,
    kIdSpalteLabel = 5504,
    kIdSpalte = 5505,
  };

  CZusatzspalte_Dialog();
  static const CFormPageInfo& PageInfo();
};
