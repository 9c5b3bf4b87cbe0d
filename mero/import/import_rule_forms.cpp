#include "mero/import/import_rule_forms.h"

#include "mero/import/extra_column.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/import/text_file_request.h"

IMPLEMENT_DYNCREATE(CNummernkreis_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CSuchtext_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CVorzeichen_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CZusatzspalte_Dialog, CEntryFormPage)

namespace {

using K = CFormFieldBinding::Kind;

}  // namespace

// The radio buttons of a pair are exchanged with the one whose flag wins
// (when an entry has both set) last: the page then shows, and its first
// save keeps, what the rule does.

// --- CNummernkreis_Dialog ---------------------------------------------------------

CNummernkreis_Dialog::CNummernkreis_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CNummernkreis_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Nummernkreis");
    p.fields = {
        {.controlId = kIdBezeichnung,
         .kind = K::Text,
         .field = CNummernkreis::kBezeichnung,
         .key = QStringLiteral("CNummernkreis_BEZEICHNUNG")},
        {.controlId = kIdSpaltenname,
         .kind = K::ComboText,
         .field = CNummernkreis::kSpaltenname,
         .key = QStringLiteral("CNummernkreis_SPALTENNAME_IN_TEXTDATEI")},
        {.controlId = kIdSpalte,
         .kind = K::Integer,
         .field = CNummernkreis::kSpalte,
         .key = QStringLiteral("CNummernkreis_SPALTE_IN_TEXTDATEI")},
        {.controlId = kIdMinNummer,
         .kind = K::Integer,
         .field = CNummernkreis::kMinNummer,
         .key = QStringLiteral("CNummernkreis_MIN_NUMMER")},
        {.controlId = kIdMaxNummer,
         .kind = K::Integer,
         .field = CNummernkreis::kMaxNummer,
         .key = QStringLiteral("CNummernkreis_MAX_NUMMER")},
        {.controlId = kIdTextUebernehmen,
         .kind = K::Check,
         .field = CNummernkreis::kTextUebernehmen,
         .key = QStringLiteral("CNummernkreis_TEXT_UBERNEHMEN")},
        {.controlId = kIdNummerUebernehmen,
         .kind = K::Check,
         .field = CNummernkreis::kNummerUebernehmen,
         .key = QStringLiteral("CNummernkreis_NUMMER_UBERNEHMEN")},
        {.controlId = kIdWert,
         .kind = K::Text,
         .field = CNummernkreis::kWert,
         .key = QStringLiteral("CNummernkreis_WERT"),
         .enabledBy = kIdTextUebernehmen},
        {.controlId = kIdAlternativtext,
         .kind = K::Text,
         .field = CNummernkreis::kAlternativtext,
         .key = QStringLiteral("CNummernkreis_ALTERNATIVTEXT")},
    };
    p.columns = {{kIdSpaltenname, kIdSpalte, &FillColumnNames}};
    p.stretch = {{.controlId = kIdBezeichnung, .margin = 8},
                 {.controlId = kIdWert, .margin = 56},
                 {.controlId = kIdAlternativtext, .margin = 56}};
    return p;
  }();
  return info;
}

// --- CSuchtext_Dialog -------------------------------------------------------------

CSuchtext_Dialog::CSuchtext_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CSuchtext_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Suchtext");
    p.fields = {
        {.controlId = kIdBezeichnung,
         .kind = K::Text,
         .field = CSuchtext::kBezeichnung,
         .key = QStringLiteral("CSuchtext_BEZEICHNUNG")},
        {.controlId = kIdSpaltenname,
         .kind = K::ComboText,
         .field = CSuchtext::kSpaltenname,
         .key = QStringLiteral("CSuchtext_SPALTENNAME_IN_TEXTDATEI")},
        {.controlId = kIdSpalte,
         .kind = K::Integer,
         .field = CSuchtext::kSpalte,
         .key = QStringLiteral("CSuchtext_SPALTE_IN_TEXTDATEI")},
        {.controlId = kIdSuchtext,
         .kind = K::Text,
         .field = CSuchtext::kSuchtext,
         .key = QStringLiteral("CSuchtext_SUCHTEXT_")},
        {.controlId = kIdAnderenTextUebernehmen,
         .kind = K::Check,
         .field = CSuchtext::kAnderenTextUebernehmen,
         .key = QStringLiteral("CSuchtext_ANDEREN_TEXT_UBERNEHMEN")},
        {.controlId = kIdGesuchtenTextUebernehmen,
         .kind = K::Check,
         .field = CSuchtext::kGesuchtenTextUebernehmen,
         .key = QStringLiteral("CSuchtext_GESUCHTEN_TEXT_UBERNEHMEN")},
        {.controlId = kIdWert,
         .kind = K::Text,
         .field = CSuchtext::kWert,
         .key = QStringLiteral("CSuchtext_WERT"),
         .enabledBy = kIdAnderenTextUebernehmen},
        {.controlId = kIdAlternativtext,
         .kind = K::Text,
         .field = CSuchtext::kAlternativtext,
         .key = QStringLiteral("CSuchtext_ALTERNATIVTEXT")},
    };
    p.columns = {{kIdSpaltenname, kIdSpalte, &FillColumnNames}};
    p.stretch = {{.controlId = kIdBezeichnung, .margin = 8},
                 {.controlId = kIdWert, .margin = 56},
                 {.controlId = kIdAlternativtext, .margin = 56}};
    return p;
  }();
  return info;
}

// --- CVorzeichen_Dialog -----------------------------------------------------------

CVorzeichen_Dialog::CVorzeichen_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CVorzeichen_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Vorzeichen");
    p.fields = {
        {.controlId = kIdBezeichnung,
         .kind = K::Text,
         .field = CVorzeichen::kBezeichnung,
         .key = QStringLiteral("CVorzeichen_BEZEICHNUNG")},
        {.controlId = kIdSpaltenname,
         .kind = K::ComboText,
         .field = CVorzeichen::kSpaltenname,
         .key = QStringLiteral("CVorzeichen_SPALTENNAME_IN_TEXTDATEI")},
        {.controlId = kIdSpalte,
         .kind = K::Integer,
         .field = CVorzeichen::kSpalte,
         .key = QStringLiteral("CVorzeichen_SPALTE_IN_TEXTDATEI")},
        {.controlId = kIdBetragGroesser,
         .kind = K::Check,
         .field = CVorzeichen::kBetragGroesser,
         .key = QStringLiteral("CVorzeichen_BETRAG_")},
        {.controlId = kIdFesterWertGroesser,
         .kind = K::Check,
         .field = CVorzeichen::kFesterWertGroesser,
         .key = QStringLiteral("CVorzeichen_FESTER_WERT_")},
        {.controlId = kIdGroesserwert,
         .kind = K::Text,
         .field = CVorzeichen::kGroesserwert,
         .key = QStringLiteral("CVorzeichen_GROESSERWERT"),
         .enabledBy = kIdFesterWertGroesser},
        {.controlId = kIdBetragKleiner,
         .kind = K::Check,
         .field = CVorzeichen::kBetragKleiner,
         .key = QStringLiteral("CVorzeichen_BETRAG")},
        {.controlId = kIdFesterWertKleiner,
         .kind = K::Check,
         .field = CVorzeichen::kFesterWertKleiner,
         .key = QStringLiteral("CVorzeichen_FESTER_WERT")},
        {.controlId = kIdKleinerwert,
         .kind = K::Text,
         .field = CVorzeichen::kKleinerwert,
         .key = QStringLiteral("CVorzeichen_KLEINERWERT"),
         .enabledBy = kIdFesterWertKleiner},
    };
    p.columns = {{kIdSpaltenname, kIdSpalte, &FillColumnNames}};
    p.stretch = {{.controlId = kIdBezeichnung, .margin = 8},
                 {.controlId = kIdGroesserGruppe, .margin = 8},
                 {.controlId = kIdKleinerGruppe, .margin = 8},
                 {.controlId = kIdFesterWertGroesser, .margin = 16},
                 {.controlId = kIdFesterWertKleiner, .margin = 16},
                 {.controlId = kIdGroesserwert, .margin = 24},
                 {.controlId = kIdKleinerwert, .margin = 24}};
    return p;
  }();
  return info;
}

// --- CZusatzspalte_Dialog ---------------------------------------------------------

CZusatzspalte_Dialog::CZusatzspalte_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CZusatzspalte_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Zusatzspalte");
    p.fields = {
        {.controlId = kIdSpaltenname,
         .kind = K::ComboText,
         .field = CZusatzspalte::kSpaltenname,
         .key = QStringLiteral("CZusatzspalte_SPALTENNAME_IN_TEXTDATEI")},
        {.controlId = kIdSpalte,
         .kind = K::Integer,
         .field = CZusatzspalte::kSpalte,
         .key = QStringLiteral("CZusatzspalte_SPALTE_IN_TEXTDATEI")},
        {.controlId = kIdPrefix,
         .kind = K::Text,
         .field = CZusatzspalte::kPrefix,
         .key = QStringLiteral("CZusatzspalte_PREFIX")},
    };
    p.columns = {{kIdSpaltenname, kIdSpalte, &FillColumnNames}};
    return p;
  }();
  return info;
}
