/*
 * Sets up the form page of a bundle reference entry: which control shows which field, and which
 * controls belong to which tab. The page description is built once and shared by all pages, while
 * each page has its own tab object, filled in when its controls are subclassed.
 */
#include "mero/indexing/bundle_entry_form.h"

#include "mero/indexing/bundle_entry.h"

#include <vector>

IMPLEMENT_DYNCREATE(CMappeneintrag_Dialog, CEntryFormPage)

int CMappeneintrag_Dialog::s_nLastTab = CMappeneintrag_Dialog::kTabKommentar;

namespace {

// The order here gives the tab indexes, so it has to match kTabKommentar (0) and kTabEigenschaften
// (1).
std::vector<CPageTab> MappeneintragTabs() {
  using D = CMappeneintrag_Dialog;
  return {{1180, "Kommentar", {D::kIdMemo}},
          {1186, "Eigenschaften", {D::kIdDateinameLabel, D::kIdDateiname}}};
}

}  // namespace

CMappeneintrag_Dialog::CMappeneintrag_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, MappeneintragTabs(), s_nLastTab) {}

const CFormPageInfo& CMappeneintrag_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Mappeneintrag");
    p.fields = {FormField(kIdBezeichnung, K::Text, CMappeneintrag::kBezeichnung),
                FormField(kIdMemo, K::Memo, CMappeneintrag::kMemo),
                FormField(kIdDateiname, K::Text, CMappeneintrag::kDateiname)};
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung}, 8, kIdMemo, 408);
    return p;
  }();
  return info;
}

CMappeneintrag* CMappeneintrag_Dialog::GetMappeneintrag() const {
  // Gives null when the page has no entry or one of another class, so callers have to check.
  return dynamic_cast<CMappeneintrag*>(GetEntry());
}

void CMappeneintrag_Dialog::SubclassControls() {
  // The base class sets up the page's controls before the tabs are inserted.
  CEntryFormPage::SubclassControls();
  m_tabs.Insert();
}
