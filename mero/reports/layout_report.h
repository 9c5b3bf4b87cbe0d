// The report framed by a form layout (CBericht_Layout): on every page the
// layout draws its elements, and the layout's page settings (start and
// bottom margin, left and right margins) and font sizes replace the
// report's. While the layout draws, the report's owner (the report
// preview entry that made the report) is the layout's data-source entry,
// so the layout's texts show its fields ("Seite", "Seiten" among them).
// Without a layout the report prints its entries without a frame.
#pragma once

#include "mero/reports/report_document.h"

class CFormularlayout;
class CTreeEntry;

class CBericht_Layout : public CBericht {
 public:
  CBericht_Layout();
  ~CBericht_Layout() override;

  virtual QString GetFontName() const { return m_strFontName; }
  virtual void SetFontName(const QString& v) { m_strFontName = v; }
  virtual CFormularlayout* GetLayout() const { return m_pLayout; }
  virtual void SetLayout(CFormularlayout* layout) { m_pLayout = layout; }
  virtual CTreeEntry* GetOwner() const { return m_pOwner; }
  virtual void SetOwner(CTreeEntry* owner) { m_pOwner = owner; }

  // The layout's page settings and font sizes into the report.
  void PreparePage(ILayoutCanvas* dc) override;
  void DrawPageFrame(ILayoutCanvas* dc) override;

  // A length of the layout in device units of the canvas.
  static int CmToDeviceX(const ILayoutCanvas& dc, double cm);
  static int CmToDeviceY(const ILayoutCanvas& dc, double cm);

 private:
  QString m_strFontName = QStringLiteral("Helvetica");
  CFormularlayout* m_pLayout = nullptr;
  CTreeEntry* m_pOwner = nullptr;
};
