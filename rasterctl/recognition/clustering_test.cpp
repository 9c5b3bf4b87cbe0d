#include "rasterctl/recognition/clustering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace clustering_test {

TCuts CutsOf(const std::vector<int32_t>& values) {
  TCuts c;
  for (int32_t v : values) c.Add(v);
  return c;
}

std::vector<int32_t> ValuesOf(const TCuts& c) {
  std::vector<int32_t> v;
  for (const TCuts::TOneCut& cut : c.Cuts) v.push_back(cut.Value);
  return v;
}

TEST(ClusterTest, SplitsIntoTheTwoGroupsOfLeastDeviation) {
  TCluster c;
  for (float v : {10.0F, 1.0F, 11.0F, 2.0F}) c.Add(v);
  c.Sort();
  c.Split();
  EXPECT_FLOAT_EQ(c.LowerMean, 1.5F);
  EXPECT_FLOAT_EQ(c.UpperMean, 10.5F);
  // A tie goes to the lower group.
  EXPECT_TRUE(c.IsLower(6));
  EXPECT_FALSE(c.IsLower(6.1));
}

TEST(ClusterTest, NoneOrOneValue) {
  TCluster none;
  none.Split();
  EXPECT_EQ(none.LowerMean, 0);
  EXPECT_EQ(none.UpperMean, 0);
  TCluster one;
  one.Add(4);
  one.Split();
  EXPECT_EQ(one.LowerMean, 4);
  EXPECT_EQ(one.UpperMean, 4);
}

TEST(CutsTest, ResampleFillsOrAveragesTheBins) {
  std::array<uint8_t, 32> bins{};
  CutsOf({1, 2, 3, 4, 5, 6, 7, 8}).Resample(bins);
  // Entry c goes to bin 4c; the empty bins repeat the bin before them.
  for (size_t b = 0; b < 32; ++b) EXPECT_EQ(bins[b], b / 4 + 1) << b;
  std::vector<int32_t> many;
  for (int32_t i = 0; i < 64; ++i) many.push_back(i % 2 == 0 ? 2 : 4);
  CutsOf(many).Resample(bins);
  // Halves round to the even bin: bin 0 takes entries 0 and 1, odd bins
  // one entry, the even ones three.
  EXPECT_EQ(bins[0], 3);
  EXPECT_EQ(bins[1], 2);
  EXPECT_EQ(bins[2], 3);
  std::array<uint8_t, 32> untouched;
  untouched.fill(9);
  TCuts{}.Resample(untouched);
  EXPECT_EQ(untouched[0], 9);
}

TEST(CutsTest, QuantiseScalesFromTheSmallestValue) {
  TCuts c = CutsOf({3, 4, 5, 6, 7, 8, 9, 10, 11});
  c.Quantise(8);
  EXPECT_EQ(ValuesOf(c), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 7}));
  TCuts wide = CutsOf({0, 20, 400});
  wide.Quantise(8);
  EXPECT_EQ(ValuesOf(wide), (std::vector<int32_t>{0, 7, 7}));
}

TEST(CutsTest, Smooth) {
  // With the clamp every value is at most 2.
  TCuts clamped = CutsOf({1, 5, 3, 0});
  clamped.Smooth(true);
  EXPECT_EQ(ValuesOf(clamped), (std::vector<int32_t>{1, 2, 2, 0}));
  // Fewer than three entries: only the ends become 1.
  TCuts two = CutsOf({3, 4});
  two.Smooth(false);
  EXPECT_EQ(ValuesOf(two), (std::vector<int32_t>{1, 1}));
  // A lone peak is evened out, then every inner value is the mean of three
  // work values.
  TCuts peak = CutsOf({2, 2, 6, 2, 2});
  peak.Smooth(false);
  EXPECT_EQ(ValuesOf(peak), (std::vector<int32_t>{1, 2, 2, 2, 1}));
}

TEST(CharBitmapTest, OneThinningPassShortensAOnePixelLine) {
  TCharBitmap b(12, 5);
  for (int32_t x = 2; x <= 9; ++x) b.Set(x, 2, 1);
  const int32_t boundary = ThinPass(b);
  for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(b.Black(x, 2), x >= 3 && x <= 8) << x;
  // All 8 black pixels are boundary pixels: round(8 / 9 * 100).
  EXPECT_EQ(boundary, 89);
}

TEST(CharBitmapTest, ThinningKeepsTheCoreOfAThickStroke) {
  TCharBitmap b(12, 12);
  for (int32_t y = 1; y <= 10; ++y)
    for (int32_t x = 3; x <= 7; ++x) b.Set(x, y, 1);
  ThinPass(b);
  // The inner pixels are no boundary pixels and stay.
  for (int32_t y = 2; y <= 9; ++y)
    for (int32_t x = 4; x <= 6; ++x) EXPECT_TRUE(b.Black(x, y)) << x << "," << y;
}

TEST(CharBitmapTest, RotationTurnsAboutTheCentre) {
  TCharBitmap b(11, 11);
  b.Set(8, 5, 1);  // right of the centre (5, 5)
  TRect box{};
  EXPECT_EQ(RotateBitmap(b, std::numbers::pi / 2, box), 1);
  // A quarter turn with y downwards takes the point below the centre; the
  // gap-closing copies land beside it.
  EXPECT_TRUE(b.Black(5, 8));
  EXPECT_EQ(box.top, 8);
  EXPECT_GE(box.bottom, 8);
  TCharBitmap empty(4, 4);
  RotateBitmap(empty, 1.0, box);
  EXPECT_EQ(box.left, 65535);
  EXPECT_EQ(box.right, -1);
}

}  // namespace clustering_test
