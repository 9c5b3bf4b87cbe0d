#include "rasterctl/ops/raster_painting.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFont>

#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/ops/qt_test_support.h"

namespace {

using ops_test::TPixels;

// A small page: a frame, a block and a one-pixel line.
uint32_t SmallPage(int32_t x, int32_t y) {
  if (y == 0 || x == 0 || x == 31 || y == 15) return 0;
  if (x >= 4 && x < 12 && y >= 4 && y < 8) return 0;
  if (x == 20 && y >= 2 && y < 14) return 0;
  return 255;
}

int Grey(const QImage& image, int x, int y) {
  return qGray(image.pixel(x, y));
}

class RasterPaintTest : public RasterOpsTest {
 protected:
  void SetUp() override {
    RasterOpsTest::SetUp();
    ops_test::EnsureGuiApplication();
  }
  // The painted view as a picture of its own.
  QImage Paint(TRasterPainter& painter, TCRaster& r, double zoom, int x0, int y0, int w, int h,
               int part_mode = kPartTransparent) {
    QImage target(w, h, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter p(&target);
    EXPECT_TRUE(painter.PaintToDC(&p, r, zoom, x0, y0, x0 + w - 1, y0 + h - 1, false, false, true,
                                  part_mode));
    return target;
  }
};

// Golden pixels of the small page without smoothing: at zoom 1 the view is
// the page itself; zoomed out, display pixel (x, y) shows raster pixel
// (rnd(x / zoom), rnd(y / zoom)), each black run reaching one display pixel
// further so that thin lines stay: no black raster pixel is lost, and a
// display pixel with no black raster pixel within one display pixel stays
// white.
TEST_F(RasterPaintTest, GoldenPixelsAtEveryZoom) {
  engine_.RasterSettings.SmoothDisplay = false;
  auto page = Make(32, 16, 1, SmallPage);
  const auto black = [](int rx, int ry) {
    return rx >= 0 && ry >= 0 && rx < 32 && ry < 16 && SmallPage(rx, ry) == 0;
  };
  for (const double zoom : {1.0, 0.5, 0.25, 0.1}) {
    TRasterPainter painter;
    const int w = static_cast<int>(std::lround(32 * zoom)),
              h = static_cast<int>(std::lround(16 * zoom));
    const QImage view = Paint(painter, *page, zoom, 0, 0, w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int rx = std::min(31, static_cast<int>(std::nearbyint(x / zoom)));
        const int ry = std::min(15, static_cast<int>(std::nearbyint(y / zoom)));
        if (zoom == 1.0) {
          EXPECT_EQ(Grey(view, x, y), black(rx, ry) ? 0 : 255) << x << ", " << y;
          continue;
        }
        if (black(rx, ry)) {
          EXPECT_EQ(Grey(view, x, y), 0) << zoom << ": " << x << ", " << y;
        }
        bool near = false;
        const int reach = static_cast<int>(std::ceil(1 / zoom));
        for (int dy = -reach; dy <= reach; ++dy)
          for (int dx = -reach; dx <= reach; ++dx) near = near || black(rx + dx, ry + dy);
        if (!near) {
          EXPECT_EQ(Grey(view, x, y), 255) << zoom << ": " << x << ", " << y;
        }
      }
    EXPECT_EQ(painter.LastSmoothSize(), 0);
  }
  // The small page at zoom 0.5, pixel by pixel: rows 0, 2, .., 14 and the
  // columns rnd(x / 0.5) (halves to even); the block's run 4..11 reaches
  // display column 6, the line at 20 lands on 10; the last raster row and
  // column (15 and 31) fall between display pixels.
  TRasterPainter painter;
  const QImage half = Paint(painter, *page, 0.5, 0, 0, 16, 8);
  const char* golden[8] = {"################", "#.........#.....", "#.#####...#.....",
                           "#.#####...#.....", "#.........#.....", "#.........#.....",
                           "#.........#.....", "#..............."};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(Grey(half, x, y) == 0, golden[y][x] == '#') << x << ", " << y;
}

// With smoothing, zoom 0.25 paints a bilevel page with a 5 by 5 window in
// grey levels, zoom 1 black and white only; the same view twice is built
// once, another zoom rebuilds.
TEST_F(RasterPaintTest, SmoothingAndTheCache) {
  auto page = Make(200, 120, 1, [](int32_t x, int32_t y) -> uint32_t {
    return (x % 10 == 0 || y % 12 == 0) ? 0 : 255;
  });
  TRasterPainter painter;
  QImage quarter = Paint(painter, *page, 0.25, 0, 0, 50, 30);
  EXPECT_EQ(painter.LastSmoothSize(), 5);
  int greys = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 50; ++x) greys += Grey(quarter, x, y) > 0 && Grey(quarter, x, y) < 255;
  EXPECT_GT(greys, 100);
  const int builds = painter.BuildCount();
  Paint(painter, *page, 0.25, 0, 0, 50, 30);
  EXPECT_EQ(painter.BuildCount(), builds);
  Paint(painter, *page, 0.5, 0, 0, 50, 30);
  EXPECT_EQ(painter.BuildCount(), builds + 1);
  QImage full = Paint(painter, *page, 1.0, 0, 0, 60, 40);
  EXPECT_EQ(painter.LastSmoothSize(), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_TRUE(Grey(full, x, y) == 0 || Grey(full, x, y) == 255);
  painter.ResetPaintCache();
  Paint(painter, *page, 1.0, 0, 0, 60, 40);
  EXPECT_EQ(painter.BuildCount(), builds + 3);
}

// A view scrolled to X0 = -20 shows 20 white columns left of the raster.
TEST_F(RasterPaintTest, ScrolledViewIsWhiteOutside) {
  auto black = Make(40, 20, 8, [](int32_t, int32_t) { return 0u; });
  TRasterPainter painter;
  const QImage view = Paint(painter, *black, 1.0, -20, 0, 60, 20);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Grey(view, x, 5), 255) << x;
  for (int x = 20; x < 60; ++x) EXPECT_EQ(Grey(view, x, 5), 0) << x;
}

// A part raster on top hides the raster below its rectangle; transparent,
// the black pixels of both show.
TEST_F(RasterPaintTest, PartRasterModes) {
  const auto stripes = [](int32_t x, int32_t) -> uint32_t { return x % 4 == 0 ? 0 : 255; };
  const auto rows = [](int32_t, int32_t y) -> uint32_t { return y % 4 == 1 ? 0 : 255; };
  for (const int mode : {kPartTransparent, kPartOnTop}) {
    auto r = Make(40, 40, 1, stripes);
    r->SetPartRaster(Make(16, 16, 1, rows), 10, 10);
    TRasterPainter painter;
    const QImage view = Paint(painter, *r, 1.0, 0, 0, 40, 40, mode);
    EXPECT_EQ(Grey(view, 12, 12), mode == kPartTransparent ? 0 : 255);  // raster's stripe
    EXPECT_EQ(Grey(view, 13, 11), 0);                                   // part's row
    EXPECT_EQ(Grey(view, 4, 2), 0);                                     // raster outside
  }
}

// StretchToDC of a 2000 x 1000 raster into 100 x 100 with KeepAspect fills
// 100 x 50, centred vertically.
TEST_F(RasterPaintTest, StretchKeepsTheAspect) {
  auto r = TCRaster::CreateBlank(engine_, 2000, 1000, 8, 300, 0, true);
  QImage target(100, 100, QImage::Format_RGB32);
  target.fill(Qt::red);
  QPainter p(&target);
  TRasterPainter painter;
  EXPECT_EQ(painter.StretchToDC(p, *r, 0, 0, 1999, 999, 0, 0, 99, 99, true), 1);
  p.end();
  EXPECT_EQ(target.pixel(50, 24), QColor(Qt::red).rgb());
  EXPECT_EQ(Grey(target, 50, 25), 0);
  EXPECT_EQ(Grey(target, 0, 74), 0);
  EXPECT_EQ(target.pixel(50, 75), QColor(Qt::red).rgb());
}

// A page of real text: an A4 page at 300 dpi set with the system's font,
// painted at zooms 1, 0.5, 0.25 and 0.1 into 600 x 400 views; the views are
// written as PNG files (MERO_PAINT_SHOTS names a folder to keep them) and
// each keeps the page's ink visible as grey, never blank.
TEST_F(RasterPaintTest, RealPageAtEveryZoom) {
  QImage text(2480, 3508, QImage::Format_Grayscale8);
  text.fill(Qt::white);
  {
    QPainter p(&text);
    QFont font("DejaVu Serif");
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int line = 0; line < 60; ++line)
      p.drawText(
          200, 300 + line * 52,
          QStringLiteral("Zeile %1: Der Plan zeigt das Erdgeschoss mit Treppenhaus und Fluren.")
              .arg(line + 1));
    p.drawRect(150, 200, 2180, 3200);
  }
  auto page = Make(2480, 3508, 1, [&](int32_t x, int32_t y) -> uint32_t {
    return text.constScanLine(y)[x] < 128 ? 0 : 255;
  });
  const char* keep = std::getenv("MERO_PAINT_SHOTS");
  for (const double zoom : {1.0, 0.5, 0.25, 0.1}) {
    TRasterPainter painter;
    const QImage view = Paint(painter, *page, zoom, static_cast<int>(100 * zoom),
                              static_cast<int>(150 * zoom), 600, 400);
    int dark = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 600; ++x) dark += Grey(view, x, y) < 160;
    EXPECT_GT(dark, 600) << zoom;
    const std::string name = (keep ? std::string(keep) : File("")) + "/page_zoom_" +
                             std::to_string(static_cast<int>(zoom * 100)) + ".png";
    EXPECT_TRUE(view.save(QString::fromStdString(name)));
  }
}

// The painted view goes onto the desktop clipboard and the painter keeps no
// bitmap afterwards.
TEST_F(RasterPaintTest, PaintedViewOntoTheClipboard) {
  auto page = Make(32, 16, 1, SmallPage);
  TRasterPainter painter;
  Paint(painter, *page, 1.0, 0, 0, 32, 16);
  ASSERT_TRUE(painter.CopyBitmapToClipboard());
  const QImage copied = QGuiApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(32, 16));
  EXPECT_EQ(qGray(copied.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(copied.pixel(2, 2)), 255);
  EXPECT_FALSE(painter.CopyBitmapToClipboard());
}

}  // namespace
