#include "rasterctl/raster/block_transform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The table's first row is 256 throughout; T[4][0] = rint(256 cos(pi/4)).
TEST(BlockTransformTest, CosineTable) {
  const auto& t = DctCosTable();
  for (int x = 0; x < 8; ++x) EXPECT_EQ(t[0][x], 256);
  EXPECT_EQ(t[4][0], 181);
  for (int u = 1; u < 8; ++u) {
    int sum = 0;
    for (int x = 0; x < 8; ++x) sum += t[u][x];
    EXPECT_EQ(sum, 0) << u;
  }
}

// All zeros give zeros; all 255 give F[0][0] = 2040 and 0 elsewhere; the
// limit chooses the corner (10 is all of it, -1 writes nothing); the
// distance of a block to itself is 0.
TEST(BlockTransformTest, FlatBlocksAndLimits) {
  int32_t input[64], output[64];
  std::fill_n(input, 64, 0);
  std::fill_n(output, 64, 77);
  DctForward8x8(output, input, 3);
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) EXPECT_EQ(output[u * 8 + v], u <= 3 && v <= 3 ? 0 : 77);
  std::fill_n(input, 64, 255);
  DctForward8x8(output, input, 10);
  EXPECT_EQ(output[0], 2040);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(output[i], 0) << i;
  std::fill_n(output, 64, 5);
  DctForward8x8(output, input, -1);
  EXPECT_EQ(std::count(output, output + 64, 5), 64);
  EXPECT_EQ(DctBlockDistance(output, output, 7), 0);
}

// A bar in the left half: the horizontal frequencies answer, the vertical
// ones do not; the distance sums the corner's differences only.
TEST(BlockTransformTest, BarAndDistance) {
  int32_t bar[64], coeff[64], zero[64];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) bar[y * 8 + x] = x < 4 ? 255 : 0;
  std::fill_n(coeff, 64, 0);
  std::fill_n(zero, 64, 0);
  DctForward8x8(coeff, bar, 7);
  EXPECT_EQ(coeff[0], 1020);
  EXPECT_GT(coeff[1], 0);  // u = 0, v = 1: across the columns
  EXPECT_EQ(coeff[8], 0);  // u = 1, v = 0: down the rows
  EXPECT_EQ(DctBlockDistance(coeff, zero, 0), 1020);
  EXPECT_EQ(DctBlockDistance(coeff, zero, 1), 1020 + coeff[1]);
  EXPECT_EQ(DctBlockDistance(coeff, zero, -1), 0);
}

}  // namespace
