/*
 * Checks format names at 5 percent tolerance, with A4 in both orientations, and both ends of the
 * size classes.
 */
#include "rasterctl/core/paper_formats.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterUtils, DinFormats) {
  struct Case {
    double w, h;
    const char* name;
  };
  const Case cases[] = {
      {210, 297, "A4"},   {297, 210, "A4"},  {300, 212, "A4"},   {330, 230, "kein DIN"},
      {841, 2500, "A0+"}, {841, 1189, "A0"}, {594, 1400, "A1+"}, {10, 10, "kein DIN"},
  };
  // 330 x 230 misses A4 by 33 + 20 = 53 mm, over the limit of 25.
  for (const auto& c : cases) EXPECT_EQ(DetectDinFormat(c.w, c.h, 5), c.name) << c.w << "x" << c.h;
  EXPECT_EQ(DinSizeClass(210, 297), 4);
  EXPECT_EQ(DinSizeClass(841, 1189), 0);
}

}  // namespace
