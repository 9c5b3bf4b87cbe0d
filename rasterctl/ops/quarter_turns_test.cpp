#include "rasterctl/ops/quarter_turns.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::BilevelPattern;
using ops_test::Pattern;
using ops_test::PixelsOf;
using ops_test::TPixels;

// Where a turn puts pixel (x, y) of a w by h raster.
void Turned(bool left, int32_t w, int32_t h, int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
  if (left) {
    tx = y;
    ty = w - 1 - x;
  } else {
    tx = h - 1 - y;
    ty = x;
  }
}

void ExpectTurned(const TPixels& before, const TPixels& after, bool left) {
  ASSERT_EQ(after.Width, before.Height);
  ASSERT_EQ(after.Height, before.Width);
  for (int32_t y = 0; y < before.Height; ++y)
    for (int32_t x = 0; x < before.Width; ++x) {
      int32_t tx = 0, ty = 0;
      Turned(left, before.Width, before.Height, x, y, tx, ty);
      for (int32_t c = 0; c < before.Channels; ++c)
        ASSERT_EQ(after.At(tx, ty)[c], before.At(x, y)[c]) << x << "," << y << " left " << left;
    }
}

// The 3 by 2 raster turned left: source (2, 0) lands at (0, 0), source
// (0, 1) at (1, 2); the result is 2 by 3. The same map for every depth.
TEST_F(RasterOpsTest, LeftTurnOfThreeByTwo) {
  for (int32_t bits : {1, 8, 24}) {
    auto r = Make(3, 2, bits, [bits](int32_t x, int32_t y) -> uint32_t {
      if (bits == 1) return (x + y) % 2 ? 0 : 255;
      return static_cast<uint32_t>(10 * y + x + 1) * (bits == 24 ? 0x010101u : 1u);
    });
    const TPixels before = PixelsOf(*r);
    ASSERT_EQ(RotateRaster90(*r, kTurnLeft, {}, nullptr), 1) << bits;
    const TPixels after = PixelsOf(*r);
    EXPECT_EQ(after.Width, 2);
    EXPECT_EQ(after.Height, 3);
    EXPECT_EQ(after.At(0, 0)[0], before.At(2, 0)[0]) << bits;
    EXPECT_EQ(after.At(1, 2)[0], before.At(0, 1)[0]) << bits;
    ExpectTurned(before, after, true);
  }
}

// Both directions and depths on odd sizes (padding bits, rows of unequal
// byte counts), 16-bit run table entries.
TEST_F(RasterOpsTest, TurnsMapEveryPixel) {
  struct TCase {
    int32_t w, h, bits;
  };
  for (const TCase c : {TCase{37, 21, 1}, TCase{9, 70, 1}, TCase{31, 17, 8}, TCase{13, 29, 24}}) {
    for (bool left : {true, false}) {
      auto r = Make(c.w, c.h, c.bits, c.bits == 1 ? BilevelPattern : Pattern);
      const TPixels before = PixelsOf(*r);
      ASSERT_EQ(RotateRaster90(*r, left ? kTurnLeft : 0, {}, nullptr), 1);
      EXPECT_EQ(r->GetBitCount(), c.bits);
      EXPECT_EQ(r->GetDpi(), 300);
      ExpectTurned(before, PixelsOf(*r), left);
    }
  }
}

// 8-bit rows stored PackBits-coded cannot be written column by column: the
// turn fills whole rows and stores them in the raster's own coding.
TEST_F(RasterOpsTest, TurnOfPackedGreyRows) {
  engine_.RasterSettings.Pack8BitRows = true;
  auto r = Make(40, 23, 8, Pattern);
  ASSERT_EQ(r->GetRowCompression(0), kCompPackBits);
  const TPixels before = PixelsOf(*r);
  ASSERT_EQ(RotateRaster90(*r, 0, {}, nullptr), 1);
  EXPECT_EQ(r->GetRowCompression(0), kCompPackBits);
  ExpectTurned(before, PixelsOf(*r), false);
}

// A turn stopped by the progress routine gives kRasterCancelled and leaves the
// raster as it was; its undo step is dropped.
TEST_F(RasterOpsTest, StoppedTurnLeavesTheRaster) {
  auto r = Make(30, 40, 1, BilevelPattern);
  const TPixels before = PixelsOf(*r);
  TFuncList undo(true);
  int calls = 0;
  const TRasterProgress stop = [&](int32_t, int32_t, int32_t phase) {
    return phase == 1 && ++calls == 5;
  };
  EXPECT_EQ(RotateRaster90(*r, kTurnLeft, stop, &undo), kRasterCancelled);
  EXPECT_EQ(PixelsOf(*r), before);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_FALSE(r->FModified);
}

// Undoing a turn gives the raster its old size back, then its rows.
TEST_F(RasterOpsTest, UndoOfATurn) {
  for (int32_t bits : {1, 24}) {
    auto r = Make(21, 12, bits, bits == 1 ? BilevelPattern : Pattern);
    const TPixels before = PixelsOf(*r);
    TFuncList undo(true);
    ASSERT_EQ(RotateRaster90(*r, 0, {}, &undo), 1);
    EXPECT_EQ(undo.GetLastCaption(), "Drehen 90 Grad rechts");
    EXPECT_TRUE(r->FModified);
    EXPECT_EQ(r->GetWidth(), 12);
    ASSERT_EQ(undo.Undo(), 1);
    EXPECT_EQ(PixelsOf(*r), before) << bits;
    EXPECT_EQ(r->FStatus, 2);
  }
}

// A turned image that may not be held in memory is refused with the blank
// target's status; the raster stays.
TEST_F(RasterOpsTest, TurnBeyondTheMemoryLimitIsRefused) {
  auto r = Make(600, 500, 24, Pattern);
  engine_.RasterSettings.MaxColorMB = 0;
  TFuncList undo(true);
  EXPECT_EQ(RotateRaster90(*r, 0, {}, &undo), kRasterColourTooLarge);
  EXPECT_EQ(r->GetWidth(), 600);
  EXPECT_EQ(undo.Count(), 0);
}

// A raster whose rows live in a row file turns to the same pixels as one in
// memory, and the undo step of it restores the row file's rows.
TEST_F(RasterOpsTest, TurnOfARowFileRasterEqualsTheTurnInMemory) {
  for (int32_t bits : {8, 24}) {
    auto memory = Make(45, 31, bits, Pattern);
    auto file = InRowFile(*memory, "turn" + std::to_string(bits));
    ASSERT_EQ(file->FStatus, 3);
    const TPixels before = PixelsOf(*file);
    EXPECT_EQ(before, PixelsOf(*memory));
    TFuncList undo(true);
    for (bool left : {true, false}) {
      auto m = Make(45, 31, bits, Pattern);
      ASSERT_EQ(RotateRaster90(*m, left ? kTurnLeft : 0, {}, nullptr), 1);
      ASSERT_EQ(RotateRaster90(*file, left ? kTurnLeft : 0, {}, &undo), 1);
      EXPECT_EQ(PixelsOf(*file), PixelsOf(*m)) << bits << " left " << left;
      ASSERT_EQ(undo.Undo(), 1);
      EXPECT_EQ(file->FStatus, 3);
      EXPECT_EQ(PixelsOf(*file), before);
    }
  }
}

// The two copies recognition uses: turned right, and transposed (target row
// x, column y holds source pixel (x, y)); both take the source's name and
// leave the source as it was.
TEST_F(RasterOpsTest, RotatedAndTransposedCopies) {
  auto r = Make(19, 11, 1, BilevelPattern);
  r->SetFileName("/x/plan.tif");
  const TPixels source = PixelsOf(*r);
  std::unique_ptr<TCRaster> right, transposed;
  ASSERT_EQ(CreateRotatedRight(*r, right, {}), 1);
  ASSERT_EQ(CreateTransposed(*r, transposed, {}), 1);
  EXPECT_EQ(PixelsOf(*r), source);
  EXPECT_EQ(right->GetFileName(), "/x/plan.tif");
  EXPECT_EQ(transposed->GetFileName(), "/x/plan.tif");
  ExpectTurned(source, PixelsOf(*right), false);
  const TPixels t = PixelsOf(*transposed);
  ASSERT_EQ(t.Width, 11);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 19; ++x) ASSERT_EQ(*t.At(y, x), *source.At(x, y)) << x << "," << y;
}

// A rectangle turned about its centre: width and height exchange, the old
// rectangle is white where the turned one does not reach.
TEST_F(RasterOpsTest, RectangleTurnedAboutItsCentre) {
  auto r = Make(40, 40, 1, [](int32_t x, int32_t y) -> uint32_t {
    return (x >= 10 && x <= 19 && y >= 16 && y <= 19) || (x == 10 && y == 15) ? 0 : 255;
  });
  const TRect rect{10, 15, 19, 20};  // 10 wide, 6 high, centre (14.5, 17.5)
  TRect turned{};
  TFuncList undo(true);
  ASSERT_EQ(RotateRect90(*r, rect, turned, 0, {}, "Drehen", &undo), 1);
  EXPECT_EQ(turned.left, 12);
  EXPECT_EQ(turned.top, 13);
  EXPECT_EQ(turned.right, 17);
  EXPECT_EQ(turned.bottom, 22);
  EXPECT_EQ(undo.Last()->OperationCode, 4);
  const TPixels after = PixelsOf(*r);
  // Source pixel (rect x, rect y) of the copy lands right-turned.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      bool black = false;
      if (x >= turned.left && x <= turned.right && y >= turned.top && y <= turned.bottom) {
        // Inverse of the right turn of a 10 x 6 copy into 6 x 10.
        const int32_t cx = y - turned.top, cy = 5 - (x - turned.left);
        const int32_t sx = rect.left + cx, sy = rect.top + cy;
        black = (sx >= 10 && sx <= 19 && sy >= 16 && sy <= 19) || (sx == 10 && sy == 15);
      }
      ASSERT_EQ(*after.At(x, y) == 0, black) << x << "," << y;
    }
  auto colour = Make(10, 10, 8, Pattern);
  EXPECT_EQ(RotateRect90(*colour, rect, turned, 0, {}, "", nullptr), kRasterInternalError);
}

// The turns agree with ImageMagick's -rotate 90 (right) and -rotate -90.
TEST_F(RasterOpsTest, TurnsAgreeWithImageMagick) {
  for (int32_t bits : {1, 8, 24}) {
    for (bool left : {true, false}) {
      auto r = Make(53, 34, bits, bits == 1 ? BilevelPattern : Pattern);
      TPixels theirs;
      if (!Magick(*r, left ? "-rotate -90" : "-rotate 90", theirs))
        return;  // the missing tool failed the test
      ASSERT_EQ(RotateRaster90(*r, left ? kTurnLeft : 0, {}, nullptr), 1);
      EXPECT_EQ(PixelsOf(*r), theirs) << bits << " left " << left;
    }
  }
}

}  // namespace
