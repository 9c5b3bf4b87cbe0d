#include "mero/services/text_encoders.h"

#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"

#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

extern "C" int text_encoders_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

std::string S(const QString& text) {
  return text.toStdString();
}

TEST(TextEncodersTest, TextToHtmlAndRtf) {
  EXPECT_EQ(TextToHtml(U(u"Größe & Maß")), U(u"Gr&ouml;&szlig;e & Ma&szlig;"));
  EXPECT_EQ(TextToHtml(U(u"a\r\nÄ<b>\n")), U(u"a<BR>&Auml;<b>\n"));
  EXPECT_EQ(TextToRtf(U(u"Über\r\nä{\\}")), U(u"\\'dcber\\par \\'e4{\\}"));
  EXPECT_EQ(EscapeRtf(U(u"Ü{\\}")), U(u"\\'dc\\{\\\\\\}"));
  EXPECT_EQ(EscapeHtml(U(u"<a href=\"x\">&ö\\")),
            U(u"&lt;a href=&quot;x&quot;&gt;&amp;&ouml;&#92;"));
  EXPECT_EQ(EscapeHtmlWithBreaks(U(u"a\r\n<")), U(u"a<BR>&lt;"));
  // Every character is escaped once: entities in the text are escaped again,
  // only CR LF pairs become breaks.
  EXPECT_EQ(EscapeHtml(U(u"&amp;\r\n")), U(u"&amp;amp;\r\n"));
  EXPECT_EQ(EscapeHtmlWithBreaks(U(u"\\\r\n\"\rÜ\n")), U(u"&#92;<BR>&quot;\r&Uuml;\n"));
  EXPECT_EQ(EscapeHtmlWithBreaks(U(u"\r\r\n\r")), U(u"\r<BR>\r"));
  EXPECT_EQ(EscapeHtml(QString()), QString());
  // Beyond ASCII: numeric references (a pair of surrogates as one), so that
  // no character is lost in a Windows-1252 page nor misread in another.
  EXPECT_EQ(EscapeHtml(U(u"€ Łódź „x“ 😀ß")),
            U(u"&#8364; &#321;&#243;d&#378; &#8222;x&#8220; &#128512;&szlig;"));
  EXPECT_EQ(EscapeHtmlWithBreaks(U(u"é\r\n")), U(u"&#233;<BR>"));
  QString out = QStringLiteral("x");
  AppendEscapedHtml(out, u"ä>€", false);
  EXPECT_EQ(out, U(u"x&auml;&gt;€"));
  EXPECT_EQ(HtmlToText(U(u"a<BR>&uuml;&Prime;\nb")), U(u"a\r\nü\"\r\nb"));
  EXPECT_EQ(TextToTex(U(u"Maß_50%€")), U(u"Ma\"s 50\"%\\texteuro{}"));
}

struct XmlCase {
  const char16_t* text;
  const char16_t* encoded;
  const char16_t* decoded;  // null: the input comes back
};

TEST(TextEncodersTest, EncodeAndDecodeXmlText) {
  const XmlCase cases[] = {
      {u"a   b", u"a #20; b", nullptr},
      {u"a    b", u"a #20; #20;b", nullptr},
      {u"a\tb", u"a b", u"a b"},  // control characters become blanks
      {u"Zeile 1\r\nZeile 2", u"Zeile 1\\nZeile 2", nullptr},
      {u"a\nb\rc", u"a\\nb\\nc", u"a\r\nb\r\nc"},  // line ends come back as CR LF
      {u"C:\\neu", u"C:\\\\neu", nullptr},         // a backslash-n of the text
      {u"ä<&>\"°²³´ß", u"&#228;&#60;&#38;&#62;&#34;&#176;&#178;&#179;&#180;&#223;", nullptr},
      {u"ÄÖÜöü", u"&#196;&#214;&#220;&#246;&#252;", nullptr},
      {u"5µ~€", u"5&micro;&sim;&euro;", nullptr},
      {u"&#228;", u"&#38;#228;", nullptr},  // entities in the text stay text
      {u"&#34;", u"&#38;#34;", nullptr},
      // Blanks at the ends are marks, which the XML parser keeps.
      {u" a ", u"#20;a#20;", nullptr},
      {u"  a  ", u"#20;#20;a #20;", nullptr},
      {u" ", u"#20;", nullptr},
  };
  for (const XmlCase& c : cases) {
    const QString text = U(c.text);
    EXPECT_EQ(EncodeXmlText(text), U(c.encoded)) << S(text);
    EXPECT_EQ(DecodeXmlText(U(c.encoded)), c.decoded ? U(c.decoded) : text) << S(text);
  }
}

// Characters above 127 without an entity were written as blanks, so they
// were lost on the way through the XML form; now they are character
// references.
TEST(TextEncodersTest, XmlKeepsEveryCharacterAbove127) {
  const struct {
    const char16_t* text;
    const char16_t* encoded;
  } cases[] = {
      {u"é", u"&#233;"},
      {u"Café à la carte, señor", u"Caf&#233; &#224; la carte, se&#241;or"},
      {u"Œ‰", u"&#338;&#8240;"},
      {u"Ω", u"&#937;"},     // outside Windows-1252 too
      {u"😀", u"&#128512;"},  // outside the basic plane: one reference
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeXmlText(U(c.text)), U(c.encoded)) << S(U(c.text));
    EXPECT_EQ(DecodeXmlText(U(c.encoded)), U(c.text));
  }
}

TEST(TextEncodersTest, DecodeXmlTextReadsTheOldForm) {
  EXPECT_EQ(DecodeXmlText(U(u"&#180;")), U(u"´"));
  EXPECT_EQ(DecodeXmlText(U(u"Caf  #20;x")), U(u"Caf   x"));
  EXPECT_EQ(DecodeXmlText(U(u"a\\\\nb\\nc")), U(u"a\\nb\r\nc"));
  EXPECT_EQ(DecodeXmlText(U(u"&#xE9;&#XE9;")), U(u"éé"));
  // Not a reference: passes unchanged.
  EXPECT_EQ(DecodeXmlText(U(u"& &#; &#0; &#99999999; &#55296; &x;")),
            U(u"& &#; &#0; &#99999999; &#55296; &x;"));
}

// Two more texts that did not survive the round trip: a backslash at the
// end of a line (read back as an escaped backslash-n, the line break lost)
// and the text "#20;" itself (read back as a blank).
TEST(TextEncodersTest, XmlRoundTripOfBackslashBeforeLineEndAndBlankMark) {
  const char16_t* texts[] = {u"C:\\Daten\\\r\nweiter", u"x\\\ny", u"Nr. #20; bis #21;", u"\\\\n",
                             u"\\\\\\\r\n"};
  for (const char16_t* t : texts) {
    QString expected = U(t);
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    EXPECT_EQ(DecodeXmlText(EncodeXmlText(U(t))), expected) << S(U(t));
  }
  EXPECT_EQ(EncodeXmlText(U(u"a\\\r\nb")), U(u"a&#92;\\nb"));
  EXPECT_EQ(EncodeXmlText(U(u"#20;")), U(u"&#35;20;"));
}

TEST(TextEncodersTest, IdentifiersUrlsAndSmallEncoders) {
  EXPECT_EQ(MakeIdentifier(U(u"Kosten (Übersicht)")), U(u"Kosten__Uebersicht_"));
  EXPECT_EQ(MakeIdentifier(U(u"a\\b:c-d+e*f/g.h,i&j%k\tß")), U(u"ab_c_d_e_f_g_h_i_j_k_ss"));
  EXPECT_EQ(MakeFieldName(U(u"größe x"), 10), U(u"GROESSE_X "));
  EXPECT_EQ(MakeFieldName(U(u"größe x"), 3), U(u"GRO"));
  EXPECT_EQ(EncodeUrl(U(u"a b.c/ä€")), U(u"a+b.c%2F%E4%80"));
  EXPECT_EQ(EncodeUrl(U(u"Ω")), U(u"%CE%A9"));
  EXPECT_EQ(DecodeUrl(U(u"a+b%2F%E4%80%")), U(u"a b/ä€%"));
  EXPECT_EQ(QuotesToApostrophes(U(u"\"x\"")), U(u"'x'"));
  EXPECT_EQ(StripTags(U(u"<b>fett</b> <i")), U(u"fett "));
  EXPECT_EQ(StripMenuText(U(u"&Datei öffnen\tStrg+O")), U(u"Datei öffnen"));
  EXPECT_EQ(InvertText(U(u"abc"), false), U(u"abc"));
  const QString inverted = InvertText(U(u"Maß€x"), true);
  EXPECT_EQ(inverted.size(), 5);
  EXPECT_EQ(inverted[0], QChar(Cp1252ToUnicode(static_cast<unsigned char>(~'M'))));
  EXPECT_EQ(inverted[4], QChar(u'x'));  // the last character stays
  EXPECT_EQ(InvertText(inverted, true), U(u"Maß€x"));
  EXPECT_EQ(ChooseText(true, U(u"Y"), U(u"N")), U(u"Y"));
  EXPECT_EQ(ChooseText(false, U(u"Y"), U(u"N")), U(u"N"));
}

TEST(TextEncodersTest, Words) {
  EXPECT_TRUE(IsGermanDateFormat());  // the built-in German resources
  EXPECT_FALSE(IsUsDateFormat());
  EXPECT_EQ(BoolToDigit(true), U(u"1"));
  EXPECT_EQ(BoolToJaNein(true), U(u"Ja"));
  EXPECT_EQ(BoolToJaNein(false), U(u"Nein"));
  EXPECT_EQ(BoolToWahrFalsch(false), U(u"Falsch"));
  EXPECT_EQ(NumberWord(1, 2), U(u"eine"));
  EXPECT_EQ(NumberWord(1, 1), U(u"ein"));
  EXPECT_EQ(NumberWord(1, 0), U(u"eins"));
  EXPECT_EQ(NumberWord(0, 0), U(u"null"));
  EXPECT_EQ(NumberWord(12, 0), U(u"zwölf"));
  EXPECT_EQ(NumberWord(13, 0), U(u"13"));
  EXPECT_EQ(NumberWord(-1, 0), U(u"-1"));
  EXPECT_EQ(MonthName(10), U(u"Oktober"));
  EXPECT_EQ(MonthName(11), U(u"November"));
  EXPECT_EQ(MonthName(3), U(u"März"));
  EXPECT_EQ(MonthName(13), U(u"-"));
  EXPECT_EQ(WeekdayNameByIndex(0), U(u"Montag"));
  EXPECT_EQ(WeekdayNameByIndex(6), U(u"Sonntag"));
  EXPECT_EQ(WeekdayNameByIndex(7), U(u"Montag"));
  EXPECT_EQ(WeekdayNameByIndex(8), QString());
  const COleDateTime sunday(2024, 3, 10, 12, 0, 0);
  EXPECT_EQ(GetWeekdayName(sunday), U(u"So"));
  EXPECT_EQ(WeekdayNameOfDate(COleDateTime(2024, 3, 11, 0, 0, 0)), U(u"Montag"));
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_EQ(GetWeekdayName(invalid), QString());
  EXPECT_EQ(WeekdayNameOfDate(invalid), QString());
}

struct DateCase {
  const char16_t* text;
  bool german;
  int year, month, day;  // year 0: invalid expected
};

TEST(TextEncodersTest, ParseDateInput) {
  const COleDateTime now(2026, 12, 13, 20, 45, 10);
  const DateCase cases[] = {
      {u"0503", true, 2026, 3, 5},
      {u"0503", false, 2026, 5, 3},
      {u"050324", true, 2024, 3, 5},
      {u"050300", true, 2026, 3, 5},  // year 00 keeps the current year
      {u"5.3.24", true, 2024, 3, 5},
      {u"5.3.", true, 2026, 3, 5},
      {u"5.13.2024", true, 2024, 12, 5},  // month 13: the current month
      {u"5", true, 2026, 12, 5},
      {u"3/5/2024", false, 2024, 3, 5},
      {u"3/32/24", false, 2024, 3, 13},  // day 32: the current day
      {u"1.2.150", true, 150, 2, 1},
      {u"", true, 0, 0, 0},      // day 0
      {u"", false, 0, 0, 0},     // month 0
      {u"3102", true, 0, 0, 0},  // 31 February
      {u"31.4.", true, 0, 0, 0},
      {u"abc", true, 0, 0, 0},
  };
  for (const DateCase& c : cases) {
    const COleDateTime date = ParseDateInput(U(c.text), c.german, now);
    if (c.year == 0) {
      EXPECT_NE(date.GetStatus(), COleDateTime::valid) << S(U(c.text));
      continue;
    }
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid) << S(U(c.text));
    EXPECT_EQ(date.GetYear(), c.year) << S(U(c.text));
    EXPECT_EQ(date.GetMonth(), c.month) << S(U(c.text));
    EXPECT_EQ(date.GetDay(), c.day) << S(U(c.text));
    EXPECT_EQ(date.GetHour(), 0);
    EXPECT_EQ(date.GetMinute(), 0);
  }
}

TEST(TextEncodersTest, ParseDateInputDaysFromNowKeepTheTime) {
  const COleDateTime now(2026, 12, 28, 20, 45, 10);
  EXPECT_EQ(ParseDateInput(U(u"+7"), true, now), COleDateTime(2027, 1, 4, 20, 45, 10));
  EXPECT_EQ(ParseDateInput(U(u" - 30"), true, now), COleDateTime(2026, 11, 28, 20, 45, 10));
  EXPECT_EQ(ParseDateInput(U(u"+"), true, now), now);
  EXPECT_NE(ParseDateInput(U(u"+999999999"), true, now).GetStatus(), COleDateTime::valid);
  // The one-argument form reads the date-format setting and the clock.
  const COleDateTime today = ParseDateInput(U(u"+0"));
  EXPECT_EQ(today.GetStatus(), COleDateTime::valid);
  const COleDateTime typed = ParseDateInput(U(u"0503"));
  EXPECT_EQ(typed.GetDay(), 5);
  EXPECT_EQ(typed.GetMonth(), 3);
}

TEST(TextEncodersTest, ParseAndNormalizeTimeInput) {
  const COleDateTime now(2026, 12, 13, 20, 45, 10);
  const struct {
    const char16_t* text;
    int hour, minute, second;
  } cases[] = {
      {u"", 20, 45, 10},
      {u"12:30", 12, 30, 0},
      {u"9.15.20", 9, 15, 20},
      {u"7:60:61", 7, 0, 0},
  };
  for (const auto& c : cases) {
    const COleDateTime time = ParseTimeInput(U(c.text), now);
    ASSERT_EQ(time.GetStatus(), COleDateTime::valid) << S(U(c.text));
    EXPECT_EQ(time.GetHour(), c.hour);
    EXPECT_EQ(time.GetMinute(), c.minute);
    EXPECT_EQ(time.GetSecond(), c.second);
  }
  EXPECT_NE(ParseTimeInput(U(u"25:00"), now).GetStatus(), COleDateTime::valid);

  EXPECT_EQ(NormalizeTimeText(U(u"1230")), U(u"12:30"));
  EXPECT_EQ(NormalizeTimeText(U(u"9")), U(u"9:00"));
  EXPECT_EQ(NormalizeTimeText(U(u"9:5")), U(u"9:5"));
  const struct {
    const char16_t* text;
    const char16_t* normal;
  } inputs[] = {{u"", u""},         {u"9:5", u"09:05"},  {u"12:30:15", u"12:30"},
                {u"930", u"09:30"}, {u"1230", u"12:30"}, {u"9", u"09:00"},
                {u"12", u"12:00"},  {u"25:00", u""},     {u"12345", u""},
                {u"ab", u""},       {u":30", u""}};
  for (const auto& c : inputs)
    EXPECT_EQ(NormalizeTimeInput(U(c.text)), U(c.normal)) << S(U(c.text));
}

// The fuzz entry over the folder's corpus (and a few generated inputs):
// its checks trap when a round trip or the tokeniser goes wrong.
TEST(TextEncodersTest, CorpusRunsThroughTheFuzzEntry) {
  const std::filesystem::path corpus = test_support::FolderCorpus("text");
  const size_t files = test_support::ForEachCorpusFile(
      corpus, [](const std::filesystem::path&, const uint8_t* data, size_t size) {
        text_encoders_fuzz_FuzzOne(data, size);
      });
  ASSERT_GT(files, 0u) << corpus;
  // Every pair of a few awkward characters.
  const QByteArray pieces[] = {"\\",  "n", "\r",   "\n", " ",       "#",
                               "20;", "&", "#38;", "\t", "\xc3\xa9"};
  for (const QByteArray& a : pieces) {
    for (const QByteArray& b : pieces) {
      for (const QByteArray& c : pieces) {
        const QByteArray input = a + b + c;
        text_encoders_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(input.constData()),
                                   static_cast<size_t>(input.size()));
      }
    }
  }
}

}  // namespace
