// Fuzz entry of the framework's bitmap-file loader: the input is taken as
// the bytes of a ".bmp" file, loaded with and without its colour table. A
// bitmap that loads has a size, at most 256 colours in its table, and loads
// the same without the table (when its rows are not run-length coded);
// one that does not load leaves the bitmap null.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QImage>
#include <QList>

#include "mero/framework/bitmap_file.h"

namespace {

// A failed check names its line before it ends the program.
void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QImage bitmap;
  QList<QRgb> palette;
  if (!LoadBitmapBytes(bytes, &bitmap, &palette)) {
    Check(bitmap.isNull());
    return 0;
  }
  Check(!bitmap.isNull() && bitmap.width() > 0 && bitmap.height() > 0);
  Check(palette.size() <= 256);
  QImage again;
  Check(LoadBitmapBytes(bytes, &again, nullptr));
  // Run-length rows that end early are left by Qt's decoder as its memory
  // held them, so only uncoded bitmaps load the same twice.
  const uint32_t compression = size >= 34 ? data[30] | data[31] << 8 : 0;
  if (compression != 1 && compression != 2) Check(again == bitmap);
  return 0;
}
