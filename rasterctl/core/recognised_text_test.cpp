/*
 * Checks the date splits by digit count, the century limit, the fallback for texts without a
 * usable date, and the look-alike characters.
 */
#include "rasterctl/core/recognised_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterUtils, NormalizeDate) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "abcdefgh" holds three look-alikes (b, e, g), too few for a date, so its eight characters are
  // merely split by dots.
  const Case cases[] = {
      {"3.4.05", "03.04.2005"},
      {"3.4.07", "03.04.1907"},
      {"12.10.1998", "12.10.1998"},
      {"1O.1O.99", "10.10.1999"},
      {"3.4.1998", "03.04.1998"},
      {"12.3.05", "12.03.2005"},
      {"abcdefgh", "ab.cd.efgh"},
      {"x", ""},
      {"123", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeDate(c.in), c.out) << c.in;
}

TEST(RasterUtils, OcrCharacters) {
  EXPECT_EQ(OcrCharToDigit(U'O'), '0');
  EXPECT_EQ(OcrCharToDigit(U'\u00DF'), '8');
  EXPECT_EQ(OcrCharToDigit(U'\\'), '1');
  EXPECT_EQ(OcrCharToDigit(U'x'), '-');
  EXPECT_EQ(DigitsOnly("S\xC3\x9F-lO"), "5810");
}

}  // namespace
