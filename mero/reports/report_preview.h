// The report preview entry (CBericht_Vorschau) of the project tree and its
// form page (CBericht_Vorschau_Dialog, template 10063). Whenever its page
// is shown the entry empties its report, asks the tree above it to fill it
// (the project answers with its statistics) and renders it as text lines,
// which the page shows in a monospaced box; "&Drucken" and the page's
// print commands print the same report. The page also offers the
// project's form layouts: with one chosen, the report is framed by it
// (CBericht_Layout), takes its margins and fonts and shows the entry's
// fields in the layout's texts.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/reports/report_print.h"
#include "platform/mfc/arrays.h"

class CBericht;
class CFormularlayout;

class CBericht_Vorschau : public CPatternEntry {
  DECLARE_SERIAL(CBericht_Vorschau)

 public:
  enum Field { kTitel, kPreview, kFormularlayout };
  enum : UINT { kCmdCopy = ID_BEARBEITEN_KOPIEREN, kCmdPrint = ID_ENTRY_NEW_CHILD + 1 };

  CBericht_Vorschau();
  ~CBericht_Vorschau() override;
  static const CEntryClassInfo& Info();

  QString GetTitel() const { return GetTextField(kTitel); }
  void SetTitel(const QString& v) { SetTextField(kTitel, v); }
  QString GetPreview() const { return GetTextField(kPreview); }
  void SetPreview(const QString& v) { SetTextField(kPreview, v); }
  // The name of the project's form layout that frames the report (empty:
  // none); kept while the program runs.
  QString GetLayoutName() const { return GetTextField(kFormularlayout); }
  void SetLayoutName(const QString& v) { SetTextField(kFormularlayout, v); }

  CBericht* GetReport() const { return m_pReport; }
  // The pointer only; the entry keeps owning the report it has.
  void SetReport(CBericht* report) { m_pReport = report; }
  CStringArray* GetLines() { return &m_lines; }
  // A new empty report: framed by the chosen layout when it is one of the
  // project's, a plain one otherwise.
  virtual CBericht* CreateReport();
  // The chosen layout among the project's (null: none or not found).
  CFormularlayout* FindLayout() const;
  // The names of the project's form layouts, in list order.
  QStringList GetLayoutNames() const;

  // The report emptied (or made anew when the layout choice changed),
  // filled by the tree above and rendered into the lines.
  void Refresh();
  // ID_FILE_PRINT through the main window to the shown page; printed here
  // when no page takes it.
  void PrintReport();

  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  void OnShowForm() override;
  void ClearFields() override;
  void EnsureDataNote() override {}
  QString GetFieldValue(const QString& name) const override;
  BOOL SetFieldValue(const QString& name, const QString& value) override;
  void ExpandPlaceholders(QString& text) const override;
  CEntryMenu* GetContextMenu() override;
  CTreeEntry* GetPrecedingVisibleChild(const CTreeEntry* /*child*/) const override {
    return nullptr;
  }

  static CBericht_Vorschau* FromDataObject(const CEntryMimeData& data);

 protected:
  void SerializeCustom(CArchive& ar, int tag) override;

 private:
  // Whether the report is of the kind the layout choice asks for.
  bool ReportFitsChoice() const;

  CBericht* m_pReport = nullptr;
  CStringArray m_lines;
};

class CBericht_Vorschau_Dialog : public CBericht_Form {
  DECLARE_DYNCREATE(CBericht_Vorschau_Dialog)

 public:
  enum : int { kTemplate = 10063, kIdPreview = 5500, kIdLayoutLabel = 5501, kIdLayout = 5502 };

  CBericht_Vorschau_Dialog();
  static const CFormPageInfo& PageInfo();

  CBericht_Vorschau* GetPreviewEntry() const;
  CBericht* GetReport() const override;
  void PrepareReport() override;

  void OnInitialUpdate() override;
  void CopyEntryToControls() override;
  void RefreshControls() override;
  void EnableEditing(BOOL enable) override;
  void OnComboChosen(int controlId) override;

 protected:
  void SubclassControls() override;

 private:
  // The preview box shows the entry's lines (always the fresh ones).
  void ShowLines();
  void FillLayoutChoice();
};
