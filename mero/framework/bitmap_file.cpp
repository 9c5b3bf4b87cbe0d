#include "mero/framework/bitmap_file.h"

#include "platform/win/safe_file.h"

#include <QFile>

#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CBitmapFile, CObject)
IMPLEMENT_DYNAMIC(CBitmapResource, CObject)

namespace {

constexpr int kFileHeaderSize = 14;
constexpr quint32 kInfoHeaderSize = 40;
constexpr quint32 kBitFields = 3;

quint32 ReadLE32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}
quint16 ReadLE16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return quint16(b[0] | b[1] << 8);
}
void WriteLE32(char* p, quint32 v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

CBitmapResource::Lookup& ResourceLookup() {
  static CBitmapResource::Lookup lookup = [](UINT id) {
    QFile file(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  return lookup;
}

}  // namespace

BOOL LoadBitmapBytes(const QByteArray& data, QImage* bitmap, QList<QRgb>* palette) {
  if (bitmap) *bitmap = QImage();
  if (data.size() < kFileHeaderSize || ReadLE16(data.constData()) != 0x4D42) return FALSE;
  const char* info = data.constData() + kFileHeaderSize;
  const qsizetype infoLength = data.size() - kFileHeaderSize;
  if (infoLength < qsizetype(kInfoHeaderSize)) return FALSE;
  const quint32 headerSize = ReadLE32(info);
  const quint16 bitCount = ReadLE16(info + 14);
  const quint32 compression = ReadLE32(info + 16);
  const quint32 usedColours = ReadLE32(info + 32);
  // The count is a 16-bit number: 2^16 and more wrap, as the stored form has it.
  const quint16 colourCount =
      usedColours != 0 ? quint16(usedColours) : quint16(bitCount < 16 ? 1u << bitCount : 0u);
  // Newer headers (108 or 124 bytes) carry their colour masks inside; the
  // colour table and the rows follow the header's own length, never a
  // fixed 40 bytes, or the rows of such files would be read from the wrong
  // place.
  if (headerSize < kInfoHeaderSize || headerSize > quint32(infoLength)) return FALSE;
  quint64 rowsOffset = headerSize;
  if (bitCount <= 8) {
    rowsOffset += 4ull * colourCount;
  } else {
    rowsOffset += 4ull * usedColours;
    if (compression == kBitFields && headerSize == kInfoHeaderSize) rowsOffset += 12;
  }
  if (rowsOffset > quint64(infoLength)) return FALSE;
  // Uncoded rows must all be there: the decoder would leave the missing
  // ones as whatever its memory held.
  if (compression == 0 || compression == kBitFields) {
    const qint64 width = qint32(ReadLE32(info + 4));
    const qint64 height = qint32(ReadLE32(info + 8));
    const quint64 rowBytes = (quint64(width < 0 ? -width : width) * bitCount + 31) / 32 * 4;
    const quint64 rows = quint64(height < 0 ? -height : height);
    if (rows != 0 && rowBytes > (quint64(infoLength) - rowsOffset) / rows) return FALSE;
  }

  if (palette) {
    palette->clear();
    if (colourCount <= 256 && bitCount <= 8) {
      const char* table = info + headerSize;
      const qsizetype available = (infoLength - qsizetype(headerSize)) / 4;
      for (qsizetype i = 0; i < colourCount && i < available; ++i) {
        const auto* q = reinterpret_cast<const unsigned char*>(table + 4 * i);
        palette->append(qRgb(q[2], q[1], q[0]));  // stored blue, green, red, reserved
      }
    }
  }
  if (!bitmap) return TRUE;
  // The decoder takes the rows at the offset computed above, not at the
  // offset the file header claims.
  QByteArray copy = data;
  WriteLE32(copy.data() + 10, quint32(kFileHeaderSize + rowsOffset));
  WriteLE32(copy.data() + 2, quint32(copy.size()));
  QImage image;
  if (!image.loadFromData(copy, "BMP") || image.isNull()) return FALSE;
  *bitmap = std::move(image);
  return TRUE;
}

BOOL LoadBitmapFile(const QString& fileName, QImage* bitmap, QList<QRgb>* palette) {
  if (bitmap) *bitmap = QImage();
  std::string bytes;
  if (!ReadWholeFile(fileName.toStdString(), bytes)) return FALSE;
  return LoadBitmapBytes(QByteArray(bytes.data(), qsizetype(bytes.size())), bitmap, palette);
}

CBitmapFile::CBitmapFile(const QString& fileName) {
  if (!LoadBitmapFile(fileName, &m_bitmap, &m_palette)) m_palette.clear();
}
CBitmapFile::~CBitmapFile() = default;

void CBitmapResource::SetLookup(Lookup lookup) {
  ResourceLookup() = std::move(lookup);
}

CBitmapResource::CBitmapResource(UINT id) {
  const Lookup& lookup = ResourceLookup();
  if (lookup) LoadBitmapBytes(lookup(id), &m_bitmap, nullptr);
}
CBitmapResource::~CBitmapResource() = default;
