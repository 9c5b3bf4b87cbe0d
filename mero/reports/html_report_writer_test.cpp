/*
 * Checks the HTML report writer and the report's RTF output on real files in temporary
 * directories. The HTML tests run a writer inside an inner block and read the bytes back after it,
 * because the file takes its place at Finish or when the writer goes. The contents are held
 * against a golden file, literal fragments, or what xmllint, LibreOffice and Python make of them;
 * the failure test looks at the old file and the recorded errors.
 */
#include "mero/reports/html_report_writer.h"

#include "mero/reports/report_document.h"
#include "mero/reports/report_test_support.h"
#include "mero/reports/text_entries.h"
#include "mero/services/widget_test_support.h"
#include "platform/win/tool_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using report_test::ReadFileBytes;
using report_test::RunPeer;

// Golden files come from the source tree, so MERO_SOURCE_DIR has to name its root; unset, it
// counts as empty and the path starts at /mero.
QString GoldenPath(const char* name) {
  return qEnvironmentVariable("MERO_SOURCE_DIR") + QStringLiteral("/mero/reports/golden/") +
         QString::fromLatin1(name);
}

TEST(HtmlReportWriterTest, SmallReportMatchesItsGoldenFileAndParses) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bericht.html"));
  CBericht report;
  CBericht_Stil title, text;
  report_test::FillSmallReport(report, title, text);
  {
    CHtmlReportWriter writer(path, QString());
    EXPECT_TRUE(writer.WriteReport(&report));
    EXPECT_TRUE(writer.Finish());
  }
  const QByteArray html = ReadFileBytes(path);
  // MERO_WRITE_GOLDEN=1 writes the file anew (after a wanted change).
  if (qEnvironmentVariableIsSet("MERO_WRITE_GOLDEN")) {
    // The new golden file is written before the comparison reads it, so such a run compares the
    // output with itself. The QFile closes at the end of this block, which puts the bytes on disk
    // in time.
    QFile out(GoldenPath("small_report.html"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(html);
  }
  const QByteArray golden = ReadFileBytes(GoldenPath("small_report.html"));
  ASSERT_FALSE(golden.isEmpty());
  EXPECT_EQ(html, golden);
  // Data never becomes markup; the text is UTF-8 as the head says.
  EXPECT_FALSE(html.contains("<Bilanz>"));
  EXPECT_FALSE(html.contains("<Söhne>"));
  EXPECT_FALSE(html.contains("<script>"));
  EXPECT_FALSE(html.contains("<b>nicht"));
  EXPECT_TRUE(html.contains("charset=utf-8"));
  EXPECT_TRUE(html.contains("&amp; &lt;Bilanz&gt;"));
  // Every rule of the default sheet, then the records' rules.
  EXPECT_EQ(CHtmlReportWriter::DefaultStyleSheet().count(QLatin1Char('{')), 35);
  // The style's text tries to end its rule and the style element. Its ; } < and > come out as the
  // CSS escapes 3b, 7d, 3c and 3e, each with a blank that ends the hex digits, so all of it stays
  // part of the value of color.
  EXPECT_TRUE(html.contains(".B_TabText{\r\n  color:red\\3b \\7d \\3c /style\\3e "));
  int status = 0;
  const QByteArray lint = RunPeer("xmllint", "libxml2-utils",
                                  {QStringLiteral("--html"), QStringLiteral("--noout"),
                                   QStringLiteral("--encode"), QStringLiteral("UTF-8"), path},
                                  &status);
  EXPECT_EQ(status, 0) << lint.constData();
  // With --noout the parser prints no document, so text that comes back is a complaint even when
  // the status is 0.
  EXPECT_TRUE(lint.isEmpty()) << lint.constData();
}

// LibreOffice opens the HTML file (as a text document) and Python's HTML
// parser reads it: both find the texts as the report holds them, umlauts,
// markup characters and a heading of characters beyond Windows-1252.
TEST(HtmlReportWriterTest, ReadByLibreOfficeAndPythonsHtmlParser) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bericht.html"));
  CBericht report;
  CBericht_Stil title, text;
  report_test::FillSmallReport(report, title, text);
  report.AddUeberschrift(QStringLiteral("Łódź – € 5"));
  {
    CHtmlReportWriter writer(path, QString());
    ASSERT_TRUE(writer.WriteReport(&report));
    ASSERT_TRUE(writer.Finish());
  }
  const char* const expected[] = {"Übersicht & <Bilanz>",
                                  "Größe < 5 & Maß > 3 \"Zitat\" {x} \\ Ende", "Müller & <Söhne>",
                                  "Łódź – € 5", "1.234,50"};
  const std::string converted = test_support::ConvertWithLibreOffice(
      path.toStdString(), "txt:Text (encoded):UTF8", dir.path().toStdString(),
      dir.filePath(QStringLiteral("office")).toStdString(), "libreoffice-writer-nogui");
  ASSERT_FALSE(converted.empty());
  const QString office = QString::fromUtf8(ReadFileBytes(QString::fromStdString(converted)));
  int status = 0;
  // convert_charrefs decodes entities before handle_data sees the text, so a line with & and < in
  // it arrives in one piece. close() hands over text still held back, and writing bytes to
  // stdout.buffer keeps the locale out of the encoding.
  const QByteArray parsed = RunPeer(
      "/usr/bin/python3", "python3",
      {QStringLiteral("-c"),
       QStringLiteral("import html.parser, sys\n"
                      "class P(html.parser.HTMLParser):\n"
                      "  def __init__(self):\n"
                      "    super().__init__(convert_charrefs=True); self.texts = []\n"
                      "  def handle_data(self, d): self.texts.append(d)\n"
                      "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read()); p.close()\n"
                      "sys.stdout.buffer.write('\\n'.join(p.texts).encode('utf-8'))\n"),
       path},
      &status);
  ASSERT_EQ(status, 0) << parsed.constData();
  for (const char* line : expected) {
    EXPECT_TRUE(office.contains(QString::fromUtf8(line))) << line << "\n" << office.toStdString();
    EXPECT_TRUE(QString::fromUtf8(parsed).contains(QString::fromUtf8(line))) << line;
  }
}

// Finish is not called, so the destructor alone has to produce the head and the closing tags. A
// named style sheet gives a link in place of the style block, and the quote in its name must
// become an entity or it would end the href value early.
TEST(HtmlReportWriterTest, WriterWithoutOutputLeavesHeadAndClosingLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("leer.html"));
  { CHtmlReportWriter writer(path, QStringLiteral("a\"b.css")); }
  const QString html = QString::fromUtf8(ReadFileBytes(path));
  EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\r\n<head>\r\n <link rel=\"stylesheet\"")));
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"a&quot;b.css\"")));
  EXPECT_FALSE(html.contains(QStringLiteral("<style")));
  EXPECT_TRUE(html.endsWith(QStringLiteral("<body>\r\n</body><BR>\r\n</html><BR>\r\n")));
}

TEST(HtmlReportWriterTest, LinesHeadingsAndCells) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("zeilen.html"));
  {
    CHtmlReportWriter writer(path, QStringLiteral("x.css"));
    // CR LF inside the text counts as one line end: a single BR stands between a and b, then comes
    // the one that ends the line.
    writer.WriteLine(QStringLiteral("a\r\nb & ü"));
    // The level goes into the tag as it is, 12 giving H12, with no limit to HTML's own H1 to H6.
    writer.WriteHeading(QStringLiteral("<H>"), 12);
    writer.WriteRule();
    writer.WriteCell(QStringLiteral("z"), QString());
    writer.WriteCell(QStringLiteral("z"), QStringLiteral("align=right"));
  }
  const QString html = QString::fromUtf8(ReadFileBytes(path));
  EXPECT_TRUE(html.contains(QStringLiteral("a<BR>b &amp; &uuml;<BR>\r\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("<H12>&lt;H&gt;</H12>\r\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("<HR><BR>\r\n")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td>z</td>\n<td align=right >z</td>\n")));
}

TEST(HtmlReportWriterTest, FailingEntryLeavesNoFileAndIsReported) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("alt.html"));
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("alt");
  old.close();
  widget_test::ErrorRecorder errors;
  CBericht report;
  report.AddText(QStringLiteral("vorher"), 0, 20, 20);
  report.AddEntry(new CFailingReportEntry);
  {
    CHtmlReportWriter writer(path, QString());
    // The writer goes out of scope without Finish after this FALSE, so the test also shows that
    // its destructor puts no half report in place.
    EXPECT_FALSE(writer.WriteReport(&report));
  }
  EXPECT_EQ(ReadFileBytes(path), QByteArray("alt"));
  // One file in the directory means that no temporary file is left beside the old one.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].description, QStringLiteral("Eintrag defekt"));
  // The other renderings end at the entry as well, and say so.
  CStringArray lines;
  report.GetTextLines(lines, 0);
  // The one line is "vorher", the entry ahead of the failing one; this rendering adds its own
  // error report.
  EXPECT_EQ(lines.GetSize(), 1);
  EXPECT_EQ(errors.reports.size(), 2u);
}

TEST(ReportRtfTest, EscapedAndReadByLibreOffice) {
  CBericht report;
  CBericht_Stil title, text;
  report_test::FillSmallReport(report, title, text);
  QString rtf;
  report.GetRtf(rtf);
  // Braces and the backslash are RTF syntax and take a backslash before them; ö and ß are written
  // as the hex bytes f6 and df of Windows-1252.
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\{x\\} \\\\ Ende")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("Gr\\'f6\\'dfe")));
  // Pure ASCII is also what makes toLatin1 below lossless.
  for (const QChar c : rtf) ASSERT_LT(c.unicode(), 128) << "not ASCII";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bericht.rtf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(rtf.toLatin1());
  file.close();
  int status = 0;
  // A profile of its own keeps soffice apart from an instance already running under the user's
  // profile, which could otherwise take over the call.
  const QByteArray log = RunPeer(
      "soffice", "libreoffice-writer-nogui",
      {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profil")),
       QStringLiteral("--headless"), QStringLiteral("--convert-to"),
       QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), path},
      &status);
  ASSERT_EQ(status, 0) << log.constData();
  const QString converted =
      QString::fromUtf8(ReadFileBytes(dir.filePath(QStringLiteral("bericht.txt"))));
  EXPECT_TRUE(converted.contains(QStringLiteral("Übersicht & <Bilanz>")))
      << converted.toStdString();
  EXPECT_TRUE(converted.contains(QStringLiteral("Größe < 5 & Maß > 3 \"Zitat\" {x} \\ Ende")))
      << converted.toStdString();
  EXPECT_TRUE(converted.contains(QStringLiteral("Müller & <Söhne>"))) << converted.toStdString();
  EXPECT_TRUE(converted.contains(QStringLiteral("klein äöü")));
}

}  // namespace
