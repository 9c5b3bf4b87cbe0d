/*
 * Takes a report's margins and font sizes from a form layout and lets that layout draw the page's
 * frame. DrawPageFrame calls PreparePage and then the layout; a CException from the drawing
 * becomes a noted fault.
 */
#include "mero/reports/layout_report.h"

#include "mero/framework/layout_canvas.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_requests.h"
#include "platform/mfc/exception.h"

CBericht_Layout::CBericht_Layout() = default;
CBericht_Layout::~CBericht_Layout() = default;

int CBericht_Layout::CmToDeviceX(const ILayoutCanvas& dc, double cm) {
  return ::CmToDeviceX(dc, cm);
}

int CBericht_Layout::CmToDeviceY(const ILayoutCanvas& dc, double cm) {
  return ::CmToDeviceY(dc, cm);
}

void CBericht_Layout::PreparePage(ILayoutCanvas* dc) {
  if (!m_pLayout || !dc) return;
  CPageSettingsRequest settings;
  m_pLayout->CollectPageSettings(settings);
  SetFontSize(m_pLayout->GetSchriftgroesse());
  SetFontSizeHeader(m_pLayout->GetSchriftgroesseUeberschrift());
  SetBorderTop(CmToDeviceY(*dc, settings.GetStartY()));
  SetBorderBottom(CmToDeviceY(*dc, settings.GetAbstandUnten()));
  SetBorderLeft(CmToDeviceX(*dc, settings.GetAbstandLinks()));
  SetBorderRight(CmToDeviceX(*dc, settings.GetAbstandRechts()));
}

void CBericht_Layout::DrawPageFrame(ILayoutCanvas* dc) {
  if (!m_pLayout || !dc) return;
  // A named object, so that the owner stays the layout's data source through both PreparePage and
  // DrawPage, also when the drawing throws.
  const CLayoutDataSourceScope owned(*m_pLayout, m_pOwner);
  PreparePage(dc);
  try {
    m_pLayout->DrawPage(dc, this);
  } catch (const CException& e) {
    NoteFault(e.GetErrorMessage());
  }
}
