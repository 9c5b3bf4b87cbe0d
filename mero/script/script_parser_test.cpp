/*
 * Checks comment skipping by the token that follows, and that the nesting count returns to 0.
 */
#include "mero/script/script_parser.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptParserTest, CommentsAreSkippedWithTheBlanks) {
  const struct {
    const char* text;
    const char* next;  // the token after the blanks and comments
  } cases[] = {
      {"  // line\r\n  x", "x"},
      {"/* a */ /* b */x", "x"},
      {"/* a \n b */\n// c\ny", "y"},
      {"/ x", "/"},  // a single slash is a token
      {"/* never closed", ""},
      {"// to the end", ""},
      {"/**/z", "z"},
  };
  // An unclosed comment swallows the rest of the text, so the next token is empty.
  for (const auto& c : cases) {
    CScriptParser parser(QString::fromLatin1(c.text));
    EXPECT_EQ(parser.NextToken(), QString::fromLatin1(c.next)) << c.text;
  }
}

TEST(ScriptParserTest, KeywordsMatchAfterComments) {
  CScriptParser parser(QStringLiteral("/* x */ if"));
  // The script has "if" in small letters: the match ignores case.
  EXPECT_TRUE(parser.MatchKeyword(u"IF"));
  EXPECT_TRUE(parser.AtEnd());
}

TEST(ScriptParserTest, TheNestingCountBelongsToItsLevels) {
  EXPECT_EQ(CScriptNesting::Depth(), 0);
  {
    // The inner block ends this level's lifetime, so its destructor has run before the last check.
    const CScriptNesting outer;
    EXPECT_TRUE(outer.Allowed());
    EXPECT_EQ(CScriptNesting::Depth(), 1);
  }
  EXPECT_EQ(CScriptNesting::Depth(), 0);
}

}  // namespace
