/*
 * Checks the number and text helpers against exact expected results, in many tests as a table of
 * inputs run through one loop with the input added to the failure message. Formatting with an
 * empty separator reads the global g_Options, so the tests that change that option share a fixture
 * which puts it back. The archive test reads from bytes in memory, so quoted lines can be checked
 * without a file on disk.
 */
#include "mero/services/text_utils.h"

#include "mero/services/options.h"
#include "platform/mfc/archive.h"

#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Puts the options' decimal separator back after a test that changes it.
class DecimalSeparatorTest : public ::testing::Test {
 protected:
  void SetUp() override { m_saved = g_Options.GetDezimaltrennzeichen(); }
  void TearDown() override { g_Options.SetDezimaltrennzeichen(m_saved); }
  // The separator SetUp found. TearDown also runs after a failed ASSERT, so a changed option does
  // not leak into the next test of the process.
  QString m_saved;
};

// The width counts the sign: -123 in width 6 leaves room for two zeros, "-00123". A width that is
// too small does not cut digits, so (1234, 2) stays "1234".
TEST(TextUtilsTest, FormatZeroPaddedPutsZerosAfterTheSign) {
  const struct {
    int n, width;
    const char* text;
  } cases[] = {{7, 3, "007"}, {1234, 2, "1234"},   {0, 0, "0"},
               {5, 0, "5"},   {-5, 3, "-05"},      {-5, 2, "-5"},
               {-5, 1, "-5"}, {-123, 6, "-00123"}, {42, 8, "00000042"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FormatZeroPadded(c.n, c.width), QString::fromLatin1(c.text)) << c.n << "," << c.width;
  }
  EXPECT_EQ(FormatZeroPadded8(-1), QStringLiteral("-0000001"));
}

TEST_F(DecimalSeparatorTest, FormatDecimalUsesTheGivenOrTheOptionsSeparator) {
  // Must run before the option is changed below, because the empty separator takes whatever
  // g_Options holds at that moment.
  EXPECT_EQ(FormatDecimal(1234.5, 2, QString()), QStringLiteral("1234,50"));  // the default ","
  EXPECT_EQ(FormatDecimal(1234.5, 2, QStringLiteral(".")), QStringLiteral("1234.50"));
  // -0.125 is exact in binary and lies halfway between -0.12 and -0.13; the tie goes to the even
  // digit. Rounding 2.5 to "2" below is the same case without decimals.
  EXPECT_EQ(FormatDecimal(-0.125, 2, QStringLiteral(",")),
            QStringLiteral("-0,12"));  // printf rounding
  EXPECT_EQ(FormatDecimal(2.5, 0, QStringLiteral(",")), QStringLiteral("2"));
  g_Options.SetDezimaltrennzeichen(QStringLiteral("."));
  EXPECT_EQ(FormatDecimal(1234.5, 2, QString()), QStringLiteral("1234.50"));
  // The option is "." here while the argument is ",", so the check for a printed zero has to hold
  // when the two separators differ.
  EXPECT_EQ(FormatDecimalOrEmpty(0.001, 2, QStringLiteral(",")), QString());
  EXPECT_EQ(FormatDecimalOrEmpty(0.5, 2, QStringLiteral(",")), QStringLiteral("0,50"));
  // "3.50" takes four of the 12 characters, which leaves eight zeros.
  EXPECT_EQ(FormatDecimalPadded(3.5), QStringLiteral("000000003.50"));
}

TEST(TextUtilsTest, FormatDecimalGrouped) {
  EXPECT_EQ(FormatDecimalGrouped(-1234567.891, 2, QStringLiteral(",")),
            QStringLiteral("-1.234.567,89"));
  // Six digits fill exactly two groups, the case where a mark could wrongly appear between the
  // sign and the first digit.
  EXPECT_EQ(FormatDecimalGrouped(-123456, 2, QStringLiteral(",")), QStringLiteral("-123.456,00"));
  EXPECT_EQ(FormatDecimalGrouped(1234567.5, 1, QStringLiteral(".")), QStringLiteral("1,234,567.5"));
  EXPECT_EQ(FormatDecimalGrouped(123.5, 1, QStringLiteral(",")), QStringLiteral("123,5"));
  // With 0 decimals the text is expected without group marks, unlike the calls with 1 or 2
  // decimals.
  EXPECT_EQ(FormatDecimalGrouped(1234567, 0, QStringLiteral(",")), QStringLiteral("1234567"));
  EXPECT_EQ(FormatDecimalComma(1000), QStringLiteral("1.000,00"));
  EXPECT_EQ(FormatEuro(1234.5), QStringLiteral("1234,50 Euro"));
}

TEST(TextUtilsTest, OtherNumberFormats) {
  EXPECT_EQ(FormatHex(255, 4), QStringLiteral("00FF"));
  // A negative number prints as its 32-bit pattern; the eight digits exceed the width of 2 and are
  // not cut.
  EXPECT_EQ(FormatHex(-1, 2), QStringLiteral("FFFFFFFF"));
  EXPECT_EQ(FormatHoursMinutes(1.5, false), QStringLiteral("01:30"));
  // 0.765625 h is 45.9375 min, and 0.9375 min is 56.25 s, so cutting gives 45 and 56. The value is
  // exact in binary, so no rounding error can tip a part over.
  EXPECT_EQ(FormatHoursMinutes(2.765625, true), QStringLiteral("02:45:56"));
  EXPECT_EQ(FormatHoursClock(10.25), QStringLiteral("10:15"));
  EXPECT_EQ(FormatInt(-3), QStringLiteral("-3"));
}

TEST(TextUtilsTest, TextToNumbers) {
  // In "1.234,5" the comma becomes a second point and ends the number at 1.234. An exponent
  // without digits is dropped ("1e" is 1), and "inf" and "0x10", which strtod would accept, must
  // give 0.
  const struct {
    const char16_t* text;
    double value;
  } doubles[] = {
      {u"3,75", 3.75}, {u"abc", 0}, {u"  -2.5e2x", -250}, {u"1.234,5", 1.234}, {u"+7", 7},
      {u".5", 0.5},    {u"", 0},    {u"1e", 1},           {u"inf", 0},         {u"0x10", 0},
      {u"12 34", 12}};
  for (const auto& c : doubles)
    EXPECT_DOUBLE_EQ(TextToDouble(U(c.text)), c.value) << U(c.text).toStdString();
  EXPECT_EQ(TextToInt(QStringLiteral(" 42abc")), 42);
  EXPECT_EQ(TextToInt(QStringLiteral("-7")), -7);
  EXPECT_EQ(TextToInt(QStringLiteral("x")), 0);
  // A number too large for an int stops at the largest 32-bit value instead of wrapping round.
  EXPECT_EQ(TextToInt(QStringLiteral("99999999999")), 2147483647);
  EXPECT_EQ(HexToInt(QStringLiteral("1 F")), 31);
  // Reading stops at the blank, so only the "1" counts; HexToInt above joins the digits to 1F,
  // which is 31.
  EXPECT_EQ(HexToIntKeepBlanks(QStringLiteral("1 F")), 1);
  EXPECT_EQ(HexToInt(QStringLiteral("ff")), 255);
}

TEST_F(DecimalSeparatorTest, RoundDecimalIgnoresTheSeparatorOption) {
  // RoundDecimal goes through text, so a comma in the options is set to show that it does not
  // affect the reading back.
  g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
  EXPECT_DOUBLE_EQ(RoundDecimal(2.345678, 2), 2.35);
  EXPECT_DOUBLE_EQ(RoundTo2(-1.005), -1.0);  // -1.00499999... in binary
  EXPECT_DOUBLE_EQ(RoundDecimal(1234.56789, 0), 1235);
}

TEST(TextUtilsTest, IsNumericText) {
  // Emptiness is tested before trimming, so "" fails while blanks alone pass. Trimming touches
  // only the ends, so the blank inside "1 2" is refused.
  const struct {
    const char16_t* text;
    bool numeric;
  } cases[] = {{u"1.234,5", true}, {u"1.2.3", false}, {u"", false},   {u"   ", true},
               {u" -12 ", true},   {u"12a", false},   {u"1 2", false}};
  for (const auto& c : cases)
    EXPECT_EQ(IsNumericText(U(c.text)), c.numeric) << U(c.text).toStdString();
}

TEST(TextUtilsTest, SmallNumberHelpers) {
  EXPECT_DOUBLE_EQ(Interpolate(5, 0, 10.0, 10, 20.0), 15.0);
  EXPECT_DOUBLE_EQ(ClampNonNegative(-3), 0);
  EXPECT_EQ(ColorOfIndex(0), RGB(0, 0, 255));
  EXPECT_EQ(ColorOfIndex(7), RGB(127, 255, 42));
  // 8 is the last index with a colour of its own, so 9 is the first to fall back to black.
  EXPECT_EQ(ColorOfIndex(9), RGB(0, 0, 0));
  for (int i = 0; i < 50; ++i) {
    const int r = RandomBelow(10);
    EXPECT_GE(r, 0);
    // The upper bound is n itself, not n - 1: n * rand() / 32767 reaches 10 when rand() gives
    // 32767.
    EXPECT_LE(r, 10);
  }
}

TEST(TextUtilsTest, Texts) {
  EXPECT_EQ(MakeUpperGerman(U(u"größe äüö")), U(u"GRÖßE ÄÜÖ"));
  EXPECT_EQ(PadLeft(QStringLiteral("abc"), 5), QStringLiteral("  abc"));
  // Both paddings cut on the right, so even PadLeft keeps the start of a text that is too long.
  EXPECT_EQ(PadLeft(QStringLiteral("abcdef"), 3), QStringLiteral("abc"));
  EXPECT_EQ(PadRight(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
  EXPECT_EQ(RepeatText(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
  EXPECT_EQ(RepeatText(QStringLiteral("ab"), -1), QString());
  EXPECT_TRUE(StartsWithText(QStringLiteral("Kopie von x"), QStringLiteral("KOPIE"), true));
  EXPECT_FALSE(StartsWithText(QStringLiteral("Kopie von x"), QStringLiteral("KOPIE"), false));
  EXPECT_FALSE(StartsWithText(QStringLiteral("Ko"), QStringLiteral("Kopie"), true));
  EXPECT_TRUE(ContainsTextNoCase(QStringLiteral("Ein Test"), QStringLiteral("TEST")));
  EXPECT_EQ(Capitalize(U(u"über")), U(u"Über"));
  EXPECT_TRUE(StartsWithNoCase(QString(), QStringLiteral("x")));
  // The prefix comes first here, whereas StartsWithText takes the text first; swapped arguments
  // would still compile.
  EXPECT_TRUE(StartsWithNoCase(QStringLiteral("ab"), QStringLiteral("ABC")));
  // The first 3 characters, "a\nb", hold one line feed, so the answer is 2 although the whole text
  // has three lines.
  EXPECT_EQ(CountLines(QStringLiteral("a\nb\nc"), 3), 2);
  EXPECT_EQ(TextAfter(QStringLiteral("key=value"), QStringLiteral("=")), QStringLiteral("value"));
  EXPECT_EQ(TextAfter(QStringLiteral("key"), QStringLiteral("=")), QString());
  EXPECT_EQ(AppendBlankIfNotEmpty(QStringLiteral("a")), QStringLiteral("a "));
  EXPECT_EQ(AppendBlankIfNotEmpty(QString()), QString());
  QString rest = QStringLiteral("abcdef");
  EXPECT_EQ(TakeLeft(rest, 2), QStringLiteral("ab"));
  EXPECT_EQ(rest, QStringLiteral("cdef"));
  QString before, inside, after;
  ASSERT_TRUE(SplitAround(QStringLiteral("a[b]c"), QStringLiteral("["), QStringLiteral("]"), before,
                          inside, after));
  EXPECT_EQ(before + "|" + inside + "|" + after, QStringLiteral("a|b|c"));
  EXPECT_FALSE(SplitAround(QStringLiteral("a]b[c"), QStringLiteral("["), QStringLiteral("]"),
                           before, inside, after));
}

TEST(TextUtilsTest, SplitQuotedFields) {
  // Text after a closing quote still belongs to the field, so "x"y gives xy. With limit 2, "abc"
  // is already too long when the blank comes, so the blank ends the field and is dropped; inside
  // quotes the limit has no effect.
  const struct {
    const char16_t* text;
    int limit;
    QStringList fields;
  } cases[] = {
      {u"a;\"b;c\";d", 32000, {"a", "b;c", "d"}},
      {u"a \"b\" c", 32000, {"a \"b\" c"}},  // quotes inside a field are text
      {u"a;", 32000, {"a", ""}},
      {u"", 32000, {""}},
      {u"\"x\"y;z", 32000, {"xy", "z"}},
      {u"abc def ghi;j", 2, {"abc", "def", "ghi", "j"}},  // over-long fields break at blanks
      {u"\"a b c d\";e", 1, {"a b c d", "e"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitQuotedFields(U(c.text), QLatin1Char(';'), c.limit), c.fields)
        << U(c.text).toStdString();
  }
  // The array overload appends, so the entry already there must survive in front of the two new
  // ones.
  CStringArray lines;
  lines.Add(QStringLiteral("kept"));
  SplitQuotedFields(QStringLiteral("1\n2"), lines, QLatin1Char('\n'), 65535);
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[2], QStringLiteral("2"));
}

TEST(TextUtilsTest, GetFieldAndCountFields) {
  const QString text = QStringLiteral("a;\"b;c\";d");
  EXPECT_EQ(GetField(text, 0, QLatin1Char(';')), QStringLiteral("a"));
  EXPECT_EQ(GetField(text, 1, QLatin1Char(';')), QStringLiteral("\"b;c\""));
  EXPECT_EQ(GetField(text, 2, QLatin1Char(';')), QStringLiteral("d"));
  EXPECT_EQ(GetField(text, 3, QLatin1Char(';')), QString());
  EXPECT_EQ(GetField(text, -1, QLatin1Char(';')), QString());
  // CountFields also counts the separator inside the quotes: three separators give 4, while
  // GetField finds only three fields and answers an empty text for index 3.
  EXPECT_EQ(CountFields(text, QLatin1Char(';')), 4);
  EXPECT_EQ(GetField(QStringLiteral(";x;"), 0, QLatin1Char(';')), QString());
  EXPECT_EQ(GetField(QStringLiteral(";x;"), 1, QLatin1Char(';')), QStringLiteral("x"));
  // A quote that is never closed makes the field empty; its text is not returned.
  EXPECT_EQ(GetField(QStringLiteral("a;\"open"), 1, QLatin1Char(';')), QString());
}

TEST(TextUtilsTest, ReadQuotedLineJoinsLinesInsideQuotes) {
  // The first line holds one double quote, an odd number, so the second is joined to it; the CR LF
  // between them becomes a single line feed.
  CArchive archive = CArchive::ForLoading(QByteArray("a;\"b\r\nc\";d\r\nnext\r\n\"open\r\n"));
  QString line;
  ASSERT_TRUE(ReadQuotedLine(archive, line));
  EXPECT_EQ(line, QStringLiteral("a;\"b\nc\";d"));
  ASSERT_TRUE(ReadQuotedLine(archive, line));
  EXPECT_EQ(line, QStringLiteral("next"));
  EXPECT_FALSE(ReadQuotedLine(archive, line));  // the archive ends inside the quote
  EXPECT_FALSE(ReadQuotedLine(archive, line));
}

TEST(TextUtilsTest, SortableStringArraySortsWithoutCaseAndKeepsEqualOrder) {
  CSortableStringArray array;
  for (const char16_t* t :
       {u"beta", u"Alpha", u"_x", u"ALPHA", u"alpha2", u"Äpfel", u"zeta", u"Zeta"}) {
    array.Add(U(t));
  }
  array.Sort();
  QStringList sorted(array.begin(), array.end());
  // "_" lies between the upper-case and lower-case letters in ASCII, so "_x" comes first only if
  // letters are compared in lower case. "Alpha" stays ahead of "ALPHA" as added, and "Ä" sorts
  // behind all ASCII letters.
  EXPECT_EQ(sorted,
            (QStringList{"_x", "Alpha", "ALPHA", "alpha2", "beta", "zeta", "Zeta", U(u"Äpfel")}));
}

TEST(CompareListItemTextsTest, IgnoresAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1},
               {"ab", "abc", -1}, {"", "", 0},        {"Zeta", "alpha", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const int r = CompareListItemTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1. "B" against "a"
    // must be positive, though the plain character codes would order them the other way.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

}  // namespace
