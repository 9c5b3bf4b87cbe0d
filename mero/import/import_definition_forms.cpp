#include "mero/import/import_definition_forms.h"

#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/import/text_file_request.h"
#include "mero/services/res_strings.h"

IMPLEMENT_DYNCREATE(CImport_aus_Textdatei_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CImport_Feld_Dialog, CEntryFormPage)

namespace {

using K = CFormFieldBinding::Kind;

// The separators' names in the interface language (strings 10092, 10094
// and 10121), in the order of their stored codes.
QStringList SeparatorNames() {
  return {LoadResString(10092), LoadResString(10094), LoadResString(10121)};
}

}  // namespace

// --- CImport_aus_Textdatei_Dialog -------------------------------------------------

CImport_aus_Textdatei_Dialog::CImport_aus_Textdatei_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CImport_aus_Textdatei_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using D = CImport_aus_Textdatei;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Import_aus_Textdatei");
    // The list shows the names in the interface language; the definition
    // keeps the language-neutral code of the chosen one, and a typed
    // character as it is.
    CFormFieldBinding separator{.controlId = kIdTrennzeichen,
                                .kind = K::ComboText,
                                .field = D::kTrennzeichen,
                                .key = QStringLiteral("CImport_aus_Textdatei_TRENNZEICHEN")};
    separator.items = SeparatorNames();
    separator.values = ImportSeparatorCodes();
    p.fields = {
        {.controlId = kIdDateiname,
         .kind = K::Text,
         .field = D::kDateiname,
         .key = QStringLiteral("CImport_aus_Textdatei_DATEINAME")},
        separator,
        {.controlId = kIdKopfzeile,
         .kind = K::Check,
         .field = D::kKopfzeile,
         .key = QStringLiteral("CImport_aus_Textdatei_TEXTDATEI_ENTHALT_EINE_KOPFZEILE")},
        {.controlId = kIdBeimOeffnenImportieren,
         .kind = K::Check,
         .field = D::kBeimOeffnenImportieren,
         .key =
             QStringLiteral("CImport_aus_Textdatei_IMMER_BEIM_OFFNEN_DES_PROJEKTES_IMPORTIEREN")},
        {.controlId = kIdProgrammStarten,
         .kind = K::Check,
         .field = D::kProgrammStarten,
         .key = QStringLiteral("CImport_aus_Textdatei_PROGRAMM_VOR_IMPORT_STARTEN")},
        {.controlId = kIdProgramm,
         .kind = K::Text,
         .field = D::kProgramm,
         .key = QStringLiteral("CImport_aus_Textdatei_PROGRAMM"),
         .enabledBy = kIdProgrammStarten},
        {.controlId = kIdWarten,
         .kind = K::Check,
         .field = D::kWarten,
         .key = QStringLiteral("CImport_aus_Textdatei_WARTEN_NACH_PROGRAMMAUSFUHRUNG"),
         .enabledBy = kIdProgrammStarten},
        {.controlId = kIdDateiLoeschen,
         .kind = K::Check,
         .field = D::kDateiLoeschen,
         .key = QStringLiteral("CImport_aus_Textdatei_DATEI_NACH_IMPORT_LOSCHEN")},
        {.controlId = kIdObenEinfuegen,
         .kind = K::Check,
         .field = D::kObenEinfuegen,
         .key = QStringLiteral("CImport_aus_Textdatei_OBEN_EINFUGEN")},
    };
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
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Import_Feld");
    p.fields = {
        {.controlId = kIdImportname,
         .kind = K::Text,
         .field = CImport_Feld::kImportname,
         .key = QStringLiteral("CImport_Feld_IMPORTNAME")},
        {.controlId = kIdSpaltenname,
         .kind = K::ComboText,
         .field = CImport_Feld::kSpaltenname,
         .key = QStringLiteral("CImport_Feld_SPALTENNAME_IN_TEXTDATEI")},
        {.controlId = kIdSpalte,
         .kind = K::Integer,
         .field = CImport_Feld::kSpalte,
         .key = QStringLiteral("CImport_Feld_SPALTE_IN_TEXTDATEI")},
    };
    p.columns = {{kIdSpaltenname, kIdSpalte, &FillColumnNames}};
    return p;
  }();
  return info;
}
