#include "rasterctl/ops/grey_filters.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

// The filters are not part of this version: they say so (for colour rasters
// too) and change nothing; a grey raster too small to filter is left alone.
TEST_F(RasterOpsTest, GreyFiltersAreNotAvailableAndChangeNothing) {
  auto grey = TCRaster::CreateBlank(engine_, 10, 10, 8, 0, 9, true);
  EXPECT_EQ(GreyMean3(*grey), kRasterNotAvailable);
  EXPECT_EQ(GreyMean5(*grey, 0), kRasterNotAvailable);
  ExpectUnchanged(*grey, 8, 9);
  auto colour = TCRaster::CreateBlank(engine_, 10, 10, 24, 0, 9);
  EXPECT_EQ(GreyMean3(*colour), kRasterNotAvailable);
  EXPECT_EQ(GreyMean5(*colour, 0), kRasterNotAvailable);
  auto two = TCRaster::CreateBlank(engine_, 10, 2, 8, 0, 9, true);
  auto four = TCRaster::CreateBlank(engine_, 10, 4, 8, 0, 9, true);
  EXPECT_EQ(GreyMean3(*two), 1);
  EXPECT_EQ(GreyMean3(*four), kRasterNotAvailable);
  EXPECT_EQ(GreyMean5(*four, 4), 1);
}

}  // namespace
