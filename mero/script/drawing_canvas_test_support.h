// A canvas for the tests and the fuzz entry: records the drawing calls as
// lines ("Line (0,0)-(236,236) w2 #0000ff"), the first kKeptCalls of them
// in full and every one in a count and a hash, so that a script drawing a
// million times measures the script and not the record; it answers the
// resolution and kind it was given, loads no picture unless one is set for
// its path, and throws from the drawing calls while throwing is set.
#pragma once

#include "mero/script/drawing_canvas.h"
#include "platform/mfc/exception.h"

#include <QMap>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

class CRecordingCanvas : public IDrawingCanvas {
 public:
  static constexpr qsizetype kKeptCalls = 4096;

  QStringList calls;  // the first kKeptCalls calls since calls was last cleared
  qint64 count = 0;   // every call
  uint64_t hash = 14695981039346656037ull;  // over every call's values
  QStringList loads;                        // the paths asked for
  QMap<QString, QImage> pictures;
  int resolution = 96;
  bool printing = false;
  bool anisotropic = false;
  bool attributes = true;
  bool throwing = false;

  int GetResolutionX() const override { return resolution; }
  int GetResolutionY() const override { return resolution; }
  bool IsPrinting() const override { return printing; }
  bool IsAnisotropic() const override { return anisotropic; }
  bool HasAttributeContext() const override { return attributes; }

  void DrawLine(QPoint from, QPoint to, int width, COLORREF colour) override {
    if (!Count(1, {from.x(), from.y(), to.x(), to.y(), width, qint64(colour)})) return;
    calls << QStringLiteral("Line %1-%2 w%3 %4")
                 .arg(Point(from), Point(to))
                 .arg(width)
                 .arg(Hex(colour));
  }
  void DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) override {
    if (!Count(2,
               {corner.x(), corner.y(), opposite.x(), opposite.y(), qint64(outline), qint64(fill)}))
      return;
    calls << QStringLiteral("Bar %1-%2 %3 %4")
                 .arg(Point(corner), Point(opposite), Hex(outline), Hex(fill));
  }
  void DrawText(QPoint at, const QString& text, std::optional<int> fontHeight, COLORREF colour,
                bool alignRight) override {
    for (QChar c : text) Mix(c.unicode());
    if (!Count(alignRight ? 4 : 3,
               {at.x(), at.y(), fontHeight ? *fontHeight : INT64_MIN, qint64(colour)}))
      return;
    calls << QStringLiteral("%1 %2 \"%3\" h%4 %5")
                 .arg(alignRight ? QStringLiteral("RightText") : QStringLiteral("Text"), Point(at),
                      text, fontHeight ? QString::number(*fontHeight) : QStringLiteral("-"),
                      Hex(colour));
  }
  void DrawPicture(const QImage& picture, const QRect& target) override {
    if (!Count(5, {picture.width(), picture.height(), target.x(), target.y(), target.width(),
                   target.height()}))
      return;
    calls << QStringLiteral("Picture %1x%2 at %3 %4x%5")
                 .arg(picture.width())
                 .arg(picture.height())
                 .arg(Point(target.topLeft()))
                 .arg(target.width())
                 .arg(target.height());
  }
  QImage LoadPicture(const QString& path) override {
    loads << path;
    return pictures.value(path);
  }

 private:
  static QString Point(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()); }
  // As "#rrggbb".
  static QString Hex(COLORREF c) {
    return QStringLiteral("#%1%2%3")
        .arg(GetRValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetGValue(c), 2, 16, QLatin1Char('0'))
        .arg(GetBValue(c), 2, 16, QLatin1Char('0'));
  }
  // FNV-1a over whole 64-bit values (one step a value keeps it cheap).
  void Mix(uint64_t value) { hash = (hash ^ value) * 1099511628211ull; }
  // Counts the call of the kind with its values; true when it is also to
  // be kept as a line.
  bool Count(int kind, std::initializer_list<qint64> values) {
    if (throwing) throw CException(QStringLiteral("Zeichenfehler"));
    Mix(static_cast<uint64_t>(kind));
    for (qint64 v : values) Mix(static_cast<uint64_t>(v));
    ++count;
    return calls.size() < kKeptCalls;
  }
};
