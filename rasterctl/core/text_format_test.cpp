/*
 * Checks a short text, one of 1002 characters that outgrows the stack buffer, and the decimal
 * point of a fraction.
 */
#include "rasterctl/core/text_format.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextFormatTest, ShortAndLongTextsAreWhole) {
  EXPECT_EQ(FormatText("%d x %d pixel", 640, 480), "640 x 480 pixel");
  const std::string long_text(1000, 'a');
  EXPECT_EQ(FormatText("<%s>", long_text.c_str()), "<" + long_text + ">");
  EXPECT_EQ(FormatText("%.2f", 1.5), "1.50");
}
