// The bundle's form page (CMappe_Dialog, template 1173): the designation
// above and one tab "Kommentar" with the memo. The tab last shown is one
// value for all bundle pages; a new bundle sets it back to the first.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CMappe;

class CMappe_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CMappe_Dialog)

 public:
  enum : int {
    kTemplate = 1173,
    kIdMemo = 5500,
    kIdBezeichnungLabel = 5501,
    kIdBezeichnung = 5502,
    kIdTabs = 5503,
  };

  CMappe_Dialog();
  static const CFormPageInfo& PageInfo();

  CMappe* GetMappe() const;
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = 0; }
  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
};
