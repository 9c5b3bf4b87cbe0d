#include "rasterctl/ops/bit_depth.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

// The conversion is not part of this version: it says so and changes
// nothing; a conversion to the depth the raster has is nothing to do.
TEST_F(RasterOpsTest, ChangeBitDepthIsNotAvailableAndChangesNothing) {
  auto grey = TCRaster::CreateBlank(engine_, 10, 10, 8, 0, 9, true);
  EXPECT_EQ(ChangeBitDepth(*grey, 8, false, false, false, {}, nullptr), 1);
  EXPECT_EQ(ChangeBitDepth(*grey, 8, true, false, false, {}, nullptr), 1);   // already grey
  EXPECT_EQ(ChangeBitDepth(*grey, 4, false, false, false, {}, nullptr), 1);  // 4 is taken as 8
  EXPECT_EQ(ChangeBitDepth(*grey, 1, false, false, false, {}, nullptr), kRasterNotAvailable);
  EXPECT_EQ(ChangeBitDepth(*grey, 24, false, false, false, {}, nullptr), kRasterNotAvailable);
  ExpectUnchanged(*grey, 8, 9);
  auto colour = TCRaster::CreateBlank(engine_, 10, 10, 8, 0, 9);
  EXPECT_EQ(ChangeBitDepth(*colour, 8, true, false, false, {}, nullptr), kRasterNotAvailable);
}

}  // namespace
