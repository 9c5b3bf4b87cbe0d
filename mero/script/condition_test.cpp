/*
 * Runs conditions given as text and checks the result, the place where reading stopped and which
 * operands were evaluated on the way. Most tests go through TestCondition, whose empty optional
 * tells a text that is no condition from one that is false. The tests on errors call
 * ParseCondition directly, since they need the parser afterwards for its error position. One test
 * swaps the global TextOperandHook for its own operand and puts the old one back.
 */
#include "mero/script/condition.h"

#include <gtest/gtest.h>

#include "mero/script/script_test_support.h"

namespace {

using script_test::TestCondition;

class ConditionTest : public script_test::ScriptTest {};

TEST_F(ConditionTest, ComparisonsHoldAsTheirOperatorsSay) {
  const struct {
    const char* text;
    int result;
  } cases[] = {
      {"1+1 = 2", 1},
      {"2 >= 2", 1},
      {"2 <= 2", 1},
      {"3 <> 3", 0},
      {"3 > 2", 1},
      {"2 > 3", 0},
      {"2 < 3", 1},
      {"(1 = 1) OR (1 = 2)", 1},
      {"(1 = 2) OR (1 = 2)", 0},
      {"1 = 1 AND 2 = 2", 1},
      {"1 = 1 and 2 = 3", 0},
      {"NOT (1 = 2)", 1},
      {"not(1 = 1)", 0},
      {"((1 = 1))", 1},
      {"(1 = 1 OR 1 = 2) AND 2 > 1", 1},
      {"\" abc \" $= 'ABC'", 1},
      {"\" abc \" = 'ABC'", 1},
      {"\" abc \" $<> 'ABC'", 0},
      {"'a' <> 'b'", 1},
      {"'x' = ", 0},  // the right side has no operand: the empty text
      {"'' = ", 1},
      {"'\t' $= ''", 1},  // white space is cut
      {"'müde' $= 'MÜDE'", 1},
      {"' b ' IN ['a', 'B', 'c']", 1},
      {"'d' IN ['a', 'B', 'c']", 0},
      {"'' IN []", 1},  // an empty list holds one empty element
      {"'a' IN []", 0},
      {"'' IN ['a',]", 1},  // the trailing comma adds an empty element
      {"'x' IN ['a' & 'x', 'x']", 1},
  };
  for (const auto& c : cases) {
    const auto result = TestCondition(QString::fromUtf8(c.text), m_scope);
    // ASSERT, not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(result.has_value()) << c.text;
    EXPECT_EQ(*result, c.result) << c.text;
  }
}

TEST_F(ConditionTest, WhatIsNoConditionOrOnlyPartOfOne) {
  for (const char* text : {"NOT 1 = 2", "1", "(1 = 1", "1 =", "'a' IN ['a'"}) {
    // Starts at -1, so that the 0 expected below must have been written by the call.
    int end = -1;
    EXPECT_FALSE(TestCondition(QString::fromLatin1(text), m_scope, &end).has_value()) << text;
    EXPECT_EQ(end, 0) << text;
  }
  // The end counts characters read: "1 = 1 OR 1 = 2" has 14. In "'5' = 5" the blank after the sign
  // is passed over as well, hence 6 and not 5.
  const struct {
    const char* text;
    int end;
  } partial[] = {
      // A second connective is no part of the condition.
      {"1 = 1 OR 1 = 2 OR 1 = 1", 14},
      // A quoted 5 against an unquoted one: a text comparison with an empty
      // right side, which leaves the 5 unread.
      {"'5' = 5", 6},
  };
  for (const auto& c : partial) {
    int end = -1;
    EXPECT_TRUE(TestCondition(QString::fromLatin1(c.text), m_scope, &end).has_value()) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

TEST_F(ConditionTest, OrAndAndLeaveTheRightSideAloneWhenTheLeftOneDecides) {
  // Every RND draws once, so the number of draws tells what was evaluated.
  const struct {
    const char* text;
    int result;
    int draws;
  } cases[] = {
      {"1 = 1 OR RND(1) = 1", 1, 0},       {"1 = 2 OR RND(1) = 1", 1, 1},
      {"1 = 2 AND RND(1) = 1", 0, 0},      {"1 = 1 AND RND(1) = 1", 1, 1},
      {"RND(1) = 1 AND RND(1) = 1", 1, 2},
  };
  for (const auto& c : cases) {
    // The counter runs on from case to case, so it is set to zero before each.
    m_draws = 0;
    EXPECT_EQ(TestCondition(QString::fromLatin1(c.text), m_scope), c.result) << c.text;
    EXPECT_EQ(m_draws, c.draws) << c.text;
  }
}

TEST_F(ConditionTest, InStopsAtTheFirstMatchingElement) {
  int evaluated = 0;
  struct Counting : CTextOperand {
    int* count = nullptr;
    QString EvaluateText(CScriptScope&) const override {
      ++*count;
      return QStringLiteral("X");
    }
  };
  // A lambda that becomes a plain function pointer cannot capture, so it reaches the local counter
  // through this static pointer.
  static int* s_count = nullptr;
  s_count = &evaluated;
  const TextOperandParseFn saved = TextOperandHook;
  TextOperandHook = [](CParser& parser) -> std::unique_ptr<CTextOperand> {
    auto node = std::make_unique<Counting>();
    node->count = s_count;
    const int start = BeginRule(parser, *node);
    if (parser.MatchKeyword(u"COUNTED")) return node;
    return FailRule(parser, start);
  };
  // 'a' does not match; the first COUNTED yields X, which equals 'x' once normalised. Evaluating
  // the second would make the count 2.
  EXPECT_EQ(TestCondition(QStringLiteral("'x' IN ['a', COUNTED, COUNTED]"), m_scope), 1);
  TextOperandHook = saved;
  EXPECT_EQ(evaluated, 1);
}

TEST_F(ConditionTest, AFailedConditionRecordsTheFurthestPlaceItReached) {
  CScriptParser parser(QStringLiteral("(1 = 1 x"));
  EXPECT_FALSE(ParseCondition(parser));
  EXPECT_EQ(parser.GetPosition(), 0);
  // Index 7 is the x, where ")" or a connective would have to stand.
  EXPECT_EQ(parser.GetErrorPosition(), 7);
  EXPECT_EQ(parser.GetErrorText(), QStringLiteral("Syntaxerror"));
}

TEST_F(ConditionTest, DeeplyBracketedConditionsEndInASyntaxError) {
  const QString deep = QString(5000, u'(') + QStringLiteral("1 = 1") + QString(5000, u')');
  CScriptParser parser(deep);
  EXPECT_FALSE(ParseCondition(parser));
  EXPECT_GT(parser.GetErrorPosition(), 0);
  // Each level takes one character, its bracket, so the nesting limit also bounds the position
  // reached.
  EXPECT_LE(parser.GetErrorPosition(), CScriptNesting::kMaxNesting);
}

}  // namespace
