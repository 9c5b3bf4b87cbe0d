/*
 * Checks the plain, HTML and inline forms of both heading levels against exact strings, along with
 * their kept lines.
 */
#include "mero/reports/text_entries.h"

#include <gtest/gtest.h>

#include "platform/mfc/arrays.h"

namespace {

// No report is attached, so the text indent is 0 and the expected lines carry no blanks.
TEST(ReportHeadingTest, BothLevelsInTheirOwnForms) {
  CBericht_Ueberschrift one;
  CBericht_Ueberschrift2 two;
  one.SetText(QStringLiteral("Übersicht & mehr"));
  two.SetText(QStringLiteral("Teil <2>"));

  CStringArray lines;
  one.AppendTextLines(lines, 0);
  two.AppendTextLines(lines, 0);
  ASSERT_EQ(lines.GetSize(), 4);
  EXPECT_EQ(lines.GetAt(0), QStringLiteral("Übersicht & mehr"));
  // One sign per character of the unescaped text: 16 here, 8 for the second heading.
  EXPECT_EQ(lines.GetAt(1), QStringLiteral("================"));
  EXPECT_EQ(lines.GetAt(2), QStringLiteral("Teil <2>"));
  EXPECT_EQ(lines.GetAt(3), QStringLiteral("--------"));

  QString html;
  one.AppendHtml(html);
  two.AppendHtml(html);
  EXPECT_EQ(html, QStringLiteral("<h1>&Uuml;bersicht &amp; mehr</h1>\n<h2>Teil &lt;2&gt;</h2>\n"));

  QString inline_html;
  one.AppendHtmlInline(inline_html);
  two.AppendHtmlInline(inline_html);
  EXPECT_EQ(inline_html, QStringLiteral("<b>&Uuml;bersicht &amp; mehr</b>\n<b>Teil &lt;2&gt;</b>"));
  EXPECT_EQ(one.GetKeepLines(), 3);
  EXPECT_EQ(two.GetKeepLines(), 2);
}

}  // namespace
