/*
 * Feeds script texts to the numeric expression rules and compares the value, the position where
 * the parser stopped and the position of the recorded failure. All tests but the token test go
 * through EvaluateExpression, whose result holds no value when the text is no expression; the
 * token test drives a CScriptParser directly. The random source and PrimaryHook live outside a
 * single parse, so a test sets them before it evaluates.
 */
#include "mero/script/numeric_expression.h"

#include <gtest/gtest.h>

#include "mero/script/script_test_support.h"

#include <climits>
#include <cmath>

namespace {

using script_test::EvaluateExpression;

class NumericExpressionTest : public script_test::ScriptTest {};

TEST_F(NumericExpressionTest, OperatorsBindAndAssociateAsTheGrammarSays) {
  // Each step works on the running value: "2*3^2" is 6^2 = 36 and "2^3^2" is 8^2 = 64. In "3--5"
  // the first minus is the operator and the second the sign of the literal. The last row lies far
  // beyond the range of an int, which must not limit a number literal.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2+3*4", 14},
      {"2*3^2", 36},  // "^" binds like "*", left to right
      {"2^3^2", 64},
      {"10-4-3", 3},
      {"3--5", 8},
      {"2*-3", -6},
      {"1 . 5", 1.5},
      {"  7  ", 7},
      {"+4", 4},
      {"8/2/2", 2},
      {"10/0", kScriptErrorValue},
      {"(-8)^2", kScriptErrorValue},
      {"0^0", 1},
      {"2^-1", 0.5},
      {"sqr(3)", 9},
      {"Abs(-2)", 2},
      {"ABS(2)", 2},
      {"SQRT(16)", 4},
      {"SqRt( 2*8 )", 4},
      {"(1+2)*(3+4)", 21},
      {"1 /* note */ + // rest\n 2", 3},
      {"99999999999999999999", 1e20},
  };
  for (const auto& c : cases) {
    const auto result = EvaluateExpression(QString::fromLatin1(c.text), m_scope);
    ASSERT_TRUE(result.value.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*result.value, c.value) << c.text;
  }
}

TEST_F(NumericExpressionTest, SqrtOfANegativeValueIsNotANumber) {
  const auto result = EvaluateExpression(QStringLiteral("SQRT(0-4)"), m_scope);
  ASSERT_TRUE(result.value.has_value());
  EXPECT_TRUE(std::isnan(*result.value));
}

TEST_F(NumericExpressionTest, TextsThatAreNoExpressionLeaveTheParserWhereItStood) {
  // A sign needs digits after it, so "-(2+3)" fails although "(2+3)" is valid. "(2+3" fails only
  // at its end and must still give back all it has read.
  for (const char* text : {"-(2+3)", "-SQR(2)", "1.", ".5", "", "abc", "(2+3", "SQRT 4", "RND()"}) {
    const auto result = EvaluateExpression(QString::fromLatin1(text), m_scope);
    EXPECT_FALSE(result.value.has_value()) << text;
    EXPECT_EQ(result.end, 0) << text;
  }
}

TEST_F(NumericExpressionTest, AnExpressionStopsWhereTheTextStopsFittingIt) {
  const struct {
    const char* text;
    double value;
    // The position behind the last part that fitted. In "3 - ;" even the blank before the minus is
    // given back, hence 1. An end of 0 means no value, and the value column is then not compared.
    int end;
  } cases[] = {
      {"12abc", 12, 2},                                // abc is left for the caller
      {"1e3", 1, 1},                                   // no exponent
      {"3 - ;", 3, 1},                                 // a sign without its term is given back
      {"2 * x", 2, 1},  {"4 )", 4, 1}, {"2.x", 0, 0},  // "." without digits: no number at all
  };
  for (const auto& c : cases) {
    const auto result = EvaluateExpression(QString::fromLatin1(c.text), m_scope);
    EXPECT_EQ(result.end, c.end) << c.text;
    if (c.end > 0) {
      ASSERT_TRUE(result.value.has_value()) << c.text;
      EXPECT_DOUBLE_EQ(*result.value, c.value) << c.text;
    }
  }
}

TEST_F(NumericExpressionTest, AMissingClosingParenthesisIsRecordedWhereItWasExpected) {
  const auto atEnd = EvaluateExpression(QStringLiteral("(2+3"), m_scope);
  EXPECT_FALSE(atEnd.value.has_value());
  EXPECT_EQ(atEnd.errorPosition, 4);
  // Blanks are skipped first: the failure stands on the next character.
  const auto beforeWord = EvaluateExpression(QStringLiteral("(2+3  x"), m_scope);
  EXPECT_EQ(beforeWord.errorPosition, 6);
  const auto inFunction = EvaluateExpression(QStringLiteral("ABS(1 ;"), m_scope);
  EXPECT_EQ(inFunction.errorPosition, 6);
}

TEST_F(NumericExpressionTest, RndDrawsBeforeItsInnerValueAndGivesAWholeNumber) {
  // By trunc(x * r / 32767) + 1, a draw of 16383 gives 6 * 16383 / 32767 = 2.9999, cut to 2, plus
  // 1 = 3. For "rnd(-6)" the product -3.66 is cut towards zero to -3, which gives -2; rounding
  // down would give -3.
  const struct {
    int drawn;
    const char* text;
    double value;
  } cases[] = {
      {0, "RND(6)", 1},     {16383, "RND(6)", 3},
      {32766, "RND(6)", 6}, {32767, "RND(6)", 7},  // the largest draw gives one more than the bound
      {32767, "RND(0)", 1}, {20000, "rnd(-6)", -2},
  };
  for (const auto& c : cases) {
    m_randomValues = {c.drawn};
    const auto result = EvaluateExpression(QString::fromLatin1(c.text), m_scope);
    ASSERT_TRUE(result.value.has_value()) << c.text;
    EXPECT_DOUBLE_EQ(*result.value, c.value) << c.text << " drawn " << c.drawn;
  }
  // The outer RND draws first: 32767 goes to the outer, 0 to the inner
  // one, which gives 1; the outer then gives trunc(1 * 1) + 1.
  m_randomValues = {32767, 0};
  // In the opposite order the inner RND would take 32767 and give 7, and the outer would take 0
  // and give 1, so the 2 shows which one draws first.
  EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("RND(RND(6))"), m_scope).value.value_or(-1),
                   2);
}

TEST_F(NumericExpressionTest, TheDefaultGeneratorStaysWithinItsRange) {
  SetScriptRandomSource({});
  for (int i = 0; i < 200; ++i) {
    const double value = EvaluateExpression(QStringLiteral("RND(6)"), m_scope).value.value_or(-1);
    EXPECT_GE(value, 1);
    EXPECT_LE(value, 7);
    EXPECT_EQ(value, std::trunc(value));
  }
}

TEST_F(NumericExpressionTest, TokenRules) {
  CScriptParser names(QStringLiteral("  SQRT IF _x1 9a ä"));
  for (const char* expected : {"SQRT", "IF", "_x1"}) {
    auto identifier = ParseIdentifier(names);
    ASSERT_TRUE(identifier) << expected;
    EXPECT_EQ(identifier->m_strName, QString::fromLatin1(expected));
  }
  const int before = names.GetPosition();
  EXPECT_FALSE(ParseIdentifier(names));  // a digit first
  EXPECT_EQ(names.GetPosition(), before);
  names.SetPosition(names.GetText().indexOf(u'ä'));
  EXPECT_FALSE(ParseIdentifier(names));     // only A-Z, a-z and "_" begin a name
  EXPECT_EQ(names.GetErrorPosition(), -1);  // the token rules record nothing

  CScriptParser integers(QStringLiteral("42 -1 99999999999"));
  EXPECT_EQ(ParseInteger(integers)->m_nValue, 42);
  EXPECT_FALSE(ParseInteger(integers));  // no sign
  // Position 5 is the blank behind "-1", so the next call reads the run of nines.
  integers.SetPosition(5);
  EXPECT_EQ(ParseInteger(integers)->m_nValue, INT_MAX);  // stays at the end of the range
}

TEST_F(NumericExpressionTest, HooksAreTriedAfterTheBuiltInFormsLastInstalledFirst) {
  struct Seven : CPrimary {
    double Evaluate(CScriptScope&) const override { return 7; }
  };
  struct Eight : CPrimary {
    double Evaluate(CScriptScope&) const override { return 8; }
  };
  // Static, so that the second lambda can use it without a capture; a lambda with a capture would
  // not convert to the plain function pointer of PrimaryHook.
  static PrimaryParseFn previous = nullptr;
  const PrimaryParseFn saved = PrimaryHook;
  PrimaryHook = [](CParser& parser) -> std::unique_ptr<CPrimary> {
    auto node = std::make_unique<Seven>();
    const int start = BeginRule(parser, *node);
    if (parser.MatchKeyword(u"SEVEN")) return node;
    return FailRule(parser, start);
  };
  previous = PrimaryHook;
  PrimaryHook = [](CParser& parser) -> std::unique_ptr<CPrimary> {
    auto node = std::make_unique<Eight>();
    const int start = BeginRule(parser, *node);
    if (parser.MatchKeyword(u"EIGHT")) return node;
    // The older hook must see the text from its first character, so the parser goes back before
    // that hook is asked.
    parser.SetPosition(start);
    return previous ? previous(parser) : nullptr;
  };
  EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("eight*2"), m_scope).value.value_or(-1), 16);
  EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("seven+1"), m_scope).value.value_or(-1), 8);
  EXPECT_DOUBLE_EQ(EvaluateExpression(QStringLiteral("2*(3)"), m_scope).value.value_or(-1), 6);
  // PrimaryHook is global, so the value from before the test is put back; the last check shows
  // that "eight" is unknown again.
  PrimaryHook = saved;
  EXPECT_FALSE(EvaluateExpression(QStringLiteral("eight"), m_scope).value.has_value());
}

TEST_F(NumericExpressionTest, NestingBeyondTheBoundIsASyntaxErrorNotACrash) {
  const int depth = CScriptNesting::kMaxNesting;
  // One pair of parentheses fewer than the bound still parses: with a bound of 3 this text would
  // be "((1))".
  const QString inside = QString(depth - 1, u'(') + u'1' + QString(depth - 1, u')');
  EXPECT_DOUBLE_EQ(EvaluateExpression(inside, m_scope).value.value_or(-1), 1);

  const QString deep = QString(100000, u'(') + u'1' + QString(100000, u')');
  const auto result = EvaluateExpression(deep, m_scope);
  EXPECT_FALSE(result.value.has_value());
  // Behind the last parenthesis within the bound.
  EXPECT_EQ(result.errorPosition, depth);
  // The levels entered before the failure must all be left again, not only those of a successful
  // parse.
  EXPECT_EQ(CScriptNesting::Depth(), 0);
}

TEST_F(NumericExpressionTest, LongFlatExpressionsNeedNoDeepRecursion) {
  // Each "+1" becomes one more entry in the m_steps of a single CExpression, so the length of the
  // text adds no nesting.
  QString text = QStringLiteral("0");
  for (int i = 0; i < 100000; ++i) text += QStringLiteral("+1");
  EXPECT_DOUBLE_EQ(EvaluateExpression(text, m_scope).value.value_or(-1), 100000);
}

}  // namespace
