// A canvas for the tests and the fuzz entry: records every drawing call as
// a line ("Line (0,0)-(236,236) w2 #0000ff"), answers the resolution and
// kind it was given, loads no picture unless one is set for its path, and
// throws from the drawing calls while throwing is set.
#pragma once

#include "mero/script/drawing_canvas.h"
#include "platform/mfc/exception.h"

#include <QMap>
#include <QStringList>

class CRecordingCanvas : public IDrawingCanvas {
 public:
  QStringList calls;
  QStringList loads;  // the paths asked for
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
    Record(QStringLiteral("Line %1-%2 w%3 %4")
               .arg(Point(from), Point(to))
               .arg(width)
               .arg(Hex(colour)));
  }
  void DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) override {
    Record(QStringLiteral("Bar %1-%2 %3 %4")
               .arg(Point(corner), Point(opposite), Hex(outline), Hex(fill)));
  }
  void DrawText(QPoint at, const QString& text, std::optional<int> fontHeight, COLORREF colour,
                bool alignRight) override {
    Record(QStringLiteral("%1 %2 \"%3\" h%4 %5")
               .arg(alignRight ? QStringLiteral("RightText") : QStringLiteral("Text"), Point(at),
                    text, fontHeight ? QString::number(*fontHeight) : QStringLiteral("-"),
                    Hex(colour)));
  }
  void DrawPicture(const QImage& picture, const QRect& target) override {
    Record(QStringLiteral("Picture %1x%2 at %3 %4x%5")
               .arg(picture.width())
               .arg(picture.height())
               .arg(Point(target.topLeft()))
               .arg(target.width())
               .arg(target.height()));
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
  void Record(const QString& call) {
    if (throwing) throw CException(QStringLiteral("Zeichenfehler"));
    calls << call;
  }
};
