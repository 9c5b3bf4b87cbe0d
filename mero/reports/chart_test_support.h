// What the tests of the charts share: the recording canvas (which
// measures every text at a fixed size: "0" is 8 x 16 units without a
// font, so the line unit is 1), and the sample chart of the picture tests.
#pragma once

#include "mero/framework/recording_canvas_test_support.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/point_table.h"
#include "mero/reports/xy_chart.h"

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace chart_test {

// The sample chart: a title block of two lines, a grid, a fitted curve,
// one table drawn as a line, one as dots with a legend name, one as bars,
// and two markers; the ranges and ticks by AutoScale.
struct SampleChart {
  CXYDiagramm chart;
  CPunkttabelle line, dots, bars;
  CPolynom6 fit;

  SampleChart() {
    line.SetName(QStringLiteral("Messung"));
    line.SetColor(RGB(0, 0, 200));
    dots.SetName(QStringLiteral("Kontrolle"));
    dots.SetColor(RGB(200, 0, 0));
    dots.SetConnectPoints(FALSE);
    bars.SetColor(RGB(120, 200, 120));
    bars.SetBars(TRUE);
    bars.SetPenWidth(1);
    for (int i = 0; i <= 40; ++i) {
      const double x = i * 0.25;
      line.AddPoint(x, 5 + 3 * std::sin(x * 0.8) + 0.3 * std::cos(x * 7));
      if (i % 4 == 0) dots.AddPoint(x, 4 + 0.35 * x);
      if (i % 5 == 0 && i < 40) bars.AddPoint(x, 1 + (i % 3));
    }
    double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    line.FitCubic(c0, c1, c2, c3);
    fit.SetC(0, c0);
    fit.SetC(1, c1);
    fit.SetC(2, c2);
    fit.SetC(3, c3);
    fit.SetColor(RGB(0, 150, 0));
    fit.SetMaxX(10.0);
    chart.AddTable(&bars);
    chart.AddTable(&line);
    chart.AddTable(&dots);
    chart.AddCurve(&fit);
    chart.SetTitle(QStringLiteral("^Versuchsreihe 7;+4;kubische Anpassung"));
    chart.SetXTitle(QStringLiteral("Zeit [s]"));
    chart.SetYTitle(QStringLiteral("Weg [mm]"));
    chart.SetShowGrid(TRUE);
    chart.SetBaseYMax(9.0);
    chart.SetBottomMargin(60);
    chart.AutoScale();
    chart.AddMarker(1.75, 8.2, QStringLiteral("Maximum"), RGB(150, 0, 150));
    chart.AddMarker(1.0, 1.0, QStringLiteral("Start"), RGB(0, 0, 0));
    chart.GetMarker(1)->SetBoxed(FALSE);
  }
};

}  // namespace chart_test
