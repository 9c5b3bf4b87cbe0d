/*
 * Writes a report as an HTML file. Text from the various write methods passes through WriteRaw,
 * which puts out the document head before the first piece, and on to Put, which collects UTF-8
 * bytes and hands them to the file in large blocks. Styles therefore have to be registered before
 * anything is written. Finish adds the closing tags and commits the file, while Discard aborts it;
 * after either of them further output is dropped.
 */
#include "mero/reports/html_report_writer.h"

#include "mero/reports/report_document.h"
#include "mero/reports/report_entry.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/exception.h"

namespace {

// Output goes to the file in pieces of this size.
constexpr qsizetype kFlushSize = qsizetype(1) << 20;

// Embedded only when no external style sheet is named. DefaultStyleSheet joins the lines with a
// plain line feed.
const char* const kDefaultSheet[] = {
    "body {",
    "  background: #FFFFFF;",
    "  font-size: 70%;",
    "  font-family: Verdana, Arial, Helvetica, MS Sans Serif;",
    "}",
    "a:link { color: #0000CC; }",
    "a:active { color: #996699; }",
    "a:visited { color: #996699; }",
    "p { margin-top: .6em; margin-bottom: .6em; }",
    "p.bigfix { margin-top: -.4em; margin-bottom: 0em; }",
    "p.margin { margin-left: 2em; margin-top: -1.75em; }",
    "p.K2 { margin-top: 0em; margin-left: 10pt; }",
    "h1 { font-size: 145%; margin-bottom: .5em; }",
    "h2 { font-size: 125%; margin-top: 1.5em; margin-bottom: .5em; }",
    "h3 { font-size: 110%; margin-top: 1.2em; margin-bottom: .5em; }",
    "h4 { font-size: 105%; margin-top: 1.2em; margin-bottom: .5em; }",
    "h5 { font-size: 100%; margin-top: 1.2em; margin-bottom: .5em; }",
    "big { font-weight: bold; font-size: 105%; }",
    "p.proclabel { font-weight: bold; font-size: 100%; margin-top: 1.2em; }",
    "ol { margin-top: .6em; margin-bottom: 0em; margin-left: 4em; }",
    "ul { margin-top: .6em; margin-bottom: 0em; }",
    "ol ul { list-style: disc; margin-top: .6em; }",
    "ul ul { list-style: disc; }",
    "li { margin-bottom: .7em; }",
    "dl { margin-top: 0em; }",
    "dt { font-weight: bold; margin-top: 1em; margin-left: 1.5em; }",
    "dd { margin-bottom: 0em; margin-left: 1.5em; }",
    "dl li { margin-bottom: .7em; }",
    "dl dl { margin-top: 0em; margin-left: 0em; }",
    "table { font-size: 100%; margin-top: 1em; margin-bottom: 1em; }",
    "th { text-align: left; vertical-align: bottom; background: #dddddd; }",
    "th.center { text-align: center; }",
    "tr { vertical-align: top; }",
    "td { vertical-align: top; background: #eeeeee; }",
    "pre { font-family: Courier; font-size: 125%; margin-top: 1.2em; margin-bottom: 1.5em; }",
    "code { font-family: Courier; font-size: 125%; }",
    "pre code { font-size: 100%; }",
    "hr.sms { color: black; text-align: left; }",
    "hr.iis { color: black; }",
};

// Expects plain line feeds: a text that already has CR LF would come out with a doubled CR.
QString WithCrLf(QString text) {
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

}  // namespace

QString CHtmlReportWriter::DefaultStyleSheet() {
  QString sheet;
  for (const char* line : kDefaultSheet) sheet += QLatin1String(line) + QLatin1Char('\n');
  return sheet;
}

// An empty style sheet name selects the built-in sheet. When the file cannot be opened the
// constructor throws, so an existing writer has had its file opened.
CHtmlReportWriter::CHtmlReportWriter(const QString& outputPath, const QString& styleSheet)
    : m_strOutputPath(outputPath), m_strStyleSheet(styleSheet) {
  if (!m_file.Open(outputPath.toStdString()))
    throw CFileException(CFileException::generic, outputPath,
                         QString::fromStdString(m_file.Error()));
}

// A writer that is simply dropped still completes and commits its file. Whoever does not want the
// output has to call Discard first.
CHtmlReportWriter::~CHtmlReportWriter() {
  if (m_bFinished) return;
  try {
    Finish();
  } catch (const CException&) {
    // A destructor does not throw; the file is then not written.
  }
}

void CHtmlReportWriter::Put(const QString& text) {
  // After a failure or the end, text is dropped silently, so callers need not check before each
  // write.
  if (m_bFailed || m_bFinished) return;
  m_buffer += text.toUtf8();
  // Smaller amounts wait in the buffer until Finish, so a write error may surface long after the
  // text that caused it was handed over.
  if (m_buffer.size() < kFlushSize) return;
  if (!m_file.Write(m_buffer.constData(), size_t(m_buffer.size()))) {
    // Set before the throw, so that later calls write nothing more and Finish aborts the file
    // instead of committing a part of it.
    m_bFailed = true;
    m_strError = QString::fromStdString(m_file.Error());
    m_buffer.clear();
    throw CFileException(CFileException::generic, m_strOutputPath, m_strError);
  }
  m_buffer.clear();
}

void CHtmlReportWriter::StartHead() {
  if (m_nHeaderWritten) return;
  // Has to be set before the first WriteRaw below, which calls StartHead again; otherwise the two
  // would call each other without end.
  m_nHeaderWritten = 1;
  WriteRaw(QStringLiteral("<html>\r\n<head>\r\n"));
  if (!m_strStyleSheet.isEmpty())
    WriteRaw(QStringLiteral(" <link rel=\"stylesheet\" type=\"text/css\" href=\"") +
             EscapeHtml(m_strStyleSheet) + QStringLiteral("\">\r\n"));
  WriteRaw(
      QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                     "<meta name=\"GENERATOR\" content=\"VANTO\">\r\n"
                     "<title>VANTO</title>\r\n"));
  // Comes after the link to an external sheet, so at equal specificity the registered styles
  // override the linked rules.
  WriteStyleSheet();
  WriteRaw(QStringLiteral("</head>\r\n<body>\r\n"));
}

// Without an external sheet the defaults come first and the registered styles after them, so the
// latter win at equal specificity. With one, only the registered styles are embedded.
void CHtmlReportWriter::WriteStyleSheet() {
  if (m_strStyleSheet.isEmpty()) {
    WriteRaw(QStringLiteral("<style type=\"text/css\">\n") + DefaultStyleSheet());
    for (qsizetype i = 0; i < m_styles.GetSize(); ++i)
      WriteRaw(WithCrLf(static_cast<CBericht_Stil*>(m_styles.GetAt(i))->GetCssRule()));
    WriteRaw(QStringLiteral("</style>\n"));
    return;
  }
  // With an external sheet and no registered styles, no style element is written at all.
  if (m_styles.IsEmpty()) return;
  WriteRaw(QStringLiteral("<style type=\"text/css\">\r\n"));
  for (qsizetype i = 0; i < m_styles.GetSize(); ++i)
    WriteRaw(WithCrLf(static_cast<CBericht_Stil*>(m_styles.GetAt(i))->GetCssRule()));
  WriteRaw(QStringLiteral("</style>\r\n"));
}

void CHtmlReportWriter::WriteRaw(const QString& text) {
  StartHead();
  Put(text);
}

// For plain text, which is escaped here. WriteMarkupLine takes finished markup and passes it on
// unchanged.
void CHtmlReportWriter::WriteLine(const QString& text) {
  WriteMarkupLine(EscapeHtmlWithBreaks(text));
}

void CHtmlReportWriter::WriteMarkupLine(const QString& markup) {
  WriteRaw(markup + QStringLiteral("<BR>\r\n"));
}

// The level goes into the tag name unchecked; HTML knows the levels 1 to 6.
void CHtmlReportWriter::WriteHeading(const QString& text, int level) {
  const QString n = QString::number(level);
  WriteRaw(QStringLiteral("<H") + n + QLatin1Char('>') + EscapeHtml(text) + QStringLiteral("</H") +
           n + QStringLiteral(">\r\n"));
}

void CHtmlReportWriter::WriteRule() {
  WriteMarkupLine(QStringLiteral("<HR>"));
}

// Both arguments are inserted as markup, so a caller with plain text has to escape it first.
void CHtmlReportWriter::WriteCell(const QString& text, const QString& attributes) {
  if (attributes.isEmpty())
    WriteRaw(QStringLiteral("<td>") + text + QStringLiteral("</td>\n"));
  else
    WriteRaw(QStringLiteral("<td ") + attributes + QStringLiteral(" >") + text +
             QStringLiteral("</td>\n"));
}

// Takes effect only before the first output, because the head is written once. The list holds the
// pointer, so the style must stay alive until then. Null is ignored.
void CHtmlReportWriter::AddStyle(CBericht_Stil* style) {
  if (style) m_styles.Add(style);
}

// A result of 0 from the report throws away everything written so far. Otherwise the file is still
// open, and the caller may write more before Finish.
int CHtmlReportWriter::WriteReport(CBericht* report) {
  if (!report) return FALSE;
  const int result = report->WriteHtml(this);
  if (!result) Discard();
  return result;
}

void CHtmlReportWriter::Discard() {
  if (m_bFinished) return;
  // Also keeps the destructor from calling Finish and committing the aborted file.
  m_bFinished = true;
  m_buffer.clear();
  m_file.Abort();
  m_styles.RemoveAll();
}

bool CHtmlReportWriter::Finish() {
  if (m_bFinished) return !m_bFailed;
  // The closing tags must go out before m_bFinished is set, as Put drops text after that. They
  // pass through StartHead too, so a writer that received no text still yields a complete, empty
  // document.
  WriteMarkupLine(QStringLiteral("</body>"));
  WriteMarkupLine(QStringLiteral("</html>"));
  m_bFinished = true;
  m_styles.RemoveAll();
  bool ok = !m_bFailed;
  // Writes the rest that never reached the flush size; a short report goes to the file only here.
  if (ok && !m_buffer.isEmpty()) ok = m_file.Write(m_buffer.constData(), size_t(m_buffer.size()));
  m_buffer.clear();
  if (ok) ok = m_file.Commit();
  if (!ok) {
    m_bFailed = true;
    // An error already noted by Put is kept, since it names the first cause.
    if (m_strError.isEmpty()) m_strError = QString::fromStdString(m_file.Error());
    m_file.Abort();
  }
  return ok;
}
