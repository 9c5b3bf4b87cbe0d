// What the tests of the form layouts share (the benchmark uses it too): a
// canvas that records what is drawn on it, an entry that answers fields
// as a report's owner would, an element whose drawing fails, the stored
// bytes of an entry and an entry read back from them, and bitmap files.
#pragma once

#include "mero/framework/tree_entry.h"
#include "mero/layouts/layout_canvas.h"
#include "mero/layouts/layout_requests.h"
#include "mero/services/options.h"
#include "mero/services/stored_version.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/qstring_test_support.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <tinyxml.h>

#include <memory>
#include <vector>

// Records every call; answers the resolution and kind it was given; loads
// pictures from its map only (or from the files while fromFiles is set).
class CRecordingLayoutCanvas : public ILayoutCanvas {
 public:
  enum class Kind { Text, Polyline, Picture };
  struct Call {
    Kind kind = Kind::Text;
    std::vector<QPoint> points;
    QString text;
    bool hasFont = false;
    CLayoutFont font;
    LayoutTextAlign align = LayoutTextAlign::Left;
    int penWidth = 0;
    QSize pictureSize;
    QRect target;
  };

  int resolutionX = 96;
  int resolutionY = 96;
  bool printing = false;
  bool anisotropic = false;
  bool attributes = true;
  bool fromFiles = false;
  std::vector<Call> calls;
  QMap<QString, QImage> pictures;
  QStringList loads;
  QStringList faults;

  int GetResolutionX() const override { return resolutionX; }
  int GetResolutionY() const override { return resolutionY; }
  bool IsPrinting() const override { return printing; }
  bool IsAnisotropic() const override { return anisotropic; }
  bool HasAttributeContext() const override { return attributes; }
  void DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                LayoutTextAlign align) override {
    Call call;
    call.kind = Kind::Text;
    call.points.push_back(at);
    call.text = text;
    call.hasFont = font != nullptr;
    if (font) call.font = *font;
    call.align = align;
    calls.push_back(std::move(call));
  }
  QSize MeasureText(const QString& text, const CLayoutFont* font) override {
    const int height = font ? std::abs(font->height) : 10;
    return QSize(int(text.size()) * height / 2, height);
  }
  void DrawPolyline(const QPoint* points, int count, int penWidth) override {
    Call call;
    call.kind = Kind::Polyline;
    call.points.assign(points, points + count);
    call.penWidth = penWidth;
    calls.push_back(std::move(call));
  }
  void DrawPicture(const QImage& picture, const QRect& target) override {
    Call call;
    call.kind = Kind::Picture;
    call.pictureSize = picture.size();
    call.target = target;
    calls.push_back(std::move(call));
  }
  QImage LoadPicture(const QString& path) override {
    loads << path;
    if (fromFiles) return LoadLayoutPicture(path);
    return pictures.value(path);
  }
  void NoteFault(const QString& message) override { faults << message; }

  // One line per call: "Text (10,20) "Kunde" Arial h-13 w700 i0 left",
  // "Polyline (0,0) (10,0) w2", "Picture 100x50 (0,0) 200x100".
  QStringList Lines() const {
    QStringList lines;
    for (const Call& c : calls) {
      QString line;
      switch (c.kind) {
        case Kind::Text: {
          const char* align = c.align == LayoutTextAlign::Left    ? "left"
                              : c.align == LayoutTextAlign::Right ? "right"
                                                                  : "center";
          line = QStringLiteral("Text %1 \"%2\"").arg(Point(c.points[0]), c.text);
          if (c.hasFont)
            line += QStringLiteral(" %1 h%2 w%3 i%4")
                        .arg(c.font.face)
                        .arg(c.font.height)
                        .arg(c.font.weight)
                        .arg(c.font.italic ? 1 : 0);
          line += QLatin1Char(' ') + QString::fromLatin1(align);
          break;
        }
        case Kind::Polyline:
          line = QStringLiteral("Polyline");
          for (const QPoint& p : c.points) line += QLatin1Char(' ') + Point(p);
          line += QStringLiteral(" w%1").arg(c.penWidth);
          break;
        case Kind::Picture:
          line = QStringLiteral("Picture %1x%2 %3 %4x%5")
                     .arg(c.pictureSize.width())
                     .arg(c.pictureSize.height())
                     .arg(Point(c.target.topLeft()))
                     .arg(c.target.width())
                     .arg(c.target.height());
          break;
      }
      lines << line;
    }
    return lines;
  }
  // The texts drawn, in order.
  QStringList Texts() const {
    QStringList texts;
    for (const Call& c : calls)
      if (c.kind == Kind::Text) texts << c.text;
    return texts;
  }

 private:
  static QString Point(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }
};

// An entry that answers the fields of its map (as a report's owner does
// with its own fields) and records the names it was asked for.
class CFieldOwnerEntry : public CTreeEntry {
 public:
  QMap<QString, QString> fields;
  mutable QStringList asked;
  QString GetFieldValue(const QString& name) const override {
    asked << name;
    return fields.value(name);
  }
};

// An entry of a layout's list whose drawing fails with a framework
// exception (a damaged element).
class CFailingElement : public CTreeEntry {
 public:
  BOOL HandleRequest(CTreeRequest* request) override {
    if (RequestAs<CLayoutDrawRequest>(request))
      throw CException(QStringLiteral("Das Element kann nicht gezeichnet werden."));
    return CTreeEntry::HandleRequest(request);
  }
};

// The stored bytes of an entry in a file archive, and a new entry of the
// class read back from them (null when loading refuses them).
inline QByteArray StoreLayoutEntry(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

template <class T>
std::unique_ptr<T> LoadLayoutEntry(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}

// A new child of class T at the end of the parent's list (the way a
// stored form is read, not the new-child command).
template <class T, class Parent>
T* AppendLayoutChild(Parent& parent, int list) {
  auto* child = new T;
  child->AddChild(parent.ListRef(list), &parent, FALSE);
  return child;
}

// A BMP file of the size: a left half in red and a right half in blue,
// with a black frame, so that stretching and mirroring show.
inline bool WriteTestBitmap(const QString& path, int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      QColor colour = x < width / 2 ? QColor(200, 30, 30) : QColor(30, 30, 200);
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) colour = Qt::black;
      image.setPixelColor(x, y, colour);
    }
  return image.save(path, "BMP");
}

// The options' decimal separator for the life of the object.
class CScopedDecimalSeparator {
 public:
  explicit CScopedDecimalSeparator(const QString& separator)
      : m_previous(g_Options.GetDezimaltrennzeichen()) {
    g_Options.SetDezimaltrennzeichen(separator);
  }
  ~CScopedDecimalSeparator() { g_Options.SetDezimaltrennzeichen(m_previous); }
  CScopedDecimalSeparator(const CScopedDecimalSeparator&) = delete;
  CScopedDecimalSeparator& operator=(const CScopedDecimalSeparator&) = delete;

 private:
  QString m_previous;
};

// The start-up switch "NOUPDATE" for the life of the object.
class CScopedNoUpdate {
 public:
  CScopedNoUpdate() : m_previous(NOUPDATE) { NOUPDATE = TRUE; }
  ~CScopedNoUpdate() { NOUPDATE = m_previous; }
  CScopedNoUpdate(const CScopedNoUpdate&) = delete;
  CScopedNoUpdate& operator=(const CScopedNoUpdate&) = delete;

 private:
  BOOL m_previous;
};

// The XML element of an entry under the name, as text.
inline QString XmlOf(CTreeEntry& entry, const char* name = "Berichtelement") {
  TiXmlDocument xml;
  entry.WriteXml(&xml, QString::fromUtf8(name));
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  xml.Accept(&printer);
  return QString::fromUtf8(printer.CStr());
}

// An entry of class T read from the XML text (its root element).
template <class T>
std::unique_ptr<T> FromXml(const QString& text) {
  TiXmlDocument xml;
  xml.Parse(text.toUtf8().constData());
  auto entry = std::make_unique<T>();
  if (!entry->ReadXml(xml.FirstChildElement())) return nullptr;
  return entry;
}
