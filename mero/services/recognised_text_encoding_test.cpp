#include "mero/services/recognised_text_encoding.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(RecognisedTextEncoding, ValidUtf8IsReadAsUtf8AndAnythingElseAsWindows1252) {
  const struct {
    std::string bytes;
    const char* text;  // UTF-8
  } cases[] = {
      {"M\xc3\xbcller \xe2\x82\xac", "Müller €"},
      {"\xef\xbb\xbfM\xc3\xbcller", "Müller"},
      {"\xef\xbb\xbf"
       "ASCII",
       "ASCII"},
      {"M\xfcller \x80", "Müller €"},
      {"M\xc3\xbcller \xfc", "MÃ¼ller ü"},  // one stray byte: Windows-1252
      {"\xc0\xaf", "À¯"},                   // overlong
      {"\xed\xa0\x80", "í\xc2\xa0€"},       // a surrogate
      {"\xf4\x90\x80\x80", "ô\xc2\x90€€"},  // beyond U+10FFFF
      {"Sz\xc5\x91ll\xc5\x91s", "Szőllős"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecodeRecognisedText(c.bytes).toStdString(), c.text) << c.bytes;
  // A sequence cut by the end of what was read is UTF-8 only when the read
  // stopped short of the file's end.
  EXPECT_TRUE(IsUtf8Text("M\xc3\xbcller \xe2\x82", true));
  EXPECT_FALSE(IsUtf8Text("M\xc3\xbcller \xe2\x82", false));
}

TEST(RecognisedTextEncoding, BytesForTheSearch) {
  bool utf8Only = true;
  EXPECT_EQ(RecognisedTextBytes("\xef\xbb\xbfK\xc3\xb6ln \xe2\x82\xac", false, &utf8Only),
            "K\xf6ln \x80");
  EXPECT_FALSE(utf8Only);
  EXPECT_EQ(RecognisedTextBytes("K\xf6ln", false, &utf8Only), "K\xf6ln");
  EXPECT_FALSE(utf8Only);
  EXPECT_EQ(RecognisedTextBytes("\xef\xbb\xbfSz\xc5\x91ll\xc5\x91s", false, &utf8Only),
            "Sz\xc5\x91ll\xc5\x91s");
  EXPECT_TRUE(utf8Only);
}

TEST(RecognisedTextEncoding, ReadsTheFileWithItsLineEnds) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("Seite.TXT"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "\xef\xbb\xbfGr\xc3\xbc\xc3\x9f"
      "e\r\nK\xc3\xb6ln\n\rEnde\r");
  file.close();
  QString text;
  ASSERT_TRUE(ReadRecognisedTextFile(path, text));
  EXPECT_EQ(text, QStringLiteral("Grüße\nKöln\nEnde\n"));
  EXPECT_FALSE(ReadRecognisedTextFile(dir.filePath(QStringLiteral("fehlt.TXT")), text));
}

}  // namespace
