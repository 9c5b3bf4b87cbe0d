// The document file's form page (CDokumentendatei_Dialog), on template
// 1158: the designation above and four tabs: "Kommentar" (keywords and
// comment), "Eigenschaften" (file name, date and time, mark, scan date,
// indexing flag, area), "alte Versionen" (the version copies 0000 to 0098
// of the file, one of which "Öffnen" opens through a temporary copy) and
// "Prüfung" (the checking, deletion, indexing and recognition flags). The
// tab last shown is one value for all document pages; a new document sets
// it back to the first one. Typing in the designation checks "nicht
// automatisch indizieren".
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

class CDokumentendatei;
class CTreeEntryListctrl;

class CDokumentendatei_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CDokumentendatei_Dialog)

 public:
  enum : int {
    kTemplate = 1158,
    kIdOpenVersion = 5500,
    kIdVersionList = 5501,
    kIdKommentarLabel = 5502,
    kIdKommentar = 5503,
    kIdKeywortLabel = 5504,
    kIdKeywort = 5505,
    kIdTexterkennungsdateiLabel = 5506,
    kIdTexterkennungsdatei = 5507,
    kIdTexterkennung = 5508,
    kIdAutomatischIndiziert = 5509,
    kIdLoeschen = 5510,
    kIdNochMalUeberpruefen = 5511,
    kIdUeberprueftVonLabel = 5512,
    kIdUeberprueftVon = 5513,
    kIdUeberprueft = 5514,
    kIdFlaecheLabel = 5515,
    kIdFlaeche = 5516,
    kIdNichtIndizieren = 5517,
    kIdScandatumLabel = 5518,
    kIdScandatum = 5519,
    kIdZeitLabel = 5520,
    kIdZeit = 5521,
    kIdMarkiert = 5522,
    kIdDatumLabel = 5523,
    kIdDatum = 5524,
    kIdDatumsangabe = 5525,
    kIdDateinameLabel = 5526,
    kIdDateiname = 5527,
    kIdBezeichnungLabel = 5528,
    kIdBezeichnung = 5529,
    kIdTabs = 5530,
  };
  enum : int { kTabKommentar = 0, kTabEigenschaften = 1, kTabVersionen = 2, kTabPruefung = 3 };
  // The version copies the list looks for: numbers 0 to this one.
  static constexpr int kLastListedVersion = 98;

  CDokumentendatei_Dialog();
  static const CFormPageInfo& PageInfo();

  CDokumentendatei* GetDokument() const;
  static int GetRememberedTab() { return s_nLastTab; }
  static void ResetRememberedTab() { s_nLastTab = kTabKommentar; }

  void OnTabChanged(int index) { m_tabs.OnTabChanged(index); }
  // Lists the version copies of the file that exist (number, creation
  // time, size); a failure ends the list with the rows found so far.
  void FillVersionList();
  // "Öffnen": the selected version is copied over its temporary copy
  // (the file name + "_temp" + its extension, in the folder for temporary
  // files) and that copy is opened; the version itself stays untouched.
  void OnOpenVersion();
  // The temporary copy of a document's version (see OnOpenVersion).
  static QString TemporaryVersionCopy(const QString& dateiname, const QString& fullPath);
  CTreeEntryListctrl* GetVersionList() const;

  void OnInitialUpdate() override;
  BOOL LoadFromEntity() override;
  void EnableEditing(BOOL enable) override;
  void OnCheckBoxClicked(int controlId) override;

 protected:
  void SubclassControls() override;

 private:
  void SetUpVersionList();

  static int s_nLastTab;
  CPageTabs m_tabs;
  bool m_bConnected = false;
  bool m_bListReady = false;
};
