// The curves of the XY chart as it draws them: sampled over their own
// range onto the plot, turned with swapped axes, in their colour and
// width, and with a zoomed chart sampled more finely along the y axis.
#include "mero/reports/chart_test_support.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/xy_chart.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr COLORREF kCurveColour = RGB(0, 0, 255);

// y = 0.5 x + 2 over [2, 8].
void SetLine(CGerade& line) {
  line.SetActive(1);
  line.SetSlope(0.5);
  line.SetIntercept(2);
  line.SetMinX(2);
  line.SetMaxX(8);
  line.SetColor(kCurveColour);
}

TEST(XYChartDrawingTest, CurvesAreSampledOverTheirRangeOntoThePlot) {
  ui::EnsureGuiApplication();
  const struct {
    const char* Name;
    bool Swap;
    int PenWidth;
  } cases[] = {{"as given", false, 1}, {"axes swapped", true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    CXYDiagramm chart;
    CGerade line;
    SetLine(line);
    line.SetSwapAxes(c.Swap);
    line.SetPenWidth(c.PenWidth);
    chart.AddCurve(&line);
    CRecordingCanvas dc;
    ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
    const auto curve = dc.LinesIn(kCurveColour);
    ASSERT_EQ(curve.size(), 1u);
    const auto& points = curve[0]->points;
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(curve[0]->pen.width, chart.GetLineUnit() * c.PenWidth);
    // The ends are those of the range, every point on the mapped line (within
    // the rounding of both to device units).
    const auto device = [&](double t) {
      const double v = 0.5 * t + 2;
      return c.Swap ? QPoint(chart.DataToDeviceX(v), chart.DataToDeviceY(t))
                    : QPoint(chart.DataToDeviceX(t), chart.DataToDeviceY(v));
    };
    EXPECT_EQ(points.front(), device(2));
    const QPoint last = device(8);
    EXPECT_LE((points.back() - last).manhattanLength(), 2);
    const QPoint a = device(2), b = device(8);
    for (const QPoint& p : points) {
      const double cross =
          double(b.x() - a.x()) * (p.y() - a.y()) - double(b.y() - a.y()) * (p.x() - a.x());
      EXPECT_LE(std::fabs(cross) / std::hypot(b.x() - a.x(), b.y() - a.y()), 1.5)
          << p.x() << "," << p.y();
    }
  }
}

// Zooming a chart samples a curve with swapped axes more finely (its step
// shrinks with the zoom); the plain curve keeps its samples.
TEST(XYChartDrawingTest, ZoomSamplesSwappedCurvesFiner) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CKehrwertPotenz curve;  // 1 / x over [1, 9]
  curve.SetFactor(1);
  curve.SetExponent(1);
  curve.SetMinX(1);
  curve.SetMaxX(9);
  curve.SetColor(kCurveColour);
  curve.SetSwapAxes(TRUE);
  chart.AddCurve(&curve);
  const double unzoomed = curve.GetStep();
  chart.SetZoom(4);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  EXPECT_NEAR(curve.GetStep(), unzoomed / 4, 1e-12);
  ASSERT_EQ(dc.LinesIn(kCurveColour).size(), 1u);
}

// A curve whose range is empty or reversed draws nothing (one point is no
// line).
TEST(XYChartDrawingTest, AnEmptyRangeDrawsNoCurve) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CGerade line;
  SetLine(line);
  line.SetMinX(5);
  line.SetMaxX(5);
  chart.AddCurve(&line);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  EXPECT_TRUE(dc.LinesIn(kCurveColour).empty());
  line.SetMinX(8);
  line.SetMaxX(2);
  CRecordingCanvas reversed;
  ASSERT_TRUE(chart.DrawDiagram(&reversed, QRect(0, 0, 400, 300)));
  EXPECT_TRUE(reversed.LinesIn(kCurveColour).empty());
}

}  // namespace
