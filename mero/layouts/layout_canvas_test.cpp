/*
 * Checks the drawing surface of the form layouts: conversion of centimetres to device units,
 * loading of bitmaps, the session that spans several pages, and text placement by the painter
 * canvas. The conversions run on a recording canvas with settable resolutions, the picture tests
 * on files in temporary folders, and the alignment test reads back the pixels of an image. The
 * tests share no state; the small helpers build bitmap files whose headers claim more than the
 * file holds.
 */
#include "mero/layouts/layout_canvas.h"

#include "mero/framework/framework_prompt_test_support.h"
#include "mero/layouts/layout_test_support.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <limits>

namespace layout_canvas_test {

// A BMP header that announces the size and carries no pixels.
QByteArray BitmapHeader(qint32 width, qint32 height) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // QDataStream writes big-endian unless told otherwise, while the fields of a BMP are
  // little-endian.
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("BM", 2);
  // File size and pixel offset are both 54, the 14 bytes of the file header plus the 40 of the
  // info header, so the file ends where its pixels would start.
  out << quint32(54) << quint16(0) << quint16(0) << quint32(54);
  out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0)
      << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
  return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as failure too, so a test does not go on with a truncated header.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace layout_canvas_test

// The conversion has two steps with different rounding. Centimetres times 1000 are cut off towards
// zero, so 1.9999 cm gives 1999 and 0.00049 cm gives 0. The device step, himetric times dpi over
// 2540, rounds to the nearest unit: 1000 at 96 dpi is 37.8 and becomes 38, while 2500 at 96 dpi is
// 94.5 less a little and becomes 94.
TEST(LayoutCanvas, CentimetresBecomeDeviceUnitsThroughHimetric) {
  struct Case {
    double cm;
    int dpi;
    qint64 himetric;
    int device;
  } cases[] = {
      {2.0, 600, 2000, 472},    {1.9999, 600, 1999, 472}, {2.5, 96, 2500, 94},
      {1.0, 96, 1000, 38},      {-0.5, 600, -500, -118},  {0.00049, 600, 0, 0},
      {-1.0, 600, -1000, -236}, {21.0, 300, 21000, 2480}, {0.0, 1200, 0, 0},
  };
  CRecordingLayoutCanvas canvas;
  for (const Case& c : cases) {
    canvas.resolutionX = canvas.resolutionY = c.dpi;
    EXPECT_EQ(CmToHimetric(c.cm), c.himetric) << c.cm;
    EXPECT_EQ(CmToDeviceX(canvas, c.cm), c.device) << c.cm << " cm at " << c.dpi;
    EXPECT_EQ(CmToDeviceY(canvas, c.cm), c.device) << c.cm << " cm at " << c.dpi;
  }
  // Each direction has its own resolution; a point converts both at once.
  canvas.resolutionX = 600;
  // With 2000 himetric, 600 dpi gives 472 across and 300 dpi gives 236 down, so swapped axes would
  // show up here.
  canvas.resolutionY = 300;
  EXPECT_EQ(CmToDevice(canvas, 2.0, 2.0), QPoint(472, 236));
  // Lengths no page has stay within the platform's 32 bits.
  EXPECT_EQ(CmToHimetric(1e20), std::numeric_limits<int>::max());
  EXPECT_EQ(CmToHimetric(-1e20), std::numeric_limits<int>::min());
  EXPECT_EQ(CmToHimetric(std::numeric_limits<double>::quiet_NaN()), 0);
  // 2^40 times 1200 over 2540 is about 5.2e11, far beyond 32 bits, so the result has to be clamped
  // and not wrapped.
  EXPECT_EQ(HimetricToDevice(qint64(1) << 40, 1200), std::numeric_limits<int>::max());
}

TEST(LayoutCanvas, PicturesAreBitmapsWithinTheEngineLimits) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(WriteTestBitmap(bmp, 100, 50));
  EXPECT_EQ(LoadLayoutPicture(bmp).size(), QSize(100, 50));
  // A PNG is not a Windows bitmap, whatever its name says.
  const QString png = dir.filePath(QStringLiteral("logo_png.bmp"));
  QImage image(10, 10, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png, "PNG"));
  EXPECT_TRUE(LoadLayoutPicture(png).isNull());
  EXPECT_TRUE(LoadLayoutPicture(dir.filePath(QStringLiteral("fehlt.bmp"))).isNull());
  EXPECT_TRUE(LoadLayoutPicture(QString()).isNull());
  EXPECT_TRUE(LoadLayoutPicture(dir.path()).isNull()) << "a folder";
  // Headers that promise more than the engine takes are refused before
  // anything is decoded (the files hold no pixels at all).
  const struct {
    // The cases cover one side too long, in either direction, a picture of 1.6 billion pixels
    // whose sides are each shorter than that, and a width of zero or below.
    qint32 width, height;
  } refused[] = {{200000, 1}, {1, 200000}, {40000, 40000}, {0, 10}, {-5, 10}};
  for (const auto& r : refused) {
    const QString path = dir.filePath(QStringLiteral("gross.bmp"));
    ASSERT_TRUE(
        layout_canvas_test::WriteBytes(path, layout_canvas_test::BitmapHeader(r.width, r.height)));
    EXPECT_TRUE(LoadLayoutPicture(path).isNull()) << r.width << " x " << r.height;
  }
}

TEST(LayoutCanvas, ASessionDecodesEachPictureOnceWhileTheFileStaysTheSame) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(WriteTestBitmap(bmp, 100, 50));
  CLayoutDrawSession session;
  // Three pages ask for the same file, yet the decode count checked next must be 1.
  for (int page = 0; page < 3; ++page) EXPECT_EQ(session.LoadPicture(bmp).size(), QSize(100, 50));
  EXPECT_EQ(session.GetDecodeCount(), 1);
  // Another file under the same name (another size) is read again.
  ASSERT_TRUE(WriteTestBitmap(bmp, 40, 20));
  EXPECT_EQ(session.LoadPicture(bmp).size(), QSize(40, 20));
  EXPECT_EQ(session.GetDecodeCount(), 2);
  // A missing file is not decoded at all.
  EXPECT_TRUE(session.LoadPicture(dir.filePath(QStringLiteral("fehlt.bmp"))).isNull());
  EXPECT_EQ(session.GetDecodeCount(), 2);
}

// Faults are collected while drawing and shown in one prompt. A repeated text is kept once, in the
// place where it first came up, and reporting empties the list, so a second report would not
// repeat them. A session without faults raises no prompt.
TEST(LayoutCanvas, TheFaultsOfASessionAreReportedOnceTogether) {
  CFrameworkPromptRecorder prompt;
  CLayoutDrawSession session;
  session.ReportFaults(QStringLiteral("Druck"));
  EXPECT_TRUE(prompt.errors.isEmpty()) << "nothing to report";
  session.NoteFault(QStringLiteral("Bild fehlt"));
  session.NoteFault(QStringLiteral("Text kaputt"));
  session.NoteFault(QStringLiteral("Bild fehlt"));
  EXPECT_EQ(session.GetFaults(),
            (QStringList{QStringLiteral("Bild fehlt"), QStringLiteral("Text kaputt")}));
  session.ReportFaults(QStringLiteral("Druck"));
  EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("Druck")});
  EXPECT_TRUE(session.GetFaults().isEmpty());
}

TEST(LayoutCanvas, ThePainterCanvasPlacesTextsByTheirAlignment) {
  ui::EnsureGuiApplication();
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(3780);  // 96 dpi
  image.setDotsPerMeterY(3780);
  QPainter painter(&image);
  CPainterLayoutCanvas canvas(painter);
  EXPECT_EQ(canvas.GetResolutionX(), 96);
  EXPECT_FALSE(canvas.IsPrinting());
  CLayoutFont font;
  font.face = QStringLiteral("DejaVu Sans");
  font.height = -20;
  const QSize size = canvas.MeasureText(QStringLiteral("MMMM"), &font);
  // The width must exceed 20 so that column 190, probed further down, lies within the text that
  // ends at 200.
  ASSERT_GT(size.width(), 20);
  canvas.DrawText(QPoint(200, 10), QStringLiteral("MMMM"), &font, LayoutTextAlign::Right);
  canvas.DrawText(QPoint(200, 50), QStringLiteral("MMMM"), &font, LayoutTextAlign::Center);
  const QPoint line[] = {QPoint(10, 90), QPoint(390, 90)};
  canvas.DrawPolyline(line, 2, 0);
  // The painter has to be finished before the pixels of the image are read.
  painter.end();
  // The first text ends at x = 200, the second is centred on it; both
  // start at their y (the top of the characters' cell).
  auto darkColumns = [&](int top, int bottom) {
    // Both stay -1 if the band holds no dark pixel, which then fails the comparisons below.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
      for (int y = top; y < bottom; ++y)
        if (qGray(image.pixel(x, y)) < 128) {
          if (first < 0) first = x;
          last = x;
          break;
        }
    return std::pair<int, int>(first, last);
  };
  const auto right = darkColumns(10, 40);
  EXPECT_NEAR(right.second, 200, 3);
  // The tolerances leave room for the blank margin beside the glyphs, which the measured width may
  // include but the dark columns do not.
  EXPECT_NEAR(right.first, 200 - size.width(), 4);
  const auto centred = darkColumns(50, 80);
  EXPECT_NEAR((centred.first + centred.second) / 2.0, 200, 3);
  // Rows 0 to 9 lie above the y of 10 given to the first text, so ink here would mean that y was
  // taken as the baseline.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(qGray(image.pixel(190, y)), 255) << "above the text";
  EXPECT_LT(qGray(image.pixel(100, 90)), 128) << "the thinnest line";
}
