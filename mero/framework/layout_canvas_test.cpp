/*
 * Checks how layouts turn lengths and point sizes into device units, load pictures, collect faults
 * and place text. The conversion tests set resolution and printing flags directly on a recording
 * canvas, so their tables need no real device, while the alignment test paints into an image and
 * looks for dark pixels. Picture tests write their files to a temporary folder first and go
 * through the plain loader or through a session that counts its decodes. Each test builds its own
 * objects, so none depends on the order in which they run.
 */
#include "mero/framework/layout_canvas.h"

#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/recording_canvas_test_support.h"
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
  // QDataStream writes big-endian unless told otherwise, while BMP fields are little-endian, so
  // this must come before the first number.
  out.setByteOrder(QDataStream::LittleEndian);
  // writeRawData puts down just the two letters; streaming the string with << would add a length
  // in front.
  out.writeRawData("BM", 2);
  // The file header takes 2 + 4 + 2 + 2 + 4 = 14 bytes and the info header below 40. That makes
  // 54, which is both the file size and the offset at which pixels would begin.
  out << quint32(54) << quint16(0) << quint16(0) << quint32(54);
  out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0)
      << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
  return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write counts as failure too, so a test does not go on with a truncated file.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace layout_canvas_test

// The first step cuts off and the second rounds. 1.9999 cm is 1999.9 himetric and becomes 1999;
// 1000 himetric at 96 dpi is 1000 * 96 / 2540 = 37.8 and becomes 38. Cutting works towards zero,
// and negative lengths mirror positive ones: -1.0 cm at 600 dpi gives -236, where 1.0 cm would
// give 236.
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
  CRecordingCanvas canvas;
  for (const Case& c : cases) {
    // Both directions get the same resolution here, so one expected value serves X and Y.
    canvas.resolutionX = canvas.resolutionY = c.dpi;
    EXPECT_EQ(CmToHimetric(c.cm), c.himetric) << c.cm;
    EXPECT_EQ(CmToDeviceX(canvas, c.cm), c.device) << c.cm << " cm at " << c.dpi;
    EXPECT_EQ(CmToDeviceY(canvas, c.cm), c.device) << c.cm << " cm at " << c.dpi;
  }
  // Each direction has its own resolution; a point converts both at once.
  canvas.resolutionX = 600;
  // Half the vertical resolution halves the result: 2000 * 300 / 2540 = 236.2, so y is 236 while x
  // stays 472.
  canvas.resolutionY = 300;
  EXPECT_EQ(CmToDevice(canvas, 2.0, 2.0), QPoint(472, 236));
  // Lengths no page has stay within the platform's 32 bits.
  EXPECT_EQ(CmToHimetric(1e20), std::numeric_limits<int>::max());
  EXPECT_EQ(CmToHimetric(-1e20), std::numeric_limits<int>::min());
  // NaN compares false with both limits, so clamping alone would not settle it; the expected
  // answer is 0.
  EXPECT_EQ(CmToHimetric(std::numeric_limits<double>::quiet_NaN()), 0);
  // The input is already wider than 32 bits, so the product must be formed in a wider type before
  // it is limited.
  EXPECT_EQ(HimetricToDevice(qint64(1) << 40, 1200), std::numeric_limits<int>::max());
}

// The height is the negated points * dpi / 72, rounded on screen but cut off when printing: 2
// points at 90 dpi are 2.5, giving -3 on screen and -2 in print. Printing on an anisotropic canvas
// ignores the device's dpi and reckons with 96, so 11 points at 600 dpi give 14.67 and thus -14.
// Without printing, the anisotropic flag changes nothing: 11 points at 600 dpi are 91.67, giving
// -92.
TEST(LayoutCanvas, FontHeightFollowsTheCanvas) {
  struct Case {
    bool printing;
    bool anisotropic;
    int dpi;
    int points;
    int height;
  } cases[] = {
      {false, false, 96, 10, -13},  {false, false, 96, 12, -16}, {false, false, 120, 10, -17},
      {false, false, 90, 2, -3},    {true, false, 90, 2, -2},    {true, false, 600, 10, -83},
      {true, false, 600, 12, -100}, {true, true, 600, 11, -14},  {true, true, 1200, 10, -13},
      {false, true, 600, 11, -92},  {false, false, 96, 0, 0},    {true, false, 600, -10, 83},
      {false, false, 96, 11, -15},  {true, false, 600, 11, -91},
  };
  CRecordingCanvas canvas;
  for (const Case& c : cases) {
    canvas.printing = c.printing;
    canvas.anisotropic = c.anisotropic;
    canvas.SetResolution(c.dpi);
    EXPECT_EQ(FontHeightOfPoints(canvas, c.points), c.height)
        << c.points << " pt, " << c.dpi << " dpi, printing " << c.printing << ", anisotropic "
        << c.anisotropic;
  }
  // The loop leaves the flags of its last case behind, so they are set again for the overflow
  // check.
  canvas.printing = true;
  canvas.anisotropic = false;
  canvas.resolutionY = 600;
  EXPECT_EQ(FontHeightOfPoints(canvas, std::numeric_limits<int>::max()),
            std::numeric_limits<int>::min())
      << "sizes no font has stay within 32 bits";
}

// The format asked for decides what is accepted: Bitmap wants bitmap content, while Any goes by
// the content and not by the file name. Files that are missing, folders and an empty path yield a
// null image in both formats.
TEST(LayoutCanvas, PicturesAreReadInTheirFormatWithinTheEngineLimits) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(WriteTestBitmap(bmp, 100, 50));
  // A PNG, once under its own name and once under a bitmap's.
  QImage image(10, 20, QImage::Format_RGB32);
  image.fill(Qt::red);
  const QString png = dir.filePath(QStringLiteral("logo.png"));
  const QString pngAsBmp = dir.filePath(QStringLiteral("logo_png.bmp"));
  ASSERT_TRUE(image.save(png, "PNG"));
  ASSERT_TRUE(image.save(pngAsBmp, "PNG"));
  struct Case {
    QString path;
    PictureFormat format;
    QSize size;  // empty: no picture
  } const cases[] = {
      {bmp, PictureFormat::Bitmap, QSize(100, 50)},
      {bmp, PictureFormat::Any, QSize(100, 50)},
      // A PNG is not a Windows bitmap, whatever its name says; read as
      // any picture, its content tells what it is.
      {pngAsBmp, PictureFormat::Bitmap, QSize()},
      {png, PictureFormat::Bitmap, QSize()},
      {pngAsBmp, PictureFormat::Any, QSize(10, 20)},
      {png, PictureFormat::Any, QSize(10, 20)},
      {dir.filePath(QStringLiteral("fehlt.bmp")), PictureFormat::Bitmap, QSize()},
      {dir.filePath(QStringLiteral("fehlt.png")), PictureFormat::Any, QSize()},
      {QString(), PictureFormat::Any, QSize()},
      {dir.path(), PictureFormat::Bitmap, QSize()},  // a folder
      {dir.path(), PictureFormat::Any, QSize()},
  };
  // QSize() is -1 x -1 and counts as empty, which is how the table marks a case that must give no
  // picture.
  for (const Case& c : cases) {
    const QImage picture = LoadPictureFile(c.path, c.format);
    if (c.size.isEmpty())
      EXPECT_TRUE(picture.isNull()) << c.path.toStdString() << " as " << int(c.format);
    else
      EXPECT_EQ(picture.size(), c.size) << c.path.toStdString() << " as " << int(c.format);
  }
  // Headers that promise more than the engine takes are refused before
  // anything is decoded (the files hold no pixels at all), whichever
  // format is asked for.
  const struct {
    // Long thin pictures show that a single side can be too much even with few pixels: 200000 x 1
    // has just 200000. 40000 x 40000 has 1.6 billion pixels, and the last two have a width that is
    // zero or negative.
    qint32 width, height;
  } refused[] = {{200000, 1}, {1, 200000}, {40000, 40000}, {0, 10}, {-5, 10}};
  for (const auto& r : refused) {
    // The same file is overwritten for each size; opening it for writing empties it first.
    const QString path = dir.filePath(QStringLiteral("gross.bmp"));
    ASSERT_TRUE(
        layout_canvas_test::WriteBytes(path, layout_canvas_test::BitmapHeader(r.width, r.height)));
    for (const PictureFormat format : {PictureFormat::Bitmap, PictureFormat::Any})
      EXPECT_TRUE(LoadPictureFile(path, format).isNull())
          << r.width << " x " << r.height << " as " << int(format);
  }
}

// The decode count shows whether the session used its stored picture. It goes 1 after three pages,
// 2 after the file changed, still 2 after the missing file, and 4 after the PNG was asked for in
// both formats.
TEST(LayoutCanvas, ASessionDecodesEachPictureOnceWhileTheFileStaysTheSame) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath(QStringLiteral("logo.bmp"));
  ASSERT_TRUE(WriteTestBitmap(bmp, 100, 50));
  CLayoutDrawSession session;
  for (int page = 0; page < 3; ++page)
    EXPECT_EQ(session.LoadPicture(bmp, PictureFormat::Bitmap).size(), QSize(100, 50));
  EXPECT_EQ(session.GetDecodeCount(), 1);
  // Another file under the same name (another size) is read again.
  ASSERT_TRUE(WriteTestBitmap(bmp, 40, 20));
  EXPECT_EQ(session.LoadPicture(bmp, PictureFormat::Bitmap).size(), QSize(40, 20));
  EXPECT_EQ(session.GetDecodeCount(), 2);
  // A missing file is not decoded at all.
  EXPECT_TRUE(session.LoadPicture(dir.filePath(QStringLiteral("fehlt.bmp")), PictureFormat::Bitmap)
                  .isNull());
  EXPECT_EQ(session.GetDecodeCount(), 2);
  // A file asked for in each format is read once in each: a PNG under a
  // bitmap's name is no layout picture, but a page script's.
  const QString png = dir.filePath(QStringLiteral("stempel.bmp"));
  QImage image(10, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(png, "PNG"));
  // A refused picture is remembered as well: three pages ask for the PNG as a bitmap and get
  // nothing, yet that adds one decode and not three.
  for (int page = 0; page < 3; ++page) {
    EXPECT_TRUE(session.LoadPicture(png, PictureFormat::Bitmap).isNull());
    EXPECT_EQ(session.LoadPicture(png, PictureFormat::Any).size(), QSize(10, 20));
  }
  EXPECT_EQ(session.GetDecodeCount(), 4);
}

// Faults keep the order in which they were first noted, and a repeated text is dropped. Reporting
// empties the list, so a later report starts afresh, and a report without faults raises no prompt.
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
  // Two faults lead to one error report; the recorder's list holds the title passed to
  // ReportFaults.
  EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("Druck")});
  EXPECT_TRUE(session.GetFaults().isEmpty());
}

TEST(LayoutCanvas, ThePainterCanvasPlacesTextsByTheirAlignment) {
  // Measuring and drawing text with QPainter needs a running QGuiApplication.
  ui::EnsureGuiApplication();
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  // QImage keeps its resolution in dots per metre: 3780 * 0.0254 = 96.01, which the canvas answers
  // as 96.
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
  // A width near zero would let the position checks below pass for text that was hardly drawn, so
  // the test stops here.
  ASSERT_GT(size.width(), 20);
  canvas.DrawText(QPoint(200, 10), QStringLiteral("MMMM"), &font, LayoutTextAlign::Right);
  canvas.DrawText(QPoint(200, 50), QStringLiteral("MMMM"), &font, LayoutTextAlign::Center);
  const QPoint line[] = {QPoint(10, 90), QPoint(390, 90)};
  canvas.DrawPolyline(line, 2, 0);
  // Painting has to be finished before the image's pixels are read.
  painter.end();
  // The first text ends at x = 200, the second is centred on it; both
  // start at their y (the top of the characters' cell).
  auto darkColumns = [&](int top, int bottom) {
    // Answers the first and last column holding a pixel darker than mid grey in the rows from top
    // up to, but not including, bottom; -1 for both if there is none. Pale antialiased edges are
    // passed over, which is one reason why the checks allow a few pixels of difference.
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
  // The rows 10 to 39 and 50 to 79 take in one text each and leave out the line at y = 90.
  const auto right = darkColumns(10, 40);
  EXPECT_NEAR(right.second, 200, 3);
  EXPECT_NEAR(right.first, 200 - size.width(), 4);
  const auto centred = darkColumns(50, 80);
  EXPECT_NEAR((centred.first + centred.second) / 2.0, 200, 3);
  // Column 190 lies within the right-aligned text, so ink above y = 10 would mean that y was taken
  // for the baseline.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(qGray(image.pixel(190, y)), 255) << "above the text";
  EXPECT_LT(qGray(image.pixel(100, 90)), 128) << "the thinnest line";
}
