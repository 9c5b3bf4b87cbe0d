#include "rasterctl/ops/vertical_run_table.h"

#include <gtest/gtest.h>

#include <climits>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

using ops_test::PixelsOf;

// The black columns of row 0 of a raster.
std::vector<int32_t> BlackColumns(TCRaster& r, int32_t row) {
  std::vector<int32_t> out;
  const ops_test::TPixels p = PixelsOf(r);
  for (int32_t x = 0; x < p.Width; ++x)
    if (*p.At(x, row) == 0) out.push_back(x);
  return out;
}

// A pixel at position p is painted in column length - 1 - p; positions
// added in decreasing order merge into runs.
TEST_F(RasterOpsTest, RunTablePaintsMirroredColumns) {
  auto target = Make(50, 2, 1, [](int32_t, int32_t) { return 255u; });
  TVertTable table(2, 50);
  ASSERT_EQ(table.Status(), 1);
  EXPECT_FALSE(table.Wide());
  table.AddPixel(*target, 0, 0, 1);
  for (int32_t p = 20; p >= 10; --p) table.AddPixel(*target, 1, p, -1);
  table.FlushAll(*target, 1);
  EXPECT_EQ(BlackColumns(*target, 0), std::vector<int32_t>{49});
  std::vector<int32_t> run;
  for (int32_t x = 29; x <= 39; ++x) run.push_back(x);
  EXPECT_EQ(BlackColumns(*target, 1), run);
}

// Positions added in increasing order do not merge: each is a run of its
// own, so 45 of them are painted in two batches of 20 while adding and the
// last 5 when flushed.
TEST_F(RasterOpsTest, RunTablePaintsInBatchesOfTwenty) {
  auto target = Make(100, 1, 1, [](int32_t, int32_t) { return 255u; });
  TVertTable table(1, 100);
  for (int32_t i = 0; i < 45; ++i) {
    table.AddPixel(*target, 0, 2 * i, 1);
    const size_t painted = static_cast<size_t>((i + 1) / 20 * 20);
    ASSERT_EQ(BlackColumns(*target, 0).size(), painted) << i;
  }
  table.FlushAll(*target, 1);
  const std::vector<int32_t> black = BlackColumns(*target, 0);
  ASSERT_EQ(black.size(), 45u);
  for (int32_t i = 0; i < 45; ++i) EXPECT_EQ(black[static_cast<size_t>(44 - i)], 99 - 2 * i);
}

// Lengths of 65519 and 65520 use 16- and 32-bit entries and paint the same.
TEST_F(RasterOpsTest, RunTableEntryWidthsPaintAlike) {
  for (int32_t length : {65519, 65520}) {
    auto target = Make(length, 1, 1, [](int32_t, int32_t) { return 255u; });
    TVertTable table(1, length);
    ASSERT_EQ(table.Status(), 1);
    EXPECT_EQ(table.Wide(), length == 65520);
    for (int32_t p = length - 1; p >= length - 3; --p) table.AddPixel(*target, 0, p, 1);
    table.AddPixel(*target, 0, 5, 1);
    table.FlushAll(*target, 1);
    EXPECT_EQ(BlackColumns(*target, 0), (std::vector<int32_t>{0, 1, 2, length - 6})) << length;
  }
}

// A table beyond what can be held is refused with kRasterOutOfMemory before
// any allocation, and then adds and paints nothing.
TEST_F(RasterOpsTest, RunTableThatCannotBeHadIsRefused) {
  auto target = Make(10, 1, 1, [](int32_t, int32_t) { return 255u; });
  TVertTable huge(INT32_MAX, 100000);
  EXPECT_EQ(huge.Status(), kRasterOutOfMemory);
  huge.AddPixel(*target, 0, 3, 1);
  huge.FlushAll(*target, 1);
  EXPECT_TRUE(BlackColumns(*target, 0).empty());
  EXPECT_EQ(TVertTable(0, 10).Status(), kRasterOutOfMemory);
}

}  // namespace
