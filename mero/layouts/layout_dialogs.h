// The form pages of the form layouts, on the form page pattern:
// CFormularlayout_Dialog (template 10201: the name, and the tabs
// "Schriftgrößen" with the three font sizes and "Vorschau" with the page at
// screen resolution and "Drucken..."), CFormular_Text_Dialog (10217),
// CFormular_Linie_Dialog (10226), CFormular_Bitmap_Dialog (10235),
// CFormular_Zeichenelementgruppe_Dialog (10258), CFormularbedingung_Dialog
// (10278) and CLayouteinstellungen_Dialog (10297).
#pragma once

#include "mero/framework/form_page.h"
#include "mero/framework/page_tabs.h"

// Declares one form page class per layout entry that can be edited, each with its template number
// and control ids next to the static table that uses them. The ids are counted anew from about
// 5500 in every template, so the same number means different controls on different pages and an id
// is valid only together with its class. The layout page differs from the others by overriding the
// update and enabling steps and by holding tabs and a preview. The tab it remembers is shared by
// all of its instances.
class CFormularlayout;
class CLayoutPreview;

class CFormularlayout_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormularlayout_Dialog)

 public:
  // The numbers must match the controls of the template. The labels of the font sizes are named
  // because the tab lists have to include them with their edits.
  enum : int {
    kTemplate = 10201,
    kIdSchriftgroesseTabelleLabel = 5500,
    kIdSchriftgroesseTabelle = 5501,
    kIdSchriftgroesseUeberschriftLabel = 5502,
    kIdSchriftgroesseUeberschrift = 5503,
    kIdSchriftgroesseLabel = 5504,
    kIdSchriftgroesse = 5505,
    kIdBezeichnungLabel = 5506,
    kIdTabs = 5507,
    kIdBezeichnung = 5508,
    kIdVorschau = 5509,
    kIdDrucken = 5510,
  };
  // These are positions in the list of tabs, not control ids; reordering the tabs means changing
  // them too.
  enum : int { kTabSchriftgroessen = 0, kTabVorschau = 1 };

  CFormularlayout_Dialog();
  static const CFormPageInfo& PageInfo();
  CFormularlayout* GetLayout() const;
  CLayoutPreview* GetPreview() const;

  // The tab last shown by any layout page; a new layout sets it back.
  static int GetRememberedTab() { return s_nLastTab; }
  // Changes the shared value alone; the method does not touch pages that are already open.
  static void ResetRememberedTab() { s_nLastTab = kTabSchriftgroessen; }
  // Passes the index on to m_tabs, which does the switching.
  void OnTabChanged(int index);
  // "Drucken...": the page of the layout, on the printer chosen.
  void OnPrint();

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  void EnableEditing(BOOL enable) override;

 protected:
  // Replaces the plain preview control by a CLayoutPreview and inserts the tabs, after the base
  // has done its own part.
  void SubclassControls() override;

 private:
  // Being static, the value outlives each page, and the constructor hands it to m_tabs.
  static int s_nLastTab;
  CPageTabs m_tabs;
};

class CFormular_Text_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormular_Text_Dialog)

 public:
  // Here 5505 is the font size, as on the layout page, but 5501 is the alignment list and not the
  // table size; use the ids through this class.
  enum : int {
    kTemplate = 10217,
    kIdAusrichtungLabel = 5500,
    kIdAusrichtung = 5501,
    kIdKursiv = 5502,
    kIdFett = 5503,
    kIdSchriftgroesseLabel = 5504,
    kIdSchriftgroesse = 5505,
    kIdSchriftnameLabel = 5506,
    kIdSchriftname = 5507,
    kIdYLabel = 5508,
    kIdY = 5509,
    kIdXLabel = 5510,
    kIdX = 5511,
    kIdTextLabel = 5512,
    kIdText = 5513,
    kIdBezeichnungLabel = 5514,
    kIdBezeichnung = 5515,
  };
  CFormular_Text_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CFormular_Linie_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormular_Linie_Dialog)

 public:
  // X and Y with X2 and Y2 give the two points of the line; the check box kIdRechteck is bound
  // like any other field.
  enum : int {
    kTemplate = 10226,
    kIdRechteck = 5500,
    kIdY2Label = 5501,
    kIdY2 = 5502,
    kIdX2Label = 5503,
    kIdX2 = 5504,
    kIdStrichstaerkeLabel = 5505,
    kIdStrichstaerke = 5506,
    kIdYLabel = 5507,
    kIdY = 5508,
    kIdXLabel = 5509,
    kIdX = 5510,
    kIdBezeichnungLabel = 5511,
    kIdBezeichnung = 5512,
  };
  CFormular_Linie_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CFormular_Bitmap_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormular_Bitmap_Dialog)

 public:
  enum : int {
    kTemplate = 10235,
    kIdBreiteLabel = 5500,
    kIdBreite = 5501,
    // Also named as the switch of kIdBreite in the page table, so both ids must stay on the same
    // template.
    kIdNichtIsometrisch = 5502,
    kIdHoeheLabel = 5503,
    kIdHoehe = 5504,
    kIdYLabel = 5505,
    kIdY = 5506,
    kIdXLabel = 5507,
    kIdX = 5508,
    kIdDateinameLabel = 5509,
    kIdDateiname = 5510,
    kIdBezeichnungLabel = 5511,
    kIdBezeichnung = 5512,
  };
  CFormular_Bitmap_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CFormular_Zeichenelementgruppe_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormular_Zeichenelementgruppe_Dialog)

 public:
  enum : int { kTemplate = 10258, kIdBezeichnungLabel = 5500, kIdBezeichnung = 5501 };
  CFormular_Zeichenelementgruppe_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CFormularbedingung_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CFormularbedingung_Dialog)

 public:
  // The ids run against the reading order: the first text has the highest number, 5505, and the
  // relation 5501.
  enum : int {
    kTemplate = 10278,
    kIdRelationLabel = 5500,
    kIdRelation = 5501,
    kIdText2Label = 5502,
    kIdText2 = 5503,
    kIdText1Label = 5504,
    kIdText1 = 5505,
  };
  CFormularbedingung_Dialog();
  static const CFormPageInfo& PageInfo();
};

class CLayouteinstellungen_Dialog : public CEntryFormPage {
  DECLARE_DYNCREATE(CLayouteinstellungen_Dialog)

 public:
  // Just the edits are named, with odd numbers from 5501 to 5513; the page table has one binding
  // for each of the seven.
  enum : int {
    kTemplate = 10297,
    kIdZeilenabstand = 5501,
    kIdSpalteneinzugRechts = 5503,
    kIdSpalteneinzugLinks = 5505,
    kIdAbstandRechts = 5507,
    kIdAbstandLinks = 5509,
    kIdAbstandUnten = 5511,
    kIdStartY = 5513,
  };
  CLayouteinstellungen_Dialog();
  static const CFormPageInfo& PageInfo();
};
