// The folder's form page, on template 1149: name and directory name with
// the button "R" that renames the directory on disk after the name, and
// three tabs: "Kommentar" (current flag and memo), "Speicheroptionen" (the
// naming of new scans, the stored structure and the capture options) and
// "Anzeigeoptionen" (sorting, search, index file and the Ctrl shortcut).
// The tab last shown is one value for all folder pages; a new folder sets
// it back to the first one.
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class COrdner;

class COrdner_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(COrdner_Dialog)

 public:
  enum : int {
    kTemplate = 1149,
    kIdSchnelltasteLabel = 5500,
    kIdSchnelltaste = 5501,
    kIdNichtBeiSuche = 5502,
    kIdAlphabetisch = 5503,
    kIdVerwendeIndexdatei = 5504,
    kIdRename = 5505,
    kIdPfadLabel = 5506,
    kIdPfad = 5507,
    kIdBezeichnerLabel = 5508,
    kIdBezeichner = 5509,
    kIdDateinameManuell = 5510,
    kIdObenEinfuegen = 5511,
    kIdScanDatum = 5512,
    kIdErfassenMit = 5513,
    kIdStrukturSpeichern = 5514,
    kIdRueckseiteLabel = 5515,
    kIdRueckseite = 5516,
    kIdNaechsteIdLabel = 5517,
    kIdNaechsteId = 5518,
    kIdAnzahlStellenLabel = 5519,
    kIdAnzahlStellen = 5520,
    kIdDateibezeichnungLabel = 5521,
    kIdDateibezeichnung = 5522,
    kIdAktuell = 5523,
    kIdMemo = 5524,
    kIdTabs = 5525,
  };
  enum : int { kTabKommentar = 0, kTabSpeicheroptionen = 1, kTabAnzeigeoptionen = 2 };

  COrdner_Dialog();
  static const CFormPageInfo& PageInfo();

  COrdner* GetOrdner() const;
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = kTabKommentar; }

  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }
  // The button "R": asks "Pfad wirklich umbenennen?" and renames the
  // directory after the name; on failure "Fehler beim Umbenennen." and the
  // old directory name stays.
  void OnRename();

  void OnInitialUpdate() override;
  BOOL LoadFromEntity() override;
  void EnableEditing(BOOL enable) override;

 protected:
  void SubclassControls() override;

 private:
  static int s_nLastTab;
  CPageTabs m_tabs;
  bool m_bRenameConnected = false;
};
