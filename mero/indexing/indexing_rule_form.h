// The form page of an automatic indexing rule (CAutomatische_Indizierung_Dialog,
// template 1291): the designation above and the tab "Daten" with the
// check box "Datumsbereich berücksichtigen" and the two dates, which can
// be typed only while the box is ticked; ticking it sets both to today.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CAutomatische_Indizierung;

class CAutomatische_Indizierung_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CAutomatische_Indizierung_Dialog)

 public:
  enum : int {
    kTemplate = 1291,
    kIdMaximalesDatumLabel = 5500,
    kIdMaximalesDatum = 5501,
    kIdMinimalesDatumLabel = 5502,
    kIdMinimalesDatum = 5503,
    kIdDatumsbereich = 5504,
    kIdBezeichnungLabel = 5505,
    kIdBezeichnung = 5506,
    kIdTabs = 5507,
  };

  CAutomatische_Indizierung_Dialog();
  static const CFormPageInfo& PageInfo();
  CAutomatische_Indizierung* GetRule() const;

  // The tab last shown by any rule page; a new rule sets it back to the
  // first one.
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = 0; }
  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }

  void OnCheckBoxChanged(int controlId, bool checked) override;

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
};
