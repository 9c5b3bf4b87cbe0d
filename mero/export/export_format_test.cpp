/*
 * Checks the format functions without an output file: names and typed characters as separators,
 * the quoting of fields and the shaping of values. Most cases sit in tables or lists whose loops
 * print the failing input. One test changes the string table that the separator lookup reads, and
 * puts the German texts back at its end.
 */
#include "mero/export/export_format.h"

#include "mero/services/res_strings.h"

#include <gtest/gtest.h>

// "\xC2\x81" is U+0081, a control Windows-1252 leaves undefined, so it gives TAB like the unknown
// word "Strich". The blank survives because the untrimmed text is tested as a character.
TEST(ExportFormat, SeparatorIsLanguageNeutralAndTakesATypedCharacter) {
  struct Case {
    const char* trennzeichen;
    char16_t separator;
  } cases[] = {
      {"Semikolon", ';'}, {"Komma", ','},     {"Tabulator", '\t'}, {"semikolon", ';'},
      {"Semicolon", ';'}, {"Comma", ','},     {"Tab", '\t'},       {" Komma ", ','},
      {"|", '|'},         {";", ';'},         {"#", '#'},          {" ", ' '},
      {"", '\t'},         {"Strich", '\t'},   {"\"", '\t'},        {"\n", '\t'},
      {"λ", '\t'},        {"\xC2\x81", '\t'}, {"€", u'€'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExportSeparatorOf(QString::fromUtf8(c.trennzeichen)), QChar(c.separator))
        << c.trennzeichen;
}

// "\xF0\x9F\x98\x80" is one code point but two UTF-16 units and must still count as one character.
// "λλ" is not reported, because the check applies to exactly one character.
TEST(ExportFormat, SeparatorsTheFileCannotHold) {
  for (const char* text : {"λ", "\xC2\x8D", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(IsUnwritableExportSeparator(QString::fromUtf8(text))) << text;
  for (const char* text : {"|", "€", "Semikolon", "λλ", ""})
    EXPECT_FALSE(IsUnwritableExportSeparator(QString::fromUtf8(text))) << text;
}

TEST(ExportFormat, SeparatorFollowsTheActiveLanguageAsWell) {
  // With the interface in English the stored German names and the English
  // texts of the string table both keep their meaning.
  SetResString(kStringSemikolon, QStringLiteral("Semicolon"));
  SetResString(kStringKomma, QStringLiteral("Comma"));
  EXPECT_EQ(ExportSeparatorOf(QStringLiteral("Semikolon")), QLatin1Char(';'));
  EXPECT_EQ(ExportSeparatorOf(QStringLiteral("Semicolon")), QLatin1Char(';'));
  EXPECT_EQ(ExportSeparatorOf(QStringLiteral("Komma")), QLatin1Char(','));
  // The table is shared by the whole process, so tests that run later would otherwise see the
  // English texts.
  SetResString(kStringSemikolon, QStringLiteral("Semikolon"));
  SetResString(kStringKomma, QStringLiteral("Komma"));
}

// The separator is a semicolon throughout, which is why "a,b" stays bare while "a;b" is quoted. An
// empty field is written as nothing, or as two quotes when quoting is on.
TEST(ExportFormat, QuotingFollowsRfc4180) {
  struct Case {
    const char* field;
    bool quoted;
    const char* written;
  } cases[] = {
      {"abc", false, "abc"},
      {"abc", true, "\"abc\""},
      {"", true, "\"\""},
      {"", false, ""},
      {"a;b", false, "\"a;b\""},
      {"a,b", false, "a,b"},
      {"sag \"ja\"", false, "\"sag \"\"ja\"\"\""},
      {"sag \"ja\"", true, "\"sag \"\"ja\"\"\""},
      {"zwei\r\nZeilen", false, "\"zwei\r\nZeilen\""},
      {"eins\nzwei", false, "\"eins\nzwei\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QuoteExportField(QString::fromUtf8(c.field), QLatin1Char(';'), c.quoted),
              QString::fromUtf8(c.written))
        << c.field;
}

TEST(ExportFormat, ValueLosesCarriageReturnsAndShowsLineFeeds) {
  EXPECT_EQ(ExportValueText(QStringLiteral("a\r\nb"), -1), QStringLiteral("a\\n b"));
  EXPECT_EQ(ExportValueText(QStringLiteral("a\rb"), -1), QStringLiteral("ab"));
  // The cut comes after the replacement.
  EXPECT_EQ(ExportValueText(QStringLiteral("a\nbcdef"), 4), QStringLiteral("a\\n "));
  // The limit counts characters, not UTF-8 bytes: "Grö" is three characters but four bytes.
  EXPECT_EQ(ExportValueText(QStringLiteral("Größe"), 3), QStringLiteral("Grö"));
  EXPECT_EQ(ExportValueText(QStringLiteral("kurz"), 0), QString());
}
