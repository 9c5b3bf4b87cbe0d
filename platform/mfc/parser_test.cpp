/*
 * Checks the scanner first primitive by primitive, then through a small recursive grammar, and
 * last through files and the free token functions. Most tests build a parser over a short literal
 * and compare the answers and the position left behind, because a wrong position would upset
 * whatever is read next. ParseList and ParseItem call each other in the BeginRule and FailRule
 * pattern and supply real nested failures for the tests of error position, line and column. The
 * file tests write their bytes into a temporary directory and load them back.
 */
#include "platform/mfc/parser.h"

#include "platform/mfc/exception.h"

#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// A parser that counts the calls of the comment hook and knows "//" line
// comments.
class CCommentParser : public CParser {
 public:
  using CParser::CParser;
  // Follows the contract of the hook: true after moving past one whole comment, false with the
  // position untouched. The line feed is taken along with the comment, and a comment without one
  // reaches to the end of the text.
  bool SkipComment() override {
    ++calls;
    const QString& text = GetText();
    const int pos = GetPosition();
    if (pos + 1 < text.size() && text[pos] == u'/' && text[pos + 1] == u'/') {
      const qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
      SetPosition(end < 0 ? static_cast<int>(text.size()) : static_cast<int>(end) + 1);
      return true;
    }
    return false;
  }
  // Counts calls that answered false too, so a test can tell whether SkipBlanks asked at all.
  int calls = 0;
};

// Stops at the first empty token, which ReadToken gives only at the end of the text.
std::vector<QString> Tokens(const QString& text) {
  CParser parser(text);
  std::vector<QString> tokens;
  for (QString t = parser.NextToken(); !t.isEmpty(); t = parser.NextToken()) tokens.push_back(t);
  return tokens;
}

// The token starts as "x" to show that ReadToken clears it even when there is nothing to read. The
// count stays 0 because SkipBlanks returns before its loop when it is entered at the end.
TEST(CParserTest, EmptyTextScansNothingAndSkipsNoComment) {
  CCommentParser parser{QString()};
  QString token = QStringLiteral("x");
  EXPECT_EQ(parser.ReadToken(token), 0);
  EXPECT_TRUE(token.isEmpty());
  EXPECT_FALSE(parser.MatchKeyword(u"END"));
  EXPECT_EQ(parser.GetPosition(), 0);
  EXPECT_EQ(parser.SkipBlanks(), 0);
  EXPECT_EQ(parser.calls, 0);
}

// The first call passes two blanks, the comment with its line feed at index 9 and two more blanks,
// which leads to 12. After "x" the tail comment runs to the end of the text, and the hook is asked
// once more there before the loop stops.
TEST(CParserTest, SkipBlanksCallsCommentHookAgainAtTheEnd) {
  CCommentParser parser(QStringLiteral("  // note\n  x // tail"));
  EXPECT_EQ(parser.SkipBlanks(), 0);
  EXPECT_EQ(parser.GetPosition(), 12);  // at "x"
  EXPECT_EQ(parser.NextToken(), QStringLiteral("x"));
  parser.SkipBlanks();
  EXPECT_TRUE(parser.AtEnd());
  const int before = parser.calls;
  parser.SkipBlanks();  // at the end on entry: no hook call
  EXPECT_EQ(parser.calls, before);
}

// One text and keyword with the expected answer; positionAfter is 0 for a mismatch, since the
// parser starts at 0 and goes back there.
struct KeywordCase {
  const char16_t* text;
  const char16_t* keyword;
  bool matches;
  int positionAfter;
};

// A match ends at the skipped blanks plus the keyword's length: two blanks and "IF" give 4. The
// texts "EN" and "groß" fail on length already, with 2 characters against 3 and 4 against 5.
TEST(CParserTest, MatchKeywordFoldsAsciiAndTextUmlautsAndMatchesPrefixes) {
  const KeywordCase cases[] = {
      {u"  iffy", u"IF", true, 4},                                 // prefix, no word boundary test
      {u"für", u"FÜR", true, 3},                                   // text umlaut folded
      {u"FÜR", u"FÜR", true, 3},     {u"für", u"für", false, 0},   // keyword side is not folded
      {u"FÜR", u"für", false, 0},    {u"  EN", u"END", false, 0},  // ends early: back before blanks
      {u"groß", u"GROSS", false, 0},                               // ß is not folded
      {u"  >= 3", u">=", true, 4},   {u"x<>y", u"X", true, 1},
  };
  for (const KeywordCase& c : cases) {
    CParser parser(QString::fromUtf16(c.text));
    EXPECT_EQ(parser.MatchKeyword(QString::fromUtf16(c.keyword)), c.matches)
        << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(parser.GetPosition(), c.positionAfter) << QString::fromUtf16(c.text).toStdString();
  }
}

// The é is not among the letters of IsLetter, so it ends the identifier in "aé" and forms a token
// of its own, while ö and ß stay inside "Größe".
TEST(CParserTest, ReadTokenSplitsIdentifiersNumbersAndSingleCharacters) {
  const struct {
    const char16_t* text;
    std::vector<QString> tokens;
  } cases[] = {
      {u"12.5", {u"12"_qs, u"."_qs, u"5"_qs}},
      {u"_a1 b", {u"_a1"_qs, u"b"_qs}},
      {u"Größe", {u"Größe"_qs}},
      {u"é", {u"é"_qs}},
      {u"aé", {u"a"_qs, u"é"_qs}},
      {u"x>=10", {u"x"_qs, u">"_qs, u"="_qs, u"10"_qs}},
      {u"1a", {u"1"_qs, u"a"_qs}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Tokens(QString::fromUtf16(c.text)), c.tokens)
        << QString::fromUtf16(c.text).toStdString();
  }
}

// The second call starts at 1, right after "a", and answers that position although the token
// itself begins at 4. Handing this answer to RestorePosition undoes the blanks together with the
// token.
TEST(CParserTest, ReadTokenAnswersThePositionBeforeTheBlanks) {
  CParser parser(QStringLiteral("a   bc"));
  QString token;
  EXPECT_EQ(parser.ReadToken(token), 0);
  EXPECT_EQ(parser.ReadToken(token), 1);
  EXPECT_EQ(token, QStringLiteral("bc"));
  EXPECT_EQ(parser.GetPosition(), 6);
}

// The quotes stand at 0, 5 and 6. The first read takes 1 to 4 and stops behind the quote at 5, the
// second finds its delimiter at once, and the third finds none and moves from 7 to the end at 8.
TEST(CParserTest, ReadUntilReadsUpToTheDelimiter) {
  CParser parser(QStringLiteral("\"ab c\"\"x"));
  EXPECT_TRUE(parser.MatchKeyword(u"\""));
  QString text;
  EXPECT_EQ(parser.ReadUntil(text, QLatin1Char('"')), 1);
  EXPECT_EQ(text, QStringLiteral("ab c"));
  EXPECT_EQ(parser.GetPosition(), 6);
  EXPECT_EQ(parser.ReadUntil(text, QLatin1Char('"')), 6);  // delimiter next: empty
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(parser.GetPosition(), 7);
  // Delimiter missing: empty text, position at the end.
  EXPECT_EQ(parser.ReadUntil(text, QLatin1Char('"')), 8);
  EXPECT_TRUE(text.isEmpty());
  EXPECT_TRUE(parser.AtEnd());
  EXPECT_EQ(parser.ReadUntil(text, QLatin1Char('"')), 8);
}

// A parser reports no failure until one is set; then the furthest one
// wins, and of two at one position the first stays. Every failure of the
// grammars reads "Syntaxerror".
TEST(CParserTest, FurthestFailureWinsAndTheFirstAtOnePositionStays) {
  CParser parser(QStringLiteral("abc def"));
  EXPECT_EQ(parser.GetErrorPosition(), -1);
  EXPECT_EQ(parser.GetFailingRule(), 0);
  EXPECT_EQ(parser.GetErrorCode(), 0);
  EXPECT_EQ(parser.GetErrorLine(), 1);
  EXPECT_EQ(parser.GetErrorColumn(), 0);
  parser.SetPosition(0);
  parser.SetFailure(5, 5);  // at the very start: still further than none
  EXPECT_EQ(parser.GetErrorPosition(), 0);
  EXPECT_EQ(parser.GetFailingRule(), 5);
  EXPECT_EQ(parser.GetErrorText(), QStringLiteral("Syntaxerror"));
  parser.SetPosition(4);
  parser.SetFailure(1, 15);
  parser.SetPosition(4);
  parser.SetFailure(2, 99);  // same position: first stays
  EXPECT_EQ(parser.GetFailingRule(), 1);
  EXPECT_EQ(parser.GetErrorCode(), 15);
  parser.SetPosition(2);
  parser.SetFailure(3, 3);  // nearer: ignored
  EXPECT_EQ(parser.GetErrorPosition(), 4);
  parser.SetPosition(6);
  parser.SetFailure(4, 4);
  EXPECT_EQ(parser.GetErrorPosition(), 6);
  EXPECT_EQ(parser.GetFailingRule(), 4);
  parser.ClearFailure();
  EXPECT_EQ(parser.GetErrorPosition(), -1);
  EXPECT_EQ(parser.GetFailingRule(), 0);
}

TEST(CParserTest, ErrorLineAndColumn) {
  const struct {
    const char16_t* text;
    int failure;
    int line;
    int column;
  } cases[] = {
      {u"abc", 0, 1, 0},
      {u"abc", 2, 1, 2},
      {u"ab\ncd", 3, 2, 1},  // first character after the line feed
      {u"ab\ncd", 4, 2, 2},
      {u"ab\r\ncd\r\nef", 8, 3, 1},
      // The end of the text is one column after the last character, on the
      // first line as on later ones, also right after a line break.
      {u"abc", 3, 1, 3},
      {u"ab\ncd", 5, 2, 3},
      {u"ab\r\n", 4, 2, 1},
      {u"", 0, 1, 0},
      {u"ab\ncd", 50, 2, 3},  // a position beyond the text counts as the end
  };
  for (const auto& c : cases) {
    CParser parser(QString::fromUtf16(c.text));
    // SetPosition does not cut off 50, so the failure is recorded there and the line and column
    // methods have to limit it themselves.
    parser.SetPosition(c.failure);
    parser.SetFailure(1, 15);
    EXPECT_EQ(parser.GetErrorLine(), c.line) << c.failure;
    EXPECT_EQ(parser.GetErrorColumn(), c.column) << c.failure;
  }
}

// A small grammar in the rule pattern: list := item ("," item)*,
// item := NUMBER | "(" list ")".
struct CItemNode : CParserNode {
  // Counts deleted nodes so that a test can see partial trees being freed. Children are held by
  // unique_ptr, so deleting a node deletes and counts its whole subtree.
  ~CItemNode() override { ++destroyed; }
  std::vector<std::unique_ptr<CItemNode>> children;
  QString number;
  static inline int destroyed = 0;
};

// Declared ahead because ParseItem calls it for a bracketed list, and it calls ParseItem in turn.
CItemNode* ParseList(CParser& parser, int depth);

// Tries the number first and the bracketed list second. In a bracket item the number stays empty
// and the inner list is its one child.
CItemNode* ParseItem(CParser& parser, int depth) {
  auto node = std::make_unique<CItemNode>();
  const int saved = BeginRule(parser, *node);
  QString token;
  const int before = parser.ReadToken(token);
  if (!token.isEmpty() && CParser::IsDigit(token[0])) {
    node->number = token;
    return node.release();
  }
  // The token was read merely to see whether it is a number; it goes back with its blanks so that
  // MatchKeyword can look for the bracket from the same place.
  parser.RestorePosition(before);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  CItemNode* inner = ParseList(parser, depth + 1);
  if (!inner) return FailRule(parser, saved);
  // The raw pointer gets its owner before the next step that can fail. If the closing bracket is
  // missing, the return deletes node and the inner list with it.
  node->children.emplace_back(inner);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  return node.release();
}

// After a comma an item is required, so "1," fails as a whole instead of yielding a list of one.
CItemNode* ParseList(CParser& parser, int depth) {
  auto node = std::make_unique<CItemNode>();
  const int saved = BeginRule(parser, *node);
  CItemNode* first = ParseItem(parser, depth);
  if (!first) return FailRule(parser, saved);
  node->children.emplace_back(first);
  while (parser.MatchKeyword(u",")) {
    CItemNode* next = ParseItem(parser, depth);
    if (!next) return FailRule(parser, saved);
    node->children.emplace_back(next);
  }
  return node.release();
}

// The innermost ParseItem fails at "x" and records 13. The rules around it fail afterwards at
// positions no further on, so the record stays. The line feed is at 6, which makes the column 13 -
// 6 = 7.
TEST(CParserTest, RulePatternReportsTheFurthestFailureAndFreesPartialNodes) {
  CParser parser(QStringLiteral("1, (2,\n  (3, x))"));
  // The counter is static and shared by the tests, so it is set back before the parse.
  CItemNode::destroyed = 0;
  std::unique_ptr<CItemNode> root(ParseList(parser, 0));
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(parser.GetPosition(), 0);        // restored by the top rule
  EXPECT_EQ(parser.GetErrorPosition(), 13);  // at "x"
  EXPECT_EQ(parser.GetErrorLine(), 2);
  EXPECT_EQ(parser.GetErrorColumn(), 7);
  EXPECT_EQ(parser.GetFailingRule(), CParser::kRuleFailed);
  EXPECT_EQ(parser.GetErrorCode(), CParser::kSyntaxError);
  EXPECT_GT(CItemNode::destroyed, 0);  // partial trees were deleted (ASan checks leaks)
}

// BeginRule stores the position before it skips blanks. The list starts at 0 and moves to 2, where
// its first item begins; the second item begins at 5, directly behind the comma at 4. The bracket
// item holds a list, which holds the item "8", hence the three steps down.
TEST(CParserTest, RulePatternBuildsTreeWithSourcePositionsBeforeBlanks) {
  CParser parser(QStringLiteral("  7 , ( 8 )"));
  std::unique_ptr<CItemNode> root(ParseList(parser, 0));
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(parser.AtEnd());
  ASSERT_EQ(root->children.size(), 2u);
  EXPECT_EQ(root->GetSourcePosition(), 0);
  EXPECT_EQ(root->children[0]->GetSourcePosition(), 2);  // the list rule skipped the blanks
  EXPECT_EQ(root->children[1]->GetSourcePosition(), 5);  // after ",", before the blank
  EXPECT_EQ(root->children[1]->children[0]->children[0]->number, QStringLiteral("8"));
}

class CParserFileTest : public ::testing::Test {
 protected:
  // Repeated calls reuse one file name, and opening with WriteOnly empties the old content. The
  // QFile closes when the function returns, so the bytes are written out before LoadFile opens the
  // path.
  QString Write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // Qt replaces the X characters to get a unique name and removes the directory when the fixture
  // is destroyed.
  QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/mero-parser-XXXXXX")};
};

TEST_F(CParserFileTest, LoadFileEndsEveryLineWithCrLf) {
  // An empty file gives an empty text without any line end. The last literal is split in two
  // because the "e" after \xdf would otherwise be read as another hex digit.
  const struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray(), QString()},
      {QByteArray("a"), QStringLiteral("a\r\n")},
      {QByteArray("a\nb\n"), QStringLiteral("a\r\nb\r\n")},
      {QByteArray("a\r\n\r\nb"), QStringLiteral("a\r\n\r\nb\r\n")},
      {QByteArray("Gr\xf6\xdf"
                  "e\x1agarbage"),
       QStringLiteral("Größe\r\n")},  // Windows-1252, Ctrl-Z ends
  };
  for (const auto& c : cases) {
    CParser parser(QStringLiteral("old"));
    // Position, failure and blank characters are all changed first, so the checks below show that
    // loading resets them and does not just replace the text.
    parser.SetPosition(2);
    parser.SetFailure(1, 15);
    parser.SetBlankChars(QStringLiteral(" "));
    EXPECT_TRUE(parser.LoadFile(Write(c.bytes)));
    EXPECT_EQ(parser.GetText(), c.text);
    EXPECT_EQ(parser.GetPosition(), 0);
    EXPECT_EQ(parser.GetErrorPosition(), -1);
    EXPECT_EQ(parser.GetBlankChars(), QStringLiteral(" \n\t\r"));
  }
}

TEST_F(CParserFileTest, LoadFileOfMissingFileThrowsAndKeepsTheParser) {
  CParser parser(QStringLiteral("keep"));
  parser.SetPosition(2);
  // The exception leaves LoadFile before SetSourceText is reached, so both the text and the
  // position 2 survive.
  EXPECT_THROW(parser.LoadFile(dir.filePath(QStringLiteral("missing.txt"))), CFileException);
  EXPECT_EQ(parser.GetText(), QStringLiteral("keep"));
  EXPECT_EQ(parser.GetPosition(), 2);
}

// ReadWord ends at 6, SkipRun takes the two blanks to 8, "RE" leads to 10 and "St" to the end at
// 12. MatchUpper rejects "rest" because the text is upper-cased and the word is not.
TEST(CParserTest, FurtherPrimitives) {
  CParser parser(QStringLiteral("  Wort  rest"));
  EXPECT_TRUE(parser.PeekTokenIs(u"WORT"));
  EXPECT_EQ(parser.GetPosition(), 0);
  QString word;
  EXPECT_EQ(parser.ReadWord(word), 0);
  EXPECT_EQ(word, QStringLiteral("Wort"));
  EXPECT_FALSE(parser.MatchChars(u"REST"));  // blanks are not skipped
  EXPECT_EQ(parser.SkipRun(QLatin1Char(' ')), 2);
  EXPECT_FALSE(parser.MatchUpper(u"rest"));
  EXPECT_TRUE(parser.MatchUpper(u"RE"));
  EXPECT_TRUE(parser.MatchChars(u"St"));
  EXPECT_TRUE(parser.AtEnd());
  // Starts as "x" so that the check proves NextChar overwrites it with NUL at the end.
  QChar c = u'x';
  parser.NextChar(c);
  EXPECT_EQ(c, QChar());

  CParser seek(QStringLiteral("a b KEY c"));
  EXPECT_TRUE(seek.SkipToToken(u"key"));
  EXPECT_EQ(seek.NextToken(), QStringLiteral("c"));
  CParser none(QStringLiteral("a b"));
  none.SkipToken();
  EXPECT_FALSE(none.SkipToToken(u"KEY"));
  // SkipToken left the position at 1, and the failed search goes back there, not to the start of
  // the text.
  EXPECT_EQ(none.GetPosition(), 1);

  CParser lines(QStringLiteral("one\r\ntwo\r\nthree"));
  EXPECT_EQ(lines.ReadLine(2), QStringLiteral("two"));
  QString chars;
  // Two lines of five characters each, line ends included, put the start at 10; the count of 99
  // shrinks to the five characters left.
  EXPECT_EQ(lines.ReadChars(99, chars), 10);
  EXPECT_EQ(chars, QStringLiteral("three"));
}

// A text that stops too early fails at its end: the message points one
// column behind the last character, where the missing token belongs.
TEST(CParserTest, FailureAtTheEndOfTheTextIsBehindTheLastCharacter) {
  const struct {
    const char16_t* text;
    int line;
    int column;
  } cases[] = {{u"1, (2,", 1, 6}, {u"1,\n(2,", 2, 4}, {u"1,\r\n", 2, 1}, {u"(", 1, 1}};
  for (const auto& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    CParser parser(text);
    std::unique_ptr<CItemNode> root(ParseList(parser, 0));
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(parser.GetErrorPosition(), text.size()) << text.toStdString();
    EXPECT_EQ(parser.GetErrorLine(), c.line) << text.toStdString();
    EXPECT_EQ(parser.GetErrorColumn(), c.column) << text.toStdString();
  }
}

TEST(CParserTest, PositionsOutsideTheTextAreSafe) {
  CParser parser(QStringLiteral("ab cd"));
  parser.SetPosition(-5);
  EXPECT_EQ(parser.GetPosition(), 0);
  EXPECT_EQ(parser.NextToken(), QStringLiteral("ab"));
  // The position really stays at 100, as the answer of ReadChars below shows; the calls in between
  // read nothing and leave it alone.
  parser.RestorePosition(100);
  EXPECT_TRUE(parser.AtEnd());
  EXPECT_TRUE(parser.NextToken().isEmpty());
  EXPECT_FALSE(parser.MatchKeyword(u"cd"));
  QString text;
  parser.ReadUntil(text, QLatin1Char('d'));
  EXPECT_TRUE(text.isEmpty());
  EXPECT_EQ(parser.ReadChars(3, text), 100);
  EXPECT_TRUE(text.isEmpty());
  parser.SetFailure(1, 15);
  EXPECT_EQ(parser.GetErrorLine(), 1);
  EXPECT_EQ(parser.GetErrorColumn(), 5);  // beyond the text: at its end
}

TEST(CParserTest, TokenFunctions) {
  EXPECT_EQ(TokenAfter(QStringLiteral("Version 12 Build 7"), QStringLiteral("Build")),
            QStringLiteral("7"));
  EXPECT_EQ(TokenAfter(QStringLiteral("Version 12"), QStringLiteral("12")), QString());
  EXPECT_EQ(IntAfterToken(QStringLiteral("Version 12"), QStringLiteral("Version")), 12);
  EXPECT_EQ(IntAfterToken(QStringLiteral("Version x"), QStringLiteral("Version")), 0);
  EXPECT_EQ(WrapText(QStringLiteral("aa bb cc dd"), 5, QStringLiteral("|")),
            QStringLiteral("aa bb|cc dd"));

  // Upper-casing turns the first text into "GRÖßE", whose ß differs from the SS on the other side.
  // The blanks around "=" make no difference, since tokens are compared.
  CParser a(QStringLiteral("Größe = 5")), b(QStringLiteral("  GRÖSSE=5"));
  EXPECT_FALSE(SameTokens(a, b, true));  // ß stays ß
  CParser c(QStringLiteral("größe = 5")), d(QStringLiteral("  GRÖßE=5"));
  EXPECT_TRUE(SameTokens(c, d, true));
  // The first two pairs are equal; in the third an empty token meets "c", so a sequence that is
  // just the start of the other does not count as the same.
  CParser e(QStringLiteral("a b")), f(QStringLiteral("a b c"));
  EXPECT_FALSE(SameTokens(e, f, false));
}

}  // namespace
