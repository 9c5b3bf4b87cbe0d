// The text entries of reports: CBericht_Textdef lays out word-wrapped text
// with the report's pagination and renders it as text lines, RTF and
// HTML; the five style classes (two heading levels, plain, bold and small
// text) differ in weight, font size, the lines kept together and their
// markup. A text may begin with a size prefix "(Size+1)" ... "(Size-3)".
#pragma once

#include "mero/reports/report_entry.h"

#include <QString>

class CBericht_Textdef : public CBerichteintrag {
  DECLARE_SERIAL(CBericht_Textdef)

 public:
  CBericht_Textdef();
  ~CBericht_Textdef() override;

  QString GetText() const { return m_strText; }
  void SetText(const QString& v) { m_strText = v; }
  int GetExtentX() const { return m_nExtentX; }
  int GetExtentY() const { return m_nExtentY; }
  BOOL GetPlaced() const { return m_bPlaced; }
  void SetPlaced(BOOL v) { m_bPlaced = v; }
  double GetPlaceX() const { return m_dPlaceX; }
  void SetPlaceX(double v) { m_dPlaceX = v; }
  double GetPlaceY() const { return m_dPlaceY; }
  void SetPlaceY(double v) { m_dPlaceY = v; }
  int GetSpaceBefore() const { return m_nSpaceBefore; }
  void SetSpaceBefore(int v) { m_nSpaceBefore = v; }
  int GetIndent() const { return m_nIndent; }
  void SetIndent(int v) { m_nIndent = v; }
  int GetUserValue() const { return m_nUserValue; }
  void SetUserValue(int v) { m_nUserValue = v; }
  int GetSpaceAfter() const { return m_nSpaceAfter; }
  void SetSpaceAfter(int v) { m_nSpaceAfter = v; }
  QString GetStyleClass() const { return m_strStyleClass; }
  void SetStyleClass(const QString& v) { m_strStyleClass = v; }
  BOOL GetOpensGroup() const { return m_bOpensGroup; }
  void SetOpensGroup(BOOL v) { m_bOpensGroup = v; }
  BOOL GetClosesGroup() const { return m_bClosesGroup; }
  void SetClosesGroup(BOOL v) { m_bClosesGroup = v; }

  virtual BOOL GetFlag() const { return FALSE; }
  virtual BOOL IsBold() const { return FALSE; }
  // The report's font size of the style, truncated.
  virtual int GetFontSize() const;
  virtual int GetKeepLines() const { return 1; }

  // The text without a leading "(Size" prefix of eight characters.
  QString GetPlainText() const;
  // The size factor of a leading prefix and the text without it (the
  // prefixes are tried in turn, the last that matches counts).
  static double TakeSizePrefix(QString& text);

  void Draw(ILayoutCanvas* dc) override;
  void Measure(ILayoutCanvas* dc) override;
  void AppendTextLines(CStringArray& lines, int mode) override;
  void AppendRtf(QString& out) override;
  void AppendHtml(QString& out) override;
  void ResetFields() override;
  bool CanResume() const override { return true; }
  void DrawFrom(ILayoutCanvas* dc, const CReportResume& from) override;

 protected:
  // The wrapped plain lines, indented.
  void AppendWrappedLines(CStringArray& lines) const;
  virtual QString RtfPrefix() const { return QStringLiteral("\\pard\\li"); }
  virtual QString RtfSuffix() const { return QStringLiteral("\\par "); }
  // The escaped plain text (markup of the text never becomes markup).
  QString HtmlText() const;
  // The forms the two heading levels (1 and 2) share: the plain lines
  // underlined ("=" or "-"), the HTML heading, and the heading in a cell.
  void AppendHeadingLines(CStringArray& lines, int level) const;
  void AppendHeadingHtml(QString& out, int level) const;
  void WriteHeadingHtml(CHtmlReportWriter* writer, int level) const;
  void WriteHeadingCell(CHtmlReportWriter* writer) const;

 private:
  void DrawSteps(ILayoutCanvas* dc, const CReportResume* from);

  QString m_strText;
  int m_nExtentX = 0;
  int m_nExtentY = 0;
  BOOL m_bPlaced = FALSE;
  double m_dPlaceX = 0.0;
  double m_dPlaceY = 0.0;
  int m_nSpaceBefore = 0;
  int m_nIndent = 5;
  int m_nUserValue = 0;
  int m_nSpaceAfter = 20;
  QString m_strStyleClass;
  BOOL m_bOpensGroup = TRUE;
  BOOL m_bClosesGroup = TRUE;
};

class CBericht_Ueberschrift : public CBericht_Textdef {
  DECLARE_SERIAL(CBericht_Ueberschrift)

 public:
  BOOL IsBold() const override { return TRUE; }
  int GetFontSize() const override;
  int GetKeepLines() const override { return 3; }
  void AppendTextLines(CStringArray& lines, int mode) override;
  void AppendHtml(QString& out) override;
  void WriteHtml(CHtmlReportWriter* writer) override;
  void WriteHtmlCell(CHtmlReportWriter* writer) override;
  virtual void AppendHtmlInline(QString& out);

 protected:
  QString RtfPrefix() const override { return QStringLiteral("\\pard\\b\\f0\\fs28 \\li"); }
  QString RtfSuffix() const override { return QStringLiteral("\\b0\\fs20\\par "); }
};

class CBericht_Ueberschrift2 : public CBericht_Textdef {
  DECLARE_SERIAL(CBericht_Ueberschrift2)

 public:
  BOOL IsBold() const override { return TRUE; }
  int GetFontSize() const override;
  int GetKeepLines() const override { return 2; }
  void AppendTextLines(CStringArray& lines, int mode) override;
  void AppendHtml(QString& out) override;
  void WriteHtml(CHtmlReportWriter* writer) override;
  void WriteHtmlCell(CHtmlReportWriter* writer) override;
  virtual void AppendHtmlInline(QString& out);

 protected:
  QString RtfPrefix() const override { return QStringLiteral("\\pard\\b\\f0\\fs26 \\li"); }
  QString RtfSuffix() const override { return QStringLiteral("\\b0\\fs20\\par "); }
};

class CBericht_Text : public CBericht_Textdef {
  DECLARE_SERIAL(CBericht_Text)

 public:
  void WriteHtml(CHtmlReportWriter* writer) override;
  void WriteHtmlCell(CHtmlReportWriter* writer) override;
  virtual void AppendHtmlInline(QString& out);
};

class CBericht_Fetttext : public CBericht_Textdef {
  DECLARE_SERIAL(CBericht_Fetttext)

 public:
  BOOL IsBold() const override { return TRUE; }
  // "<p><b>" text "</b></p>".
  void AppendHtml(QString& out) override;
  void WriteHtml(CHtmlReportWriter* writer) override;
  void WriteHtmlCell(CHtmlReportWriter* writer) override;
  virtual void AppendHtmlInline(QString& out);
};

class CBericht_Kleiner_Text : public CBericht_Textdef {
  DECLARE_SERIAL(CBericht_Kleiner_Text)

 public:
  int GetFontSize() const override;
  void AppendHtml(QString& out) override;
  void WriteHtml(CHtmlReportWriter* writer) override;
  void WriteHtmlCell(CHtmlReportWriter* writer) override;
  virtual void AppendHtmlInline(QString& out);

 protected:
  QString RtfPrefix() const override { return QStringLiteral("\\pard\\f0\\fs16 \\li"); }
  QString RtfSuffix() const override { return QStringLiteral("\\b0\\fs20\\par "); }
};
