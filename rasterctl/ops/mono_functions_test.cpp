#include "rasterctl/ops/mono_functions.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::BilevelPattern;
using ops_test::PixelsOf;
using ops_test::TPixels;

using TPoints = std::set<std::pair<int32_t, int32_t>>;

// A bilevel raster with exactly the listed pixels black.
std::unique_ptr<TCRaster> WithBlack(TRasterEngine& engine, int32_t w, int32_t h,
                                    const TPoints& black) {
  return ops_test::MakeRaster(engine, w, h, 1, [&black](int32_t x, int32_t y) {
    return black.count({x, y}) ? 0u : 255u;
  });
}

TPoints BlackOf(TCRaster& r) {
  TPoints out;
  const TPixels p = PixelsOf(r);
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x)
      if (*p.At(x, y) == 0) out.insert({x, y});
  return out;
}

TPoints Square(int32_t x0, int32_t y0, int32_t side) {
  TPoints out;
  for (int32_t y = y0; y < y0 + side; ++y)
    for (int32_t x = x0; x < x0 + side; ++x) out.insert({x, y});
  return out;
}

int32_t Apply(TCRaster& r, int32_t code, int32_t value, int32_t flags, const TRect* rect = nullptr,
              TFuncList* undo = nullptr, const TRasterProgress& progress = {}) {
  return ApplyMonoFunction(r, code, value, flags, rect, nullptr, nullptr, progress, "Test", undo);
}

// Code 1 on a rectangle narrower than 8 pixels fails with
// kRasterRectTooSmall and leaves the raster and the undo list as they were;
// 8 by 8 fills.
TEST_F(RasterOpsTest, FillOfARectangleNeedsEightByEight) {
  auto r = WithBlack(engine_, 20, 20, {});
  TFuncList undo(true);
  const TRect narrow{2, 2, 8, 12};
  EXPECT_EQ(Apply(*r, kMonoFill, 0, 0, &narrow, &undo), kRasterRectTooSmall);
  EXPECT_TRUE(BlackOf(*r).empty());
  EXPECT_EQ(undo.Count(), 0);
  const TRect eight{2, 2, 9, 9};
  EXPECT_EQ(Apply(*r, kMonoFill, 0, 0, &eight, &undo), 1);
  EXPECT_EQ(BlackOf(*r), Square(2, 2, 8));
  EXPECT_EQ(undo.GetLastCaption(), "Test");
  EXPECT_EQ(undo.Last()->OperationCode, kMonoFill);
  EXPECT_EQ(Apply(*r, kMonoFill, 255, 0), 1);
  EXPECT_TRUE(BlackOf(*r).empty());
}

// One erosion step takes a 3 by 3 square to its centre; a square at the
// border is not eaten from the border side; one dilation grows a pixel to 3
// by 3.
TEST_F(RasterOpsTest, ErosionAndDilationByOneStep) {
  auto r = WithBlack(engine_, 12, 12, Square(4, 4, 3));
  ASSERT_EQ(Apply(*r, kMonoErodeDilate, 1, 0), 1);
  EXPECT_EQ(BlackOf(*r), (TPoints{{5, 5}}));
  auto corner = WithBlack(engine_, 12, 12, Square(0, 0, 3));
  ASSERT_EQ(Apply(*corner, kMonoErodeDilate, 1, 0), 1);
  EXPECT_EQ(BlackOf(*corner), Square(0, 0, 2));
  auto dot = WithBlack(engine_, 12, 12, {{11, 5}});
  ASSERT_EQ(Apply(*dot, kMonoErodeDilate, 1 << 16, 0), 1);
  EXPECT_EQ(BlackOf(*dot), (TPoints{{10, 4}, {11, 4}, {10, 5}, {11, 5}, {10, 6}, {11, 6}}));
  EXPECT_GT(dot->FFilterRatio, 0);
}

// "Filtern grob" (Value 2 << 16 | 1, Flags 1) is four steps: erosion 1,
// dilation 2, erosion 1; a lone pixel goes, a 5 by 5 square stays.
TEST_F(RasterOpsTest, CoarseFilterRunsFourSteps) {
  TPoints black = Square(3, 3, 5);
  black.insert({14, 14});
  auto r = WithBlack(engine_, 20, 20, black);
  int32_t total = 0, last = 0;
  const TRasterProgress progress = [&](int32_t position, int32_t t, int32_t phase) {
    if (phase == 1) {
      total = t;
      last = position;
    }
    return false;
  };
  ASSERT_EQ(Apply(*r, kMonoErodeDilate, (2 << 16) | 1, 1, nullptr, nullptr, progress), 1);
  EXPECT_EQ(total, 4 * 20);
  EXPECT_EQ(last, 4 * 20);
  EXPECT_EQ(BlackOf(*r), Square(3, 3, 5));
}

// Code 10 with Value 1 on a filled 5 by 5 square leaves its outer ring of 16
// pixels black and the inner 3 by 3 white.
TEST_F(RasterOpsTest, ContoursOfASquare) {
  auto r = WithBlack(engine_, 15, 15, Square(5, 5, 5));
  ASSERT_EQ(Apply(*r, kMonoContours, 1, 0), 1);
  TPoints ring = Square(5, 5, 5);
  for (const auto& p : Square(6, 6, 3)) ring.erase(p);
  EXPECT_EQ(ring.size(), 16u);
  EXPECT_EQ(BlackOf(*r), ring);
  EXPECT_EQ(r->FUndo->Count(), 0);
}

// The raster's own UndoCombine after one erosion leaves the square's
// one-pixel outline black.
TEST_F(RasterOpsTest, UndoCombineAfterAnErosion) {
  auto r = WithBlack(engine_, 15, 15, Square(4, 4, 4));
  ASSERT_GT(r->SaveUndoAll(), 0);
  ASSERT_EQ(ErodeDilate(*r, 1, 0, {}), 1);
  ASSERT_EQ(r->UndoCombine(), 1);
  TPoints outline = Square(4, 4, 4);
  for (const auto& p : Square(5, 5, 2)) outline.erase(p);
  EXPECT_EQ(BlackOf(*r), outline);
}

// Code 15 closes a white pixel between black above and below, and one
// between black left and right; a white pixel with white above stays. Left
// and right of the row count as white, above the first row and below the
// last as black.
TEST_F(RasterOpsTest, CloseGapsOfOnePixel) {
  auto r = WithBlack(engine_, 16, 8, {{2, 3}, {2, 5}, {6, 4}, {8, 4}, {12, 5}});
  ASSERT_EQ(Apply(*r, kMonoCloseGaps, 0, 0), 1);
  const TPoints black = BlackOf(*r);
  EXPECT_TRUE(black.count({2, 4}));
  EXPECT_TRUE(black.count({7, 4}));
  EXPECT_FALSE(black.count({12, 4}));
  EXPECT_FALSE(black.count({12, 6}));
  EXPECT_EQ(black.size(), 7u);
  auto edge = WithBlack(engine_, 9, 5, {{1, 2}, {7, 2}, {4, 1}});
  ASSERT_EQ(CloseGaps(*edge, {}), 1);
  EXPECT_EQ(BlackOf(*edge), (TPoints{{1, 2}, {7, 2}, {4, 1}, {4, 0}}));
}

// The fine filter fills a white one-pixel notch whose lower row and left and
// right neighbours are black, and takes off a lone pixel.
TEST_F(RasterOpsTest, FineFilterFillsANotch) {
  TPoints black = Square(2, 5, 7);
  for (int32_t x = 2; x < 9; ++x) black.insert({x, 4});
  black.erase({5, 4});  // the notch in the top edge
  black.insert({14, 1});
  auto r = WithBlack(engine_, 20, 14, black);
  ASSERT_EQ(Apply(*r, kMonoFilterFine, 0, 0), 1);
  const TPoints after = BlackOf(*r);
  EXPECT_TRUE(after.count({5, 4}));
  EXPECT_FALSE(after.count({14, 1}));
  EXPECT_TRUE(after.count({5, 8}));
}

// A one-pixel bridge between two shapes is kept by the fine filter.
TEST_F(RasterOpsTest, FineFilterKeepsBridges) {
  TPoints black = Square(2, 2, 4);
  for (const auto& p : Square(2, 7, 4)) black.insert(p);
  black.insert({3, 6});
  auto r = WithBlack(engine_, 12, 14, black);
  ASSERT_EQ(FilterFine(*r, {}), 1);
  EXPECT_TRUE(BlackOf(*r).count({3, 6}));
}

// A failed function on a rectangle leaves the raster as it was and drops the
// undo step; a failed whole-raster function is restored from its step.
TEST_F(RasterOpsTest, FailedFunctionsLeaveTheRaster) {
  auto r = ops_test::MakeRaster(engine_, 40, 30, 1, BilevelPattern);
  const TPixels before = PixelsOf(*r);
  TFuncList undo(true);
  ASSERT_EQ(Apply(*r, kMonoInvert, 0, 0, nullptr, &undo), 1);
  const TPixels inverted = PixelsOf(*r);
  const TRect rect{3, 3, 30, 25};
  const TRasterProgress stop = [](int32_t, int32_t, int32_t phase) { return phase == 1; };
  EXPECT_EQ(Apply(*r, kMonoFilterFine, 0, 0, &rect, &undo, stop), kRasterCancelled);
  EXPECT_EQ(PixelsOf(*r), inverted);
  EXPECT_EQ(undo.Count(), 1);
  EXPECT_EQ(Apply(*r, kMonoErodeDilate, 3, 0, nullptr, &undo, stop), kRasterCancelled);
  EXPECT_EQ(PixelsOf(*r), inverted);
  EXPECT_EQ(undo.Count(), 1);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(PixelsOf(*r), before);
}

// On a rectangle the function changes only the rectangle; with a polygon
// only the polygon's inside.
TEST_F(RasterOpsTest, FunctionsOnARectangleAndAPolygon) {
  auto r = ops_test::MakeRaster(engine_, 40, 30, 1, BilevelPattern);
  const TPixels before = PixelsOf(*r);
  const TRect rect{10, 5, 29, 24};
  ASSERT_EQ(Apply(*r, kMonoInvert, 0, 0, &rect), 1);
  TPixels p = PixelsOf(*r);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x <= 29 && y >= 5 && y <= 24;
      ASSERT_EQ(*p.At(x, y), inside ? 255 - *before.At(x, y) : *before.At(x, y)) << x << "," << y;
    }
  // A triangle (10, 5), (29, 5), (10, 24) inside the rectangle: its corners
  // as outline pixels (joined into its outline), its edges as segments.
  auto t = ops_test::MakeRaster(engine_, 40, 30, 1, BilevelPattern);
  TRectList outline, edges;
  for (const TRect& c :
       {TRect{10, 5, 10, 5}, TRect{29, 5, 29, 5}, TRect{10, 24, 10, 24}, TRect{10, 5, 10, 5}})
    outline.AddRect(c);
  edges.AddRect(TRect{10, 5, 29, 5});
  edges.AddRect(TRect{29, 5, 10, 24});
  edges.AddRect(TRect{10, 24, 10, 5});
  ASSERT_EQ(ApplyMonoFunction(*t, kMonoInvert, 0, 0, &rect, &outline, &edges, {}, "", nullptr), 1);
  p = PixelsOf(*t);
  // Well inside the triangle the pixels are inverted, outside the rectangle
  // and beyond the slanted edge they are not.
  EXPECT_EQ(*p.At(12, 8), 255 - *before.At(12, 8));
  EXPECT_EQ(*p.At(2, 2), *before.At(2, 2));
  EXPECT_EQ(*p.At(28, 23), *before.At(28, 23));
}

// Codes that need recognition answer its stand-in (not available) and
// change nothing; codes 4, 5 and above 15 do nothing; other depths are
// refused.
TEST_F(RasterOpsTest, CodesWithoutAFunctionOfTheirOwn) {
  auto r = ops_test::MakeRaster(engine_, 24, 16, 1, BilevelPattern);
  const TPixels before = PixelsOf(*r);
  TFuncList undo(true);
  for (int32_t code : {kMonoRemoveSpots, kMonoComponentFill, kMonoComponentType14}) {
    EXPECT_EQ(Apply(*r, code, 10, 0, nullptr, &undo), kRasterNotAvailable) << code;
    EXPECT_EQ(undo.Count(), 0) << code;
  }
  // The resampling codes without their arguments.
  for (int32_t code : {kMonoSmallAngle, kMonoHelmert})
    EXPECT_EQ(Apply(*r, code, 10, 0, nullptr, &undo), kRasterInternalError) << code;
  for (int32_t code : {4, 5, 16, 99}) EXPECT_EQ(Apply(*r, code, 0, 0), 1) << code;
  EXPECT_EQ(PixelsOf(*r), before);
  auto grey = Make(10, 10, 8, ops_test::Pattern);
  EXPECT_EQ(Apply(*grey, kMonoInvert, 0, 0), kRasterInternalError);
}

// Recognition's passes, once installed, are what codes 11, 13 and 14 call,
// with the sizes and flags the codes pass.
TEST_F(RasterOpsTest, RecognitionPassesGetTheirArguments) {
  struct TRecorder : TRecognitionStandIn {
    int32_t RemoveSmallComponents(TCRaster&, int32_t size, int32_t, int32_t colour,
                                  const TRasterProgress&) override {
      calls.push_back({11, size, colour});
      return 1;
    }
    int32_t RemoveComponentsMarked(TCRaster&, int32_t size, bool white, bool colour, bool eroded,
                                   const TRasterProgress&) override {
      calls.push_back({13, size, (white ? 1 : 0) | (colour ? 2 : 0) | (eroded ? 4 : 0)});
      return 1;
    }
    int32_t FillComponentHulls(TCRaster&, int32_t size, int32_t, int32_t colour,
                               const TRasterProgress&) override {
      calls.push_back({14, size, colour});
      return 1;
    }
    std::vector<std::vector<int32_t>> calls;
  } recorder;
  SetRecognitionPasses(engine_, &recorder);
  auto r = ops_test::MakeRaster(engine_, 24, 16, 1, BilevelPattern);
  EXPECT_EQ(Apply(*r, kMonoRemoveSpots, 12, 255), 1);
  EXPECT_EQ(Apply(*r, kMonoComponentFill, 7, 0x207), 1);
  EXPECT_EQ(Apply(*r, kMonoComponentType14, 9, 0x1FF), 1);
  // Bits 9 and up alone make the colour too.
  EXPECT_EQ(Apply(*r, kMonoComponentFill, 5, 0x200), 1);
  SetRecognitionPasses(engine_, nullptr);
  ASSERT_EQ(recorder.calls.size(), 4u);
  EXPECT_EQ(recorder.calls[0], (std::vector<int32_t>{11, 12, 255}));
  EXPECT_EQ(recorder.calls[1], (std::vector<int32_t>{13, 7, 1 | 2 | 4}));
  EXPECT_EQ(recorder.calls[2], (std::vector<int32_t>{14, 9, 255}));
  EXPECT_EQ(recorder.calls[3], (std::vector<int32_t>{13, 5, 2}));
}

// ErodeDilateAndMask whitens the raster where the morphed work raster is
// black; IntersectBlack keeps black only where both are black.
TEST_F(RasterOpsTest, MaskAndIntersection) {
  auto r = WithBlack(engine_, 16, 16, Square(0, 0, 16));
  auto work = WithBlack(engine_, 16, 16, {{8, 8}});
  ASSERT_EQ(ErodeDilateAndMask(*r, *work, 0, 1), 1);
  EXPECT_EQ(BlackOf(*r).size(), 256u - 9u);
  EXPECT_FALSE(BlackOf(*r).count({7, 9}));
  auto other = WithBlack(engine_, 16, 16, Square(0, 0, 4));
  ASSERT_EQ(IntersectBlack(*r, *other, {}), 1);
  EXPECT_EQ(BlackOf(*r), Square(0, 0, 4));
}

// Erosion and dilation agree with ImageMagick's morphology with a 3 by 3
// square: our erosion takes black shapes back, which is ImageMagick's
// Dilate of the white (its morphology works on the bright values); at the
// border both leave the picture alone (ImageMagick by its edge pixels).
TEST_F(RasterOpsTest, ErosionAndDilationAgreeWithImageMagick) {
  for (bool erode : {true, false}) {
    auto r = ops_test::MakeRaster(engine_, 67, 45, 1, BilevelPattern);
    TPixels theirs;
    if (!Magick(*r, erode ? "-morphology Dilate Square:1" : "-morphology Erode Square:1", theirs))
      return;  // the missing tool failed the test
    ASSERT_EQ(Apply(*r, kMonoErodeDilate, erode ? 1 : 1 << 16, 0), 1);
    EXPECT_EQ(PixelsOf(*r), theirs) << (erode ? "erosion" : "dilation");
  }
  // The mirrors and the half turn agree too.
  for (const auto& [code, options] :
       std::vector<std::pair<int32_t, std::string>>{{kMonoMirrorRows, "-flip"},
                                                    {kMonoMirrorColumns, "-flop"},
                                                    {kMonoTurn180, "-rotate 180"},
                                                    {kMonoInvert, "-negate"}}) {
    auto r = ops_test::MakeRaster(engine_, 61, 29, 1, BilevelPattern);
    TPixels theirs;
    ASSERT_TRUE(Magick(*r, options, theirs));
    ASSERT_EQ(Apply(*r, code, 0, 0), 1);
    EXPECT_EQ(PixelsOf(*r), theirs) << options;
  }
}

}  // namespace
