/*
 * Describes the form pages for an import field's rules and extra columns as data: each PageInfo
 * fills a table that binds control ids to entry fields and gives every binding a key.
 * CImportPageFields writes into that table through a reference, so chained calls all extend the
 * same page, and RulePage lays down the part that the rule pages share. A table is built at the
 * first call of its PageInfo and kept for the rest of the program; the page's constructor hands it
 * to CEntryFormPage.
 */
#include "mero/import/import_rule_forms.h"

#include "mero/import/extra_column.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/import/text_file_request.h"

#include <utility>

// Run-time creation needs a constructor without arguments, so each page gets its table from its
// own static PageInfo.
IMPLEMENT_DYNCREATE(CNummernkreis_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CSuchtext_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CVorzeichen_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CZusatzspalte_Dialog, CEntryFormPage)

// --- CImportPageFields ------------------------------------------------------------

CImportPageFields::CImportPageFields(CFormPageInfo& page, const QString& typeWord)
    : m_page(page), m_strPrefix(QStringLiteral("C") + typeWord + QLatin1Char('_')) {
  m_page.typeWord = typeWord;
}

// Appends one binding and returns the object itself for chaining. enabledBy is the id of the
// button that must be checked before the control can be typed into; left at 0, the control names
// no such button.
CImportPageFields& CImportPageFields::Add(int controlId, CFormFieldBinding::Kind kind, int field,
                                          const char* keyName, int enabledBy) {
  m_page.fields.push_back(FormField(controlId, kind, field, nullptr, enabledBy));
  // FormField got no key above because the key depends on the page: the prefix "CNummernkreis_"
  // and the name "MIN_NUMMER" give "CNummernkreis_MIN_NUMMER".
  m_page.fields.back().key = m_strPrefix + QString::fromUtf8(keyName);
  return *this;
}

// Binds the column's name as free text and its number as an integer. The number is added last, so
// a Choices call directly after Column would fill the number's binding, not the combo box's.
CImportPageFields& CImportPageFields::Column(int comboId, int nameField, int numberId,
                                             int numberField) {
  Add(comboId, CFormFieldBinding::Kind::ComboText, nameField, "SPALTENNAME_IN_TEXTDATEI");
  Add(numberId, CFormFieldBinding::Kind::Integer, numberField, "SPALTE_IN_TEXTDATEI");
  // Without this entry the two controls would be unrelated bindings. It names the function that
  // fills the list and the number control that follows a choice.
  m_page.columns.push_back({comboId, numberId, &FillColumnNames});
  return *this;
}

// Works on the binding added last, so an Add or Column has to come first: back() on an empty
// container is undefined.
CImportPageFields& CImportPageFields::Choices(QStringList items, QStringList values) {
  m_page.fields.back().items = std::move(items);
  m_page.fields.back().values = std::move(values);
  return *this;
}

namespace {

using K = CFormFieldBinding::Kind;

// The page of a rule that reads a column: its name, then the column.
CImportPageFields RulePage(CFormPageInfo& page, int templateId, const QString& typeWord, int nameId,
                           int comboId, int numberId) {
  page.templateId = templateId;
  CImportPageFields fields(page, typeWord);
  fields.Add(nameId, K::Text, CColumnRule::kBezeichnung, "BEZEICHNUNG")
      .Column(comboId, CColumnRule::kSpaltenname, numberId, CColumnRule::kSpalte);
  // The returned copy still refers to the caller's page, so calls chained to it go on filling that
  // page, which must outlive the chain.
  return fields;
}

// The name's edit reaches to 8 pixels before the page's right edge, the
// value and the alternative text to 56.
std::vector<CFormStretch> NameAndTextsStretch(int nameId, int wertId, int alternativId) {
  // On a page 1400 pixels wide the name ends at 1392 and both texts end at 1344.
  return {{.controlId = nameId, .margin = 8},
          {.controlId = wertId, .margin = 56},
          {.controlId = alternativId, .margin = 56}};
}

}  // namespace

// The radio buttons of a pair are exchanged with the one whose flag wins
// (when an entry has both set) last: the page then shows, and its first
// save keeps, what the rule does.

// --- CNummernkreis_Dialog ---------------------------------------------------------

CNummernkreis_Dialog::CNummernkreis_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CNummernkreis_Dialog::PageInfo() {
  // The lambda runs once; later calls return the same object, so the reference given to the base
  // class stays valid while pages come and go.
  static const CFormPageInfo info = [] {
    using R = CNummernkreis;
    CFormPageInfo p;
    // Wert depends on the text button and is read-only while the number is taken over. The
    // alternative text names no button, so it stays open with either choice.
    RulePage(p, kTemplate, QStringLiteral("Nummernkreis"), kIdBezeichnung, kIdSpaltenname,
             kIdSpalte)
        .Add(kIdMinNummer, K::Integer, R::kMinNummer, "MIN_NUMMER")
        .Add(kIdMaxNummer, K::Integer, R::kMaxNummer, "MAX_NUMMER")
        .Add(kIdTextUebernehmen, K::Check, R::kTextUebernehmen, "TEXT_UBERNEHMEN")
        .Add(kIdNummerUebernehmen, K::Check, R::kNummerUebernehmen, "NUMMER_UBERNEHMEN")
        .Add(kIdWert, K::Text, R::kWert, "WERT", kIdTextUebernehmen)
        .Add(kIdAlternativtext, K::Text, R::kAlternativtext, "ALTERNATIVTEXT");
    p.stretch = NameAndTextsStretch(kIdBezeichnung, kIdWert, kIdAlternativtext);
    return p;
  }();
  return info;
}

// --- CSuchtext_Dialog -------------------------------------------------------------

CSuchtext_Dialog::CSuchtext_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CSuchtext_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using R = CSuchtext;
    CFormPageInfo p;
    // Here the button for the found text is added after the one for the other text, so an entry
    // with both flags set shows the found text.
    RulePage(p, kTemplate, QStringLiteral("Suchtext"), kIdBezeichnung, kIdSpaltenname, kIdSpalte)
        .Add(kIdSuchtext, K::Text, R::kSuchtext, "SUCHTEXT_")
        .Add(kIdAnderenTextUebernehmen, K::Check, R::kAnderenTextUebernehmen,
             "ANDEREN_TEXT_UBERNEHMEN")
        .Add(kIdGesuchtenTextUebernehmen, K::Check, R::kGesuchtenTextUebernehmen,
             "GESUCHTEN_TEXT_UBERNEHMEN")
        .Add(kIdWert, K::Text, R::kWert, "WERT", kIdAnderenTextUebernehmen)
        .Add(kIdAlternativtext, K::Text, R::kAlternativtext, "ALTERNATIVTEXT");
    p.stretch = NameAndTextsStretch(kIdBezeichnung, kIdWert, kIdAlternativtext);
    return p;
  }();
  return info;
}

// --- CVorzeichen_Dialog -----------------------------------------------------------

CVorzeichen_Dialog::CVorzeichen_Dialog() : CEntryFormPage(PageInfo()) {}

const CFormPageInfo& CVorzeichen_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using R = CVorzeichen;
    CFormPageInfo p;
    // The trailing underscore keeps the keys of the two groups apart: "CVorzeichen_BETRAG_"
    // belongs to values at or above zero, "CVorzeichen_BETRAG" to those below. In both groups the
    // fixed value's button follows the amount's, the reverse of the pages above, where the fixed
    // text comes first.
    RulePage(p, kTemplate, QStringLiteral("Vorzeichen"), kIdBezeichnung, kIdSpaltenname, kIdSpalte)
        .Add(kIdBetragGroesser, K::Check, R::kBetragGroesser, "BETRAG_")
        .Add(kIdFesterWertGroesser, K::Check, R::kFesterWertGroesser, "FESTER_WERT_")
        .Add(kIdGroesserwert, K::Text, R::kGroesserwert, "GROESSERWERT", kIdFesterWertGroesser)
        .Add(kIdBetragKleiner, K::Check, R::kBetragKleiner, "BETRAG")
        .Add(kIdFesterWertKleiner, K::Check, R::kFesterWertKleiner, "FESTER_WERT")
        .Add(kIdKleinerwert, K::Text, R::kKleinerwert, "KLEINERWERT", kIdFesterWertKleiner);
    // The margins grow from the group boxes (8) to their buttons (16) and edits (24), so the
    // controls inside keep their distance from the box's edge when the page widens.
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
    using E = CZusatzspalte;
    CFormPageInfo p;
    p.templateId = kTemplate;
    // An extra column has no name field, so RulePage does not fit and the template is set by hand.
    // The temporary may vanish after the chain, since the bindings already sit in p.
    CImportPageFields(p, QStringLiteral("Zusatzspalte"))
        .Column(kIdSpaltenname, E::kSpaltenname, kIdSpalte, E::kSpalte)
        .Add(kIdPrefix, K::Text, E::kPrefix, "PREFIX");
    return p;
  }();
  return info;
}
