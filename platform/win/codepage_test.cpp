/*
 * Checks the code page conversions in both directions, from single characters up to whole strings,
 * and the UTF-8 decoder and encoder below them. Loops over all 256 byte values cover the table and
 * the strict variant, while small case tables pin chosen characters, lossy text and malformed
 * sequences. The tests share no state and can run in any order.
 */
#include "platform/win/codepage.h"

#include <gtest/gtest.h>

#include <string>

TEST(Codepage, EveryByteMapsToUnicodeAndBack) {
  int undefined = 0;
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = Cp1252ToUnicode(static_cast<unsigned char>(b));
    unsigned char back = 0;
    ASSERT_TRUE(UnicodeToCp1252(ch, back)) << "byte " << b;
    EXPECT_EQ(back, b);
    // The range check matters because every byte outside 0x80..0x9F equals its code point and
    // would be counted as well.
    if (ch == b && b >= 0x80 && b <= 0x9F) ++undefined;
  }
  // The five bytes without a character map to the C1 control of their value.
  EXPECT_EQ(undefined, 5);
  for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Cp1252ToUnicode(b), b);
}

TEST(Codepage, HighCharactersOfTheCodePage) {
  struct Case {
    unsigned char byte;
    char32_t ch;
  };
  const Case cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D},
                        {0x96, 0x2013}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xC4, 0x00C4},
                        {0xDF, 0x00DF}, {0xFC, 0x00FC}, {0xFF, 0x00FF}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<char32_t>(Cp1252ToUnicode(c.byte)), c.ch) << int(c.byte);
    unsigned char back = 0;
    EXPECT_TRUE(UnicodeToCp1252(c.ch, back));
    EXPECT_EQ(back, c.byte);
  }
}

// The string includes the zero byte, so the conversions have to go by length and not stop at a
// terminator.
TEST(Codepage, AllBytesRoundTripThroughUtf8) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  const std::string utf8 = Cp1252ToUtf8(bytes);
  bool lossless = false;
  EXPECT_EQ(Utf8ToCp1252(utf8, &lossless), bytes);
  EXPECT_TRUE(lossless);
  EXPECT_TRUE(IsCp1252Text(utf8));
}

TEST(Codepage, GermanTextConverts) {
  const std::string utf8 = "Größe: 5 € – „Müller“";
  bool lossless = false;
  const std::string bytes = Utf8ToCp1252(utf8, &lossless);
  EXPECT_TRUE(lossless);
  // The literal is split after \xDF because a hex escape takes in all hex digits that follow, and
  // the 'e' would be one.
  EXPECT_EQ(bytes,
            "Gr\xF6\xDF"
            "e: 5 \x80 \x96 \x84M\xFCller\x93");
  EXPECT_EQ(Cp1252ToUtf8(bytes), utf8);
}

TEST(Codepage, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* bytes;
  };
  const Case cases[] = {
      {"\xCE\xB1", "?"},  // Greek alpha
      {"a\xE4\xB8\xAD"
       "b",
       "a?b"},                    // CJK
      {"\xF0\x9F\x98\x80", "?"},  // emoji (4 bytes, one character)
      {"\xC2\x81", "\x81"},       // the C1 control that stands for byte 0x81
  };
  for (const Case& c : cases) {
    bool lossless = true;
    EXPECT_EQ(Utf8ToCp1252(c.utf8, &lossless), c.bytes) << c.utf8;
    // The expected flag is derived from the expected bytes: "?" and "a?b" are the lossy results
    // here. A new lossy row with another result needs this condition extended.
    EXPECT_EQ(lossless, std::string(c.bytes) != "?" && std::string(c.bytes) != "a?b");
    EXPECT_EQ(IsCp1252Text(c.utf8), lossless);
  }
  // A C1 control that Windows-1252 replaced by a character has no byte.
  unsigned char b = 0;
  // U+0080 is outside the directly mapped ranges and absent from the table, whose slot for byte
  // 0x80 holds U+20AC.
  EXPECT_FALSE(UnicodeToCp1252(0x80, b));
  EXPECT_FALSE(UnicodeToCp1252(0x9F, b));
}

TEST(Codepage, MalformedUtf8BecomesQuestionMarks) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a?b"},                       // a byte that never starts a sequence
      {"\xC3", "?"},                 // cut short at the end
      {"\xC3(", "?("},               // continuation missing
      {"\xE2\x82", "??"},            // three-byte sequence cut short
      {"\xC0\xAF", "??"},            // overlong "/"
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\x80x", "?x"},               // a lone continuation byte
  };
  for (const Case& c : cases) {
    // Starts as true so that the check below passes only if the call really clears it.
    bool lossless = true;
    // Each rejected lead costs one byte and one '?'. ED A0 80 decodes to the surrogate 0xD800, so
    // ED is skipped alone, then A0 and 80 fail as lone continuation bytes: three in all.
    EXPECT_EQ(Utf8ToCp1252(c.utf8, &lossless), c.bytes);
    EXPECT_FALSE(lossless);
  }
}

TEST(Codepage, DecodeUtf8StepsOverEachCharacter) {
  // Characters of one, two, three and four bytes in turn, so pos goes 0, 1, 3, 6, 10.
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
  size_t pos = 0;
  EXPECT_EQ(DecodeUtf8(text, pos), U'a');
  EXPECT_EQ(DecodeUtf8(text, pos), U'ä');
  EXPECT_EQ(DecodeUtf8(text, pos), U'€');
  EXPECT_EQ(DecodeUtf8(text, pos), char32_t{0x1F600});
  EXPECT_EQ(pos, text.size());

  std::string out;
  for (const char32_t ch : {U'a', U'ä', U'€', char32_t{0x1F600}}) AppendUtf8(out, ch);
  EXPECT_EQ(out, text);
}

TEST(Codepage, StrictFormHasNoByteForTheUndefinedOnes) {
  for (int b = 0; b < 256; ++b) {
    const char16_t ch = Cp1252ToUnicode(static_cast<unsigned char>(b));
    unsigned char back = 0;
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    // Byte 0x81 gives U+0081, which the strict form refuses, while 0x80 gives U+20AC and still
    // comes back as 0x80.
    EXPECT_EQ(UnicodeToCp1252Strict(ch, back), !undefined) << "byte " << b;
    if (!undefined) {
      EXPECT_EQ(back, b);
    }
  }
  unsigned char byte = 0;
  EXPECT_FALSE(UnicodeToCp1252Strict(0x03BB, byte));  // Greek lambda
}
