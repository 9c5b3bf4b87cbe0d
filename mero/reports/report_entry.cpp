/*
 * Gives report entries a do-nothing base and turns a style record into one CSS rule. The drawing,
 * measuring and export hooks are empty, so a derived entry overrides just those it takes part in.
 * The base keeps the link to its report and the resume point. GetCssRule builds its text from the
 * fields that are set and passes their values through EscapeCssValue.
 */
#include "mero/reports/report_entry.h"

#include "mero/services/stored_version.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CBerichteintrag, CObject, 1)

CBerichteintrag::CBerichteintrag() = default;
CBerichteintrag::~CBerichteintrag() = default;

void CBerichteintrag::Draw(ILayoutCanvas* /*dc*/) {}
void CBerichteintrag::Measure(ILayoutCanvas* /*dc*/) {}
void CBerichteintrag::WriteHtml(CHtmlReportWriter* /*writer*/) {}
void CBerichteintrag::WriteHtmlCell(CHtmlReportWriter* /*writer*/) {}
void CBerichteintrag::OnNewPage(ILayoutCanvas* /*dc*/) {}
void CBerichteintrag::AppendTextLines(CStringArray& /*lines*/, int /*mode*/) {}
void CBerichteintrag::AppendRtf(QString& /*out*/) {}
void CBerichteintrag::AppendHtml(QString& /*out*/) {}

void CBerichteintrag::ResetFields() {
  m_pReport = nullptr;
}

void CBerichteintrag::Serialize(CArchive& ar) {
  if (ar.IsStoring()) return;
  int version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) ResetFields();
}

// The base has no steps to skip to, so it drops the point and draws everything; an entry whose
// CanResume returns true must override this as well.
void CBerichteintrag::DrawFrom(ILayoutCanvas* dc, const CReportResume& /*from*/) {
  Draw(dc);
}

// All four values are overwritten on each call, so SetResume(2) also puts index, x and savedX back
// to 0.
void CBerichteintrag::SetResume(int step, int index, int x, int savedX) {
  m_resume.step = step;
  m_resume.index = index;
  m_resume.x = x;
  m_resume.savedX = savedX;
}

CBericht_Stil::CBericht_Stil() = default;
CBericht_Stil::~CBericht_Stil() = default;

// Turns "a;b" into "a\3b b". The blank ends the hexadecimal digits; without it "\3bb" would read
// as the single character U+03BB.
QString EscapeCssValue(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    switch (c.unicode()) {
      case ';':
      case '{':
      case '}':
      case '<':
      case '>':
      case '"':
      case '\'':
      case '\\':
      case '&':
      case '\r':
      case '\n':
        // A CSS escape: backslash, the code in hexadecimal, one blank.
        out += QLatin1Char('\\') + QString::number(c.unicode(), 16) + QLatin1Char(' ');
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString CBericht_Stil::GetCssRule() const {
  struct Decl {
    Field field;
    const char* before;
    const char* after;
  };
  // Shorthands come before their sides because the later CSS declaration wins: with margin 4 and
  // margin-left 10 the rule holds "margin:4px;" and then "margin-left:10px;", and the left side
  // gets 10. Where there is a unit the suffix supplies it, so the field holds the bare number.
  static const Decl kOrder[] = {
      {kMargin, "  margin:", "px;"},
      {kMarginLeft, "  margin-left:", "px;"},
      {kMarginTop, "  margin-top:", "px;"},
      {kMarginRight, "  margin-right:", "px;"},
      {kMarginBottom, "  margin-bottom:", "px;"},
      {kColor, "  color:", ";"},
      {kFontSize, "  font-size: ", "pt;"},
      {kBackgroundColor, "  background-color:", ";"},
      {kPadding, "  padding:", "px;"},
      {kPaddingLeft, "  padding-left:", "px;"},
      {kPaddingTop, "  padding-top:", "px;"},
      {kPaddingRight, "  padding-right:", "px;"},
      {kPaddingBottom, "  padding-bottom:", "px;"},
      {kBorderWidth, "  border:", "px black;"},
      {kBorderLeftWidth, "  border-left:", "px black;"},
      {kBorderTopWidth, "  border-top:", "px black;"},
      {kBorderRightWidth, "  border-right:", "px black;"},
      {kBorderBottomWidth, "  border-bottom:", "px black;"},
      {kFontFamily, "  font-family:", ";"},
      {kFontWeight, "  font-weight:", ";"},
      {kFontStyle, "  font-style:", ";"},
      {kTextIndent, "  text-indent:", "px;"},
      {kLineHeight, "  line-height:", "px;"},
  };
  QString rule = QLatin1Char('.') + EscapeCssValue(m_fields[kName]) + QStringLiteral("{\n");
  for (const Decl& d : kOrder) {
    const QString& value = m_fields[d.field];
    if (value.isEmpty()) continue;
    rule += QLatin1String(d.before) + EscapeCssValue(value) + QLatin1String(d.after) +
            QLatin1Char('\n');
  }
  rule += QStringLiteral("}\n");
  return rule;
}
