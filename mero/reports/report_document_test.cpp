/*
 * Checks the report document by laying out small reports and comparing what reaches a canvas, a
 * text or the report's own fields. Most page tests use a recording canvas: one helper runs a whole
 * print job and cuts the recorded calls into pages, another draws a single page through a full
 * pass from the first entry, so both ways can be compared. Page-script tests write a script into a
 * temporary folder and hand the report a provider for it, with an error recorder catching whatever
 * is reported.
 */
#include "mero/reports/report_document.h"

#include "mero/framework/recording_canvas_test_support.h"
#include "mero/reports/report_print.h"
#include "mero/reports/report_table.h"
#include "mero/reports/report_test_support.h"
#include "mero/reports/text_entries.h"
#include "mero/services/widget_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A report of n paragraphs, each one line, on a page that holds a few.
void FillLines(CBericht& report, int n) {
  for (int i = 0; i < n; ++i) report.AddText(QStringLiteral("Zeile %1").arg(i + 1), 0, 20, 20);
}

// The texts drawn on each page of a print job on the recording canvas.
std::vector<QStringList> PrintedPages(CBericht& report, int maxX, int maxY) {
  CRecordingCanvas canvas;
  std::vector<QStringList> pages(1);
  // Index of the first recorded call that belongs to no page yet; it moves to the end of the calls
  // whenever a page is finished.
  size_t mark = 0;
  // The callback runs between two pages, so what was recorded since the mark is the page just
  // finished. A job of three pages calls it twice.
  const int count = PrintReportOnCanvas(report, canvas, maxX, maxY, [&](int) {
    QStringList texts;
    for (size_t i = mark; i < canvas.calls.size(); ++i)
      if (canvas.calls[i].kind == CRecordingCanvas::Kind::Text) texts << canvas.calls[i].text;
    pages.back() = texts;
    pages.emplace_back();
    mark = canvas.calls.size();
  });
  // No callback follows the last page, so its texts are collected here, after the job has
  // returned.
  QStringList texts;
  for (size_t i = mark; i < canvas.calls.size(); ++i)
    if (canvas.calls[i].kind == CRecordingCanvas::Kind::Text) texts << canvas.calls[i].text;
  pages.back() = texts;
  EXPECT_EQ(int(pages.size()), count);
  return pages;
}

// The texts a full pass draws for one page (every page laid out from the
// start, as the pages were printed before they were counted once).
QStringList FullPassPage(CBericht& report, int page, int maxX, int maxY) {
  CRecordingCanvas canvas;
  report.SetMaxX(maxX);
  report.SetMaxY(maxY);
  // Print goes on from the report's current state, so position, page counter and MorePages are put
  // back first; a second call would otherwise start where the last one ended. MaxPage is left to
  // the caller, because the footer prints it.
  report.SetCurrentX(0);
  report.SetCurrentY(0);
  report.SetCurrentPage(page);
  report.SetPageCounter(1);
  report.SetMorePages(FALSE);
  report.Print(&canvas);
  return canvas.Texts();
}

TEST(ReportPagesTest, ThreePagesCountFooterAndFirstPageHeader) {
  CBericht report;
  report.SetHeaderLeft(QStringLiteral("Kopf"));
  report.SetHeaderRight(QStringLiteral("rechts"));
  // A page holds seven lines of 13 + 20.
  FillLines(report, 18);
  // The frame sets header and footer height to 12, so the body runs from 120 + 12 + 40 = 172 to
  // 500 - 40 - 12 - 40 = 408. Seven lines end at 172 + 7 * 33 = 403 and an eighth no longer fits,
  // so 18 lines give pages of 7, 7 and 4.
  const std::vector<QStringList> pages = PrintedPages(report, 600, 500);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(report.GetMaxPage(), 3);
  EXPECT_TRUE(pages[1].contains(QStringLiteral("2/3")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Kopf")));
  // This switch drops only the header of page 1: the footer stays there, and later pages keep
  // both.
  report.SetHeaderOnFirstPage(FALSE);
  const std::vector<QStringList> again = PrintedPages(report, 600, 500);
  EXPECT_FALSE(again[0].contains(QStringLiteral("Kopf")));
  EXPECT_TRUE(again[0].contains(QStringLiteral("1/3")));
  EXPECT_TRUE(again[1].contains(QStringLiteral("Kopf")));
  EXPECT_TRUE(again[2].contains(QStringLiteral("3/3")));
}

TEST(ReportPagesTest, EachPageFromItsStartEqualsTheFullPass) {
  CBericht report;
  report.AddUeberschrift(QStringLiteral("Übersicht über alles"));
  // One long paragraph lets a page begin inside an entry, which is where the kept resume point
  // matters.
  QString words;
  for (int i = 0; i < 120; ++i) words += QStringLiteral("Wort%1 ").arg(i);
  report.AddText(words, 0, 20, 20);
  // AddTable takes the table over, so the test must not delete it.
  auto* table = new CBericht_Tabelle(3);
  table->DefineColumn(0, QStringLiteral("a"), QStringLiteral("Name"));
  table->DefineColumn(1, QStringLiteral("b"), QStringLiteral("Betrag"));
  table->DefineColumn(2, QStringLiteral("c"), QStringLiteral("Datum"));
  for (int r = 0; r < 40; ++r) {
    table->NextRow();
    table->SetCellInCurrentRow(0, QStringLiteral("Zeile %1").arg(r));
    table->SetCellInCurrentRow(1, QString::number(r * 17));
    table->SetCellInCurrentRow(2, QStringLiteral("01.02.2024"));
  }
  report.AddTable(table, TRUE, QStringLiteral("Tabelle"), QString());
  report.AddFetttext(QStringLiteral("Ende"), 0, 20, 20);
  const std::vector<QStringList> pages = PrintedPages(report, 400, 600);
  // Several pages are needed for the comparison to reach continued entries, and the last check
  // reads the page before the last.
  ASSERT_GE(pages.size(), 4u);
  const int total = int(pages.size());
  for (int page = 1; page <= total; ++page) {
    // The footer's [Seiten] comes from MaxPage, so the full pass needs the job's total to produce
    // the same text.
    report.SetMaxPage(total);
    EXPECT_EQ(FullPassPage(report, page, 400, 600), pages[size_t(page - 1)]) << "page " << page;
  }
  // The header row stands on top of every page the table continues on.
  EXPECT_GE(pages[size_t(total - 1)].count(QStringLiteral("Betrag")) +
                pages[size_t(total - 2)].count(QStringLiteral("Betrag")),
            1);
}

TEST(ReportPagesTest, AdvanceAndEnsureSpaceBreakToTheBodyTop) {
  CBericht report;
  report.SetMaxY(1000);
  report.SetCurrentPage(0);
  report.SetPageCounter(1);
  // Body from 120 + 140 + 40 = 300 to 1000 - 40 - 40 - 40 = 880.
  report.SetCurrentY(870);
  // 870 + 10 ends exactly on the bottom edge 880 and still fits, and EnsureSpace does not move the
  // position. With 11 the end would be 881, so the page breaks.
  report.EnsureSpace(nullptr, 10, nullptr);
  EXPECT_EQ(report.GetCurrentY(), 870);
  report.EnsureSpace(nullptr, 11, nullptr);
  EXPECT_EQ(report.GetCurrentY(), 300);
  EXPECT_EQ(report.GetPageCounter(), 2);
  EXPECT_EQ(report.GetMaxPage(), 2);
  EXPECT_TRUE(report.GetMorePages());
  report.SetCurrentY(870);
  report.AdvanceY(nullptr, 10, nullptr);
  EXPECT_EQ(report.GetCurrentY(), 880);
  // Going past 880 by one lands on 300, not 301: the part that did not fit is not carried over to
  // the new page.
  report.AdvanceY(nullptr, 1, nullptr);
  EXPECT_EQ(report.GetCurrentY(), 300);
  EXPECT_TRUE(report.IsAtBodyTop());
  EXPECT_EQ(report.GetPageCounter(), 3);
}

TEST(ReportPagesTest, CountingPassDrawsNoEntryButTheFrame) {
  CBericht report;
  FillLines(report, 3);
  report.SetLogoPath(QStringLiteral("/nonexistent/logo.bmp"));
  CRecordingCanvas canvas;
  report.SetMaxX(600);
  report.SetMaxY(500);
  report.CountPages(&canvas);
  EXPECT_FALSE(canvas.Texts().contains(QStringLiteral("Zeile 1")));
  // The counting pass runs with CurrentPage 0, which no counted page matches, hence the 0 in the
  // footer. The frame is drawn all the same, since it sets the heights that the body's limits
  // depend on.
  EXPECT_TRUE(canvas.Texts().contains(QStringLiteral("0/1")));
}

TEST(ReportPageTextsTest, PlaceholdersOfThePage) {
  CBericht report;
  report.SetCurrentPage(2);
  report.SetMaxPage(3);
  EXPECT_EQ(report.ExpandPageTexts(QStringLiteral("[Seite]/[Seiten]")), QStringLiteral("2/3"));
  EXPECT_EQ(report.ExpandPageTexts(QStringLiteral("[Druckdatum]")),
            report.ExpandPageTexts(QStringLiteral("[Datum]")));
  // A placeholder that is not known stays in the text as it was written.
  EXPECT_EQ(report.ExpandPageTexts(QStringLiteral("[Titel]")), QStringLiteral("[Titel]"));
}

TEST(ReportPageTextsTest, DefaultFrameTakesTheFontHeight) {
  CBericht report;
  // A deliberately wrong height, to show that the frame overwrites it instead of using it.
  report.SetHeightHeader(999);
  report.SetMaxX(600);
  report.SetMaxY(500);
  CRecordingCanvas canvas;
  report.SetCurrentPage(1);
  report.DrawPageFrame(&canvas);
  // 9 points at 96 dpi on the screen: -12, which the recording canvas
  // answers with a height of 12.
  EXPECT_EQ(report.GetHeightHeader(), 12);
  EXPECT_EQ(report.GetHeightFooter(), 12);
  // The frame leaves the position at the start of the body, here 120 + 12 + 40 = 172, ready for
  // the first entry.
  EXPECT_EQ(report.GetCurrentY(), report.BodyTop());
}

TEST(ReportScriptParserTest, SkipsLineAndBlockComments) {
  struct Case {
    const char* text;
    int start;
    bool skipped;
    int after;
  } cases[] = {
      {"// eins\nX", 0, true, 7},  // the line feed stays
      {"/* a / * b */X", 0, true, 13},
      {"/* offen", 0, true, 8},
      {"ab//", 2, true, 4},  // "//" in the last two characters
      {"/", 0, false, 0},
      {"/x", 0, false, 0},
  };
  for (const Case& c : cases) {
    CReportScriptParser parser(QString::fromUtf8(c.text));
    parser.SetPosition(c.start);
    EXPECT_EQ(parser.SkipComment(), c.skipped) << c.text;
    // When nothing is skipped the position must not move, so the case's last number counts only
    // for a skipped comment. In the first case the seven characters before the line feed are
    // passed and the parser stops on it.
    EXPECT_EQ(parser.GetPosition(), c.skipped ? c.after : c.start) << c.text;
  }
}

// A provider of a script in a temporary folder.
class CTestScriptSource : public CReportScriptSource {
 public:
  explicit CTestScriptSource(QString path) : m_path(std::move(path)) {}
  // The tests pass a full path, so the program folder plays no part.
  QString GetScriptFile() const override { return m_path; }
  void BeforeRun(CReportScript*) override { ++before; }
  void AfterRun(CReportScript*) override { ++after; }
  int before = 0;
  int after = 0;

 private:
  QString m_path;
};

TEST(ReportPageScriptTest, VariablesGoInAndComeBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rahmen.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "// page frame\n"
      "SCRIPT(\"Rahmen\")\n"
      "  /* 8.45 script units: 200 device units */\n"
      "  BorderLeft = 8.45;\n"
      "  FooterRight $= \"Seite zwei\";\n"
      "  FontSize = 14;\n"
      "  LINE 2 (0, 0) - (10, 0) RGB(255, 0, 0);\n"
      "  TEXT 10 (1, 1) \"Kopf\" RGB(0, 0, 0);\n"
      "END\n");
  file.close();
  widget_test::ErrorRecorder errors;
  CBericht report;
  auto* source = new CTestScriptSource(path);
  // The report owns the provider from here on; the pointer kept in the test stays usable for
  // reading the counters as long as the report lives.
  report.SetScriptSource(source);
  report.SetCurrentPage(2);
  // Neither the default 40 nor the script's 200, so the later check can only pass if the script's
  // value was written back.
  report.SetBorderLeft(100);
  CRecordingCanvas canvas;
  report.DrawPageFrame(&canvas);
  // Each reported error becomes a failure with its text, which tells more than the unmet
  // expectations after it.
  for (const auto& r : errors.reports) ADD_FAILURE() << r.description.toStdString();
  EXPECT_EQ(source->before, 1);
  EXPECT_EQ(source->after, 1);
  EXPECT_NEAR(report.GetBorderLeft(), 200, 1);
  EXPECT_DOUBLE_EQ(report.GetFontSize(), 14.0);
  EXPECT_EQ(report.GetFooterRight(), QStringLiteral("Seite zwei"));
  EXPECT_TRUE(canvas.Texts().contains(QStringLiteral("Kopf")));
  ASSERT_FALSE(canvas.calls.empty());
  // Coordinates are scaled from script units, 10 becoming 236, while the line width 2 is passed on
  // unchanged.
  EXPECT_EQ(canvas.Lines()[0], QStringLiteral("Lines (0,0) (236,0) w2 #ff0000"));
}

// A PNG file of one colour.
bool WritePicture(const QString& path, QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(path, "PNG");
}

TEST(ReportPageScriptTest, TheScriptsPicturesAndTheLogoAreDecodedOncePerJob) {
  // Painting text on an image needs a running Qt GUI application.
  ui::EnsureGuiApplication();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rahmen.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // At 96 dpi the 20 x 10 stamp measures 47 x 23 units at 23, 23; the
  // body starts far right of it.
  file.write("SCRIPT(\"Rahmen\") BorderLeft = 20; BITMAP \"stempel.png\" (1, 1) - (2, 0); END\n");
  file.close();
  ASSERT_TRUE(WritePicture(dir.filePath(QStringLiteral("stempel.png")), QSize(20, 10), Qt::blue));
  const QString logo = dir.filePath(QStringLiteral("logo.png"));
  ASSERT_TRUE(WritePicture(logo, QSize(10, 10), Qt::red));
  widget_test::ErrorRecorder errors;
  CBericht report;
  report.SetScriptSource(new CTestScriptSource(path));
  report.SetLogoPath(logo);
  // Enough lines for more than one page; on a single page the decode count could not show that
  // pictures are kept between pages.
  FillLines(report, 40);

  QImage page(600, 500, QImage::Format_RGB32);
  page.setDotsPerMeterX(3780);  // 96 dpi
  page.setDotsPerMeterY(3780);
  // A new QImage has undefined contents, and the last pixel check relies on a white background.
  page.fill(Qt::white);
  QPainter painter(&page);
  // The session holds the decoded pictures and must outlive the canvas that points to it.
  CLayoutDrawSession session;
  CPainterLayoutCanvas canvas(painter, &session);
  int newPages = 0;
  const int pages = PrintReportOnCanvas(report, canvas, 600, 500, [&](int) { ++newPages; });
  painter.end();
  for (const auto& r : errors.reports) ADD_FAILURE() << r.description.toStdString();
  ASSERT_GE(pages, 2);
  EXPECT_EQ(newPages, pages - 1);
  EXPECT_EQ(session.GetDecodeCount(), 2) << "the stamp and the logo, once each";
  // The mask removes the alpha byte that pixel() returns. The logo lies at its default place 0, 0
  // and covers 10 x 10 pixels, so 5, 5 is inside it.
  EXPECT_EQ(page.pixel(5, 5) & 0xffffff, 0xff0000u) << "the logo";
  EXPECT_EQ(page.pixel(30, 30) & 0xffffff, 0x0000ffu) << "the stamp";
  EXPECT_EQ(page.pixel(23 + 47 + 1, 30) & 0xffffff, 0xffffffu) << "right of the stamp";
}

TEST(ReportPageScriptTest, ScriptThatDoesNotParseIsReportedAndDrawsNoFrame) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("kaputt.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The LINE without arguments stands on the script's second line, which is the 2 expected in the
  // error text.
  file.write("SCRIPT(\"x\")\n LINE ;\nEND\n");
  file.close();
  widget_test::ErrorRecorder errors;
  CBericht report;
  report.SetScriptSource(new CTestScriptSource(path));
  CRecordingCanvas canvas;
  report.DrawPageFrame(&canvas);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_TRUE(errors.reports[0].description.startsWith(QStringLiteral("Error in ") + path))
      << errors.reports[0].description.toStdString();
  EXPECT_TRUE(errors.reports[0].description.contains(QStringLiteral("Syntaxerror 2/")));
  // The script opens correctly before the bad statement, yet not a single call reaches the canvas.
  EXPECT_TRUE(canvas.calls.empty());
}

TEST(ReportRenderingTest, NewReportRendersNothing) {
  CBericht report;
  CStringArray lines;
  report.GetTextLines(lines, 0);
  EXPECT_EQ(lines.GetSize(), 0);
  QString rtf;
  // RTF is the exception among the renderings: without entries it still has its head and the
  // closing brace, while the text lines and the HTML stay empty.
  report.GetRtf(rtf);
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252")));
  EXPECT_TRUE(rtf.endsWith(QStringLiteral("\\tx3408}")));
  QString html;
  report.GetHtml(html);
  EXPECT_TRUE(html.isEmpty());
}

TEST(ReportRenderingTest, ClearKeepsThePageSettings) {
  CBericht report;
  report.SetBorderLeft(77);
  report.SetFooterLeft(QStringLiteral("Fuß"));
  report.SetFontSize(11.5);
  report.AddText(QStringLiteral("x"), 0, 20, 20);
  // A position other than 0, so that the check after Clear proves a reset.
  report.SetCurrentY(500);
  report.Clear();
  EXPECT_EQ(report.GetEntryCount(), 0);
  EXPECT_EQ(report.GetCurrentY(), 0);
  EXPECT_EQ(report.GetBorderLeft(), 77);
  EXPECT_EQ(report.GetFooterLeft(), QStringLiteral("Fuß"));
  EXPECT_DOUBLE_EQ(report.GetFontSize(), 11.5);
}

}  // namespace
