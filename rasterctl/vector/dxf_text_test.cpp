#include "rasterctl/vector/dxf_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DxfText, EncodingForTheWriter) {
  struct TCase {
    const char* Utf8;
    std::string Written;
  };
  const TCase cases[] = {
      {"Küche",
       "K\xFC"
       "che"},
      {"Łódź",
       "\\U+0141\xF3"
       "d\\U+017A"},
      {"€ – „x“", "\x80 \x96 \x84x\x93"},
      {"\xC2\x81 \xC2\x8D", "\\U+0081 \\U+008D"},  // no byte of their own
      {"\U0001F600", "\\U+D83D\\U+DE00"},
      {"plain", "plain"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(DxfEncodeText(c.Utf8), c.Written) << c.Utf8;
    // And back as the reader takes them.
    TDxfTextDecoder decoder;
    decoder.SetCodePage("ANSI_1252");
    EXPECT_EQ(decoder.Decode(c.Written), c.Utf8) << c.Utf8;
  }
}

TEST(DxfText, EscapesAndCuts) {
  EXPECT_EQ(DxfResolveEscapes("a\\U+00e4b"), "aäb");
  EXPECT_EQ(DxfResolveEscapes("\\U+D83D"), "\xEF\xBF\xBD");  // half a pair
  EXPECT_EQ(DxfResolveEscapes("\\U+0000"), "\xEF\xBF\xBD");
  EXPECT_EQ(DxfResolveEscapes("\\U+41"), "\\U+41");
  EXPECT_EQ(DxfResolveEscapes("\\P\\U+"), "\\P\\U+");
  EXPECT_EQ(Utf8Prefix("äöü", 2), "äö");
  EXPECT_EQ(Utf8Prefix("äöü", 5), "äöü");
  // A version of 2007 or later reads UTF-8 whatever the code page says.
  TDxfTextDecoder decoder;
  decoder.SetCodePage("ANSI_1252");
  decoder.SetVersion("AC1024");
  EXPECT_EQ(decoder.Decode("K\xC3\xBC"
                           "che"),
            "Küche");
  EXPECT_EQ(decoder.Decode("K\xFC"
                           "che"),
            "K\xEF\xBF\xBD"
            "che");
  decoder.SetVersion("AC1015");
  EXPECT_EQ(decoder.Decode("K\xFC"
                           "che"),
            "Küche");
  // A code page the converter does not know reads as Windows-1252.
  decoder.SetCodePage("ANSI_99999");
  EXPECT_EQ(decoder.Decode("K\xFC"
                           "che"),
            "Küche");
}

}  // namespace
