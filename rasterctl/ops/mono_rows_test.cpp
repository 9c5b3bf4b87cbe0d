#include "rasterctl/ops/mono_rows.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"

namespace {

using ops_test::BilevelPattern;
using ops_test::PixelsOf;
using ops_test::TPixels;

// Mirroring a row 10 pixels wide moves pixel 0 to pixel 9 and keeps the
// padding bits out of the picture, for widths on and off byte bounds.
TEST_F(RasterOpsTest, MirrorBitsReversesEachRow) {
  for (int32_t w : {10, 16, 1, 33}) {
    auto r = Make(w, 3, 1, [](int32_t x, int32_t y) { return x == y ? 0u : 255u; });
    // Padding bits black: they must not come into the picture.
    r->LoadRow(0);
    r->FRowBuffer[static_cast<size_t>((w - 1) / 8)] &=
        static_cast<uint8_t>(0xFFu << (8 - (w - 1) % 8 - 1));
    r->StoreRow(0);
    ASSERT_EQ(MonoMirrorBits(*r, {}), 1);
    const TPixels p = PixelsOf(*r);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x)
        EXPECT_EQ(*p.At(x, y) == 0, w - 1 - x == y) << w << ": " << x << "," << y;
  }
}

// Invert complements the pixels; fill gives every row one code; the swap
// of rows keeps each position's row number.
TEST_F(RasterOpsTest, InvertFillAndSwapRows) {
  auto r = Make(21, 9, 1, BilevelPattern);
  const TPixels before = PixelsOf(*r);
  ASSERT_EQ(MonoInvertRows(*r, {}), 1);
  const TPixels inverted = PixelsOf(*r);
  for (size_t i = 0; i < before.Values.size(); ++i)
    ASSERT_EQ(inverted.Values[i], 255 - before.Values[i]);
  MonoSwapRows(*r);
  for (int32_t y = 0; y < 9; ++y) {
    EXPECT_EQ(r->GetRow(y)->RowIndex, y);
    for (int32_t x = 0; x < 21; ++x) ASSERT_EQ(*PixelsOf(*r).At(x, y), *inverted.At(x, 8 - y));
  }
  MonoFillRows(*r, 0);
  EXPECT_EQ(r->CountBlackPixels(), 21 * 9);
  EXPECT_EQ(r->GetRowCompression(4), kCompBitRuns);
  EXPECT_EQ(r->GetRow(4)->Length, r->GetRow(0)->Length);
  MonoFillRows(*r, 255);
  EXPECT_EQ(r->CountBlackPixels(), 0);
}

// A stop request ends the row loops with kRasterCancelled.
TEST_F(RasterOpsTest, RowLoopsStopOnRequest) {
  auto r = Make(16, 12, 1, BilevelPattern);
  const TRasterProgress stop = [](int32_t position, int32_t total, int32_t phase) {
    EXPECT_EQ(total, 12);
    return phase == 1 && position == 4;
  };
  EXPECT_EQ(MonoInvertRows(*r, stop), kRasterCancelled);
  EXPECT_EQ(MonoMirrorBits(*r, stop), kRasterCancelled);
}

}  // namespace
