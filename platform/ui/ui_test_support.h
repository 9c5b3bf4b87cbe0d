// Helpers of the GUI tests (platform/ui and the program's folders): the
// application object, the folder that window grabs are written to, and the
// checks a grab exists for: that a control is shown whole (not clipped by
// its parents) and that a control's text is drawn where it should stand.
// The test programs draw with the fonts of cmake/test_fonts.conf.in only
// (FONTCONFIG_FILE of their CTest environment).
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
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

// The largest difference of the two colours in one of red, green, blue.
inline int ColourDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                   std::abs(qBlue(a) - qBlue(b))});
}

// How many pixels of the rectangle stand out from its background by more
// than the threshold.
inline int InkPixelsBeyond(const QImage& image, const QRect& rect, int threshold) {
  const QHash<QRgb, int> counts = ColourCounts(image, rect);
  const QRgb background = BackgroundOf(image, rect).rgba();
  int ink = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (ColourDistance(it.key(), background) > threshold) ink += it.value();
  return ink;
}

// How many pixels of the rectangle stand out from its background by more
// than a faint shade: 0 where nothing but background is drawn, some dozens
// where a word of text stands.
inline int InkPixels(const QImage& image, const QRect& rect) {
  return InkPixelsBeyond(image, rect, 64);
}

// The smallest rectangle that holds every pixel of the rectangle that
// stands out from its background by more than the threshold; empty when
// there is none.
inline QRect InkBounds(const QImage& image, const QRect& rect, int threshold = 64) {
  const QRect area = rect.intersected(image.rect());
  const QRgb background = BackgroundOf(image, area).rgba();
  QRect bounds;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (ColourDistance(image.pixel(x, y), background) > threshold) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// The picture of a text drawn alone in the colour on the paper into a box
// of the size with the flags (alignment, word wrap, mnemonics) and the
// font: what a user sees of the text in a box of that size.
inline QImage TextAlone(const QString& text, const QFont& font, const QSize& size, int flags,
                        const QColor& colour = Qt::black, const QColor& paper = Qt::white) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(paper);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(colour);
  painter.drawText(QRect(QPoint(0, 0), size), flags, text);
  return image;
}

// Whether the rectangle of the picture shows the text as a box of its
// size would draw it in the font and colour on the paper: at least half
// of the ink the text needs there, spread over at least half of its width
// (ink: pixels that stand out from the background by more than half the
// contrast of colour and paper, so that a disabled control's faint text
// counts as well). A missing or cut text fails; another font of the same
// size, or a rasteriser's shading, not.
inline ::testing::AssertionResult ShowsText(const QImage& shot, const QRect& rect,
                                            const QString& text, const QFont& font,
                                            int flags = Qt::AlignLeft | Qt::AlignVCenter |
                                                        Qt::TextShowMnemonic,
                                            const QColor& colour = Qt::black,
                                            const QColor& paper = Qt::white) {
  const int threshold = std::max(8, ColourDistance(colour.rgb(), paper.rgb()) / 2);
  const QImage alone = TextAlone(text, font, rect.size(), flags, colour, paper);
  const int needed = InkPixelsBeyond(alone, alone.rect(), threshold);
  const QRect neededBounds = InkBounds(alone, alone.rect(), threshold);
  const int ink = InkPixelsBeyond(shot, rect, threshold);
  const QRect bounds = InkBounds(shot, rect, threshold);
  if (needed > 0 && 2 * ink >= needed && 2 * bounds.width() >= neededBounds.width())
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << text.toStdString() << "\" in " << font.family().toStdString() << " "
         << font.pointSizeF() << " pt needs " << needed << " ink pixels over "
         << neededBounds.width() << " px in " << rect.width() << "x" << rect.height()
         << "; the picture has " << ink << " over " << bounds.width() << " px";
}

// Whether the grab of the window shows the control's text inside the
// control where the control draws it: a label's or a button's text, an
// edit's or a combo box's contents, a group's title. A control without a
// text (a picture, an icon) has to show something.
inline ::testing::AssertionResult ShowsItsText(const QImage& shot, const QWidget* control,
                                               const QWidget* window) {
  QString text;
  QRect part = control->rect();
  int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    text = label->text();
    part = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                          -label->margin());
    flags = int(label->alignment()) | Qt::TextShowMnemonic |
            (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
    text = button->text();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button)) {
      contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button)) {
      contents = QStyle::SE_RadioButtonContents;
    } else {
      flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    }
    if (qobject_cast<const QPushButton*>(button) || contents != QStyle::SE_PushButtonContents)
      part = button->style()->subElementRect(contents, &option, button);
    if (!button->icon().isNull()) text.clear();  // the icon beside the text is not the text
  } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
    text = edit->text();
    part = control->rect().adjusted(4, 2, -4, -2);
    flags = int(edit->alignment());
  } else if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
    text = combo->currentText();
    part = control->rect().adjusted(4, 2, -20, -2);
    flags = Qt::AlignLeft | Qt::AlignVCenter;
  } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
    text = group->title();
    part = QRect(0, 0, control->width(), QFontMetrics(control->font()).height() + 4);
    flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
  } else if (const auto* memo = qobject_cast<const QTextEdit*>(control)) {
    text = memo->toPlainText().section(QLatin1Char('\n'), 0, 0);
    part = memo->viewport()->geometry().adjusted(4, 4, -4, 0);
    part.setHeight(QFontMetrics(control->font()).height());
    flags = Qt::AlignLeft | Qt::AlignTop;
  } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control)) {
    text = plain->toPlainText().section(QLatin1Char('\n'), 0, 0);
    part = plain->viewport()->geometry().adjusted(4, 4, -4, 0);
    part.setHeight(QFontMetrics(control->font()).height());
    flags = Qt::AlignLeft | Qt::AlignTop;
  }
  const QRect shown = RectIn(control, window, part);
  if (text.trimmed().isEmpty()) {
    if (InkPixels(shot, RectIn(control, window)) > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nothing is drawn";
  }
  // The colours the control draws its text in, as its state gives them.
  const QPalette::ColorGroup group = !control->isEnabled()       ? QPalette::Disabled
                                     : control->isActiveWindow() ? QPalette::Active
                                                                 : QPalette::Inactive;
  const QPalette& palette = control->palette();
  return ShowsText(shot, shown, text, control->font(), flags,
                   palette.color(group, control->foregroundRole()),
                   palette.color(group, control->backgroundRole()));
}

}  // namespace ui::test
