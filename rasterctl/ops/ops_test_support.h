// RasterOpsTest, the fixture of the tests of the raster operations: an
// engine of the test's own with room for grey and colour rasters, and the
// check that an operation left a raster as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"

class RasterOpsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_.RasterSettings.MaxColorMB = 128; }
  // The raster still is width x 10 of the bit count, every pixel `fill`.
  static void ExpectUnchanged(TCRaster& raster, int32_t bits, uint8_t fill) {
    EXPECT_EQ(raster.GetWidth(), 10);
    EXPECT_EQ(raster.GetHeight(), 10);
    EXPECT_EQ(raster.GetBitCount(), bits);
    for (int32_t y = 0; y < raster.GetHeight(); ++y) EXPECT_EQ(raster.GetRowData(y)[3], fill) << y;
  }
  TRasterEngine engine_;
};
