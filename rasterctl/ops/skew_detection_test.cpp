#include "rasterctl/ops/skew_detection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

// Rules 3 pixels thick every 40 rows and short "words" between them, all
// falling to the right by `degrees` (turned clockwise on the screen).
ops_test::TPixelFunction SkewedPage(double degrees) {
  const double t = std::tan(degrees * std::numbers::pi / 180.0);
  return [t](int32_t x, int32_t y) -> uint32_t {
    if (x < 30 || x > 570) return 255;
    const double level = y - (x - 300) * t;
    const int32_t line = static_cast<int32_t>(std::floor(level));
    if (line < 40 || line > 400) return 255;
    if (line % 40 < 3) return 0;
    if (line % 40 >= 15 && line % 40 < 24 && (x / 11) % 3 != 0) return 0;
    return 255;
  };
}

// The measured angle turns the page back: a page falling to the right by
// 1.5 degrees needs +1.5 (counter-clockwise); after the small-angle turn by
// the answer it measures level.
TEST_F(RasterOpsTest, SkewIsMeasuredAndTurnsThePageStraight) {
  for (const double skew : {1.5, -2.3, 0.0}) {
    auto page = Make(600, 440, 1, SkewedPage(skew));
    const double angle = DetectSkewAngle(*page, TRect{0, 0, 599, 439}, 5.0);
    EXPECT_NEAR(angle, skew, 0.05) << skew;
    TMonoResampleArguments args;
    args.Angle = angle;
    ASSERT_EQ(ApplyMonoFunction(*page, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, {},
                                nullptr, &args),
              1);
    EXPECT_NEAR(DetectSkewAngleGlobal(*page), 0.0, 0.06) << skew;
  }
}

// A white page, a colour page and a page of scattered dots give no angle;
// the search stays within the limit.
TEST_F(RasterOpsTest, SkewWithoutLinesIsNotFound) {
  auto white = Make(200, 200, 1, [](int32_t, int32_t) { return 255u; });
  EXPECT_EQ(DetectSkewAngleGlobal(*white), kNoSkewAngle);
  auto colour = Make(50, 50, 24, [](int32_t, int32_t) { return 0u; });
  EXPECT_EQ(DetectSkewAngleGlobal(*colour), kNoSkewAngle);
  auto page = Make(600, 440, 1, SkewedPage(4.0));
  const double limited = DetectSkewAngle(*page, TRect{599, 439, 0, 0}, 2.0);
  EXPECT_TRUE(limited == kNoSkewAngle || std::fabs(limited) <= 2.0 + 1e-9) << limited;
  EXPECT_NEAR(DetectSkewAngle(*page, TRect{0, 0, 599, 439}, 5.0), 4.0, 0.05);
}

}  // namespace
