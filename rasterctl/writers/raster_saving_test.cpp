#include "rasterctl/writers/raster_saving.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/save_test_support.h"

using namespace save_test;
namespace {

TEST_F(RasterSaveTest, SaveAsRectangleWritesThatRegion) {
  TRows rows = MakeRows(64, 40, 8, 9);
  auto r = RasterOf(engine_, rows, true, nullptr);
  // Normalised and limited to the raster: columns 10..63, rows 5..19.
  const TRect rect{100, 19, 10, 5};
  const std::string path = File("region.tif");
  ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, kCompNone, &rect, nullptr), 1);
  TRows part;
  part.Width = 54;
  part.Height = 15;
  part.BitCount = 8;
  part.Stride = 56;
  part.Bits.assign(part.Stride * 15, 0);
  for (int y = 0; y < 15; ++y) std::memcpy(&part.Bits[part.Stride * y], rows.At(y + 5) + 10, 54);
  CheckPage(path, 0, part, 1);
}

TEST_F(RasterSaveTest, WriteFailureKeepsTheOldFile) {
  struct {
    const char* Name;
    int32_t Format, Bits;
  } cases[] = {
      {"full.bmp", kSignatureBmp, 24},
      {"full.pcx", kSignaturePcx, 24},
      {"full.tif", kSignatureTiff, 24},
      {"full1.bmp", kSignatureBmp, 1},
  };
  for (const auto& c : cases) {
    const std::string path = File(c.Name);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(path, old);
    TRows rows = MakeRows(c.Bits == 1 ? 4000 : 400, 400, c.Bits, 1);
    auto r = RasterOf(engine_, rows, false, nullptr);
    {
      TFileSizeLimit limit(20000);
      EXPECT_EQ(SaveAs(*r, path, c.Format, kCompNone, nullptr, nullptr), kRasterDiskFull) << c.Name;
    }
    EXPECT_EQ(ReadBytes(path), old) << c.Name;
  }
}

}  // namespace
