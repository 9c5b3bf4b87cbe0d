#include "mero/framework/bitmap_file.h"

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/safe_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

void Put32(QByteArray& b, quint32 v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void Put16(QByteArray& b, quint16 v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}

// A bottom-up bitmap of 2 x 2 pixels: 8 bits with a colour table of
// usedColours entries (red, green), or 24 bits. headerSize 40 or 124.
// The file header's row offset is deliberately wrong: the rows are found
// from the info header.
QByteArray MakeBmp(int bitCount, quint32 usedColours, quint32 headerSize = 40) {
  QByteArray info;
  Put32(info, headerSize);
  Put32(info, 2);
  Put32(info, 2);
  Put16(info, 1);
  Put16(info, quint16(bitCount));
  Put32(info, 0);  // BI_RGB
  Put32(info, 0);
  Put32(info, 2835);
  Put32(info, 2835);
  Put32(info, usedColours);
  Put32(info, 0);
  while (quint32(info.size()) < headerSize) info.append('\0');
  if (bitCount == 8) {
    const quint32 count = usedColours ? usedColours : 256;
    for (quint32 i = 0; i < count; ++i) {
      const char quad[4] = {0, char(i == 1 ? 0xFF : 0), char(i == 0 ? 0xFF : 0), 0};
      info.append(quad, 4);
    }
    // Rows padded to 4 bytes: bottom row red red, top row green red.
    info.append("\x00\x00\x00\x00\x01\x00\x00\x00", 8);
  } else {
    // Bottom row blue, white; top row black, red (blue, green, red bytes).
    info.append("\xFF\x00\x00\xFF\xFF\xFF\x00\x00", 8);
    info.append("\x00\x00\x00\x00\x00\xFF\x00\x00", 8);
  }
  QByteArray file("BM");
  Put32(file, quint32(14 + info.size()));
  Put32(file, 0);
  Put32(file, 999);  // the claimed row offset, not used
  return file + info;
}

TEST(BitmapFile, LoadsPaletteImageWithItsColourTable) {
  test_support::CTempFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const QByteArray bytes = MakeBmp(8, 2);
  ASSERT_TRUE(WriteFileAtomically(folder.File("a.bmp"), bytes.toStdString()));
  CBitmapFile bitmap(QString::fromStdString(folder.File("a.bmp")));
  ASSERT_TRUE(bitmap.IsLoaded());
  EXPECT_EQ(bitmap.GetBitmap().size(), QSize(2, 2));
  ASSERT_EQ(bitmap.GetPalette().size(), 2);
  EXPECT_EQ(bitmap.GetPalette()[0], qRgb(255, 0, 0));
  EXPECT_EQ(bitmap.GetPalette()[1], qRgb(0, 255, 0));
  EXPECT_EQ(bitmap.GetBitmap().pixel(0, 0), qRgb(0, 255, 0));  // top left
  EXPECT_EQ(bitmap.GetBitmap().pixel(0, 1), qRgb(255, 0, 0));
}

TEST(BitmapFile, TrueColourImagesHaveNoPaletteWhateverTheirHeader) {
  for (quint32 headerSize : {40u, 124u}) {
    QImage image;
    QList<QRgb> palette{1, 2};
    ASSERT_TRUE(LoadBitmapBytes(MakeBmp(24, 0, headerSize), &image, &palette)) << headerSize;
    EXPECT_TRUE(palette.isEmpty());
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255)) << headerSize;
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 0, 0));
  }
}

TEST(BitmapFile, RefusesWhatIsNoBitmapOrIsCutShort) {
  const QByteArray good = MakeBmp(8, 2);
  QByteArray wrongMagic = good;
  wrongMagic[0] = 'X';
  const QByteArray cases[] = {QByteArray(),  good.left(13),          good.left(14),
                              good.left(30), good.left(14 + 40 + 4), good.left(good.size() - 1),
                              wrongMagic};
  for (const QByteArray& data : cases) {
    QImage image(1, 1, QImage::Format_RGB32);
    EXPECT_FALSE(LoadBitmapBytes(data, &image, nullptr)) << data.size();
    EXPECT_TRUE(image.isNull());
  }
  CBitmapFile missing(QStringLiteral("/nonexistent-folder/x.bmp"));
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_TRUE(missing.GetPalette().isEmpty());
}

TEST(BitmapResource, LoadsThroughTheInstalledLookup) {
  CBitmapResource::SetLookup([](UINT id) { return id == 130 ? MakeBmp(8, 2) : QByteArray(); });
  CBitmapResource known(130);
  CBitmapResource unknown(131);
  CBitmapResource::SetLookup(nullptr);
  EXPECT_TRUE(known.IsLoaded());
  EXPECT_EQ(known.GetBitmap().size(), QSize(2, 2));
  EXPECT_FALSE(unknown.IsLoaded());
}

// The corpus of the fuzz entry (bitmaps written by ImageMagick: 1, 4, 8,
// 24 and 32 bits, run-length coded, with the newer headers, each of which
// loads; and inputs that fuzzing found) through the entry.
extern "C" int bitmap_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(BitmapFile, CorpusLoadsAndRunsThroughTheFuzzEntry) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus("bmp"),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        QImage bitmap;
        if (path.extension() == ".bmp") {
          EXPECT_TRUE(LoadBitmapBytes(
              QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
              &bitmap, nullptr))
              << path;
        }
        EXPECT_EQ(bitmap_file_fuzz_FuzzOne(data, size), 0);
      });
}

}  // namespace
