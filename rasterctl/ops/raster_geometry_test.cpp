#include "rasterctl/ops/raster_geometry.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::Pattern;
using ops_test::PixelsOf;
using ops_test::TPixels;

// Inverting an 8-bit raster changes no row, only the palette; undoing it
// restores the palette from the step (which saved no rows).
TEST_F(RasterOpsTest, InvertingGreyChangesThePaletteOnly) {
  auto r = Make(12, 5, 8, Pattern);
  const TPixels before = PixelsOf(*r);
  const std::vector<uint8_t> row0(r->GetRowData(0), r->GetRowData(0) + 12);
  TFuncList undo(true);
  EXPECT_EQ(InvertColorRaster(*r, &undo), 1);  // a step without rows
  EXPECT_EQ(undo.GetLastCaption(), "Invertieren");
  EXPECT_EQ(std::vector<uint8_t>(r->GetRowData(0), r->GetRowData(0) + 12), row0);
  EXPECT_EQ(r->GetPalette()[10].rgbRed, 245);
  const TPixels inverted = PixelsOf(*r);
  for (size_t i = 0; i < before.Values.size(); ++i)
    ASSERT_EQ(inverted.Values[i], 255 - before.Values[i]);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(PixelsOf(*r), before);
  EXPECT_EQ(r->GetPalette()[10].rgbRed, 10);
}

// 24 bits: every byte complemented, undone from the saved rows; 1 bit is
// the mono functions' (kRasterInternalError).
TEST_F(RasterOpsTest, InvertingColourComplementsEveryByte) {
  auto r = Make(7, 6, 24, Pattern);
  const TPixels before = PixelsOf(*r);
  TFuncList undo(true);
  EXPECT_EQ(InvertColorRaster(*r, &undo), 2);  // the step's rows in memory
  const TPixels after = PixelsOf(*r);
  for (size_t i = 0; i < before.Values.size(); ++i)
    ASSERT_EQ(after.Values[i], 255 - before.Values[i]);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(PixelsOf(*r), before);
  auto mono = Make(8, 8, 1, ops_test::BilevelPattern);
  EXPECT_EQ(InvertColorRaster(*mono, nullptr), kRasterInternalError);
}

// Mirroring a rectangle of height 5 on the horizontal axis exchanges rows
// Top/Top+4 and Top+1/Top+3, leaves Top+2, and keeps the columns outside.
TEST_F(RasterOpsTest, MirrorOnTheHorizontalAxisInARectangle) {
  for (int32_t bits : {8, 24}) {
    auto r = Make(10, 9, bits, Pattern);
    const TPixels before = PixelsOf(*r);
    const TRect rect{2, 3, 6, 7};
    TFuncList undo(true);
    ASSERT_EQ(MirrorColorHorizontal(*r, &rect, &undo), 1);
    EXPECT_EQ(undo.Last()->OperationCode, 2);
    EXPECT_EQ(undo.GetLastCaption(), "Spiegeln Horizontale Achse");
    const TPixels after = PixelsOf(*r);
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        const bool inside = x >= 2 && x <= 6 && y >= 3 && y <= 7;
        const int32_t sy = inside ? 3 + 7 - y : y;
        for (int32_t c = 0; c < before.Channels; ++c)
          ASSERT_EQ(after.At(x, y)[c], before.At(x, sy)[c]) << x << "," << y;
      }
  }
}

// A 24-bit row A, B, C mirrored on the vertical axis gives C, B, A with the
// bytes of each pixel in their order.
TEST_F(RasterOpsTest, MirrorOnTheVerticalAxisKeepsEachPixelsBytes) {
  auto r = Make(3, 1, 24, [](int32_t x, int32_t) -> uint32_t {
    return 0x010203u * static_cast<uint32_t>(x + 1);
  });
  ASSERT_EQ(MirrorColorVertical(*r, nullptr, nullptr), 1);
  const uint8_t* row = r->GetRowData(0);
  const uint8_t expected[9] = {9, 6, 3, 6, 4, 2, 3, 2, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(row[i], expected[i]) << i;
}

// Clearing with Value 0 fills with the background, with 255 with bytes 255.
TEST_F(RasterOpsTest, ClearRectangleWithBackgroundOrWhite) {
  auto r = Make(10, 10, 8, Pattern);
  r->GetPalette()[0] = RGBQUAD{255, 255, 255, 0};
  r->FInfo->RebuildPalette();
  ASSERT_EQ(r->GetBackgroundIndex(), 0);
  const TRect rect{1, 1, 3, 3};
  TFuncList undo(true);
  ASSERT_EQ(ClearRectColor(*r, &rect, 0, &undo), 1);
  EXPECT_EQ(undo.Last()->OperationCode, 24);
  EXPECT_EQ(undo.GetLastCaption(), "Löschen");
  EXPECT_EQ(r->GetRowData(2)[2], 0);
  EXPECT_EQ(r->GetRowData(2)[4], static_cast<uint8_t>(Pattern(4, 2)));
  ASSERT_EQ(ClearRectColor(*r, &rect, 255, nullptr), 1);
  EXPECT_EQ(r->GetRowData(2)[2], 255);
  auto colour = Make(10, 10, 24, Pattern);
  ASSERT_EQ(ClearRectColor(*colour, nullptr, 0, nullptr), 1);
  EXPECT_EQ(colour->GetRowData(9)[29], 255);
}

// The canvas from (-10, -10) to (W + 9, H + 9): 20 pixels wider and higher,
// the old image at (10, 10), bytes 255 around it; undone to the old size.
TEST_F(RasterOpsTest, CanvasGrowsAroundTheImage) {
  for (int32_t bits : {1, 8, 24}) {
    auto r = Make(13, 7, bits, bits == 1 ? ops_test::BilevelPattern : Pattern);
    const TPixels before = PixelsOf(*r);
    TFuncList undo(true);
    const TRect rect{-10, -10, 13 + 9, 7 + 9};
    ASSERT_EQ(ResizeCanvas(*r, rect, {}, "Rastergröße ändern", &undo), 1);
    ASSERT_EQ(r->GetWidth(), 33);
    ASSERT_EQ(r->GetHeight(), 27);
    for (int32_t y = 0; y < 27; ++y) {
      const uint8_t* row = r->GetRowData(y);
      for (int32_t x = 0; x < 33; ++x) {
        const bool inside = x >= 10 && x < 23 && y >= 10 && y < 17;
        if (bits == 1) {
          const bool white = row[x >> 3] & (0x80 >> (x & 7));
          ASSERT_EQ(white, inside ? *before.At(x - 10, y - 10) == 255 : true) << x << "," << y;
        } else if (!inside) {
          for (int32_t c = 0; c < bits / 8; ++c) ASSERT_EQ(row[x * bits / 8 + c], 255);
        }
      }
    }
    const TPixels after = PixelsOf(*r);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x)
        for (int32_t c = 0; c < before.Channels; ++c)
          ASSERT_EQ(after.At(x + 10, y + 10)[c], before.At(x, y)[c]);
    ASSERT_EQ(undo.Undo(), 1);
    EXPECT_EQ(PixelsOf(*r), before) << bits;
  }
}

// A crop replaces the raster by the rectangle and moves the part raster's
// rectangle with it.
TEST_F(RasterOpsTest, CropKeepsTheRectangle) {
  auto r = Make(20, 15, 24, Pattern);
  const TPixels before = PixelsOf(*r);
  r->FPartRect = TRect{8, 8, 10, 10};
  ASSERT_EQ(CropToRect(*r, TRect{5, 3, 14, 11}), 1);
  EXPECT_TRUE(r->FModified);
  EXPECT_EQ(r->FPartRect.left, 3);
  EXPECT_EQ(r->FPartRect.top, 5);
  const TPixels after = PixelsOf(*r);
  ASSERT_EQ(after.Width, 10);
  ASSERT_EQ(after.Height, 9);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 10; ++x)
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(after.At(x, y)[c], before.At(x + 5, y + 3)[c]);
}

// The operations that write rows in place need the rows in memory
// (kRasterImageTooLarge for a row-file raster, which stays as it was); the
// others give a raster in a row file the same pixels as one in memory.
TEST_F(RasterOpsTest, RowFileRastersGetThePixelsOfMemoryRasters) {
  for (int32_t bits : {8, 24}) {
    auto memory = Make(26, 19, bits, Pattern);
    auto file = InRowFile(*memory, "geometry" + std::to_string(bits));
    const TPixels stored = PixelsOf(*file);
    ASSERT_EQ(stored, PixelsOf(*memory));
    EXPECT_EQ(MirrorColorHorizontal(*file, nullptr, nullptr), kRasterImageTooLarge);
    EXPECT_EQ(MirrorColorVertical(*file, nullptr, nullptr), kRasterImageTooLarge);
    EXPECT_EQ(RotateColor180(*file, nullptr, nullptr), kRasterImageTooLarge);
    EXPECT_EQ(ClearRectColor(*file, nullptr, 0, nullptr), kRasterImageTooLarge);
    if (bits == 24) {
      EXPECT_EQ(InvertColorRaster(*file, nullptr), kRasterImageTooLarge);
    }
    EXPECT_EQ(PixelsOf(*file), stored);
    EXPECT_EQ(file->FStatus, 3);

    TFuncList undo(true);
    if (bits == 8) {
      ASSERT_EQ(InvertColorRaster(*file, &undo), 1);
      ASSERT_EQ(InvertColorRaster(*memory, nullptr), 1);
      EXPECT_EQ(PixelsOf(*file), PixelsOf(*memory));
      ASSERT_EQ(undo.Undo(), 1);
      ASSERT_EQ(InvertColorRaster(*memory, nullptr), 1);
    }
    const TRect canvas{-3, -2, 30, 20};
    ASSERT_EQ(ResizeCanvas(*file, canvas, {}, "", &undo), 1);
    ASSERT_EQ(ResizeCanvas(*memory, canvas, {}, "", nullptr), 1);
    EXPECT_EQ(PixelsOf(*file), PixelsOf(*memory));
    ASSERT_EQ(undo.Undo(), 1);
    EXPECT_EQ(file->FStatus, 3);
    EXPECT_EQ(PixelsOf(*file), stored);
    ASSERT_EQ(CropToRect(*file, TRect{4, 5, 20, 17}), 1);
    auto fresh = Make(26, 19, bits, Pattern);
    ASSERT_EQ(CropToRect(*fresh, TRect{4, 5, 20, 17}), 1);
    EXPECT_EQ(PixelsOf(*file), PixelsOf(*fresh));
  }
}

// The geometry agrees with ImageMagick where the definitions are the same:
// -flip (rows top for bottom), -flop (columns), -rotate 180, -negate, -crop,
// and -extent for a larger canvas on white.
TEST_F(RasterOpsTest, GeometryAgreesWithImageMagick) {
  struct TCase {
    const char* Options;
    std::function<int32_t(TCRaster&)> Ours;
  };
  const std::vector<TCase> cases = {
      {"-flip", [](TCRaster& r) { return MirrorColorHorizontal(r, nullptr, nullptr); }},
      {"-flop", [](TCRaster& r) { return MirrorColorVertical(r, nullptr, nullptr); }},
      {"-rotate 180", [](TCRaster& r) { return RotateColor180(r, nullptr, nullptr); }},
      {"-negate", [](TCRaster& r) { return InvertColorRaster(r, nullptr); }},
      {"-crop 17x9+5+4 +repage",
       [](TCRaster& r) {
         return CropToRect(r, TRect{5, 4, 21, 12});
       }},
      {"-background white -extent 50x40-6-3",
       [](TCRaster& r) {
         return ResizeCanvas(r, TRect{-6, -3, 43, 36}, {}, "", nullptr);
       }},
  };
  for (int32_t bits : {8, 24}) {
    for (const TCase& c : cases) {
      auto r = Make(37, 23, bits, Pattern);
      TPixels theirs;
      if (!Magick(*r, c.Options, theirs)) return;  // the missing tool failed the test
      ASSERT_EQ(c.Ours(*r), 1) << c.Options;
      EXPECT_EQ(PixelsOf(*r), theirs) << c.Options << " " << bits;
    }
  }
}

}  // namespace
