// The document directory's form page, on template 1139: name and folder,
// and two tabs, "Kommentar" with the memo and "Setup" with the file naming,
// the next number, the Ctrl shortcut and the immediate scan. The tab last
// shown is one value for all directory pages.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

#include <optional>

class CVerzeichnis;
namespace ui {
class CTabControl;
}

class CVerzeichnis_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CVerzeichnis_Dialog)

 public:
  enum : int {
    kTemplate = 1139,
    kIdSofortUntersuchen = 5501,
    kIdSchnelltasteLabel = 5502,
    kIdSchnelltaste = 5503,
    kIdNaechsteIdLabel = 5504,
    kIdNaechsteId = 5505,
    kIdAnzahlStellenLabel = 5506,
    kIdAnzahlStellen = 5507,
    kIdDateibezeichnungLabel = 5508,
    kIdDateibezeichnung = 5509,
    kIdMemo = 5510,
    kIdTabs = 5511,
    kIdVerzeichnisLabel = 5512,
    kIdVerzeichnis = 5513,
    kIdBezeichnungLabel = 5514,
    kIdBezeichnung = 5515,
    kIdChooseFolder = 5500,
  };
  enum : int { kTabKommentar = 0, kTabSetup = 1 };

  CVerzeichnis_Dialog();
  static const CFormPageInfo& PageInfo();

  CVerzeichnis* GetVerzeichnis() const;
  ui::CTabControl* GetTabControl() const;

  // The tab last shown by any directory page; a new directory sets it back
  // to the first one.
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = kTabKommentar; }

  // A new tab was chosen: the page is saved into the entry first; when that
  // fails, the previous tab stays selected.
  void OnTabChanged(int index);
  // The folder button: asks for a folder starting at the current one and
  // hands the choice to the tree's commit.
  void OnChooseFolder();
  // The choice itself (the button's second half).
  void SetChosenFolder(const QString& folder);

  void EnableEditing(BOOL enable) override;

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
};
