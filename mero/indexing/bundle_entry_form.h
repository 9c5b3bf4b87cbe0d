// The bundle reference entry's form page (CMappeneintrag_Dialog, template
// 1182): the designation above, the tabs "Kommentar" (the memo) and
// "Eigenschaften" (the file name) below. The tab last shown is one value
// for all such pages; a new entry sets it back to "Kommentar".
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CMappeneintrag;

class CMappeneintrag_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CMappeneintrag_Dialog)

 public:
  enum : int {
    kTemplate = 1182,
    kIdDateinameLabel = 5500,
    kIdDateiname = 5501,
    kIdMemo = 5502,
    kIdBezeichnungLabel = 5503,
    kIdBezeichnung = 5504,
    kIdTabs = 5505,
  };
  enum : int { kTabKommentar = 0, kTabEigenschaften = 1 };

  CMappeneintrag_Dialog();
  static const CFormPageInfo& PageInfo();

  CMappeneintrag* GetMappeneintrag() const;
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = kTabKommentar; }
  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
};
