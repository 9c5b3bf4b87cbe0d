// The base of every report entry (CBerichteintrag) and the style record
// (CBericht_Stil), a named set of CSS declarations that a report hands to
// the HTML report writer.
//
// An entry lays itself out on a page through the report's AdvanceY and
// EnsureSpace and draws only while the report's page counter is the page
// being printed. So that a page can be printed without laying out all the
// pages before it, an entry keeps, while it draws, where its layout would
// go on if the next advance began a new page (its resume point); the
// report keeps that point for every page of its counting pass and prints a
// page by resuming the entry there (DrawFrom).
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"

#include <QString>

// n blanks (none for n <= 0), as the plain-text renderings indent.
inline QString Blanks(int n) {
  return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}

class CBericht;
class CHtmlReportWriter;
class ILayoutCanvas;

// Where an entry's layout goes on: a step of the entry's own drawing, an
// index within it (a word, a row) and an x position.
struct CReportResume {
  int step = 0;
  int index = 0;
  int x = 0;
  int savedX = 0;
};

class CBerichteintrag : public CObject {
  DECLARE_SERIAL(CBerichteintrag)

 public:
  CBerichteintrag();
  ~CBerichteintrag() override;

  virtual CBericht* GetReport() const { return m_pReport; }
  virtual void SetReport(CBericht* report) { m_pReport = report; }
  virtual void Draw(ILayoutCanvas* dc);
  virtual void Measure(ILayoutCanvas* dc);
  virtual void WriteHtml(CHtmlReportWriter* writer);
  virtual void WriteHtmlCell(CHtmlReportWriter* writer);
  virtual void BeginPrinting() {}
  virtual void EndPrinting() {}
  virtual void OnNewPage(ILayoutCanvas* dc);
  virtual void AppendTextLines(CStringArray& lines, int mode);
  virtual void AppendRtf(QString& out);
  virtual void AppendHtml(QString& out);
  virtual void ResetFields();

  // Storing writes nothing; loading reads the version and, unless the
  // archive is a "." copy, resets the fields.
  void Serialize(CArchive& ar) override;

  // Resuming: whether the entry can go on from a resume point (an entry
  // that cannot is laid out from the report's start for every page), and
  // the drawing from such a point on.
  virtual bool CanResume() const { return false; }
  virtual void DrawFrom(ILayoutCanvas* dc, const CReportResume& from);
  const CReportResume& GetResume() const { return m_resume; }

 protected:
  // Set before every advance that may begin a page.
  void SetResume(int step, int index = 0, int x = 0, int savedX = 0);
  CReportResume m_resume;

 private:
  CBericht* m_pReport = nullptr;
  void* m_pSpare1 = nullptr;
  void* m_pSpare2 = nullptr;
};

class CBericht_Stil : public CObject {
 public:
  enum Field {
    kName,
    kColor,
    kFontSize,
    kLineHeight,
    kFontStyle,
    kFontWeight,
    kFontFamily,
    kTextIndent,
    kSpareText,
    kMarginTop,
    kMarginBottom,
    kMarginRight,
    kMarginLeft,
    kMargin,
    kPaddingTop,
    kPaddingBottom,
    kPaddingRight,
    kPaddingLeft,
    kPadding,
    kBorderTopWidth,
    kBorderBottomWidth,
    kBorderRightWidth,
    kBorderLeftWidth,
    kBorderWidth,
    kBackgroundColor,
    kFieldCount
  };

  CBericht_Stil();
  ~CBericht_Stil() override;

  QString Get(Field field) const { return m_fields[field]; }
  void Set(Field field, const QString& value) { m_fields[field] = value; }
  QString GetName() const { return Get(kName); }
  void SetName(const QString& v) { Set(kName, v); }

  // "." Name "{" LF, the declarations of the fields that are set, "}" LF.
  // Every value is written as CSS text: characters that could end the
  // declaration or the rule, or open markup (; { } < > " \ and line
  // ends), are written as CSS escapes, so a value never becomes another
  // declaration, and the rule never ends the style element.
  QString GetCssRule() const;

 private:
  QString m_fields[kFieldCount];
};

// A value as CSS text (see GetCssRule); an identifier keeps its
// characters.
QString EscapeCssValue(const QString& value);
