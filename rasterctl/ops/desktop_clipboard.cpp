/*
 * Moves pictures between Qt's clipboard and packed DIBs, meaning a header, a colour table and rows
 * in one block. Writing checks the DIB by decoding it to a QImage, then offers both that image and
 * the original bytes behind a BMP file header. Reading prefers those bytes, which keep depth and
 * palette, and builds a DIB from the clipboard's image only when they are absent or do not decode.
 * Both directions first need the clipboard itself, which is null off the application's thread.
 */
#include "rasterctl/ops/desktop_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "platform/win/win_types.h"

namespace {

// The clipboard of the process's Qt application, on the application's
// thread only (Qt's clipboard is not to be used from any other).
QClipboard* DesktopClipboard() {
  QCoreApplication* app = QCoreApplication::instance();
  // The cast gives null for a null app as well, so app->thread() is reached only with a GUI
  // application.
  if (!qobject_cast<QGuiApplication*>(app) || QThread::currentThread() != app->thread())
    return nullptr;
  return QGuiApplication::clipboard();
}

// The bitmap as the clipboard's other programs take it on this desktop: a
// BMP file, the packed DIB behind its 14-byte file header.
constexpr char kBmpType[] = "image/bmp";

// The caller must have had the DIB accepted by DibToImage first, since the header is copied here
// without a look at size.
QByteArray BmpOfDib(const uint8_t* dib, size_t size) {
  BITMAPINFOHEADER h{};
  std::memcpy(&h, dib, sizeof h);
  const uint32_t colours =
      h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
  // Where the pixels start in the file: an 8-bit DIB with a 40-byte header and biClrUsed 0 gives
  // 14 + 40 + 4 * 256 = 1078.
  const uint32_t offset = 14 + h.biSize + 4 * colours;
  const uint32_t total = static_cast<uint32_t>(14 + size);
  QByteArray bmp(14, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  // Both numbers are stored lowest byte first; bytes 6 to 9 between them stay zero.
  for (int i = 0; i < 4; ++i) {
    bmp[2 + i] = static_cast<char>(total >> (8 * i));
    bmp[10 + i] = static_cast<char>(offset >> (8 * i));
  }
  bmp.append(reinterpret_cast<const char*>(dib), static_cast<qsizetype>(size));
  return bmp;
}

}  // namespace

// Returns a null image for whatever it cannot decode, so callers also use it as the validity test
// of a DIB.
QImage DibToImage(const uint8_t* Dib, size_t Size) {
  BITMAPINFOHEADER h{};
  if (!Dib || Size < sizeof h) return {};
  std::memcpy(&h, Dib, sizeof h);
  const int bits = h.biBitCount;
  if (h.biSize < 40 || h.biCompression != 0 || h.biWidth <= 0 || h.biHeight == 0 ||
      (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return {};
  // A negative height marks rows stored top down; widening before the negation keeps the lowest
  // 32-bit value from overflowing.
  const int64_t width = h.biWidth, height = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  if (width > 128000 || height > 128000) return {};
  int64_t colours = bits <= 8 ? (int64_t{1} << bits) : 0;
  // A smaller biClrUsed shortens the stored table, and the pixels then start earlier.
  if (colours && h.biClrUsed > 0 && h.biClrUsed < colours) colours = h.biClrUsed;
  // Rows are padded to 4 bytes: 37 pixels of 1 bit give (37 + 31) / 32 * 4 = 8.
  const int64_t stride = (width * bits + 31) / 32 * 4;
  const int64_t pixels_at = h.biSize + 4 * colours;
  // This one test covers the palette and row reads below, so it must stay ahead of them.
  if (static_cast<int64_t>(Size) < pixels_at + stride * height) return {};
  const uint8_t* palette = Dib + h.biSize;
  QImage image(static_cast<int>(width), static_cast<int>(height),
               bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  if (bits <= 8) {
    // A full 256 entries give every possible pixel byte a colour; those beyond the stored table
    // are black.
    QVector<QRgb> table(256, qRgb(0, 0, 0));
    for (int64_t i = 0; i < colours; ++i)
      table[static_cast<int>(i)] = qRgb(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]);
    image.setColorTable(table);
  }
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = Dib + pixels_at + stride * (h.biHeight < 0 ? y : height - 1 - y);
    uchar* out = image.scanLine(static_cast<int>(y));
    for (int64_t x = 0; x < width; ++x) {
      switch (bits) {
        case 1:
          // The leftmost pixel is the highest bit: x = 9 reads byte 1 shifted right by 6.
          out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 4:
          out[x] = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
          break;
        case 8:
          out[x] = row[x];
          break;
        default: {
          const uint8_t* p = row + x * (bits / 8);
          reinterpret_cast<QRgb*>(out)[x] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
  }
  return image;
}

std::vector<uint8_t> ImageToDib(const QImage& Image) {
  if (Image.isNull()) return {};
  QImage image = Image;
  int bits = 24;
  if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
    // Format_Mono has the leftmost pixel in the highest bit, as a DIB does, so rows can be copied
    // whole.
    image = image.convertToFormat(QImage::Format_Mono);
    bits = 1;
  } else if (image.format() == QImage::Format_Indexed8 ||
             image.format() == QImage::Format_Grayscale8) {
    image = image.convertToFormat(QImage::Format_Indexed8);
    bits = 8;
  } else {
    image = image.convertToFormat(QImage::Format_RGB888);
  }
  const int64_t width = image.width(), height = image.height();
  const int64_t stride = (width * bits + 31) / 32 * 4;
  const int64_t colours = bits == 24 ? 0 : (int64_t{1} << bits);
  // The zero fill also supplies the row padding and the palette entries the image has no colour
  // for.
  std::vector<uint8_t> dib(static_cast<size_t>(40 + 4 * colours + stride * height), 0);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(height);
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biSizeImage = static_cast<DWORD>(stride * height);
  h.biXPelsPerMeter = image.dotsPerMeterX();
  h.biYPelsPerMeter = image.dotsPerMeterY();
  std::memcpy(dib.data(), &h, 40);
  const QVector<QRgb> table = image.colorTable();
  for (int64_t i = 0; i < colours && i < table.size(); ++i) {
    uint8_t* c = dib.data() + 40 + 4 * i;
    c[0] = static_cast<uint8_t>(qBlue(table[static_cast<int>(i)]));
    c[1] = static_cast<uint8_t>(qGreen(table[static_cast<int>(i)]));
    c[2] = static_cast<uint8_t>(qRed(table[static_cast<int>(i)]));
  }
  for (int64_t y = 0; y < height; ++y) {
    const uchar* in = image.constScanLine(static_cast<int>(y));
    // The positive biHeight means bottom-up rows, so image row 0 goes last.
    uint8_t* row = dib.data() + 40 + 4 * colours + stride * (height - 1 - y);
    if (bits == 24) {
      for (int64_t x = 0; x < width; ++x) {
        // RGB888 stores red first, a DIB blue first.
        row[3 * x] = in[3 * x + 2];
        row[3 * x + 1] = in[3 * x + 1];
        row[3 * x + 2] = in[3 * x];
      }
    } else {
      std::memcpy(row, in, static_cast<size_t>((width * bits + 7) / 8));
    }
  }
  return dib;
}

bool TDesktopClipboardHost::ClipboardHasImage() {
  QClipboard* c = DesktopClipboard();
  return c && c->mimeData() && c->mimeData()->hasImage();
}

std::vector<uint8_t> TDesktopClipboardHost::ClipboardDib() {
  QClipboard* c = DesktopClipboard();
  if (!c) return {};
  // A bitmap put there as a DIB comes back as it was (a bilevel one stays
  // bilevel); any other picture through its image.
  if (const QMimeData* data = c->mimeData(); data && data->hasFormat(QLatin1String(kBmpType))) {
    const QByteArray bmp = data->data(QLatin1String(kBmpType));
    const auto* bytes = reinterpret_cast<const uint8_t*>(bmp.constData());
    const size_t size = static_cast<size_t>(bmp.size());
    if (size > 14 + sizeof(BITMAPINFOHEADER) && bytes[0] == 'B' && bytes[1] == 'M' &&
        !DibToImage(bytes + 14, size - 14).isNull())
      return std::vector<uint8_t>(bytes + 14, bytes + size);
  }
  // Without a picture the image is null and the result empty.
  return ImageToDib(c->image());
}

bool TDesktopClipboardHost::SetClipboardDib(const uint8_t* Dib, size_t Size) {
  QClipboard* c = DesktopClipboard();
  const QImage image = DibToImage(Dib, Size);
  if (!c || image.isNull()) return false;
  // The picture both as an image and as the DIB itself.
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setData(QLatin1String(kBmpType), BmpOfDib(Dib, Size));
  // The clipboard takes ownership of data, so it is not deleted here.
  c->setMimeData(data);
  return true;
}
