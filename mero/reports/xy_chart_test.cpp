/*
 * Checks the chart mostly by drawing it onto a recording canvas and comparing the recorded lines,
 * shapes and texts with positions worked out by hand. Most of these passes use a 400 x 300
 * rectangle, where a fresh chart has its plot at x 50 ... 370 and y 20 ... 270, a "0" of 8 x 16
 * and a line unit of 1; the expected numbers follow from these. Further tests compare real pixels,
 * of a shrunk polyline and of a sample chart against a stored picture. The last two show the chart
 * as a window and check when it draws anew and how it treats focus and keys.
 */
#include "mero/reports/xy_chart.h"

#include "mero/reports/chart_test_support.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/point_table.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using Kind = CRecordingCanvas::Kind;

// A chart that counts its drawing passes and can refuse them.
class CCountingChart : public CXYDiagramm {
 public:
  BOOL BeforeDraw(ILayoutCanvas* dc, const QRect& rect) override {
    // Counted before the refusal, so a refused pass counts too.
    ++passes;
    return refuse ? FALSE : CXYDiagramm::BeforeDraw(dc, rect);
  }
  int passes = 0;
  bool refuse = false;
};

// The axes are drawn in colour 0 and the x axis before the y axis, so this is the x axis's line as
// long as no curve, table or marker of that colour is drawn earlier. Returns null when there is
// none.
const CRecordingCanvas::Call* FirstBlackLine(const CRecordingCanvas& dc) {
  const auto lines = dc.LinesIn(0);
  return lines.empty() ? nullptr : lines.front();
}

// With limits 0 to 10 the plot's 320 x 250 units give 32 per x and 25 per y. The lower edge is 300
// + 10 - 40 = 270, so y 10 lands at 270 - 250 = 20. The mapping is asked after the pass, because
// DrawDiagram sets the scales.
TEST(XYChartTest, MappingInA400x300Rectangle) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CRecordingCanvas dc;
  EXPECT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  EXPECT_EQ(chart.DataToDeviceX(0), 50);
  EXPECT_EQ(chart.DataToDeviceX(10), 370);
  EXPECT_EQ(chart.DataToDeviceY(0), 270);
  EXPECT_EQ(chart.DataToDeviceY(10), 20);
  EXPECT_EQ(chart.GetLineUnit(), 1);
  // Zoom and scroll offset act on the mapped position: (50 + 5) * 2 = 110 for the lower x limit
  // and (10 + 5) * 2 = 30 for the logical 10, which the inverse turns back into 10.
  chart.SetZoom(2);
  chart.GetScrollOffset()->x = 5;
  EXPECT_EQ(chart.DataToDeviceX(chart.GetXMin()), 110);
  EXPECT_EQ(chart.LogicalToDeviceX(10), 30);
  EXPECT_EQ(chart.DeviceToLogicalX(30), 10);
}

// The expected steps are powers of ten, and the start is the first multiple of the step that is
// not below min: -3.7 with step 1 starts at -3. Equal limits are the exception: 5 to 5 starts one
// step of 0.00001 below the value.
TEST(XYChartTest, NiceTicks) {
  struct Case {
    double min, max, start, step;
    int decimals;
  };
  const Case cases[] = {
      {0, 10, 0, 1, 0},  {0, 0.5, 0, 0.1, 1},   {-3.7, 10, -3, 1, 0}, {5, 5, 4.99999, 0.00001, 5},
      {0, 2, 0, 0.1, 1}, {0, 4000, 0, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
    // The odd start values show that all three results are written.
    double start = -99, step = -99;
    int decimals = -99;
    CXYDiagramm::NiceTicks(c.min, c.max, start, step, decimals);
    // The tolerance follows the size of the step, since the steps reach from 0.00001 to 1000.
    EXPECT_NEAR(step, c.step, c.step * 1e-9);
    EXPECT_NEAR(start, c.start, 1e-9);
    EXPECT_EQ(decimals, c.decimals);
  }
}

TEST(XYChartTest, AutoScaleTakesTheStoredYWithTheOffset) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CPunkttabelle table, empty;
  table.AddPoint(2, 3);
  // Set after the point was added, so the stored y stays 3 and the offset raises the upper limit
  // to 4. The empty table added first must not disturb the limits.
  table.SetYOffset(1);
  chart.AddTable(&empty);
  chart.AddTable(&table);
  chart.AutoScale();
  EXPECT_EQ(chart.GetXMin(), 0.0);
  EXPECT_EQ(chart.GetXMax(), 2.0);
  EXPECT_EQ(chart.GetYMin(), 0.0);
  EXPECT_EQ(chart.GetYMax(), 4.0);
  EXPECT_NEAR(chart.GetYTickStep(), 1.0, 1e-12);
  EXPECT_NEAR(chart.GetXTickStep(), 0.1, 1e-12);
  EXPECT_EQ(chart.GetXDecimals(), 1);
  // The base limit of 5 exceeds the largest x of 2 and wins. AutoScaleX leaves the y limits as
  // they were.
  chart.SetBaseXMax(5);
  chart.AutoScaleX();
  EXPECT_EQ(chart.GetXMax(), 5.0);
  EXPECT_EQ(chart.GetYMax(), 4.0);
}

// A reset is not the same as a new chart: the captions end up empty instead of "X" and "Y". The
// lists of tables, curves and markers are null afterwards.
TEST(XYChartTest, ResetLeavesEmptyCaptionsAndKeepsTheCallersObjects) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  EXPECT_EQ(chart.GetXTitle(), QStringLiteral("X"));
  EXPECT_EQ(chart.GetYTitle(), QStringLiteral("Y"));
  CPunkttabelle table;
  CGerade line;
  chart.AddTable(&table);
  chart.AddCurve(&line);
  chart.AddMarker(1, 2, QStringLiteral("m"), 0);
  chart.SetTitle(QStringLiteral("^T"));
  chart.SetAverageWindow(4);
  chart.ResetDiagram();
  EXPECT_EQ(chart.GetXTitle(), QString());
  EXPECT_EQ(chart.GetYTitle(), QString());
  EXPECT_EQ(chart.GetTitle(), QString());
  EXPECT_EQ(chart.GetTables(), nullptr);
  EXPECT_EQ(chart.GetCurves(), nullptr);
  EXPECT_EQ(chart.GetMarkers(), nullptr);
  EXPECT_EQ(chart.GetAverageWindow(), 1);
  // The reset lets go of the table without emptying or deleting it.
  table.AddPoint(1, 1);  // still the caller's
  EXPECT_EQ(table.GetCount(), 1);
}

// The limits 3 to 3 are widened to 2.5 ... 3.5 for the pass, so the scale is the whole plot width
// per unit, 320, and likewise 250 for y.
TEST(XYChartTest, EqualLimitsDrawAUnitRangeAroundTheValue) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  chart.SetXMin(3);
  chart.SetXMax(3);
  chart.SetYMin(2);
  chart.SetYMax(2);
  CPunkttabelle dot;
  // Unconnected points are drawn as circles, whose box shows where the point was mapped.
  dot.SetConnectPoints(FALSE);
  dot.AddPoint(3, 2);
  chart.AddTable(&dot);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  EXPECT_DOUBLE_EQ(chart.GetXScale(), 320.0);
  EXPECT_DOUBLE_EQ(chart.GetYScale(), 250.0);
  const auto dots = dc.Of(Kind::Ellipse);
  ASSERT_EQ(dots.size(), 1u);
  // In the middle of the plot: x 50 ... 370, y 20 ... 270.
  EXPECT_EQ(dots[0]->box, QRect(208, 143, 4, 4));
  // The widened limits were only for the pass; the chart reports the caller's again.
  EXPECT_EQ(chart.GetXMin(), 3.0);
  EXPECT_EQ(chart.GetXMax(), 3.0);
  EXPECT_EQ(chart.GetYMin(), 2.0);
  EXPECT_EQ(chart.GetYMax(), 2.0);
}

// Near x = 0 the values of 1 / x grow beyond what a device coordinate can hold, so the mapping
// stops at 1 << 29 either way.
TEST(XYChartTest, APoleMapsFarOutsideWithinTheLimit) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CKehrwertPotenz pole;
  pole.SetFactor(1);
  pole.SetExponent(1);
  pole.SetMinX(-1);
  pole.SetMaxX(1);
  pole.SetColor(RGB(0, 0, 255));
  chart.AddCurve(&pole);
  chart.SetXMin(-1);
  chart.SetXMax(1);
  chart.SetYMin(-10);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  const auto curve = dc.LinesIn(RGB(0, 0, 255));
  ASSERT_EQ(curve.size(), 1u);
  bool far = false;
  for (const QPoint& p : curve[0]->points) {
    EXPECT_LE(std::abs(p.y()), 1 << 29);
    // Negative y is upwards, so this finds the branch right of the pole, where 1 / x is large and
    // positive.
    far = far || p.y() == -(1 << 29);
  }
  EXPECT_TRUE(far) << "the pole lies far above the plot";
  // NaN has no position either; it maps to the limit below the plot.
  EXPECT_EQ(chart.DataToDeviceY(std::numeric_limits<double>::quiet_NaN()), 1 << 29);
}

// Equal limits and a rectangle away from the origin make the pass change both limits and margins
// before it asks BeforeDraw, so this shows that they are put back on the early return too.
TEST(XYChartTest, RefusedPassLeavesMarginsAndLimits) {
  ui::EnsureGuiApplication();
  CCountingChart chart;
  chart.refuse = true;
  chart.SetXMin(4);
  chart.SetXMax(4);
  CRecordingCanvas dc;
  EXPECT_FALSE(chart.DrawDiagram(&dc, QRect(100, 50, 400, 300)));
  EXPECT_EQ(chart.passes, 1);
  EXPECT_EQ(chart.GetLeftMargin(), 50);
  EXPECT_EQ(chart.GetTopMargin(), 10);
  EXPECT_EQ(chart.GetXMin(), 4.0);
  EXPECT_EQ(chart.GetXMax(), 4.0);
  // The "0" was measured before the refusal, but nothing was drawn.
  EXPECT_TRUE(dc.calls.empty());
}

// The rectangle's origin moves the plot by 100 and 50. The margins must not keep that shift, or a
// second pass would add it again.
TEST(XYChartTest, RectangleAwayFromTheOriginShiftsThePlot) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(100, 50, 400, 300)));
  // The x axis: plot from x 150 to 470, its lower edge at 300 + 60 - 40.
  const auto* axis = FirstBlackLine(dc);
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->points, (std::vector<QPoint>{QPoint(150, 320), QPoint(470, 320)}));
  EXPECT_EQ(axis->pen.width, 1);
  EXPECT_EQ(chart.GetLeftMargin(), 50);
  EXPECT_EQ(chart.GetTopMargin(), 10);
}

TEST(XYChartTest, TitleBlockWithBoldLineAndSkip) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  // Three fields: a bold line, a skip of 10 units and a plain line.
  chart.SetTitle(QStringLiteral("^Result;+10;Line two"));
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  const auto bold = dc.TextsOf(QStringLiteral("Result"));
  const auto plain = dc.TextsOf(QStringLiteral("Line two"));
  ASSERT_EQ(bold.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  // Right-aligned 8 units inside the right edge of 400, and 8 below the top margin of 10.
  EXPECT_EQ(bold[0]->points[0], QPoint(392, 18));
  EXPECT_EQ(bold[0]->font.face, QStringLiteral("Arial"));
  EXPECT_EQ(bold[0]->font.height, 16);
  EXPECT_EQ(bold[0]->font.weight, 700);
  EXPECT_EQ(bold[0]->align, LayoutTextAlign::Right);
  // 18 + 16 + 2, then the skip of 10.
  EXPECT_EQ(plain[0]->points[0], QPoint(392, 46));
  EXPECT_EQ(plain[0]->font.height, 14);
  EXPECT_EQ(plain[0]->font.weight, 400);
  // The direct call works because the rectangle starts at the origin: the restored top margin of
  // 10 is then the same as during the pass.
  EXPECT_EQ(chart.DrawTitle(&dc, QRect(0, 0, 400, 300)), 46 + 14 + 2);

  // The empty first field ends the title at once, so the text behind it is not drawn.
  chart.SetTitle(QStringLiteral(";Line two"));
  CRecordingCanvas none;
  ASSERT_TRUE(chart.DrawDiagram(&none, QRect(0, 0, 400, 300)));
  EXPECT_TRUE(none.TextsOf(QStringLiteral("Line two")).empty());
}

// The steps are chosen so that each label belongs to one axis: x shows 0, 2, 4, 6, 8 and y shows 0
// and 5, so "8" can only come from x and "5" only from y.
TEST(XYChartTest, GridAndTicksFollowTheirSwitches) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  chart.SetXTickStep(2);
  chart.SetYTickStep(5);
  CRecordingCanvas noGrid;
  ASSERT_TRUE(chart.DrawDiagram(&noGrid, QRect(0, 0, 400, 300)));
  for (const auto* c : noGrid.Of(Kind::Lines)) EXPECT_FALSE(c->pen.dotted);
  EXPECT_EQ(noGrid.TextsOf(QStringLiteral("8")).size(), 1u);
  EXPECT_EQ(noGrid.TextsOf(QStringLiteral("5")).size(), 1u);

  chart.SetShowGrid(TRUE);
  CRecordingCanvas grid;
  ASSERT_TRUE(chart.DrawDiagram(&grid, QRect(0, 0, 400, 300)));
  int dotted = 0;
  for (const auto* c : grid.Of(Kind::Lines))
    if (c->pen.dotted) {
      ++dotted;
      EXPECT_EQ(c->pen.colour, RGB(128, 128, 128));
    }
  EXPECT_EQ(dotted, 5 + 2);  // x 0, 2, ..., 8 and y 0, 5

  chart.SetShowGrid(FALSE);
  // A step of 0 stops the ticks, but the axis line, its arrow and the title must still be drawn.
  chart.SetXTickStep(0);
  CRecordingCanvas noTicks;
  ASSERT_TRUE(chart.DrawDiagram(&noTicks, QRect(0, 0, 400, 300)));
  EXPECT_TRUE(noTicks.TextsOf(QStringLiteral("8")).empty());
  ASSERT_EQ(noTicks.TextsOf(QStringLiteral("X")).size(), 1u);
  EXPECT_EQ(noTicks.TextsOf(QStringLiteral("X"))[0]->points[0], QPoint(370, 270 + 16));
  // The axis and its two arrow strokes.
  const auto lines = noTicks.LinesIn(0);
  ASSERT_GE(lines.size(), 3u);
  // The arrow strokes go back from the axis end by a quarter of the text height, 16 / 4 = 4.
  EXPECT_EQ(lines[1]->points, (std::vector<QPoint>{QPoint(370, 270), QPoint(366, 274)}));
  EXPECT_EQ(lines[2]->points, (std::vector<QPoint>{QPoint(370, 270), QPoint(366, 266)}));
}

// With y from -5 to 5 zero is inside the limits and the axis lies at 270 - 5 * 25 = 145. With 2 to
// 5 zero is outside and the axis falls back to the lower edge.
TEST(XYChartTest, XAxisAtZeroOrAtTheLowerLimit) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  chart.SetYMin(-5);
  chart.SetYMax(5);
  CRecordingCanvas across;
  ASSERT_TRUE(chart.DrawDiagram(&across, QRect(0, 0, 400, 300)));
  ASSERT_NE(FirstBlackLine(across), nullptr);
  EXPECT_EQ(FirstBlackLine(across)->points[0].y(), chart.DataToDeviceY(0));
  EXPECT_EQ(chart.DataToDeviceY(0), 145);
  chart.SetYMin(2);
  CRecordingCanvas above;
  ASSERT_TRUE(chart.DrawDiagram(&above, QRect(0, 0, 400, 300)));
  EXPECT_EQ(FirstBlackLine(above)->points[0].y(), 270);
}

// Three tables, told apart by colour, show one way of drawing each. They have no names, so the
// legend adds no sample lines in these colours and the counts below are those of the tables alone.
TEST(XYChartTest, TablesAsLinesDotsAndBars) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CPunkttabelle dots, bars, line;
  dots.SetConnectPoints(FALSE);
  dots.SetColor(RGB(255, 0, 0));
  bars.SetBars(TRUE);
  bars.SetColor(RGB(0, 255, 0));
  line.SetColor(RGB(0, 0, 255));
  // Set before the points, so AddPoint stores each y less the offset and drawing adds it again:
  // the point (1, 2) appears at y 2, which is 270 - 2 * 25 = 220.
  line.SetYOffset(1);
  for (int i = 1; i <= 3; ++i) {
    dots.AddPoint(i, i);
    bars.AddPoint(i, 2 * i);
    line.AddPoint(i, i + 1);
  }
  chart.AddTable(&dots);
  chart.AddTable(&bars);
  chart.AddTable(&line);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  const auto circles = dc.Of(Kind::Ellipse);
  ASSERT_EQ(circles.size(), 3u);
  EXPECT_EQ(circles[0]->box, QRect(80, 243, 4, 4));  // (1, 1) at (82, 245)
  EXPECT_EQ(circles[0]->pen.colour, RGB(255, 0, 0));
  // The pen width is the table's own width times the line unit, which is 1 here.
  EXPECT_EQ(circles[0]->pen.width, 2);
  EXPECT_TRUE(dc.LinesIn(RGB(255, 0, 0)).empty()) << "dots are not joined";
  // Two bars for three points, from the x axis up to the stored values.
  const auto shapes = dc.Of(Kind::Shape);
  // A bar needs a previous point, so the first point has none of its own.
  ASSERT_EQ(shapes.size(), 2u);
  // The bar runs from x 1 to x 2 (82 to 114). Its top slants from the value 2 at 220 to the value
  // 4 at 170, and the last point closes the outline.
  EXPECT_EQ(shapes[0]->points,
            (std::vector<QPoint>{QPoint(82, 270), QPoint(82, 220), QPoint(114, 170),
                                 QPoint(114, 270), QPoint(82, 270)}));
  EXPECT_TRUE(shapes[0]->filled);
  EXPECT_EQ(shapes[0]->fill, RGB(0, 255, 0));
  // The line is drawn where the values are stored (the offset added back).
  const auto drawn = dc.LinesIn(RGB(0, 0, 255));
  ASSERT_EQ(drawn.size(), 1u);
  // The first point appears twice, once as the start of the line and once from the loop. Four
  // points are too few for CompactPolyline to remove the repeat.
  EXPECT_EQ(drawn[0]->points, (std::vector<QPoint>{QPoint(82, 220), QPoint(82, 220),
                                                   QPoint(114, 195), QPoint(146, 170)}));
  // Drawing locks the table and must have released it.
  EXPECT_FALSE(line.GetLocked());
}

// The unnamed table stands between the two named ones to show that it takes no row: the second
// name follows directly, one row of 16 + 2 units lower.
TEST(XYChartTest, LegendNamesTheNamedTables) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  CPunkttabelle a, b, unnamed;
  a.SetName(QStringLiteral("Erste"));
  a.SetColor(RGB(1, 2, 3));
  b.SetName(QStringLiteral("Zweite"));
  chart.AddTable(&a);
  chart.AddTable(&unnamed);
  chart.AddTable(&b);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  const auto first = dc.TextsOf(QStringLiteral("Erste"));
  const auto second = dc.TextsOf(QStringLiteral("Zweite"));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // Below the (empty) title at 10 + 8, one "0" lower; 8 points at 96 dpi.
  EXPECT_EQ(first[0]->points[0], QPoint(400 - 48, 18 + 16));
  EXPECT_EQ(first[0]->font.height, -11);
  EXPECT_EQ(second[0]->points[0], QPoint(400 - 48, 18 + 16 + 2 + 16));
  const auto sample = dc.LinesIn(RGB(1, 2, 3));
  ASSERT_EQ(sample.size(), 1u);
  // The sample line runs from 400 - 32 + 2 to 400 - 16 - 2, at half of the row that starts at 34.
  EXPECT_EQ(sample[0]->points, (std::vector<QPoint>{QPoint(370, 42), QPoint(382, 42)}));
}

// The first two tables keep the same default range and share one axis; the third ends at 5 and
// gets its own. The chart's y axis ends at 1 because the axes map their ranges to 0 ... 1.
TEST(XYChartTest, MultiAxisSharesAnAxisOfTheSameRange) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  chart.SetMultiAxis(TRUE);
  chart.SetYMax(1);
  CPunkttabelle a, b, c;
  a.SetName(QStringLiteral("A"));
  b.SetName(QStringLiteral("B"));
  c.SetName(QStringLiteral("C"));
  c.SetAxisMax(5);
  chart.AddTable(&a);
  chart.AddTable(&b);
  chart.AddTable(&c);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  // py(1) = 20, h = 16, w = 8; the axes at x 50 and 110. (The legend
  // names the tables too, at the right edge.)
  const auto at = [&](const char* name) {
    // The legend places its names at x 352, so the limit of 300 leaves only those at the axes.
    std::vector<QPoint> places;
    for (const auto* c : dc.TextsOf(QString::fromLatin1(name)))
      if (c->points[0].x() < 300) places.push_back(c->points[0]);
    return places;
  };
  EXPECT_EQ(at("A"), std::vector<QPoint>{QPoint(54, 20)});
  EXPECT_EQ(at("B"), std::vector<QPoint>{QPoint(58, 36)}) << "beside the shared axis, a line lower";
  // The second axis stands 60 units to the right with its name 4 units beside it. As the third
  // table it ends 2 * 1.2 * 16 = 38.4 units lower, at 58.
  EXPECT_EQ(at("C"), std::vector<QPoint>{QPoint(114, 58)});
  std::vector<QPoint> axes;
  // An axis line starts at the plot's lower edge and is vertical. The x axis starts there too but
  // is level, and the tick strokes start elsewhere.
  for (const auto* line : dc.LinesIn(0))
    if (line->points[0].y() == 270 && line->points[1].x() == line->points[0].x())
      axes.push_back(line->points[1]);
  EXPECT_EQ(axes, (std::vector<QPoint>{QPoint(50, 20), QPoint(110, 58)}));
  // C's ticks are its own values 0 ... 4.
  EXPECT_EQ(dc.TextsOf(QStringLiteral("4")).size(), 1u);
}

// The first marker lies at the origin, device point (50, 270), and is boxed; the second lies at
// the upper limits, (370, 20), and has its box switched off, so its text stands at the point
// itself.
TEST(XYChartTest, MarkersBoxedAndPlain) {
  ui::EnsureGuiApplication();
  CXYDiagramm chart;
  chart.AddMarker(0, 0, QStringLiteral("Kasten"), RGB(9, 9, 9));
  chart.AddMarker(10, 10, QStringLiteral("Ende"), RGB(8, 8, 8));
  chart.GetMarker(1)->SetBoxed(FALSE);
  CRecordingCanvas dc;
  ASSERT_TRUE(chart.DrawDiagram(&dc, QRect(0, 0, 400, 300)));
  const auto boxes = dc.Of(Kind::Shape);
  ASSERT_EQ(boxes.size(), 1u);
  // The marker font is 10 points at 96 dpi (13 units): the text is 6 x 6.5 wide.
  EXPECT_EQ(boxes[0]->points[0], QPoint(57, 277));
  EXPECT_EQ(boxes[0]->points[2], QPoint(57 + 39 + 10 - 1, 277 + 13 + 2 - 1));
  EXPECT_EQ(boxes[0]->fill, RGB(255, 255, 255));
  ASSERT_EQ(dc.TextsOf(QStringLiteral("Kasten")).size(), 1u);
  // The text starts 13 units right of the point and 8 below it, inside the box.
  EXPECT_EQ(dc.TextsOf(QStringLiteral("Kasten"))[0]->points[0], QPoint(63, 278));
  const auto plain = dc.TextsOf(QStringLiteral("Ende"));
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0]->points[0], QPoint(370, 20));
  // Nothing in this test sets the alignment of the second marker.
  EXPECT_EQ(plain[0]->align, LayoutTextAlign::Right);
}

// Draws a long random line once in full and once compacted and expects the two pictures to be
// equal pixel by pixel.
TEST(XYChartTest, CompactedPolylineCoversTheSamePixels) {
  ui::EnsureGuiApplication();
  // The fixed seed gives the same line on every run.
  QRandomGenerator random(7);
  std::vector<QPoint> points;
  double y = 100;
  for (int i = 0; i < 60000; ++i) {
    y += random.bounded(9.0) - 4.5;
    y = std::clamp(y, 5.0, 195.0);
    // 200 points share each column, so 60000 points fill 300 columns, x 5 to 304, within the
    // image's width of 320.
    points.emplace_back(5 + i / 200, int(y));
  }
  std::vector<QPoint> compact = points;
  CompactPolyline(compact);
  // At most four points are left per column, 1200 in all, well under the 3000 allowed here.
  EXPECT_LT(compact.size(), points.size() / 20);
  // The widths include 0, which the chart uses when its line unit is 0.
  for (int width : {0, 1, 3}) {
    SCOPED_TRACE(width);
    QImage full(320, 200, QImage::Format_RGB32), shrunk(320, 200, QImage::Format_RGB32);
    for (QImage* image : {&full, &shrunk}) {
      image->fill(Qt::white);
      QPainter painter(image);
      CPainterLayoutCanvas canvas(painter);
      const std::vector<QPoint>& line = image == &full ? points : compact;
      canvas.DrawLines(line.data(), int(line.size()), CLayoutPen{RGB(0, 0, 0), width, false});
    }
    int differing = 0;
    for (int yy = 0; yy < full.height(); ++yy)
      for (int xx = 0; xx < full.width(); ++xx)
        differing += full.pixel(xx, yy) != shrunk.pixel(xx, yy) ? 1 : 0;
    EXPECT_LE(differing, 0);
  }
}

// How many pixels differ by more than a quarter of the grey range.
qint64 ChartDifferingPixels(const QImage& a, const QImage& b) {
  // Pictures of different size cannot be compared pixel by pixel; every pixel of the first counts
  // as differing, so the caller's comparison fails.
  if (a.size() != b.size()) return a.width() * qint64(a.height());
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  qint64 differing = 0;
  for (int y = 0; y < ga.height(); ++y) {
    const uchar* ra = ga.constScanLine(y);
    const uchar* rb = gb.constScanLine(y);
    for (int x = 0; x < ga.width(); ++x)
      if (std::abs(int(ra[x]) - int(rb[x])) > 64) ++differing;
  }
  return differing;
}

TEST(XYChartPictureTest, SampleChartLooksAsStored) {
  ui::EnsureGuiApplication();
  chart_test::SampleChart sample;
  QImage image(640, 420, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives only in this block, so it has finished with the image before the image is
    // saved and compared.
    QPainter painter(&image);
    // The font of the picture is fixed (the default font follows the
    // machine's settings): 16 pixels of fonts-dejavu-core, line unit 1.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    CPainterLayoutCanvas canvas(painter);
    ASSERT_TRUE(sample.chart.DrawDiagram(&canvas, QRect(0, 0, 640, 420)));
  }
  EXPECT_EQ(sample.chart.GetLineUnit(), 1);
  const QString shown = QDir(ui::test::OutputDir()).filePath(QStringLiteral("sample_chart.png"));
  // Saved before the comparison, so the drawn picture is there to look at when the test fails.
  image.save(shown);
  std::printf("sample chart: %s\n", shown.toLocal8Bit().constData());
  const QString golden = qEnvironmentVariable("MERO_SOURCE_DIR") +
                         QStringLiteral("/mero/reports/golden/sample_chart.png");
  // With this variable set the stored picture is replaced by the one just drawn, and the
  // comparison below then reads that new file.
  if (qEnvironmentVariableIsSet("MERO_WRITE_GOLDEN")) {
    ASSERT_TRUE(image.save(golden));
  }
  const QImage stored(golden);
  ASSERT_FALSE(stored.isNull()) << golden.toStdString();
  // Arial is Liberation Sans (fonts-liberation2); small differences of the
  // rasteriser are tolerated, a moved or missing part is not: the smallest
  // part the picture shows is one character of its labels, and half of the
  // ink of the narrowest digit is the tolerance.
  QFont label(QStringLiteral("DejaVu Sans"));
  label.setPixelSize(16);
  const QImage one =
      ui::test::TextAlone(QStringLiteral("1"), label, QSize(32, 32), Qt::AlignCenter);
  const int smallest = ui::test::InkPixels(one, one.rect());
  // Without any ink the digit was not rendered, and the tolerance of half of it would mean
  // nothing.
  ASSERT_GT(smallest, 0);
  const qint64 differing = ChartDifferingPixels(image, stored);
  EXPECT_LT(differing, smallest / 2) << differing << " pixels differ";
}

// Counts the drawing passes of a visible chart in memory mode: painting again copies the kept
// bitmap, and only Refresh or a new size leads to another pass.
TEST(XYChartWindowTest, RepaintsWithoutDrawingAgainWhileNotDirty) {
  ui::EnsureGuiApplication();
  CCountingChart chart;
  chart.resize(400, 300);
  chart.SetMemoryMode(TRUE);
  chart.show();
  const QImage first = chart.grab().toImage();
  EXPECT_EQ(chart.passes, 1);
  chart.repaint();
  const QImage second = chart.grab().toImage();
  EXPECT_EQ(chart.passes, 1) << "the bitmap is copied, not drawn again";
  EXPECT_EQ(first, second);
  // The new limit shows up with the first painting after Refresh, which makes the second pass.
  chart.SetYMax(20);
  chart.Refresh();
  chart.grab();
  EXPECT_EQ(chart.passes, 2);
  chart.resize(500, 300);
  chart.grab();
  EXPECT_EQ(chart.passes, 3) << "a new size draws anew";
  // The bitmap is held in device pixels, so on a scaled screen it is larger than the widget's 500
  // x 300.
  EXPECT_EQ(chart.GetMemoryBitmap()->size(), QSize(500, 300) * chart.devicePixelRatioF());
  ui::test::GrabToPng(&chart, QStringLiteral("xy_chart_window"));
}

// In a dialog Tab would normally move the focus on and Esc would close the dialog; the chart must
// keep both keys for itself. The widgets belong to the dialog, which deletes them at the end of
// the test.
TEST(XYChartWindowTest, AClickOnlyFocusesAndKeysStayWithTheChart) {
  ui::EnsureGuiApplication();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  auto* chart = new CXYDiagramm(&dialog);
  chart->setMinimumSize(200, 150);
  layout->addWidget(edit);
  layout->addWidget(chart);
  dialog.show();
  dialog.activateWindow();
  // Focus can be given and checked only in an active window, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // The focus starts in the edit field, so that the click has to move it to the chart.
  edit->setFocus();
  const double yMax = chart->GetYMax();
  QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
  EXPECT_TRUE(chart->hasFocus());
  // The click takes the focus but leaves the y limit alone.
  EXPECT_EQ(chart->GetYMax(), yMax);
  QTest::keyClick(chart, Qt::Key_Tab);
  EXPECT_TRUE(chart->hasFocus()) << "Tab is the chart's";
  QTest::keyClick(chart, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible()) << "Esc is the chart's, not the dialog's";
}

}  // namespace
