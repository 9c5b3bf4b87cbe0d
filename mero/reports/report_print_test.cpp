/*
 * Prints one long report into two PDF files and reads them back with the poppler tools, checking
 * page count, header, page numbers, text and fonts. PrintToPdf takes the same path as the print
 * command after its choice of printer: PrepareReportPrinter, then PrintReportPages.
 */
#include "mero/reports/report_print.h"

#include "mero/reports/report_document.h"
#include "mero/reports/report_test_support.h"
#include "platform/ui/application.h"
#include "platform/win/tool_test_support.h"

#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using report_test::RunPeer;

bool PrintToPdf(CBericht& report, const QString& pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  PrepareReportPrinter(report, printer);
  return PrintReportPages(report, printer);
}

TEST(ReportPrintTest, ThreePagesToPdfAndTheSameTextTwice) {
  ui::EnsureGuiApplication();
  CBericht report;
  report.SetHeaderLeft(QStringLiteral("Jahresbericht"));
  report.AddUeberschrift(QStringLiteral("Übersicht"));
  // At 1200 dpi a line of 10 points takes about 190 units with its space.
  for (int i = 0; i < 130; ++i) report.AddText(QStringLiteral("Zeile %1").arg(i + 1), 0, 20, 20);
  // The directory and the files in it are removed when this object goes out of scope.
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("eins.pdf"));
  const QString second = dir.filePath(QStringLiteral("zwei.pdf"));
  ASSERT_TRUE(PrintToPdf(report, first));
  // The same report object is printed again, so state left over from the first job would show up
  // as a difference between the texts.
  ASSERT_TRUE(PrintToPdf(report, second));
  const QByteArray info = RunPeer("pdfinfo", "poppler-utils", {first});
  EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression(QStringLiteral("Pages: +3\\n"))))
      << info.constData();
  const QByteArray page2 = RunPeer("pdftotext", "poppler-utils",
                                   {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                    QStringLiteral("2"), first, QStringLiteral("-")});
  // The total stands on a page printed before the last one, so it has to come from the counting
  // pass.
  EXPECT_TRUE(page2.contains("2/3")) << page2.constData();
  EXPECT_TRUE(page2.contains("Jahresbericht"));
  const QByteArray text1 = RunPeer("pdftotext", "poppler-utils", {first, QStringLiteral("-")});
  const QByteArray text2 = RunPeer("pdftotext", "poppler-utils", {second, QStringLiteral("-")});
  EXPECT_EQ(text1, text2);
  EXPECT_TRUE(text1.contains("Zeile 130"));
  // An exact count shows that no line is lost or printed twice at a page break.
  EXPECT_EQ(text1.count("Zeile "), 130);
  EXPECT_TRUE(text1.contains("Übersicht")) << "umlauts come back from the text";
  std::string unfit;
  // At least one font must be found; otherwise the empty list of unfit fonts below would prove
  // nothing.
  EXPECT_GT(
      test_support::PdfFontCount(first.toStdString(),
                                 dir.filePath(QStringLiteral("fonts.txt")).toStdString(), &unfit),
      0);
  EXPECT_EQ(unfit, "") << "every font embedded, with its map to Unicode";
}

}  // namespace
