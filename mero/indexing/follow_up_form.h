// The form page of a follow-up (CWiedervorlage_Dialog), on template 1234:
// the designation, due date and due time above two tabs, "Bemerkung" (the
// remark) and "erledigt" (the done box with the done date, done time and
// done comment, read-only while the box is clear). Ticking the box fills
// in the current date and time as done date and time. Times typed as "9",
// "930" or "1430" become 09:00, 09:30 and 14:30. The tab last shown is one
// value for all follow-up pages; a new follow-up sets it back to the first.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CWiedervorlage;

class CWiedervorlage_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CWiedervorlage_Dialog)

 public:
  enum : int {
    kTemplate = 1234,
    kIdZeitErledigtLabel = 5500,
    kIdZeitErledigt = 5501,
    kIdDatumErledigtLabel = 5502,
    kIdDatumErledigt = 5503,
    kIdKommentarErledigt = 5504,
    kIdErledigt = 5505,
    kIdBemerkung = 5506,
    kIdZeitLabel = 5507,
    kIdZeit = 5508,
    kIdDatum = 5509,
    kIdDatumLabel = 5510,
    kIdBezeichnungLabel = 5511,
    kIdBezeichnung = 5512,
    kIdTabs = 5513,
  };
  enum : int { kTabBemerkung = 0, kTabErledigt = 1 };

  CWiedervorlage_Dialog();
  static const CFormPageInfo& PageInfo();

  CWiedervorlage* GetWiedervorlage() const;
  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }
  void OnCheckBoxClicked(int controlId) override;

 protected:
  void SubclassControls() override;

 private:
  CPageTabs m_tabs;
};
