#include "rasterctl/standalone/view_space.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace view_space_test {

class ViewSpaceTest : public standalone_test::StandaloneTest {
 protected:
  // A preview raster of a bilevel file of the size.
  std::unique_ptr<TPreviewRaster> Raster(int32_t width, int32_t height, int32_t dpi = 300) {
    const std::string file = File("plan.tif");
    EXPECT_TRUE(standalone_test::WriteBilevelTiff(
        file, width, height, dpi, dpi, 1,
        [](int32_t x, int32_t y, int32_t) { return (x / 50 + y / 50) % 2 == 0; }));
    auto raster = std::make_unique<TPreviewRaster>(engine_, file, 0);
    EXPECT_GT(raster->Status(), 0);
    return raster;
  }
  double Scale() const { return space.Current().Transform.m[0]; }

  TUSpace space;
};

TEST_F(ViewSpaceTest, FitsByTheHeightAndZoomsInTwoStepsToOneToOne) {
  auto raster = Raster(1000, 800);
  space.SetRaster(raster.get());
  ASSERT_EQ(space.Count(), 2);
  EXPECT_EQ(space.XMin, -1);
  EXPECT_EQ(space.YMax, 800);
  space.ResetView(401, 301);
  EXPECT_EQ(space.Level, 0);
  QImage image(401, 301, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    space.Draw(painter, true);
  }
  EXPECT_TRUE(raster->HasDecodedPreview());
  // 300 device pixels for the 801 world units of the extent's height.
  EXPECT_NEAR(Scale(), 300.0 / 801, 1e-3);
  EXPECT_NEAR(std::fabs(space.Current().Transform.m[3]), 300.0 / 801, 1e-9);
  space.ZoomIn(401, 301, 0.5, 200, 150);
  EXPECT_EQ(space.Level, 1);
  EXPECT_NEAR(Scale(), 0.75, 2e-3);
  // Every zoom drops the decoded preview.
  EXPECT_FALSE(raster->HasDecodedPreview());
  // The next step of 2 stops at one device pixel per image pixel.
  space.ZoomIn(401, 301, 0.5, 200, 150);
  EXPECT_EQ(space.Level, 2);
  EXPECT_NEAR(Scale(), 1.0, 1e-9);
  space.ZoomIn(401, 301, 0.5, 200, 150);
  EXPECT_EQ(space.Level, 2);
  space.ZoomOut();
  EXPECT_EQ(space.Level, 1);
  space.ResetView(401, 301);
  EXPECT_EQ(space.Level, 0);
}

TEST_F(ViewSpaceTest, AnImageSmallerThanThePreviewIsShownOneToOneCentred) {
  auto raster = Raster(100, 60);
  space.SetRaster(raster.get());
  space.ResetView(401, 301);
  EXPECT_DOUBLE_EQ(Scale(), 1.0);
  // Centred: world -1 at (400 - 101) / 2.
  EXPECT_NEAR(AffineMapX(space.Current().Transform, -1, -1), 149, 1e-9);
  space.ZoomIn(401, 301, 0.25, 200, 150);
  EXPECT_EQ(space.Level, 0);
}

TEST_F(ViewSpaceTest, ACornerClickGivesAWindowInsideTheExtent) {
  auto raster = Raster(1000, 800);
  space.SetRaster(raster.get());
  space.ResetView(401, 301);
  // The image's top-left corner on the screen.
  const double cx = AffineMapX(space.Current().Transform, 0, 799);
  const double cy = AffineMapY(space.Current().Transform, 0, 799);
  space.ZoomIn(401, 301, 0.5, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
  const TUSpace::TLevel& l = space.Current();
  EXPECT_GE(l.X0, space.XMin - 1e-9);
  EXPECT_LE(l.Y1, space.YMax + 1e-9);
  EXPECT_NEAR(l.X0, space.XMin, 1e-9);
  EXPECT_NEAR(l.Y1, space.YMax, 1e-9);
  // The image's edge lies at the preview's edge.
  EXPECT_NEAR(AffineMapX(l.Transform, space.XMin, 0), 0, 1e-9);
  EXPECT_NEAR(AffineMapY(l.Transform, 0, space.YMax), 0, 1e-9);
  EXPECT_EQ(space.ScrollPosX(), 0);
  EXPECT_EQ(space.ScrollPosY(), 0);
}

TEST_F(ViewSpaceTest, AQuarterTurnSwapsTheExtent) {
  auto raster = Raster(1000, 800);
  space.SetRaster(raster.get());
  space.ResetView(401, 301);
  space.Rotate(1);
  EXPECT_NEAR(space.XMax - space.XMin, 801, 1e-9);
  EXPECT_NEAR(space.YMax - space.YMin, 1001, 1e-9);
  space.ResetView(401, 301);
  // Now fitted by the height again: 300 device pixels for 1001 world units.
  EXPECT_NEAR(Scale(), 300.0 / 1001, 1e-3);
  EXPECT_EQ(QuarterTurnsOf(space.Combined(*space.Object(0))), 1);
  space.Rotate(-1);
  space.Rotate(-1);
  EXPECT_EQ(QuarterTurnsOf(space.Combined(*space.Object(0))), 3);
}

TEST_F(ViewSpaceTest, PanningMovesTheWindowByTheScrollPositions) {
  auto raster = Raster(1000, 800);
  space.SetRaster(raster.get());
  space.ResetView(401, 301);
  EXPECT_FALSE(space.PanTo(10, 10));  // level 0 does not pan
  space.ZoomIn(401, 301, 0.5, 0, 0);
  const int32_t rx = space.ScrollRangeX(), ry = space.ScrollRangeY();
  EXPECT_GT(rx, 0);
  EXPECT_GT(ry, 0);
  EXPECT_FALSE(space.PanTo(space.ScrollPosX(), space.ScrollPosY()));
  const double x0 = space.Current().X0, y1 = space.Current().Y1;
  ASSERT_TRUE(space.PanTo(space.ScrollPosX() + 40, space.ScrollPosY() + 30));
  // Right and down: the window moves right and down in the world.
  EXPECT_NEAR(space.Current().X0 - x0, 40 / Scale(), 1e-6);
  EXPECT_NEAR(y1 - space.Current().Y1, 30 / std::fabs(space.Current().Transform.m[3]), 1e-6);
  EXPECT_EQ(space.ScrollPosX(), 40);
  EXPECT_EQ(space.ScrollPosY(), 30);
}

TEST_F(ViewSpaceTest, TheFrameSurroundsTheImageByOnePixel) {
  auto raster = Raster(100, 60);
  space.SetRaster(raster.get());
  space.ResetView(201, 101);
  QImage image(201, 101, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    space.Draw(painter, true);
  }
  // The image from (50, 21) to (149, 80) (the flip turns row r into
  // 100 - r); the frame one pixel outside.
  const int32_t left = static_cast<int32_t>(AffineMapX(space.Current().Transform, -1, 0));
  const int32_t top = static_cast<int32_t>(AffineMapY(space.Current().Transform, 0, 60));
  EXPECT_EQ(left, 49);
  EXPECT_EQ(top, 20);
  EXPECT_EQ(image.pixel(left, 50), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(left + 101, 50), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(100, top), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(100, top + 61), qRgb(0, 0, 0));
  // The image's first square (black) at its top-left pixel, the decoded
  // preview kept until the view changes.
  EXPECT_EQ(qGray(image.pixel(left + 1, top + 1)), 0);
  EXPECT_EQ(qGray(image.pixel(left + 1 + 55, top + 1)), 255);
  EXPECT_TRUE(raster->HasDecodedPreview());
}

}  // namespace view_space_test
