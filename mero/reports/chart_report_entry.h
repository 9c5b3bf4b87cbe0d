// The chart entry of reports (CBericht_XTChart): places an XY chart that
// its creator supplies (and keeps) into a printed report. Drawn, it takes
// the report's current position as the chart's top-left corner, reserves
// its height through the report's AdvanceY and draws the chart there on
// the page it stands on. It stores nothing: a loaded entry has no chart
// and no size.
#pragma once

#include "mero/reports/report_entry.h"

#include <QRect>
#include <QSize>

class CXYDiagramm;

class CBericht_XTChart : public CBerichteintrag {
  DECLARE_SERIAL(CBericht_XTChart)

 public:
  CBericht_XTChart();
  ~CBericht_XTChart() override;

  virtual CXYDiagramm* GetChart() const { return m_pChart; }
  virtual void SetChart(CXYDiagramm* chart) { m_pChart = chart; }
  virtual int GetWidth() const { return m_nWidth; }
  virtual void SetWidth(int v) { m_nWidth = v; }
  virtual int GetHeight() const { return m_nHeight; }
  virtual void SetHeight(int v) { m_nHeight = v; }
  virtual QSize GetExtent() const { return m_extent; }
  virtual void SetExtent(int cx, int cy) { m_extent = QSize(cx, cy); }

  // The rectangle of Width x Height at the report's position, the advance
  // by Height, then the chart in that rectangle (while the page is the one
  // being printed).
  void Draw(ILayoutCanvas* dc) override;
  // Extent = (Width, Height).
  void Measure(ILayoutCanvas* dc) override;
  void ResetFields() override;
  // A page that begins after the chart goes on behind it.
  bool CanResume() const override { return true; }
  void DrawFrom(ILayoutCanvas* dc, const CReportResume& from) override;

  // Where the last Draw put the chart, and what the chart answered.
  QRect GetLastRect() const { return m_lastRect; }
  BOOL GetLastResult() const { return m_bLastResult; }

 private:
  CXYDiagramm* m_pChart = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  QSize m_extent{0, 0};
  QRect m_lastRect;
  BOOL m_bLastResult = FALSE;
};
