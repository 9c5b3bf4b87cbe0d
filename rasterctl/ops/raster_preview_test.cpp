#include "rasterctl/ops/raster_preview.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/ops/qt_test_support.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

// The left half of the page black, a white window in it.
uint32_t HalfPage(int32_t x, int32_t y) {
  if (x >= 100 && x < 300 && y >= 100 && y < 300) return 255;
  return x < 1240 ? 0 : 255;
}

class RasterPreviewTest : public RasterOpsTest {
 protected:
  void SetUp() override {
    RasterOpsTest::SetUp();
    ops_test::EnsureGuiApplication();
  }
  std::unique_ptr<TFileInfo> Saved(TCRaster& raster, const std::string& name, int32_t format) {
    const std::string path = File(name);
    TiffSaveState(engine_).TiffTargetPage = kTiffNewFile;
    EXPECT_EQ(SaveAs(raster, path, format, kCompG4, nullptr, nullptr), 1);
    return TFileInfo::CreateFromFile(engine_, path, false, nullptr, 0);
  }
};

// A bilevel A4 page of 2480 pixels shown 200 pixels wide with halftone is
// reduced by K = 8 into a 310-pixel-wide 8-bit preview; without halftone K
// is 1 and the preview has a byte per source pixel. A bottom-up BMP and a
// top-down TIFF give the same preview (up to the rounding of a row).
TEST_F(RasterPreviewTest, ReductionAndOrientation) {
  auto page = Make(2480, 3508, 1, HalfPage);
  auto tiff = Saved(*page, "page.tif", kSignatureTiff);
  auto bmp = Saved(*page, "page.bmp", kSignatureBmp);
  TRasterPreview from_tiff(*tiff), from_bmp(*bmp);
  const TRect all{0, 0, 2479, 3507};
  ASSERT_EQ(from_tiff.DecodePreview(200, 283, all, true), 1);
  EXPECT_EQ(from_tiff.Reduction(), 8);
  EXPECT_EQ(from_tiff.Preview().width(), 310);
  EXPECT_EQ(from_tiff.Preview().height(), 283 * 4);
  ASSERT_EQ(from_bmp.DecodePreview(200, 283, all, true), 1);
  const QImage& a = from_bmp.Preview();
  const QImage& b = from_tiff.Preview();
  ASSERT_EQ(a.size(), b.size());
  int32_t differ = 0, first = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (qGray(a.pixel(x, y)) != qGray(b.pixel(x, y))) {
        if (first < 0) first = y * 1000 + x;
        ++differ;
      }
  // Counted from the other end, a row of the window's edge may round to
  // the neighbouring preview row: at most a few pixels of one row differ.
  EXPECT_LT(differ, a.width()) << first;
  EXPECT_EQ(qGray(a.pixel(20, 60)), 255);
  EXPECT_EQ(qGray(a.pixel(10, 600)), 0);
  const QImage& p = from_tiff.Preview();
  EXPECT_EQ(qGray(p.pixel(10, 600)), 0);     // black half
  EXPECT_EQ(qGray(p.pixel(300, 600)), 255);  // white half
  EXPECT_EQ(qGray(p.pixel(20, 60)), 255);    // the white window near the top
  TRasterPreview plain(*tiff);
  ASSERT_EQ(plain.DecodePreview(200, 283, TRect{0, 0, 499, 499}, false), 1);
  EXPECT_EQ(plain.Reduction(), 1);
  EXPECT_EQ(plain.Preview().width(), 500);
  EXPECT_EQ(plain.Preview().height(), 283);
}

// Pending input stops the decoding at the next progress paint; the rows not
// reached show white, never unset memory. Inverting complements what shows.
TEST_F(RasterPreviewTest, InterruptedPreviewIsWhiteBelow) {
  struct TBusyHost : IRasterHost {
    bool InputPending() override { return true; }
  } host;
  auto page = Make(2480, 3508, 1, [](int32_t, int32_t) { return 0u; });
  auto tiff = Saved(*page, "black.tif", kSignatureTiff);
  engine_.SetHost(&host);
  TRasterPreview preview(*tiff);
  preview.PaintInterval = -1;
  ASSERT_EQ(preview.DecodePreview(200, 100, TRect{0, 0, 2479, 3507}, true), 1);
  const QImage& p = preview.Preview();
  EXPECT_EQ(qGray(p.pixel(5, 0)), 0);
  EXPECT_EQ(qGray(p.pixel(5, p.height() - 1)), 255);
  preview.InvertPreview();
  EXPECT_EQ(qGray(preview.Preview().pixel(5, 0)), 255);
  engine_.SetHost(nullptr);
  TRasterPreview whole(*tiff);
  whole.ResetPreview();
  QImage target(300, 300, QImage::Format_RGB32);
  target.fill(Qt::red);
  QPainter painter(&target);
  whole.DrawPreview(painter, TRect{0, 0, 299, 299}, TRect{50, 50, 149, 249},
                    TRect{0, 0, 2479, 3507}, true, 1);
  painter.end();
  EXPECT_EQ(qGray(target.pixel(100, 150)), 0);
  EXPECT_EQ(target.pixel(10, 10), QColor(Qt::gray).rgb());
}

}  // namespace
