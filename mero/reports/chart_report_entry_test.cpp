/*
 * Drives a chart entry inside a real report and checks where the chart lands, how far the report
 * moves on and what a loaded entry still holds. Four tests use a fixture that puts the report at a
 * fixed position and, where drawing matters, a recording canvas that keeps the calls for
 * inspection. The last test prints a whole report to a PDF file and reads it back with the poppler
 * tools. The print test depends on its order: size and margins first, then the printer settings,
 * the preparation, the printing and only then the reading.
 */
#include "mero/reports/chart_report_entry.h"

#include "mero/reports/chart_test_support.h"
#include "mero/reports/report_document.h"
#include "mero/reports/report_print.h"
#include "mero/reports/report_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using report_test::RunPeer;

// A report on a page of maxY units whose body starts at y 300 (120 + 140
// + 40 of the default frame) and holds the chart entry.
struct ChartEntryFixture {
  CBericht report;
  CXYDiagramm chart;
  CBericht_XTChart* entry = new CBericht_XTChart;

  // The page length is the one thing that varies: with the entry 300 high at y 1000, a page of
  // 5000 units has room for it and one of 1400 does not.
  explicit ChartEntryFixture(int maxY) {
    report.SetMaxX(600);
    report.SetMaxY(maxY);
    entry->SetChart(&chart);
    entry->SetWidth(400);
    entry->SetHeight(300);
    // Draw returns at once for an entry without a report, so the entry has to be added before a
    // test draws it.
    report.AddEntry(entry);
    // Draw paints the chart only while the page counter equals the current page. Equal values here
    // make drawing the normal case, and a test that wants the other case changes one of them.
    report.SetCurrentPage(1);
    report.SetPageCounter(1);
    // This position becomes the top-left corner of the chart, so the rectangle to expect is (40,
    // 1000, 400, 300).
    report.SetCurrentX(40);
    report.SetCurrentY(1000);
  }
};

TEST(ChartReportEntryTest, ReservesItsHeightAndDrawsThere) {
  ui::EnsureGuiApplication();
  ChartEntryFixture t(5000);
  CRecordingCanvas dc;
  // Measure only fills the extent. Draw works from width and height and would give the same
  // rectangle without it.
  t.entry->Measure(&dc);
  EXPECT_EQ(t.entry->GetExtent(), QSize(400, 300));
  t.entry->Draw(&dc);
  EXPECT_EQ(t.report.GetCurrentY(), 1300);
  EXPECT_EQ(t.entry->GetLastRect(), QRect(40, 1000, 400, 300));
  EXPECT_TRUE(t.entry->GetLastResult());
  // The chart's margins are taken inside the rectangle: its x axis runs
  // from 40 + 50 to 40 + 400 - 30 at 300 + (1000 + 10) - 40.
  const auto axis = dc.LinesIn(0);
  // The next check indexes axis[0], so the test has to stop here when no line was recorded.
  ASSERT_FALSE(axis.empty());
  EXPECT_EQ(axis[0]->points, (std::vector<QPoint>{QPoint(90, 1270), QPoint(410, 1270)}));
}

// The chart would end at 1000 + 300 = 1300, past the body's end, so AdvanceY begins page 2. Draw
// takes the rectangle and the page comparison before it advances. Compared afterwards, counter 2
// would no longer match page 1 and the chart would be lost.
TEST(ChartReportEntryTest, AChartPastThePageEndStaysWhereItWasPlaced) {
  ui::EnsureGuiApplication();
  // The body ends at 1400 - 40 - 40 - 40 = 1280.
  ChartEntryFixture t(1400);
  CRecordingCanvas dc;
  t.entry->Draw(&dc);
  EXPECT_EQ(t.report.GetPageCounter(), 2);
  EXPECT_EQ(t.report.GetCurrentY(), t.report.BodyTop());
  EXPECT_EQ(t.entry->GetLastRect(), QRect(40, 1000, 400, 300));
  EXPECT_FALSE(dc.LinesIn(0).empty()) << "drawn on the page it was placed on";

  // The same entry on a page that is not being printed only advances.
  ChartEntryFixture other(5000);
  // The counter stays at 1, so the entry stands on page 1 while page 2 is printed. It must still
  // move the report by 300, or what follows would be laid out differently from page to page.
  other.report.SetCurrentPage(2);
  CRecordingCanvas nothing;
  other.entry->Draw(&nothing);
  EXPECT_TRUE(nothing.calls.empty());
  EXPECT_EQ(other.report.GetCurrentY(), 1300);
}

TEST(ChartReportEntryTest, WithoutAChartItOnlyAdvances) {
  ui::EnsureGuiApplication();
  ChartEntryFixture t(5000);
  t.entry->SetChart(nullptr);
  CRecordingCanvas dc;
  t.entry->Draw(&dc);
  EXPECT_TRUE(dc.calls.empty());
  EXPECT_EQ(t.report.GetCurrentY(), 1300);
  EXPECT_FALSE(t.entry->GetLastResult());
}

// Both halves hand Serialize an archive holding a single int and differ in the archive's name.
// Under the file name the entry loses its chart, size and report; under "." the width of 7
// survives.
TEST(ChartReportEntryTest, LoadedItHasNoChartAndNoSize) {
  ui::EnsureGuiApplication();
  ChartEntryFixture t(5000);
  CArchive out = CArchive::ForStoring(QStringLiteral("bericht.dat"));
  out << int(1);
  CArchive in = CArchive::ForLoading(out.TakeData(), QStringLiteral("bericht.dat"));
  t.entry->Serialize(in);
  EXPECT_EQ(t.entry->GetChart(), nullptr);
  EXPECT_EQ(t.entry->GetWidth(), 0);
  EXPECT_EQ(t.entry->GetHeight(), 0);
  EXPECT_EQ(t.entry->GetReport(), nullptr);
  // A copy through the memory archive keeps what the entry holds.
  CBericht_XTChart copy;
  copy.SetWidth(7);
  CArchive mem = CArchive::ForStoring(QStringLiteral("."));
  mem << int(1);
  CArchive back = CArchive::ForLoading(mem.TakeData(), QStringLiteral("."));
  copy.Serialize(back);
  EXPECT_EQ(copy.GetWidth(), 7);
}

TEST(ChartReportPrintTest, PrintedWithTheReportOnItsPage) {
  ui::EnsureGuiApplication();
  chart_test::SampleChart sample;
  CBericht report;
  report.SetHeaderLeft(QStringLiteral("Messbericht"));
  report.AddUeberschrift(QStringLiteral("Versuch"));
  // Enough lines to overflow page 1, so the chart and the text after it are placed on page 2.
  for (int i = 0; i < 80; ++i) report.AddText(QStringLiteral("Zeile %1").arg(i + 1), 0, 20, 20);
  auto* entry = new CBericht_XTChart;
  entry->SetChart(&sample.chart);
  // 16 x 10 cm at the printer's 1200 dpi, with margins for its texts.
  entry->SetWidth(7559);
  entry->SetHeight(4724);
  // The margins are in the same units as the entry's size. The sample's own bottom margin of 60
  // would be little more than a millimetre at 1200 dpi, too narrow for the axis texts.
  sample.chart.SetLeftMargin(700);
  sample.chart.SetRightMargin(400);
  sample.chart.SetTopMargin(150);
  sample.chart.SetBottomMargin(700);
  report.AddEntry(entry);
  report.AddText(QStringLiteral("Nach dem Diagramm"), 0, 20, 20);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("diagramm.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  // Must agree with the size set above: 7559 / 1200 inch is 16 cm here, but would be only 8 cm at
  // 2400 dpi.
  printer.setResolution(1200);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  PrepareReportPrinter(report, printer);
  // Everything below reads the PDF, so nothing is left to check when printing fails.
  ASSERT_TRUE(PrintReportPages(report, printer));
  const QByteArray info = RunPeer("pdfinfo", "poppler-utils", {pdf});
  EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression(QStringLiteral("Pages: +2\\n"))))
      << info.constData();
  // The lines fill page 1 and go on on page 2; the chart follows them
  // there, once, with the text after it.
  const QByteArray page1 = RunPeer("pdftotext", "poppler-utils",
                                   {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("1"), pdf, QStringLiteral("-")});
  const QByteArray page2 = RunPeer("pdftotext", "poppler-utils",
                                   {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                    QStringLiteral("2"), pdf, QStringLiteral("-")});
  // The sample chart's title serves as its fingerprint: absent from page 1 and found once on page
  // 2, it shows that the chart was neither split nor repeated.
  EXPECT_FALSE(page1.contains("Versuchsreihe 7")) << page1.constData();
  EXPECT_EQ(page2.count("Versuchsreihe 7"), 1) << page2.constData();
  EXPECT_TRUE(page2.contains("Zeit [s]"));
  EXPECT_TRUE(page2.contains("Kontrolle"));
  EXPECT_TRUE(page2.contains("Nach dem Diagramm"));
  EXPECT_TRUE(page2.contains("2/2"));
  // The page as a picture, to look at.
  const QString shown = QDir(ui::test::OutputDir()).filePath(QStringLiteral("chart_report_page2"));
  int exitCode = 0;
  // With -singlefile pdftoppm adds only ".png" to the given name and no page number, which is the
  // name printed below.
  RunPeer("pdftoppm", "poppler-utils",
          {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
           QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
           QStringLiteral("-singlefile"), pdf, shown},
          &exitCode);
  EXPECT_EQ(exitCode, 0);
  std::printf("chart report page: %s.png\n", shown.toLocal8Bit().constData());
}

}  // namespace
