/*
 * Checks both ASCII decoders on short literals that mix whole groups, whitespace, shorthand and an
 * unfinished end.
 */
#include "rasterctl/pdf/pdf_filters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PdfTokens, AsciiDecoders) {
  std::vector<uint8_t> out;
  const std::string hex = "48 65 6c6C 6>";
  ASSERT_TRUE(PdfHexDecode(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), out));
  // The lone 6 before > becomes the high half of a byte, 0x60.
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("Hell\x60", 5));
  // "Man " is 9jqo^; a last group of three characters gives two bytes.
  const std::string a85 = "9jqo^z9jq~>";
  ASSERT_TRUE(PdfAscii85Decode(reinterpret_cast<const uint8_t*>(a85.data()), a85.size(), out));
  // Four bytes from the full group, four from z, two from 9jq.
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "Man ");
  EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 8), std::string(4, '\0'));
  EXPECT_EQ(std::string(out.begin() + 8, out.end()), "Ma");
  const std::string bad = "9jq{o";
  // The brace lies above u, so decoding fails.
  EXPECT_FALSE(PdfAscii85Decode(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), out));
}

}  // namespace
