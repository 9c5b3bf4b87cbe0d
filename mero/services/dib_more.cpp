#include "mero/services/dib.h"

#include <QImage>

#include <cstring>

QImage CDib::CreateDDBCopy(QPainter* dc) const {
  const QImage image = CreateDDB(dc);
  if (image.isNull()) return QImage();
  // A deep copy in the same format, so the two share no pixels.
  QImage copy(image.size(), image.format());
  if (copy.isNull() || copy.bytesPerLine() != image.bytesPerLine()) return QImage();
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(copy.scanLine(y), image.constScanLine(y),
                static_cast<size_t>(image.bytesPerLine()));
  return copy;
}
