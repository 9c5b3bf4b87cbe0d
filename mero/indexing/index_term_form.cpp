/*
 * Describes the page on which an index term is edited and binds its three text controls to the
 * term's fields. The page description is built once and shared by all pages, while each page has
 * its own tab helper that starts from the static s_nLastTab. The tab goes in later, from
 * SubclassControls.
 */
#include "mero/indexing/index_term_form.h"

#include "mero/indexing/index_term.h"

IMPLEMENT_DYNCREATE(CIndizierung___Begriff_Dialog, CEntryFormPage)

int CIndizierung___Begriff_Dialog::s_nLastTab = 0;

namespace {

std::vector<CPageTab> BegriffTabs() {
  using D = CIndizierung___Begriff_Dialog;
  // The designation is not listed, so it does not belong to the tab.
  return {{1303,
           "Daten",
           {D::kIdSuchtextLabel, D::kIdSuchtext, D::kIdErsatztext, D::kIdErsatztextLabel}}};
}

}  // namespace

// PageInfo must be static, because it is called before the base class is constructed.
CIndizierung___Begriff_Dialog::CIndizierung___Begriff_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, BegriffTabs(), s_nLastTab) {}

const CFormPageInfo& CIndizierung___Begriff_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using T = CIndizierung___Begriff;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Indizierung___Begriff");
    p.titleId = kTemplate;  // "Indizierung - Begriff"
    p.fields = {
        FormField(kIdBezeichnung, CFormFieldBinding::Kind::Text, T::kBezeichnung,
                  "CIndizierung___Begriff_BEZEICHNUNG"),
        FormField(kIdSuchtext, CFormFieldBinding::Kind::Text, T::kSuchtext,
                  "CIndizierung___Begriff_SUCHTEXT"),
        FormField(kIdErsatztext, CFormFieldBinding::Kind::Text, T::kErsatztext,
                  "CIndizierung___Begriff_ERSATZTEXT"),
    };
    // No memo on the tab.
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung}, 8, 0, 0);
    return p;
  }();
  return info;
}

void CIndizierung___Begriff_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  // Runs after the base call, so that the page's controls are set up before the tab is inserted.
  m_tabs.Insert();
}
