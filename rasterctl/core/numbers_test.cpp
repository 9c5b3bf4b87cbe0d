/*
 * Pins the rounding, row size, smoothing and search routines to exact results, mainly at halves,
 * padding borders and range ends.
 */
#include "rasterctl/core/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(RasterUtils, RoundsHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  EXPECT_EQ(RoundHalfEven(1.5), 2);
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.6), 3);
  EXPECT_EQ(RoundHalfEven(1e20), 2147483647);
}

TEST(RasterUtils, RowBytesAligned) {
  EXPECT_EQ(RowBytesAligned(10, 1, 32), 4);
  // 10 * 24 = 240 bits are padded to 256, which is 32 bytes.
  EXPECT_EQ(RowBytesAligned(10, 24, 32), 32);
  EXPECT_EQ(RowBytesAligned(10, 1, 8), 2);
  EXPECT_EQ(RowBytesAligned(128000, 32, 32), 512000);
}

TEST(RasterUtils, SmoothAndIndexes) {
  TLongArray v = {9, 3, 6, 9, 3, 0};
  SmoothLongArray(v, 0, 5, 3);
  // Means use the old neighbours: index 2 gives (3 + 6 + 9) / 3 = 6.
  EXPECT_EQ(v, (TLongArray{0, 6, 6, 6, 4, 0}));
  TLongArray w = {1, 2};
  SmoothLongArray(w, 0, 1, 0);  // no division by zero
  TDoubleArray d = {5, 2, 2, 7};
  EXPECT_EQ(IndexOfMinReal(d, 0, 3), 1);
  EXPECT_EQ(IndexOfMinReal(TDoubleArray{3e9}, 0, 0), 0);
  EXPECT_EQ(IndexOfMaxInt(TLongArray{1, 8, 8}, 0, 10), 1);
}

}  // namespace
