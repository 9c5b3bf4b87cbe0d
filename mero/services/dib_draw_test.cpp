/*
 * Paints CDib bitmaps and the free drawing helpers onto small in-memory QImage canvases and
 * compares single pixels with expected colours. The drawing tests fill a canvas with one
 * background colour and paint in an inner block, so that the QPainter has ended before pixels are
 * read. Pixels outside the painted area are compared with the background, which shows painting
 * that goes too far. Most source bitmaps are gradients whose colours encode the coordinates, so a
 * wrong offset or a flipped row appears as a wrong colour.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "mero/services/dib.h"

namespace {

// The alpha byte must be FF because pixel() of an RGB32 image reports opaque colours. Its blue
// part is 48, so no gradient pixel, with blue 77, can be mistaken for it.
constexpr QRgb kBackground = 0xFF102030u;

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  // A new QImage has undefined pixels until it is filled.
  image.fill(kBackground);
  return image;
}

QRgb ToRgb(COLORREF c) {
  // COLORREF keeps red in the lowest byte and QRgb keeps blue there, so the channels are taken
  // apart and put together again; a plain cast would swap red and blue.
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A 24-bit bitmap whose pixel (x, y) is RGB(x * 10, y * 10, 77).
CDib Gradient24(int w, int h) {
  CDib dib;
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns a
  // bitmap.
  EXPECT_TRUE(dib.Create(w, h, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.SetPixel24(x, y, RGB(BYTE(x * 10), BYTE(y * 10), 77));
  return dib;
}

// Width 9 puts x = 8 into the second byte of a 1-bit row, and the marks at the top right and
// bottom left would change places if the rows came out upside down.
TEST(DibDrawTest, CreateDDBKeepsTopRowFirstForEveryBitCount) {
  struct Case {
    int bits;
  } cases[] = {{1}, {4}, {8}, {24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    CDib dib;
    ASSERT_TRUE(dib.Create(9, 3, c.bits));
    if (c.bits != 24) {
      RGBQUAD palette[256] = {};
      // RGBQUAD lists blue, green, red. Entry 0 is therefore pure green and entry 1, {1, 254, 3},
      // is red 3, green 254, blue 1.
      for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
      dib.SetPalette(palette);
    }
    // Set pixel (x, y) to index / colour 1 at (8, 0) and (0, 2); rest 0.
    for (int y = 0; y < 3; ++y) std::fill_n(dib.Row(y), dib.RowLength(), BYTE(0));
    auto set = [&](int x, int y) {
      BYTE* row = dib.Row(y);
      // The leftmost pixel is the highest bit: x = 8 gives byte 1, mask 0x80.
      if (c.bits == 1) row[x >> 3] |= BYTE(0x80 >> (x & 7));
      // The even pixel of a pair sits in the high half of the byte: x = 8 gives byte 4, value
      // 0x10.
      if (c.bits == 4) row[x >> 1] |= (x & 1) ? 0x01 : 0x10;
      if (c.bits == 8) row[x] = 1;
      if (c.bits == 24) dib.SetPixel24(x, y, RGB(1, 254, 3));
    };
    set(8, 0);
    set(0, 2);
    const QImage image = dib.CreateDDB(nullptr);
    ASSERT_EQ(image.size(), QSize(9, 3));
    const QRgb zero = c.bits == 24 ? qRgb(0, 0, 0) : qRgb(0, 255, 0);
    const QRgb one = c.bits == 24 ? qRgb(1, 254, 3) : qRgb(3, 254, 1);
    EXPECT_EQ(image.pixel(8, 0), one);
    EXPECT_EQ(image.pixel(0, 2), one);
    EXPECT_EQ(image.pixel(0, 0), zero);
    // The direct neighbour of the mark catches a shift by one pixel across the byte border.
    EXPECT_EQ(image.pixel(7, 0), zero);
    EXPECT_EQ(image.pixel(8, 2), zero);
  }
}

TEST(DibDrawTest, CreateDDBOfEmptyBitmapIsNull) {
  CDib dib;
  EXPECT_TRUE(dib.CreateDDB(nullptr).isNull());
}

TEST(DibDrawTest, DrawCopiesSourceRectangleOneToOne) {
  const CDib dib = Gradient24(6, 5);
  QImage canvas = Canvas(10, 10);
  {
    QPainter painter(&canvas);
    // The arguments are target position, size and source position: canvas (4, 3) shows source (1,
    // 2), which is RGB(10, 20, 77).
    dib.Draw(&painter, 4, 3, 2, 2, 1, 2);
  }
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 4 && x < 6 && y >= 3 && y < 5;
      const QRgb expected = inside ? qRgb((x - 4 + 1) * 10, (y - 3 + 2) * 10, 77) : kBackground;
      EXPECT_EQ(canvas.pixel(x, y), expected);
    }
  }
}

TEST(DibDrawTest, DrawClipsToTheBitmap) {
  const CDib dib = Gradient24(3, 3);
  QImage canvas = Canvas(8, 8);
  {
    QPainter painter(&canvas);
    // Starts one pixel left of and above the bitmap, reaches beyond it.
    dib.Draw(&painter, 2, 2, 10, 10, -1, -1);
  }
  // Canvas (2, 2) maps to source (-1, -1), so (3, 3) is source (0, 0), (5, 5) is the last pixel
  // (2, 2), and (6, 6) lies beyond it.
  EXPECT_EQ(canvas.pixel(2, 2), kBackground);
  EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 0, 77));
  EXPECT_EQ(canvas.pixel(5, 5), qRgb(20, 20, 77));
  EXPECT_EQ(canvas.pixel(6, 6), kBackground);
  EXPECT_EQ(canvas.pixel(6, 3), kBackground);
}

TEST(DibDrawTest, StretchDrawReplicatesPixels) {
  const CDib dib = Gradient24(2, 2);
  QImage canvas = Canvas(8, 6);
  {
    QPainter painter(&canvas);
    // RECT excludes right and bottom, so 2 x 2 pixels fill 6 x 4 and each becomes a block 3 wide
    // and 2 high. Canvas (4, 3) gives (4 - 1) / 3 = 1 and (3 - 1) / 2 = 1, that is RGB(10, 10,
    // 77).
    dib.StretchDraw(&painter, RECT{1, 1, 7, 5}, RECT{0, 0, 2, 2});
  }
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inside = x >= 1 && x < 7 && y >= 1 && y < 5;
      const QRgb expected = inside ? qRgb((x - 1) / 3 * 10, (y - 1) / 2 * 10, 77) : kBackground;
      EXPECT_EQ(canvas.pixel(x, y), expected);
    }
  }
}

TEST(DibDrawTest, StretchDrawShrinksAndIgnoresEmptyRectangles) {
  const CDib dib = Gradient24(4, 4);
  QImage canvas = Canvas(4, 4);
  {
    QPainter painter(&canvas);
    dib.StretchDraw(&painter, RECT{0, 0, 2, 2}, RECT{0, 0, 4, 4});
    dib.StretchDraw(&painter, RECT{2, 2, 2, 4}, RECT{0, 0, 4, 4});  // no width
    dib.StretchDraw(&painter, RECT{2, 2, 4, 4}, RECT{1, 1, 1, 1});  // no source
  }
  // Blue is 77 in the whole source, so this proves that something was drawn without fixing which
  // source pixels survive the shrinking.
  EXPECT_EQ(qBlue(canvas.pixel(0, 0)), 77);
  EXPECT_EQ(qBlue(canvas.pixel(1, 1)), 77);
  EXPECT_EQ(canvas.pixel(2, 2), kBackground);
  EXPECT_EQ(canvas.pixel(3, 3), kBackground);
}

TEST(DibDrawTest, TransparentColourLeavesBackgroundVisible) {
  QImage bitmap(3, 1, QImage::Format_RGB32);
  bitmap.setPixel(0, 0, qRgb(255, 255, 255));
  bitmap.setPixel(1, 0, qRgb(1, 2, 3));
  bitmap.setPixel(2, 0, qRgb(255, 255, 254));  // near white stays
  QImage canvas = Canvas(5, 3);
  {
    QPainter painter(&canvas);
    DrawTransparentBitmap(&painter, bitmap, 1, 1, RGB(255, 255, 255));
  }
  // The key colour must match exactly: white vanishes, while a blue value of 254 is enough to be
  // drawn.
  EXPECT_EQ(canvas.pixel(1, 1), kBackground);
  EXPECT_EQ(canvas.pixel(2, 1), qRgb(1, 2, 3));
  EXPECT_EQ(canvas.pixel(3, 1), qRgb(255, 255, 254));
  EXPECT_EQ(canvas.pixel(0, 1), kBackground);
  EXPECT_EQ(canvas.pixel(4, 1), kBackground);
}

TEST(DibDrawTest, GradientBarShadesRowsRoundsCornersAndHighlights) {
  const COLORREF top = RGB(100, 0, 200);
  const COLORREF bottom = RGB(0, 100, 100);
  QImage canvas = Canvas(30, 20);
  {
    QPainter painter(&canvas);
    DrawGradientBar(&painter, 2, 3, 22, 13, top, bottom);  // 20 x 10
  }
  // The colour moves a tenth of the difference per row and is cut to whole numbers. Row 3 is (70,
  // 30, 170); the last row, 9, is (10, 90, 110) and so does not quite reach the bottom colour.
  auto row_colour = [&](int i) {
    return qRgb(int(100 + i * -100.0 / 10), int(0 + i * 100.0 / 10), int(200 + i * -100.0 / 10));
  };
  // Right of the highlight each row has the row colour; outside untouched.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(canvas.pixel(19, 3 + i), row_colour(i)) << i;
  EXPECT_EQ(canvas.pixel(12, 2), kBackground);
  EXPECT_EQ(canvas.pixel(12, 13), kBackground);
  EXPECT_EQ(canvas.pixel(22, 8), kBackground);  // right edge excluded
  EXPECT_EQ(canvas.pixel(1, 8), kBackground);
  EXPECT_EQ(canvas.pixel(2, 8), row_colour(5));
  EXPECT_EQ(canvas.pixel(21, 8), row_colour(5));
  // Rounded corners: first and last row inset 2, second and second-last 1.
  struct Corner {
    int x, y;
    bool drawn;
  } corners[] = {{3, 3, false},  {4, 3, true},  {19, 3, true},   {20, 3, false}, {2, 4, false},
                 {3, 4, true},   {20, 4, true}, {21, 4, false},  {2, 11, false}, {3, 11, true},
                 {3, 12, false}, {4, 12, true}, {20, 12, false}, {19, 12, true}};
  for (const Corner& c : corners) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(canvas.pixel(c.x, c.y) != kBackground, c.drawn);
  }
  // Highlight: (5, 7) once lightened; row 6 from x 5 to 17 lightened, its
  // first two pixels lightened twice.
  const COLORREF light = LightenColor(top, 5);
  const COLORREF lighter = LightenColor(light, 5);
  EXPECT_EQ(canvas.pixel(5, 7), ToRgb(light));
  EXPECT_EQ(canvas.pixel(5, 6), ToRgb(lighter));
  EXPECT_EQ(canvas.pixel(6, 6), ToRgb(lighter));
  EXPECT_EQ(canvas.pixel(7, 6), ToRgb(light));
  EXPECT_EQ(canvas.pixel(17, 6), ToRgb(light));
  EXPECT_EQ(canvas.pixel(18, 6), row_colour(3));
  EXPECT_EQ(canvas.pixel(5, 8), row_colour(5));
}

TEST(DibDrawTest, GradientBarOfNoHeightDrawsNothing) {
  QImage canvas = Canvas(10, 10);
  {
    QPainter painter(&canvas);
    DrawGradientBar(&painter, 0, 5, 10, 5, RGB(1, 2, 3), RGB(4, 5, 6));
    // Here the bottom lies above the top, a height of -3.
    DrawGradientBar(&painter, 0, 5, 10, 2, RGB(1, 2, 3), RGB(4, 5, 6));
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.pixel(x, y), kBackground);
}

TEST(LightenColorTest, RaisesEachChannelUpTo255) {
  // The amount 5 adds 12 to a channel; 250 + 12 would be 262 and stops at 255.
  EXPECT_EQ(LightenColor(RGB(250, 10, 128), 5), RGB(255, 22, 140));
  EXPECT_EQ(LightenColor(RGB(1, 2, 3), 0), RGB(1, 2, 3));
}

}  // namespace
