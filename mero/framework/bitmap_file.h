// Bitmap holders: a bitmap and its palette, loaded from a ".bmp" file
// (CBitmapFile) or from a bitmap resource by id (CBitmapResource). The
// bitmap is a QImage; the palette is the colour table of images with at
// most 256 colours (empty otherwise).
#pragma once

#include "platform/mfc/object.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

// Loads the bytes of a ".bmp" file (file header, info header, colour table,
// pixel rows) into bitmap and, when palette is given and the image has at
// most 256 colours, its colour table into palette. FALSE (bitmap null)
// when the data is not a bitmap of this form or is cut short.
BOOL LoadBitmapBytes(const QByteArray& data, QImage* bitmap, QList<QRgb>* palette);
BOOL LoadBitmapFile(const QString& fileName, QImage* bitmap, QList<QRgb>* palette);

// A loaded bitmap with its colour table; empty when loading failed.
class CLoadedBitmap : public CObject {
 public:
  BOOL IsLoaded() const { return !m_bitmap.isNull(); }
  const QImage& GetBitmap() const { return m_bitmap; }
  const QList<QRgb>& GetPalette() const { return m_palette; }

 protected:
  QImage m_bitmap;
  QList<QRgb> m_palette;
};

class CBitmapFile : public CLoadedBitmap {
  DECLARE_DYNAMIC(CBitmapFile)

 public:
  explicit CBitmapFile(const QString& fileName);
  ~CBitmapFile() override;
};

class CBitmapResource : public CLoadedBitmap {
  DECLARE_DYNAMIC(CBitmapResource)

 public:
  // The bytes of a bitmap resource (in ".bmp" file form), empty when there
  // is none. The program installs the lookup of its resources; the
  // default reads the Qt resource ":/bitmaps/<id>.bmp".
  using Lookup = std::function<QByteArray(UINT id)>;
  static void SetLookup(Lookup lookup);

  explicit CBitmapResource(UINT id);
  ~CBitmapResource() override;
};
