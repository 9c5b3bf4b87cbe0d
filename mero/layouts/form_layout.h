// The form layout (CFormularlayout): a named page design with the font
// sizes of the report that uses it and one ordered list, "Berichtelement",
// of texts, lines, pictures, element groups and page settings. Drawing a
// page sends a draw request down the list (DrawPage): each element draws
// itself on the canvas, in list order, so a later element draws over an
// earlier one; new elements go to the front of the list.
//
// Field values that the elements' placeholders and conditions ask for go
// up the tree: the element, its groups, the layout, the layout's ancestors
// in the project, and, while the layout is drawn for a report, last of all
// the report's owner entry (ParentBericht), which answers only what none
// of the others knows.
#pragma once

#include "mero/framework/entry_class.h"

#include <QHash>

class CPageSettingsRequest;
class ILayoutCanvas;

// What drawing a layout needs of the report it frames.
class ILayoutReport {
 public:
  virtual ~ILayoutReport();
  // Where the report's own entries begin on a page (device units).
  virtual int GetTopStart() const = 0;
  virtual void SetCurrentY(int y) = 0;
};

class CFormularlayout : public CPatternEntry {
  DECLARE_SERIAL(CFormularlayout)

 public:
  enum Field { kBezeichnung, kSchriftgroesse, kSchriftgroesseUeberschrift, kSchriftgroesseTabelle };
  enum List { kBerichtelement };
  enum : int {
    kChildFormularlayout = 2,  // a copied layout pasted on a layout: after it
    kChildText = 4,
    kChildLinie = 5,
    kChildBitmap = 6,
    kChildGruppe = 7,
    kChildLayouteinstellungen = 8,
  };

  CFormularlayout();
  static const CEntryClassInfo& Info();

  // The report's owner entry while the layout is drawn for a report;
  // none at any other time. Not owned.
  CTreeEntry* GetParentBericht() const { return m_pParentBericht; }
  void SetParentBericht(CTreeEntry* entry) { m_pParentBericht = entry; }
  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  double GetSchriftgroesse() const { return GetDoubleField(kSchriftgroesse); }
  void SetSchriftgroesse(double v) { SetDoubleField(kSchriftgroesse, v); }
  double GetSchriftgroesseUeberschrift() const {
    return GetDoubleField(kSchriftgroesseUeberschrift);
  }
  void SetSchriftgroesseUeberschrift(double v) { SetDoubleField(kSchriftgroesseUeberschrift, v); }
  double GetSchriftgroesseTabelle() const { return GetDoubleField(kSchriftgroesseTabelle); }
  void SetSchriftgroesseTabelle(double v) { SetDoubleField(kSchriftgroesseTabelle, v); }
  CObArray* GetElementList() const { return GetList(kBerichtelement); }
  // Carried by the draw request; nothing fills it.
  QHash<QString, QString>* GetValueMap() { return &m_valueMap; }

  // Draws the layout's elements on the canvas; then the report's entries
  // begin at its top start position (report may be null: the layout alone).
  void DrawPage(ILayoutCanvas* canvas, ILayoutReport* report);
  // The page settings that the pass reaches last (the defaults without).
  void CollectPageSettings(CPageSettingsRequest& request);

  void OnNewEntry() override;
  void ClearFields() override;
  // The paste-as-child ids that no menu shows make new elements as their
  // partners do.
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;

  static CFormularlayout* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
  void SerializeCustom(CArchive& ar, int tag) override;

 private:
  CTreeEntry* m_pParentBericht = nullptr;
  QHash<QString, QString> m_valueMap;
};

// The report's owner as the layout's data-source entry for the time of a
// draw: the entry it had is put back on every way out of the scope.
class CLayoutDataSourceScope {
 public:
  CLayoutDataSourceScope(CFormularlayout& layout, CTreeEntry* owner);
  ~CLayoutDataSourceScope();
  CLayoutDataSourceScope(const CLayoutDataSourceScope&) = delete;
  CLayoutDataSourceScope& operator=(const CLayoutDataSourceScope&) = delete;

 private:
  CFormularlayout& m_layout;
  CTreeEntry* m_pPrevious;
};
