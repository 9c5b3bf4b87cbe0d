// Helpers of the GUI tests (platform/ui and the program's folders): the
// application object, the folder that window grabs are written to, and the
// checks a grab exists for: that a control is shown whole (not clipped by
// its parents) and that something is drawn where text should stand.
#pragma once

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/application.h"

namespace ui::test {

// $MERO_TEST_OUTPUT_DIR, else "mero-test-output" below the temporary
// folder; created when missing.
inline QString OutputDir() {
  QString dir = qEnvironmentVariable("MERO_TEST_OUTPUT_DIR");
  if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("mero-test-output"));
  QDir().mkpath(dir);
  return dir;
}

// Grabs the widget into name.png in the output folder, prints the path
// (a failed write fails the test) and answers the picture.
inline QImage GrabToPng(QWidget* widget, const QString& name) {
  const QImage image = widget->grab().toImage();
  const QString path = QDir(OutputDir()).filePath(name + QStringLiteral(".png"));
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  std::printf("window grab: %s\n", path.toLocal8Bit().constData());
  return image;
}

// Whether the widget is shown whole: visible, and none of its parents up to
// the window clips any of it (a control pushed out of its page, or a page
// part that its pane does not show, fails).
inline bool IsShownWhole(const QWidget* widget) {
  if (widget == nullptr || !widget->isVisible() || widget->rect().isEmpty()) return false;
  QRect shown = widget->rect();
  for (const QWidget* w = widget; !w->isWindow() && w->parentWidget() != nullptr;
       w = w->parentWidget())
    shown = shown.translated(w->pos()).intersected(w->parentWidget()->rect());
  return shown.size() == widget->size();
}

// The widget's rectangle (or a part of it, in its own coordinates) in the
// coordinates of an ancestor, e.g. the grabbed window.
inline QRect RectIn(const QWidget* widget, const QWidget* ancestor, QRect part = {}) {
  if (part.isNull()) part = widget->rect();
  return QRect(widget->mapTo(ancestor, part.topLeft()), part.size());
}

// The colours of a rectangle of the picture with their pixel counts.
inline QHash<QRgb, int> ColourCounts(const QImage& image, const QRect& rect) {
  const QRect area = rect.intersected(image.rect());
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  return counts;
}

// The background of a rectangle: its most common colour.
inline QColor BackgroundOf(const QImage& image, const QRect& rect) {
  const QHash<QRgb, int> counts = ColourCounts(image, rect);
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  }
  return QColor::fromRgba(background);
}

// How many pixels of the rectangle stand out from its background by more
// than a faint shade: 0 where nothing but background is drawn, some dozens
// where a word of text stands.
inline int InkPixels(const QImage& image, const QRect& rect) {
  const QHash<QRgb, int> counts = ColourCounts(image, rect);
  const QRgb background = BackgroundOf(image, rect).rgba();
  int ink = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const QRgb c = it.key();
    const int difference =
        std::max({std::abs(qRed(c) - qRed(background)), std::abs(qGreen(c) - qGreen(background)),
                  std::abs(qBlue(c) - qBlue(background))});
    if (difference > 64) ink += it.value();
  }
  return ink;
}

}  // namespace ui::test
