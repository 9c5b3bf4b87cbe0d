#include "rasterctl/raster/row_cache.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rasterctl/raster/block_transform.h"

namespace {

class RowCacheTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_.RasterSettings.MaxColorMB = 128; }
  TRasterEngine engine_;
};

// Pixels written through the cache reach the stored rows when the cache is
// flushed; reads outside the raster, on other depths and with the cache
// closed give 255 and writes there do nothing.
TEST_F(RowCacheTest, PixelsAndSpansOfBilevelAndGreyRows) {
  for (int32_t bits : {1, 8}) {
    auto r = TCRaster::CreateBlank(engine_, 30, 10, bits, 0, 255, bits == 8);
    r->OpenRowCache(10, false);
    r->SetPixelCached(3, 2, 0);
    r->FillSpan(10, 40, 5, 0);  // clipped to the row
    r->FillSpan(-5, 1, 6, 0);
    r->FillSpan(5, 4, 7, 0);  // X1 < X0: nothing
    r->FillRect(TRect{20, 8, 22, 9}, bits == 1 ? 0 : 7);
    r->SetPixelCached(30, 2, 0);  // outside
    EXPECT_EQ(r->GetPixel(3, 2), 0);
    EXPECT_EQ(r->GetPixel(2, 2), 255);
    EXPECT_EQ(r->GetPixel(-1, 2), 255);
    EXPECT_EQ(r->GetPixel(3, 10), 255);  // a row outside the raster
    // Before the flush the stored rows are as they were.
    EXPECT_EQ(r->CountBlackPixels(), 0);
    r->FlushRowCache();
    EXPECT_EQ(r->FMonoQueue.Capacity, 0);
    EXPECT_EQ(r->CountBlackPixels(), 1 + 20 + 2 + (bits == 1 ? 6 : 0)) << bits;
    EXPECT_EQ(r->GetPixel(3, 2), 255);  // closed
    r->SetPixelCached(4, 2, 0);
    EXPECT_FALSE(r->CacheRow(2));
  }
  auto colour = TCRaster::CreateBlank(engine_, 5, 5, 24, 0, 0);
  colour->OpenRowCache(3, false);
  EXPECT_FALSE(colour->CacheRow(1));
  EXPECT_EQ(colour->GetPixel(1, 1), 255);
}

// The cache keeps at most Capacity rows: the oldest leaves first and is
// stored then; PackBits rows stay PackBits rows.
TEST_F(RowCacheTest, OldestRowLeavesFirst) {
  engine_.RasterSettings.Pack8BitRows = true;
  auto r = TCRaster::CreateBlank(engine_, 16, 10, 8, 0, 9, true);
  ASSERT_EQ(r->GetRowCompression(0), kCompPackBits);
  r->OpenRowCache(3, false);
  for (int32_t y = 0; y < 4; ++y) r->SetPixelCached(y, y, 1);
  EXPECT_EQ(r->FMonoQueue.Items.size(), 3u);
  EXPECT_EQ(r->GetRow(0)->WorkCopy, nullptr);
  EXPECT_EQ(r->GetRowData(0)[0], 1);  // stored when it left
  EXPECT_EQ(r->GetRowData(3)[3], 9);  // still in the cache
  r->FlushRowCache();
  EXPECT_EQ(r->GetRowData(3)[3], 1);
  EXPECT_EQ(r->GetRowCompression(3), kCompPackBits);
  // Opening flushes a cache that holds rows.
  r->OpenRowCache(3, false);
  r->SetPixelCached(5, 5, 2);
  r->OpenRowCacheDefault();
  EXPECT_EQ(r->FMonoQueue.Capacity, 512);
  EXPECT_EQ(r->GetRowData(5)[5], 2);
  r->FlushRowCache();
}

// With ClearRows a row touched for reading comes back blank and writing it
// back replaces its content; without it a row only read keeps its stored
// code untouched.
TEST_F(RowCacheTest, ClearRowsMakesRowsBlank) {
  auto r = TCRaster::CreateBlank(engine_, 20, 4, 1, 0, 0);
  r->OpenRowCache(10, false);
  EXPECT_EQ(r->GetPixel(1, 1), 0);
  const int32_t length = r->GetRow(1)->Length;
  r->FlushRowCache();
  EXPECT_EQ(r->GetRow(1)->Length, length);
  r->OpenRowCache(10, true);
  EXPECT_EQ(r->GetPixel(1, 1), 255);
  r->FlushRowCache();
  EXPECT_EQ(r->CountBlackPixels(), 3 * 20);
}

TEST_F(RowCacheTest, RowBits) {
  auto r = TCRaster::CreateBlank(engine_, 10, 1, 1, 0, 255);
  uint8_t row[4] = {255, 255, 255, 255};
  SetRowBit(*r, 9, row, 0);
  SetRowBit(*r, 10, row, 0);  // beyond the width
  EXPECT_EQ(row[1], 0xBF);
  EXPECT_EQ(GetRowBit(*r, 9, row), 0);
  EXPECT_EQ(GetRowBit(*r, 8, row), 255);
  EXPECT_EQ(GetRowBit(*r, 10, row), 255);
  SetRowBit(*r, 9, row, 255);
  EXPECT_EQ(row[1], 0xFF);
}

// A horizontal segment of 10 positions with black pixels within the
// tolerance at 5 of them covers 50 per cent; a vertical one counts along y.
TEST_F(RowCacheTest, LineCoverage) {
  auto r = TCRaster::CreateBlank(engine_, 40, 20, 1, 0, 255);
  r->OpenRowCache(20, false);
  for (int32_t x = 10; x < 15; ++x) r->SetPixelCached(x, x % 2 ? 6 : 4, 0);
  EXPECT_EQ(LineCoverage(*r, 10, 5, 19, 5, 1), 50);
  EXPECT_EQ(LineCoverage(*r, 19, 5, 10, 5, 1), 0);  // counted from (19, 5) upward
  EXPECT_EQ(LineCoverage(*r, 10, 5, 19, 5, 0), 0);
  EXPECT_EQ(LineCoverage(*r, 11, 0, 11, 9, 0), 10);
  r->FlushRowCache();
}

// The block transform of a cell: element (r, c) is pixel (X + r, Y + c).
TEST_F(RowCacheTest, BlockTransformOfACell) {
  auto r = TCRaster::CreateBlank(engine_, 16, 16, 1, 0, 255);
  r->OpenRowCache(16, false);
  for (int32_t y = 8; y < 16; ++y) r->SetPixelCached(4, y, 0);  // column x = 4
  int32_t coeff[64] = {}, expected[64] = {}, cell[64] = {};
  CachedBlockTransform(*r, coeff, 0, 8, 7);
  for (int32_t c = 0; c < 8; ++c) cell[4 * 8 + c] = 255;  // row r = 4 of the cell
  DctForward8x8(expected, cell, 7);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(coeff[i], expected[i]) << i;
  r->FlushRowCache();
}

}  // namespace
