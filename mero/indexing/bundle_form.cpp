/*
 * Builds the bundle's form page from one static description that ties two controls to fields of
 * CMappe, and passes one static tab index to the tab control.
 */
#include "mero/indexing/bundle_form.h"

#include "mero/indexing/bundle.h"

IMPLEMENT_DYNCREATE(CMappe_Dialog, CEntryFormPage)

int CMappe_Dialog::s_nLastTab = 0;

CMappe_Dialog::CMappe_Dialog()
    : CEntryFormPage(PageInfo()),
      m_tabs(this, kIdTabs, {{1188, "Kommentar", {kIdMemo}}}, s_nLastTab) {}

const CFormPageInfo& CMappe_Dialog::PageInfo() {
  // Filled on the first call and returned by reference afterwards, so later calls do no work.
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Mappe");
    CFormFieldBinding name;
    name.controlId = kIdBezeichnung;
    name.kind = K::Text;
    name.field = CMappe::kBezeichnung;
    CFormFieldBinding memo;
    memo.controlId = kIdMemo;
    memo.kind = K::Memo;
    memo.field = CMappe::kMemo;
    p.fields = {name, memo};
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung}, 8, kIdMemo, 408);
    return p;
  }();
  return info;
}

// Null when the page has no entry or one of another class.
CMappe* CMappe_Dialog::GetMappe() const {
  return dynamic_cast<CMappe*>(GetEntry());
}

void CMappe_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  m_tabs.Insert();
}
