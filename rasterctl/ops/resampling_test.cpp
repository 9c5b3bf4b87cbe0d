#include "rasterctl/ops/resampling.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

// The resampling is not part of this version: it says so and changes
// nothing; scaling by 1 and turning by 0 are nothing to do.
TEST_F(RasterOpsTest, RotateOrScaleIsNotAvailableAndChangesNothing) {
  auto grey = TCRaster::CreateBlank(engine_, 10, 10, 8, 0, 9, true);
  EXPECT_EQ(RotateOrScaleRaster(*grey, 3, {}, 1.0, 1.0, 0, {}, nullptr), 1);
  EXPECT_EQ(RotateOrScaleRaster(*grey, 0, {}, 2.0, 2.0, 0, {}, nullptr), 1);
  EXPECT_EQ(RotateOrScaleRaster(*grey, 3, {}, 2.0, 2.0, 0, {}, nullptr), kRasterNotAvailable);
  EXPECT_EQ(RotateOrScaleRaster(*grey, 0, {}, 1.0, 1.0, 30, {}, nullptr), kRasterNotAvailable);
  ExpectUnchanged(*grey, 8, 9);
}

}  // namespace
