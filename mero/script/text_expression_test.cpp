/*
 * Checks the text expressions from source text to result, mostly through the EvaluateText helper,
 * which parses a text and evaluates it in the fixture's scope. Tables of short inputs cover the
 * joining of parts, the position where the parser stops, the placeholders, lists and titles. The
 * placeholder tests rely on the fixture's script clock standing at 5 March 2026, 09:05:07. One
 * test replaces the global operand hook and must put it back.
 */
#include "mero/script/text_expression.h"

#include <gtest/gtest.h>

#include "mero/script/script_test_support.h"
#include "mero/services/date_utils.h"

namespace {

using script_test::EvaluateText;

class TextExpressionTest : public script_test::ScriptTest {};

TEST_F(TextExpressionTest, PartsAreJoinedAsWrittenBetweenTheirQuotes) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"\"Seite \" & \"1\"", "Seite 1"},
      {"'er sagte \"ja\"'", "er sagte \"ja\""},
      {"\"it's\"", "it's"},
      {"\"a // b /* c */\"", "a // b /* c */"},  // comment marks are text inside quotes
      {"'a' & /* note */ 'b' // end\n & 'c'", "abc"},
      {"'a' & ", "a"},  // a "&" that no operand follows is consumed
      {"", ""},
      {"  ;", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvaluateText(QString::fromLatin1(c.text), m_scope), QString::fromLatin1(c.value))
        << c.text;
  }
}

TEST_F(TextExpressionTest, TheParserStopsBehindTheLastPart) {
  const struct {
    const char* text;
    int end;
  } cases[] = {
      {"'a' & 'b';", 9},
      {"  ;", 2},      // no operand: only the blanks are consumed
      {"'a' & ;", 5},  // the "&" is consumed, the blank behind it not
      {"\"open", 5},   // no closing quote: empty, at the end of the text
  };
  for (const auto& c : cases) {
    int end = -1;
    EvaluateText(QString::fromLatin1(c.text), m_scope, &end);
    EXPECT_EQ(end, c.end) << c.text;
  }
  EXPECT_EQ(EvaluateText(QStringLiteral("\"open"), m_scope), QString());
}

TEST_F(TextExpressionTest, PlaceholdersTakeOneReadingOfTheClock) {
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"'[YEAR]-[MONTH]-[DAY]'", "2026-03-05"},
      {"'[HOUR]:[MINUTE]'", "09:05"},
      {"'[TIME]'", "09:05:07"},
      {"'[date] [Year]'", "[date] [Year]"},  // exactly, with case
      {"'[YE' & 'AR]'", "2026"},             // replaced in the joined text
      {"'[[DAY]]'", "[05]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EvaluateText(QString::fromLatin1(c.text), m_scope), QString::fromLatin1(c.value))
        << c.text;
  }
  // The date in the order of the date-format setting.
  EXPECT_EQ(EvaluateText(QStringLiteral("'[DATE]'"), m_scope), FormatDate(m_now));
  // The setting that decides the order is not fixed here, so either form of the date is accepted.
  EXPECT_TRUE(FormatDate(m_now) == QStringLiteral("05.03.2026") ||
              FormatDate(m_now) == QStringLiteral("03/05/2026"));
}

TEST_F(TextExpressionTest, AnOperandOfAHookTakesPartInThePlaceholders) {
  struct FileName : CTextOperand {
    QString EvaluateText(CScriptScope&) const override { return QStringLiteral("scan_[DATE].tif"); }
  };
  // The hook is global and outlives the test, so the old value is kept and restored at the end;
  // later tests would otherwise parse FILE as an operand.
  const TextOperandParseFn saved = TextOperandHook;
  // The hook is a plain function pointer, which a lambda can become only without captures.
  TextOperandHook = [](CParser& parser) -> std::unique_ptr<CTextOperand> {
    auto node = std::make_unique<FileName>();
    const int start = BeginRule(parser, *node);
    if (parser.MatchKeyword(u"FILE")) return node;
    return FailRule(parser, start);
  };
  // The lower-case "file" matches the keyword FILE. The placeholder comes from the operand's
  // value, not the script text, and is still replaced because that happens after joining.
  EXPECT_EQ(EvaluateText(QStringLiteral("'C:\\' & file"), m_scope),
            QStringLiteral("C:\\scan_") + FormatDate(m_now) + QStringLiteral(".tif"));
  TextOperandHook = saved;
}

TEST_F(TextExpressionTest, FormatPaddedPutsZerosInFrontAndCutsNothing) {
  CTextExpression expression;
  EXPECT_EQ(expression.FormatPadded(5, 2), QStringLiteral("05"));
  EXPECT_EQ(expression.FormatPadded(2026, 2), QStringLiteral("2026"));
  EXPECT_EQ(expression.FormatPadded(-5, 2), QStringLiteral("-5"));
  EXPECT_EQ(expression.FormatPadded(-5, 4), QStringLiteral("00-5"));
}

TEST_F(TextExpressionTest, TextListsHaveOneElementMoreThanCommas) {
  const struct {
    const char* text;
    size_t count;
  } cases[] = {{"", 1}, {"'a'", 1}, {"'a', 'b',", 3}, {",,", 3}};
  for (const auto& c : cases) {
    CScriptParser parser(QString::fromLatin1(c.text));
    EXPECT_EQ(ParseTextList(parser)->m_elements.size(), c.count) << c.text;
  }
}

TEST_F(TextExpressionTest, ATitleIsQuotedOrEmpty) {
  CScriptParser quoted(QStringLiteral(" \"Mein Skript\" )"));
  EXPECT_EQ(ParseScriptTitle(quoted)->EvaluateText(m_scope), QStringLiteral("Mein Skript"));
  CScriptParser empty(QStringLiteral(" )"));
  auto title = ParseScriptTitle(empty);
  EXPECT_EQ(title->EvaluateText(m_scope), QString());
  // A quoted title without characters would also evaluate to an empty text, so the node type is
  // checked too.
  EXPECT_NE(dynamic_cast<const CEmptyTitle*>(title->m_pTitle.get()), nullptr);
}

TEST_F(TextExpressionTest, ALiteralWithoutItsQuoteRecordsAFailure) {
  CScriptParser parser(QStringLiteral("   x"));
  EXPECT_FALSE(ParseTextLiteral(parser));
  // The parser is back at the start, while the failure is recorded at 3, behind the blanks, where
  // the quote was expected.
  EXPECT_EQ(parser.GetPosition(), 0);
  EXPECT_EQ(parser.GetErrorPosition(), 3);
}

}  // namespace
