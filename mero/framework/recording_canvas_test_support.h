// The canvas of the tests of layouts, reports, charts and page scripts,
// the fuzz entry of the page scripts and the layouts' benchmark: it records
// every drawing call with its values (the first kKeptCalls of them, and
// every one in a count, so that a script drawing a million times measures
// the script and not the record), answers the resolution and kind
// it was given, measures a text at a fixed size (half the height a
// character, 16 units high without a font), loads pictures from its map only
// (or from the files while fromFiles is set), keeps the faults noted on it,
// and throws from the drawing calls while throwing is set; and the bitmap
// files the pictures are read from.
#pragma once

#include "mero/framework/layout_canvas.h"
#include "platform/mfc/exception.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <vector>

class CRecordingCanvas : public ILayoutCanvas {
 public:
  static constexpr size_t kKeptCalls = 4096;

  // Texts (black or coloured), the black polylines, pictures, coloured
  // lines, shapes, ellipses and filled rectangles.
  enum class Kind { Text, Polyline, Picture, Lines, Shape, Ellipse, Fill };
  struct Call {
    Kind kind = Kind::Text;
    std::vector<QPoint> points;  // a text's place, the points of a line or shape
    QString text;
    bool hasFont = false;
    CLayoutFont font;
    LayoutTextAlign align = LayoutTextAlign::Left;
    bool coloured = false;  // a text written in its colour
    COLORREF colour = 0;    // the colour of a coloured text
    CLayoutPen pen;         // of lines, shapes and ellipses; a polyline's width
    bool filled = false;
    COLORREF fill = 0;  // of a filled shape or ellipse and of a filled rectangle
    QRect box;          // an ellipse's box, a filled rectangle
    QSize pictureSize;
    QRect target;  // where a picture is stretched to
  };

  int resolutionX = 96;
  int resolutionY = 96;
  bool printing = false;
  bool anisotropic = false;
  bool attributes = true;
  bool fromFiles = false;
  bool throwing = false;
  std::vector<Call> calls;  // the first kKeptCalls calls since calls was last cleared
  qint64 count = 0;         // every call
  QMap<QString, QImage> pictures;
  QStringList loads;  // the paths asked for
  std::vector<PictureFormat> loadFormats;
  QStringList faults;

  void SetResolution(int dpi) { resolutionX = resolutionY = dpi; }

  int GetResolutionX() const override { return resolutionX; }
  int GetResolutionY() const override { return resolutionY; }
  bool IsPrinting() const override { return printing; }
  bool IsAnisotropic() const override { return anisotropic; }
  bool HasAttributeContext() const override { return attributes; }

  void DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                LayoutTextAlign align) override {
    WriteText(at, text, font, align, false, 0);
  }
  void DrawTextInColour(QPoint at, const QString& text, const CLayoutFont* font,
                        LayoutTextAlign align, COLORREF colour) override {
    WriteText(at, text, font, align, true, colour);
  }
  QSize MeasureText(const QString& text, const CLayoutFont* font) override {
    const int height = font && font->height != 0 ? std::abs(font->height) : 16;
    return QSize(int(text.size()) * height / 2, height);
  }
  void DrawPolyline(const QPoint* points, int n, int penWidth) override {
    Call* call = Record(Kind::Polyline, points, n);
    if (call) call->pen.width = penWidth;
  }
  void DrawPicture(const QImage& picture, const QRect& target) override {
    Call* call = Record(Kind::Picture);
    if (!call) return;
    call->pictureSize = picture.size();
    call->target = target;
  }
  void DrawLines(const QPoint* points, int n, const CLayoutPen& pen) override {
    Call* call = Record(Kind::Lines, points, n);
    if (call) call->pen = pen;
  }
  void DrawShape(const QPoint* points, int n, const CLayoutPen& pen,
                 const COLORREF* fill) override {
    Call* call = Record(Kind::Shape, points, n);
    if (!call) return;
    call->pen = pen;
    call->filled = fill != nullptr;
    if (fill) call->fill = *fill;
  }
  void DrawEllipse(const QRect& box, const CLayoutPen& pen, const COLORREF* fill) override {
    Call* call = Record(Kind::Ellipse);
    if (!call) return;
    call->box = box;
    call->pen = pen;
    call->filled = fill != nullptr;
    if (fill) call->fill = *fill;
  }
  void FillRectangle(const QRect& area, COLORREF colour) override {
    Call* call = Record(Kind::Fill);
    if (!call) return;
    call->box = area;
    call->fill = colour;
  }
  QImage LoadPicture(const QString& path, PictureFormat format) override {
    loads << path;
    loadFormats.push_back(format);
    if (fromFiles) return LoadPictureFile(path, format);
    return pictures.value(path);
  }
  void NoteFault(const QString& message) override { faults << message; }

  // One line per call: "Text (10,20) "Kunde" Arial h-13 w700 i0 left",
  // the same with " #rrggbb" after it in a colour, "Polyline (0,0) (10,0)
  // w2", "Picture 100x50 (0,0) 200x100", "Lines (0,0) (10,0) w2 #ff0000"
  // (" dotted" after it for a dotted pen), "Shape (0,0) (9,0) (9,9) w0
  // #000000" (" fill #rrggbb" after it when filled), "Ellipse (0,0) 10x10
  // w0 #000000" with the same, "Fill (0,0) 10x10 #ffffff".
  QStringList Lines() const {
    QStringList lines;
    for (const Call& c : calls) lines << LineOf(c);
    return lines;
  }
  // The texts drawn, in order.
  QStringList Texts() const {
    QStringList texts;
    for (const Call& c : calls)
      if (c.kind == Kind::Text) texts << c.text;
    return texts;
  }
  std::vector<const Call*> Of(Kind kind) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == kind) found.push_back(&c);
    return found;
  }
  // The text calls of that text.
  std::vector<const Call*> TextsOf(const QString& text) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == Kind::Text && c.text == text) found.push_back(&c);
    return found;
  }
  // The coloured line calls in that colour.
  std::vector<const Call*> LinesIn(COLORREF colour) const {
    std::vector<const Call*> found;
    for (const Call& c : calls)
      if (c.kind == Kind::Lines && c.pen.colour == colour) found.push_back(&c);
    return found;
  }

 private:
  static QString Point(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }
  static QString Size(QSize s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }
  // As "#rrggbb".
  static QString Hex(COLORREF c) {
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(c), 2, 16, QLatin1Char('0'));
  }
  static QString PenOf(const CLayoutPen& pen) {
    return QStringLiteral("w%1 %2%3")
        .arg(pen.width)
        .arg(Hex(pen.colour), pen.dotted ? QStringLiteral(" dotted") : QString());
  }
  static QString LineOf(const Call& c) {
    QString line;
    QString points;
    for (const QPoint& p : c.points) points += QLatin1Char(' ') + Point(p);
    const QString filled = c.filled ? QStringLiteral(" fill ") + Hex(c.fill) : QString();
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
        if (c.coloured) line += QLatin1Char(' ') + Hex(c.colour);
        break;
      }
      case Kind::Polyline:
        line = QStringLiteral("Polyline%1 w%2").arg(points).arg(c.pen.width);
        break;
      case Kind::Picture:
        line = QStringLiteral("Picture %1 %2 %3")
                   .arg(Size(c.pictureSize), Point(c.target.topLeft()), Size(c.target.size()));
        break;
      case Kind::Lines:
        line = QStringLiteral("Lines%1 %2").arg(points, PenOf(c.pen));
        break;
      case Kind::Shape:
        line = QStringLiteral("Shape%1 %2%3").arg(points, PenOf(c.pen), filled);
        break;
      case Kind::Ellipse:
        line = QStringLiteral("Ellipse %1 %2 %3%4")
                   .arg(Point(c.box.topLeft()), Size(c.box.size()), PenOf(c.pen), filled);
        break;
      case Kind::Fill:
        line = QStringLiteral("Fill %1 %2 %3")
                   .arg(Point(c.box.topLeft()), Size(c.box.size()), Hex(c.fill));
        break;
    }
    return line;
  }

  void WriteText(QPoint at, const QString& text, const CLayoutFont* font, LayoutTextAlign align,
                 bool coloured, COLORREF colour) {
    Call* call = Record(Kind::Text, &at, 1);
    if (!call) return;
    call->text = text;
    call->hasFont = font != nullptr;
    if (font) call->font = *font;
    call->align = align;
    call->coloured = coloured;
    call->colour = colour;
  }

  // Counts the call of the kind; the new call with its points, to be
  // filled in, while calls are kept, else null.
  Call* Record(Kind kind, const QPoint* points = nullptr, int n = 0) {
    if (throwing) throw CException(QStringLiteral("Zeichenfehler"));
    ++count;
    if (calls.size() >= kKeptCalls) return nullptr;
    Call& call = calls.emplace_back();
    call.kind = kind;
    if (points && n > 0) call.points.assign(points, points + n);
    return &call;
  }
};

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
