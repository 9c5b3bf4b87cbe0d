/*
 * Calls WritePcx directly and reads the file's bytes, to check the header, the number of coded
 * lines and the size limit.
 */
#include "rasterctl/writers/pcx_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/save_test_support.h"

using namespace save_test;
namespace {

TEST_F(RasterSaveTest, PcxLinesAndLimits) {
  TRows rows = MakeRows(30, 10, 8, 3);
  auto r = RasterOf(engine_, rows, true, nullptr, 150);
  const std::string path = File("ten.pcx");
  ASSERT_EQ(WritePcx(*r, path), 1);
  const std::vector<uint8_t> f = ReadBytes(path);
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[3], 8);
  EXPECT_EQ(Get(f, 8, 2), 29u);
  EXPECT_EQ(Get(f, 10, 2), 9u);
  EXPECT_EQ(Get(f, 12, 2), 150u);
  EXPECT_EQ(f[65], 1);
  // Thirty bytes are already even, so the line gets no padding.
  EXPECT_EQ(Get(f, 66, 2), 30u);
  ASSERT_GT(f.size(), 769u);
  EXPECT_EQ(f[f.size() - 769], 12);                // the palette follows
  // Only the lines in front of the palette mark are counted.
  EXPECT_EQ(PcxLines(f, 30, f.size() - 769), 10);  // no white lines after the image

  // 70000 columns do not fit into 16 bits, while one bit a pixel and two rows keep the raster
  // small.
  TRows wide = MakeRows(70000, 2, 1, 1);
  auto w = RasterOf(engine_, wide, false, nullptr);
  EXPECT_EQ(WritePcx(*w, File("wide.pcx")), kRasterPcxTooLarge);
  // The refusal has to come before the target is opened.
  EXPECT_FALSE(std::filesystem::exists(File("wide.pcx")));
}

}  // namespace
