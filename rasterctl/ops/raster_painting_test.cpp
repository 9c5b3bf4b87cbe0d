#include "rasterctl/ops/raster_painting.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFont>
#include <cmath>

#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/ops/qt_test_support.h"

namespace {

using ops_test::TPixelFunction;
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
    EXPECT_FALSE(painter.LastSmoothed());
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

// A plan: one-pixel lines every 37 columns and every 29 rows, a thick wall,
// a diagonal and some text-like noise.
uint32_t Plan(int32_t x, int32_t y) {
  if (x % 37 == 5 || y % 29 == 3) return 0;
  if (x >= 100 && x < 106) return 0;
  if (x == y) return 0;
  return ((x * 13 + y * 7 + x * y) % 23) == 0 ? 0 : 255;
}

// The mean of every channel over the raster pixels whose positions at the
// zoom round to display pixel (x, y), from the raster's own pixels.
std::vector<int> AreaReference(const TPixels& pixels, int inverse_zoom, int x, int y) {
  const int h = inverse_zoom / 2;
  std::vector<int> sum(static_cast<size_t>(pixels.Channels), 0);
  int n = 0;
  for (int ry = std::max(0, y * inverse_zoom - h);
       ry < std::min(pixels.Height, (y + 1) * inverse_zoom - h); ++ry)
    for (int rx = std::max(0, x * inverse_zoom - h);
         rx < std::min(pixels.Width, (x + 1) * inverse_zoom - h); ++rx) {
      ++n;
      for (int c = 0; c < pixels.Channels; ++c) sum[static_cast<size_t>(c)] += pixels.At(rx, ry)[c];
    }
  for (int& v : sum) v = n ? static_cast<int>(std::lround(static_cast<double>(v) / n)) : 255;
  return sum;
}

// With the smoothed display on, a plan, a grey and a colour raster at 1/16
// (and the plan at 1/4) are painted with every display pixel the mean of
// the raster pixels under it, within one level: the thin lines stay as
// grey. A view scrolled to another origin, or painted in two strips, gives
// the same pixels where it overlaps.
TEST_F(RasterPaintTest, SmoothedViewIsTheAreaMean) {
  const struct {
    int bits;
    int inverse_zoom;
    TPixelFunction pixel;
  } cases[] = {
      {1, 16, Plan},
      {1, 4, Plan},
      {8, 16, [](int32_t x, int32_t y) -> uint32_t { return Plan(x, y) ? (x * 3 + y) & 0xFF : 0; }},
      {24, 16, ops_test::Pattern},
  };
  for (const auto& c : cases) {
    auto raster = Make(700, 500, c.bits, c.pixel);
    const TPixels pixels = ops_test::PixelsOf(*raster);
    const double zoom = 1.0 / c.inverse_zoom;
    TRasterPainter painter;
    const int w = 700 / c.inverse_zoom + 1, h = 500 / c.inverse_zoom + 1;
    const QImage view = Paint(painter, *raster, zoom, 0, 0, w, h);
    EXPECT_TRUE(painter.LastSmoothed());
    for (int y = 0; y * c.inverse_zoom - c.inverse_zoom / 2 < 500 && y < h; ++y)
      for (int x = 0; x * c.inverse_zoom - c.inverse_zoom / 2 < 700 && x < w; ++x) {
        const std::vector<int> want = AreaReference(pixels, c.inverse_zoom, x, y);
        const QRgb got = view.pixel(x, y);
        const int channel[3] = {qRed(got), qGreen(got), qBlue(got)};
        for (size_t k = 0; k < want.size(); ++k) {
          const int d = std::abs(channel[k] - want[k]);
          EXPECT_LE(d, 1) << c.bits << " bits 1/" << c.inverse_zoom << " at " << x << ", " << y;
        }
      }
    if (c.bits == 1) {
      // Every one-pixel line shows in every display row it crosses, as
      // grey of its share (1/16 of a display pixel at 1/16).
      for (int line = 5; line < 700; line += 37) {
        const int x = (line + c.inverse_zoom / 2) / c.inverse_zoom;
        for (int y = 0; y < h - 1; ++y)
          EXPECT_LE(Grey(view, x, y), 255 - 255 / c.inverse_zoom + 1) << line << ", " << y;
      }
    }
    // The same raster seen from another origin and in two strips.
    TRasterPainter other;
    const QImage moved = Paint(other, *raster, zoom, 3, 2, w - 3, h - 2);
    const QImage top = Paint(other, *raster, zoom, 0, 0, w, h / 2);
    const QImage bottom = Paint(other, *raster, zoom, 0, h / 2, w, h - h / 2);
    for (int y = 0; y < h - 2; ++y)
      for (int x = 0; x < w - 3; ++x)
        ASSERT_EQ(moved.pixel(x, y), view.pixel(x + 3, y + 2)) << x << ", " << y;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ((y < h / 2 ? top.pixel(x, y) : bottom.pixel(x, y - h / 2)), view.pixel(x, y))
            << x << ", " << y;
  }
}

// A bilevel page read with its rows kept packed paints the pictures of the
// page with its rows coded, at every zoom, smoothed and not.
TEST_F(RasterPaintTest, PackedRowsPaintAsCodedRows) {
  auto coded = Make(701, 500, 1, Plan);
  const std::string path = File("packed.tif");
  TiffSaveState(engine_).TiffTargetPage = kTiffNewFile;
  ASSERT_EQ(WriteTiff(*coded, path, kCompNone, nullptr), 1);
  for (const bool smooth : {false, true}) {
    engine_.RasterSettings.SmoothDisplay = smooth;
    for (const double zoom : {2.0, 1.0, 0.5, 0.25, 1.0 / 16}) {
      auto packed = TCRaster::CreateFromFile(engine_, path);
      ASSERT_EQ(packed->ReadImage(), 1);
      ASSERT_EQ(packed->GetRowCompression(0), kCompNone);
      const int w = static_cast<int>(std::ceil(701 * zoom)), h = static_cast<int>(500 * zoom);
      TRasterPainter mine, theirs;
      EXPECT_EQ(Paint(mine, *packed, zoom, 0, 0, w, h), Paint(theirs, *coded, zoom, 0, 0, w, h))
          << "zoom " << zoom << (smooth ? ", smoothed" : "");
    }
  }
}

// At 1:1 and above the smoothed display changes nothing: the same pixels as
// with it off. Below 1:1 with it off, no grey appears.
TEST_F(RasterPaintTest, SmoothingOnlyBelowOneToOne) {
  auto page = Make(200, 120, 1, Plan);
  for (const double zoom : {1.0, 2.0, 0.25}) {
    engine_.RasterSettings.SmoothDisplay = true;
    TRasterPainter on;
    const QImage smoothed = Paint(on, *page, zoom, 0, 0, 60, 40);
    engine_.RasterSettings.SmoothDisplay = false;
    TRasterPainter off;
    const QImage plain = Paint(off, *page, zoom, 0, 0, 60, 40);
    EXPECT_EQ(on.LastSmoothed(), zoom < 1) << zoom;
    EXPECT_FALSE(off.LastSmoothed());
    if (zoom >= 1) {
      EXPECT_EQ(smoothed, plain) << zoom;
    }
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        ASSERT_TRUE(Grey(plain, x, y) == 0 || Grey(plain, x, y) == 255) << zoom;
  }
}

// The same view twice is built once, another zoom rebuilds, and after
// ResetPaintCache (what the toggle of the smoothed display calls) the same
// view is built again, now with the setting as it is.
TEST_F(RasterPaintTest, PaintCacheAndTheToggle) {
  auto page = Make(200, 120, 1, Plan);
  TRasterPainter painter;
  const QImage smoothed = Paint(painter, *page, 0.25, 0, 0, 50, 30);
  const int builds = painter.BuildCount();
  Paint(painter, *page, 0.25, 0, 0, 50, 30);
  EXPECT_EQ(painter.BuildCount(), builds);
  engine_.RasterSettings.SmoothDisplay = false;
  EXPECT_EQ(Paint(painter, *page, 0.25, 0, 0, 50, 30), smoothed);  // the cached picture
  painter.ResetPaintCache();
  const QImage plain = Paint(painter, *page, 0.25, 0, 0, 50, 30);
  EXPECT_EQ(painter.BuildCount(), builds + 1);
  EXPECT_FALSE(painter.LastSmoothed());
  EXPECT_NE(plain, smoothed);
  Paint(painter, *page, 0.5, 0, 0, 50, 30);
  EXPECT_EQ(painter.BuildCount(), builds + 2);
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
