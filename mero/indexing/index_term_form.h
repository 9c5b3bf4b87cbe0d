// The form page of an index term (CIndizierung___Begriff_Dialog, template
// 1305): the designation above and the tab "Daten" with the search text,
// stored as typed, and the replacement text.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CIndizierung___Begriff_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CIndizierung___Begriff_Dialog)

 public:
  enum : int {
    kTemplate = 1305,
    kIdErsatztextLabel = 5500,
    kIdErsatztext = 5501,
    kIdSuchtextLabel = 5502,
    kIdSuchtext = 5503,
    kIdBezeichnungLabel = 5504,
    kIdBezeichnung = 5505,
    kIdTabs = 5506,
  };

  CIndizierung___Begriff_Dialog();
  static const CFormPageInfo& PageInfo();

  // The tab last shown by any term page; a new term sets it back to the
  // first one.
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = 0; }
  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
};
