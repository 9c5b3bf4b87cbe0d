#include "mero/import/import_definition_forms.h"

#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/import/import_rule_forms.h"
#include "mero/services/res_strings.h"

IMPLEMENT_DYNCREATE(CImport_aus_Textdatei_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CImport_Feld_Dialog, CEntryFormPage)

namespace {

using K = CFormFieldBinding::Kind;

// The separators' names in the interface language, in the order of their
// stored codes.
QStringList SeparatorNames() {
  return {LoadResString(kStringSemikolon), LoadResString(kStringTabulator),
          LoadResString(kStringKomma)};
}

}  // namespace

// --- CImport_aus_Textdatei_Dialog -------------------------------------------------

CImport_aus_Textdatei_Dialog::CImport_aus_Textdatei_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CImport_aus_Textdatei_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using D = CImport_aus_Textdatei;
    CFormPageInfo p;
    p.templateId = kTemplate;
    CImportPageFields(p, QStringLiteral("Import_aus_Textdatei"))
        .Add(kIdDateiname, K::Text, D::kDateiname, "DATEINAME")
        // The list shows the names in the interface language; the
        // definition keeps the language-neutral code of the chosen one,
        // and a typed character as it is.
        .Add(kIdTrennzeichen, K::ComboText, D::kTrennzeichen, "TRENNZEICHEN")
        .Choices(SeparatorNames(), ImportSeparatorCodes())
        .Add(kIdKopfzeile, K::Check, D::kKopfzeile, "TEXTDATEI_ENTHALT_EINE_KOPFZEILE")
        .Add(kIdBeimOeffnenImportieren, K::Check, D::kBeimOeffnenImportieren,
             "IMMER_BEIM_OFFNEN_DES_PROJEKTES_IMPORTIEREN")
        .Add(kIdProgrammStarten, K::Check, D::kProgrammStarten, "PROGRAMM_VOR_IMPORT_STARTEN")
        .Add(kIdProgramm, K::Text, D::kProgramm, "PROGRAMM", kIdProgrammStarten)
        .Add(kIdWarten, K::Check, D::kWarten, "WARTEN_NACH_PROGRAMMAUSFUHRUNG", kIdProgrammStarten)
        .Add(kIdDateiLoeschen, K::Check, D::kDateiLoeschen, "DATEI_NACH_IMPORT_LOSCHEN")
        .Add(kIdObenEinfuegen, K::Check, D::kObenEinfuegen, "OBEN_EINFUGEN");
    p.stretch = {{.controlId = kIdDateiname, .margin = 24},
                 {.controlId = kIdProgramm, .margin = 24},
                 {.controlId = kIdProgrammStarten, .margin = 16}};
    p.browse = {{kIdBrowseDatei, kIdDateiname, 10093, 0, QStringLiteral("Textdatei wählen")},
                {kIdBrowseProgramm, kIdProgramm, 10082, kIdProgrammStarten,
                 QStringLiteral("Programm wählen")}};
    return p;
  }();
  return info;
}

// --- CImport_Feld_Dialog ----------------------------------------------------------

CImport_Feld_Dialog::CImport_Feld_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CImport_Feld_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using F = CImport_Feld;
    CFormPageInfo p;
    p.templateId = kTemplate;
    CImportPageFields(p, QStringLiteral("Import_Feld"))
        .Add(kIdImportname, K::Text, F::kImportname, "IMPORTNAME")
        .Column(kIdSpaltenname, F::kSpaltenname, kIdSpalte, F::kSpalte);
    return p;
  }();
  return info;
}
