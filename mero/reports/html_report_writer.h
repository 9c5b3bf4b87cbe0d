// The HTML report writer: one HTML file of a report. The head (with the
// default style sheet or an outside one, and the report's style rules) is
// written before the first output; the report and its entries write raw
// text, converted lines, headings, rules and table cells; destroying the
// writer closes the body and the document.
//
// The file is written through the safe writer: it appears complete, under
// its name, when the writer goes, and not at all when the writer could not
// write it or was told that the report failed (Discard). The text is
// UTF-8, and the head says so.
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"
#include "platform/win/safe_file.h"

#include <QByteArray>
#include <QString>

class CBericht;
class CBericht_Stil;

class CHtmlReportWriter : public CObject {
 public:
  // Throws CFileException when the file cannot be created.
  CHtmlReportWriter(const QString& outputPath, const QString& styleSheet);
  ~CHtmlReportWriter() override;
  CHtmlReportWriter(const CHtmlReportWriter&) = delete;
  CHtmlReportWriter& operator=(const CHtmlReportWriter&) = delete;

  int GetHeaderWritten() const { return m_nHeaderWritten; }
  void SetHeaderWritten(int v) { m_nHeaderWritten = v; }
  QString GetOutputPath() const { return m_strOutputPath; }
  QString GetStyleSheet() const { return m_strStyleSheet; }

  // The text as it stands.
  void WriteRaw(const QString& text);
  // The text escaped (line ends as "<BR>"), then "<BR>" and CR LF.
  void WriteLine(const QString& text);
  // Markup as it stands (its texts escaped by the caller), then "<BR>"
  // and CR LF, as a line of markup ends.
  void WriteMarkupLine(const QString& markup);
  // "<Hn>" escaped text "</Hn>" CR LF.
  void WriteHeading(const QString& text, int level);
  // A rule: "<HR>" and a line break.
  void WriteRule();
  // "<td>" (or "<td " attributes " >"), the cell's markup, "</td>" LF.
  void WriteCell(const QString& text, const QString& attributes);
  void AddStyle(CBericht_Stil* style);
  // The report's WriteHtml; FALSE when the report failed (the file is then
  // not written).
  int WriteReport(CBericht* report);
  virtual void WriteStyleSheet();

  // The document is closed and the file put in place: FALSE (with the
  // reason in GetError) when it could not be written. Called by the
  // destructor when nobody did.
  bool Finish();
  // The file is not written (the old one stays).
  void Discard();
  const QString& GetError() const { return m_strError; }

  // The default style sheet, one declaration line per line.
  static QString DefaultStyleSheet();

 private:
  void StartHead();
  void Put(const QString& text);

  int m_nHeaderWritten = 0;
  QString m_strOutputPath;
  QString m_strStyleSheet;
  CObArray m_styles;
  CSafeFileWriter m_file;
  QByteArray m_buffer;
  bool m_bFinished = false;
  bool m_bFailed = false;
  QString m_strError;
};
