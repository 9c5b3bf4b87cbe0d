/*
 * Draws word-wrapped report texts on a canvas and renders the same texts as plain lines, RTF and
 * HTML. Draw and DrawFrom share DrawSteps, which takes its position, margins and page state from
 * the report and records a resume point ahead of the calls that can move to another page, so a
 * stopped drawing can go on later. Drawing and measuring turn a size prefix into a font factor;
 * the other forms drop it through GetPlainText. The style classes supply size, weight and markup,
 * and the shared heading helpers take the level as a number.
 */
#include "mero/reports/text_entries.h"

#include "mero/framework/entry_class.h"
#include "mero/framework/layout_canvas.h"
#include "mero/reports/html_report_writer.h"
#include "mero/reports/report_document.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

// The archive stores the class name and this schema number, so renaming a class or changing its
// number affects archives already written.
IMPLEMENT_SERIAL(CBericht_Textdef, CBerichteintrag, 1)
IMPLEMENT_SERIAL(CBericht_Ueberschrift, CBericht_Textdef, 1)
IMPLEMENT_SERIAL(CBericht_Ueberschrift2, CBericht_Textdef, 1)
IMPLEMENT_SERIAL(CBericht_Text, CBericht_Textdef, 1)
IMPLEMENT_SERIAL(CBericht_Fetttext, CBericht_Textdef, 1)
IMPLEMENT_SERIAL(CBericht_Kleiner_Text, CBericht_Textdef, 1)

namespace {

// Where the drawing of a text goes on (see CReportResume).
enum : int {
  // The order matters: DrawSteps treats values from kStepDone up as finished, so a further step
  // needs a number below it.
  kStepSpaceBefore = 0,   // from the start
  kStepKeepTogether = 1,  // after the space before
  kStepWord = 2,          // at a word, which is checked against the line's end
  kStepWordPlaced = 3,    // at a word that was already put at the line's start
  kStepDone = 4,
};

// Gives the whole opening tag; the caller has to add the closing div.
QString ClassAttribute(const QString& styleClass) {
  return QStringLiteral("<div class=\"") + EscapeHtml(styleClass) + QStringLiteral("\">");
}

}  // namespace

CBericht_Textdef::CBericht_Textdef() = default;
CBericht_Textdef::~CBericht_Textdef() = default;

// The fallback sizes without a report are 10 here, 13 and 12 for the two headings and 8 for small
// text.
int CBericht_Textdef::GetFontSize() const {
  const CBericht* report = GetReport();
  return report ? int(report->GetFontSize()) : 10;
}

int CBericht_Ueberschrift::GetFontSize() const {
  const CBericht* report = GetReport();
  return report ? int(report->GetFontSizeHeader()) : 13;
}

int CBericht_Ueberschrift2::GetFontSize() const {
  const CBericht* report = GetReport();
  return report ? int(report->GetFontSizeHeader2()) : 12;
}

int CBericht_Kleiner_Text::GetFontSize() const {
  const CBericht* report = GetReport();
  return report ? int(report->GetFontSizeSmall()) : 8;
}

QString CBericht_Textdef::GetPlainText() const {
  // Five characters are tested but eight are cut, the length of "(Size+1)": "(Size+1)Hallo" gives
  // "Hallo". A text that ends sooner gives an empty string.
  if (m_strText.startsWith(QLatin1String("(Size"))) return m_strText.mid(8);
  return m_strText;
}

double CBericht_Textdef::TakeSizePrefix(QString& text) {
  static const struct {
    const char* prefix;
    double factor;
  } kPrefixes[] = {{"(Size+1)", 1.2}, {"(Size+2)", 1.4}, {"(Size+3)", 1.8},
                   {"(Size-1)", 0.9}, {"(Size-2)", 0.8}, {"(Size-3)", 0.7}};
  // The loop goes on after a match, testing the shortened text against the later prefixes:
  // "(Size+1)(Size-1)x" ends as "x" with 0.9, not 1.2.
  double factor = 1.0;
  for (const auto& p : kPrefixes) {
    if (text.startsWith(QLatin1String(p.prefix))) {
      factor = p.factor;
      text.remove(0, 8);
    }
  }
  return factor;
}

// Tags have to be put around the result afterwards, since those inside the text are escaped.
QString CBericht_Textdef::HtmlText() const {
  return EscapeHtmlWithBreaks(GetPlainText());
}

// These values repeat the member initialisers of the class; a changed default has to be changed in
// both places.
void CBericht_Textdef::ResetFields() {
  CBerichteintrag::ResetFields();
  m_strText.clear();
  m_nExtentX = m_nExtentY = 0;
  m_bPlaced = FALSE;
  m_dPlaceX = m_dPlaceY = 0.0;
  m_nSpaceBefore = 0;
  m_nIndent = 5;
  m_nUserValue = 0;
  m_nSpaceAfter = 20;
  m_strStyleClass.clear();
  m_bOpensGroup = TRUE;
  m_bClosesGroup = TRUE;
}

void CBericht_Textdef::Draw(ILayoutCanvas* dc) {
  DrawSteps(dc, nullptr);
}

void CBericht_Textdef::DrawFrom(ILayoutCanvas* dc, const CReportResume& from) {
  DrawSteps(dc, &from);
}

// A null from means a fresh start; otherwise step, word index and x come from the resume point.
void CBericht_Textdef::DrawSteps(ILayoutCanvas* dc, const CReportResume* from) {
  CBericht* r = GetReport();
  if (!r || !dc) return;
  int step = from ? from->step : kStepSpaceBefore;
  if (step >= kStepDone) return;
  // A placed text sets the position on a fresh start only. On resuming, the report's current
  // position counts, and setting it again would throw the rest back to the first place.
  if (!from && m_bPlaced) {
    const QPoint at = CmToDevice(*dc, m_dPlaceX, m_dPlaceY);
    r->SetCurrentX(at.x());
    r->SetCurrentY(at.y());
  }
  QString text = m_strText;
  const double factor = TakeSizePrefix(text);
  // The product is cut, not rounded: size 13 with factor 1.2 is 15.6 and becomes 15.
  const int size = int(GetFontSize() * factor);
  const std::optional<int> height = ReportFontHeight(*dc, size);
  const CLayoutFont font = ReportFont(height.value_or(0), IsBold() ? 700 : 400);
  // Without a height both measuring and drawing get a null font, so the widths still belong to the
  // font that is drawn.
  const CLayoutFont* used = height ? &font : nullptr;
  try {
    const int left = r->GetCurrentX() + m_nIndent;
    if (step == kStepSpaceBefore) {
      // At the top of the body the space before is dropped, but the step still moves on.
      if (!r->IsAtBodyTop()) {
        // Recorded before the advance, so that a page change inside it resumes after the space
        // instead of adding it again.
        SetResume(kStepKeepTogether);
        r->AdvanceY(dc, m_nSpaceBefore, this);
      }
      step = kStepKeepTogether;
    }
    const int a = dc->MeasureText(QStringLiteral("A"), used).height();
    int k = 0;
    int x = left;
    bool placed = false;
    if (step == kStepKeepTogether) {
      SetResume(kStepWord, 0, left);
      // Asks for the kept lines and the space after as one block: with a line height of 12, a main
      // heading needs 12 * 3 + 20 = 56 at the default space after.
      r->EnsureSpace(dc, a * GetKeepLines() + m_nSpaceAfter, this);
    } else {
      // from is not null here, because a fresh start has reached kStepKeepTogether and takes the
      // branch above.
      k = from->index;
      x = from->x;
      // A word already moved to the line's start is not tested again; one wider than the line
      // would otherwise wrap once more on resuming.
      placed = step == kStepWordPlaced;
    }
    // Runs of blanks collapse to one gap. Only blanks separate words, so a line feed stays inside
    // its word.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int right = r->GetMaxX() - r->GetBorderRight();
    for (; k < words.size(); ++k) {
      // Returning leaves the last recorded resume point standing, and DrawFrom goes on from there.
      if (r->StopsAfterPage()) return;
      const QString& word = words[k];
      const QSize extent = dc->MeasureText(word, used);
      // The trailing blank does not count: with right at 500 and x at 460, a word of 40 still fits
      // and one of 41 wraps.
      if (!placed && x + extent.width() > right) {
        x = left;
        SetResume(kStepWordPlaced, k, left);
        r->AdvanceY(dc, extent.height(), this);
      }
      placed = false;
      // When the page numbers differ, the word is not painted but x, y and the breaks are still
      // worked out, so the layout stays the same.
      if (r->GetCurrentPage() == r->GetPageCounter())
        dc->DrawText(QPoint(x, r->GetCurrentY()), word, used, LayoutTextAlign::Left);
      x += dc->MeasureText(word + QLatin1Char(' '), used).width();
    }
    // Set before the closing advance, so that a page change there does not draw the text again.
    SetResume(kStepDone);
    r->AdvanceY(dc, a + m_nSpaceAfter, this);
  } catch (const CException& e) {
    // The fault goes to the report and not to the caller; what was drawn so far stays.
    r->NoteFault(e.GetErrorMessage());
  }
}

void CBericht_Textdef::Measure(ILayoutCanvas* dc) {
  if (!dc) return;
  QString text = m_strText;
  const double factor = TakeSizePrefix(text);
  const std::optional<int> height = ReportFontHeight(*dc, int(GetFontSize() * factor));
  const CLayoutFont font = ReportFont(height.value_or(0), 400);
  // Measures the text in one piece, without wrapping it to the report's width.
  const QSize extent = dc->MeasureText(text, height ? &font : nullptr);
  m_nExtentX = extent.width();
  m_nExtentY = extent.height();
}

void CBericht_Textdef::AppendWrappedLines(CStringArray& lines) const {
  const CBericht* r = GetReport();
  const int textIndent = r ? r->GetTextIndent() : 0;
  const int width = 80 - textIndent;
  const QStringList split = SplitQuotedFields(GetPlainText(), QLatin1Char('\n'), width);
  // Indents up to 20 add nothing; beyond that each started 20 adds a blank: 21 and 39 give 1, 40
  // gives 2, 60 gives 3.
  const int extra = m_nIndent <= 20 ? 0 : (m_nIndent - 20) / 20 + 1;
  const QString blanks = Blanks(textIndent + extra);
  for (const QString& line : split) lines.Add(blanks + line);
}

void CBericht_Textdef::AppendTextLines(CStringArray& lines, int /*mode*/) {
  AppendWrappedLines(lines);
}

void CBericht_Textdef::AppendRtf(QString& out) {
  const CBericht* r = GetReport();
  // The number completes the \li that ends the prefix, and the blank closes the control word: an
  // indent of 4 starts "\pard\li4 ". An overriding prefix must therefore end in \li too.
  out += RtfPrefix() + QString::number(r ? r->GetTextIndent() : 0) + QLatin1Char(' ') +
         RtfEscape(GetPlainText()) + RtfSuffix();
}

void CBericht_Textdef::AppendHtml(QString& out) {
  out += QStringLiteral("<p>") + HtmlText() + QStringLiteral("</p>\n");
}

// --- The styles ---------------------------------------------------------------------------

void CBericht_Textdef::AppendHeadingLines(CStringArray& lines, int level) const {
  // A main heading wraps as a text does; a second-level heading stays one
  // line.
  if (level == 1)
    AppendWrappedLines(lines);
  else
    lines.Add(GetPlainText());
  const CBericht* r = GetReport();
  // The underline is as long as the whole plain text, even when the heading was wrapped into
  // several lines.
  lines.Add(Blanks(r ? r->GetTextIndent() : 0) +
            QString(GetPlainText().size(), QLatin1Char(level == 1 ? '=' : '-')));
}

void CBericht_Textdef::AppendHeadingHtml(QString& out, int level) const {
  const QString n = QString::number(level);
  out += QStringLiteral("<h") + n + QStringLiteral(">") + HtmlText() + QStringLiteral("</h") + n +
         QStringLiteral(">\n");
}

// With a style class the level no longer shows in the markup; the look is left to the class.
void CBericht_Textdef::WriteHeadingHtml(CHtmlReportWriter* writer, int level) const {
  const QString n = QString::number(level);
  if (GetStyleClass().isEmpty())
    writer->WriteMarkupLine(QStringLiteral("<H") + n + QStringLiteral(">") + HtmlText() +
                            QStringLiteral("</H") + n + QStringLiteral("><BR>"));
  else
    writer->WriteRaw(ClassAttribute(GetStyleClass()) + HtmlText() + QStringLiteral("</div>"));
}

void CBericht_Textdef::WriteHeadingCell(CHtmlReportWriter* writer) const {
  writer->WriteMarkupLine(QStringLiteral("<font size=+2><B>") + HtmlText() +
                          QStringLiteral("</B></font>"));
}

void CBericht_Ueberschrift::AppendTextLines(CStringArray& lines, int /*mode*/) {
  AppendHeadingLines(lines, 1);
}

void CBericht_Ueberschrift::AppendHtml(QString& out) {
  AppendHeadingHtml(out, 1);
}

void CBericht_Ueberschrift::WriteHtml(CHtmlReportWriter* writer) {
  WriteHeadingHtml(writer, 1);
}

void CBericht_Ueberschrift::WriteHtmlCell(CHtmlReportWriter* writer) {
  WriteHeadingCell(writer);
}

// Ends with a line feed, unlike the inline form of the second level; the test compares both
// exactly.
void CBericht_Ueberschrift::AppendHtmlInline(QString& out) {
  out += QStringLiteral("<b>") + HtmlText() + QStringLiteral("</b>\n");
}

void CBericht_Ueberschrift2::AppendTextLines(CStringArray& lines, int /*mode*/) {
  AppendHeadingLines(lines, 2);
}

void CBericht_Ueberschrift2::AppendHtml(QString& out) {
  AppendHeadingHtml(out, 2);
}

void CBericht_Ueberschrift2::WriteHtml(CHtmlReportWriter* writer) {
  WriteHeadingHtml(writer, 2);
}

void CBericht_Ueberschrift2::WriteHtmlCell(CHtmlReportWriter* writer) {
  WriteHeadingCell(writer);
}

void CBericht_Ueberschrift2::AppendHtmlInline(QString& out) {
  out += QStringLiteral("<b>") + HtmlText() + QStringLiteral("</b>");
}

void CBericht_Text::WriteHtml(CHtmlReportWriter* writer) {
  if (GetStyleClass().isEmpty()) {
    writer->WriteMarkupLine(HtmlText() + QStringLiteral("<BR><BR>"));
    return;
  }
  // Neighbouring entries can share one div: the first opens it, the middle ones do neither, the
  // last closes it. Whoever sets the flags must keep them balanced. Without a style class they
  // have no effect.
  QString group;
  if (GetOpensGroup()) group += ClassAttribute(GetStyleClass());
  group += HtmlText() + QStringLiteral("<BR>");
  if (GetClosesGroup()) group += QStringLiteral("</div>");
  writer->WriteRaw(group);
}

void CBericht_Text::WriteHtmlCell(CHtmlReportWriter* writer) {
  writer->WriteMarkupLine(HtmlText());
}

void CBericht_Text::AppendHtmlInline(QString& out) {
  out += HtmlText();
}

void CBericht_Fetttext::AppendHtml(QString& out) {
  out += QStringLiteral("<p><b>") + HtmlText() + QStringLiteral("</b></p>\n");
}

// The group flags are not asked here: each styled bold text is a complete div of its own.
void CBericht_Fetttext::WriteHtml(CHtmlReportWriter* writer) {
  if (GetStyleClass().isEmpty())
    writer->WriteMarkupLine(QStringLiteral("<B>") + HtmlText() + QStringLiteral("</B><BR><BR>"));
  else
    writer->WriteRaw(ClassAttribute(GetStyleClass()) + HtmlText() + QStringLiteral("</div>"));
}

void CBericht_Fetttext::WriteHtmlCell(CHtmlReportWriter* writer) {
  writer->WriteMarkupLine(QStringLiteral("<B>") + HtmlText() + QStringLiteral("</B>"));
}

void CBericht_Fetttext::AppendHtmlInline(QString& out) {
  out += QStringLiteral("<b>") + HtmlText() + QStringLiteral("</b>");
}

// The size is relative to the surrounding font, so GetFontSize has no influence on the HTML.
void CBericht_Kleiner_Text::AppendHtml(QString& out) {
  out += QStringLiteral("<p><font size=-2>") + HtmlText() + QStringLiteral("</font></p>\n");
}

// With a style class the font tag is left out, and the class has to make the text small.
void CBericht_Kleiner_Text::WriteHtml(CHtmlReportWriter* writer) {
  if (GetStyleClass().isEmpty())
    writer->WriteMarkupLine(QStringLiteral("<font size=-2>") + HtmlText() +
                            QStringLiteral("</font><BR><BR>"));
  else
    writer->WriteRaw(ClassAttribute(GetStyleClass()) + HtmlText() + QStringLiteral("</div>"));
}

void CBericht_Kleiner_Text::WriteHtmlCell(CHtmlReportWriter* writer) {
  writer->WriteMarkupLine(QStringLiteral("<font size=-2>") + HtmlText() +
                          QStringLiteral("</font>"));
}

void CBericht_Kleiner_Text::AppendHtmlInline(QString& out) {
  out += QStringLiteral("<font size=-2>") + HtmlText() + QStringLiteral("</font>");
}
