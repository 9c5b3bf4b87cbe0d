// Fuzz entry of the framework's bitmap-file loader: the input is taken as
// the bytes of a ".bmp" file, loaded with and without its colour table. A
// bitmap that loads has a size, at most 256 colours in its table, and loads
// to the same size and form without the table; one that does not load
// leaves the bitmap null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QList>

#include "mero/framework/bitmap_file.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QImage bitmap;
  QList<QRgb> palette;
  if (!LoadBitmapBytes(bytes, &bitmap, &palette)) {
    test_support::FuzzCheck(bitmap.isNull());
    return 0;
  }
  test_support::FuzzCheck(!bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0);
  test_support::FuzzCheck(palette.size() <= 256);
  // (Qt's decoder leaves pixels it was given no data for, such as those of
  // run-length rows that end early, as its memory held them: two loads of
  // such a bitmap need not be equal.)
  QImage again;
  test_support::FuzzCheck(LoadBitmapBytes(bytes, &again, nullptr));
  test_support::FuzzCheck(again.size() == bitmap.size() && again.format() == bitmap.format());
  return 0;
}
