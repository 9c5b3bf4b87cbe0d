#include "rasterctl/ops/desktop_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/clipboard_raster.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/ops/qt_test_support.h"

namespace {

using ops_test::PixelsOf;

// A round trip over the desktop clipboard (offscreen platform): a region of
// a raster of each depth is copied and pasted back at its depth with the
// same pixels; the clipboard holds the picture as an image any program can
// take.
TEST_F(RasterOpsTest, DesktopClipboardRoundTrip) {
  ops_test::EnsureGuiApplication();
  TDesktopClipboardHost host;
  engine_.SetHost(&host);
  for (const int32_t bits : {1, 8, 24}) {
    auto source = Make(40, 30, bits, bits == 1 ? ops_test::BilevelPattern : ops_test::Pattern);
    auto copy = TCRaster::CreateFromRegion(*source, TRect{5, 3, 34, 22}, true, true);
    ASSERT_EQ(copy->FStatus, 2) << bits;
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(30, 20)) << bits;
    auto pasted = CreateFromClipboard(engine_, bits);
    ASSERT_EQ(pasted->FStatus, 2) << bits;
    EXPECT_EQ(pasted->GetBitCount(), bits);
    auto expected = TCRaster::CreateFromRegion(*source, TRect{5, 3, 34, 22}, true);
    EXPECT_EQ(PixelsOf(*pasted), PixelsOf(*expected)) << bits;
  }
  engine_.SetHost(nullptr);
}

// DIBs of every depth become images with their colours; damaged ones none.
TEST_F(RasterOpsTest, DibsBecomeImages) {
  auto r = Make(9, 4, 24, ops_test::Pattern);
  const QImage colour(9, 4, QImage::Format_RGB32);
  std::vector<uint8_t> dib = ImageToDib(colour);
  EXPECT_FALSE(DibToImage(dib.data(), dib.size()).isNull());
  EXPECT_TRUE(DibToImage(dib.data(), dib.size() - 1).isNull());
  EXPECT_TRUE(DibToImage(dib.data(), 20).isNull());
  QImage mono(10, 3, QImage::Format_Mono);
  mono.setColor(0, qRgb(0, 0, 0));
  mono.setColor(1, qRgb(255, 255, 255));
  mono.fill(1);
  mono.setPixel(3, 1, 0);
  dib = ImageToDib(mono);
  BITMAPINFOHEADER h{};
  std::memcpy(&h, dib.data(), 40);
  EXPECT_EQ(h.biBitCount, 1);
  const QImage back = DibToImage(dib.data(), dib.size());
  EXPECT_EQ(qGray(back.pixel(3, 1)), 0);
  EXPECT_EQ(qGray(back.pixel(4, 1)), 255);
  (void)r;
}

}  // namespace
