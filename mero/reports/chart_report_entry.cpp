#include "mero/reports/chart_report_entry.h"

#include "mero/reports/report_document.h"
#include "mero/reports/xy_chart.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CBericht_XTChart, CBerichteintrag, 1)

namespace {

// Where the drawing of a chart entry goes on (see CReportResume).
enum : int { kChartStepPlace = 0, kChartStepDone = 1 };

}  // namespace

CBericht_XTChart::CBericht_XTChart() = default;
CBericht_XTChart::~CBericht_XTChart() = default;

void CBericht_XTChart::Draw(ILayoutCanvas* dc) {
  CBericht* report = GetReport();
  if (!report || !dc) return;
  const QRect rect(report->GetCurrentX(), report->GetCurrentY(), m_nWidth, m_nHeight);
  const bool onThisPage = report->GetPageCounter() == report->GetCurrentPage();
  SetResume(kChartStepDone);
  report->AdvanceY(dc, m_nHeight, this);
  m_lastRect = rect;
  m_bLastResult = FALSE;
  // The chart stays where it was placed, also when the advance began a
  // new page.
  if (m_pChart && onThisPage) m_bLastResult = m_pChart->DrawDiagram(dc, rect);
}

void CBericht_XTChart::DrawFrom(ILayoutCanvas* dc, const CReportResume& from) {
  if (from.step >= kChartStepDone) return;
  Draw(dc);
}

void CBericht_XTChart::Measure(ILayoutCanvas* /*dc*/) {
  m_extent = QSize(m_nWidth, m_nHeight);
}

void CBericht_XTChart::ResetFields() {
  CBerichteintrag::ResetFields();
  m_pChart = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
  m_extent = QSize(0, 0);
}
