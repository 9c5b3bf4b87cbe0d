/*
 * Turns a look into a complete QPalette and installs it on the running application together with
 * the Fusion style and the shape of the document tabs. Each look is a Scheme of colours, which
 * PaletteOf spreads over Qt's three colour groups. The chosen look is kept as a property of the
 * application object, where CurrentLook reads it back. The contrast functions build on one
 * another, from channel to luminance to ratio, and the two pickers at the end use them to replace
 * a text colour that is too close to its background.
 */
#include "platform/ui/looks.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// The application's property that holds the look it was given.
constexpr char kLookProperty[] = "ui_look";

// Every role of every group gets its colour, so that nothing of the
// standard light palette stays behind in a look of another brightness
// (the etched shadow of greyed text, frames, placeholder text, links).
struct Scheme {
  // A default-built QColor is invalid, so a scheme must assign every field; BlueScheme does so by
  // starting from the light one.
  QColor window, windowText, base, alternateBase, text, button, buttonText;
  QColor highlight, highlightedText, toolTipBase, toolTipText, link, linkVisited;
  QColor light, midlight, mid, dark, shadow;
  QColor greyedText;  // text, window text and button text of greyed items
  QColor greyedBase;  // the base of greyed edits and lists
};

QPalette PaletteOf(const Scheme& s) {
  QPalette p;
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // The disabled group differs in four roles: three text roles take greyedText and Base takes
    // greyedBase. Placeholder text is grey in all groups.
    const bool greyed = group == QPalette::Disabled;
    p.setColor(group, QPalette::Window, s.window);
    p.setColor(group, QPalette::WindowText, greyed ? s.greyedText : s.windowText);
    p.setColor(group, QPalette::Base, greyed ? s.greyedBase : s.base);
    p.setColor(group, QPalette::AlternateBase, s.alternateBase);
    p.setColor(group, QPalette::Text, greyed ? s.greyedText : s.text);
    p.setColor(group, QPalette::Button, s.button);
    p.setColor(group, QPalette::ButtonText, greyed ? s.greyedText : s.buttonText);
    p.setColor(group, QPalette::BrightText, Qt::red);
    p.setColor(group, QPalette::Highlight, s.highlight);
    p.setColor(group, QPalette::HighlightedText, s.highlightedText);
    p.setColor(group, QPalette::ToolTipBase, s.toolTipBase);
    p.setColor(group, QPalette::ToolTipText, s.toolTipText);
    p.setColor(group, QPalette::PlaceholderText, s.greyedText);
    p.setColor(group, QPalette::Link, s.link);
    p.setColor(group, QPalette::LinkVisited, s.linkVisited);
    p.setColor(group, QPalette::Light, s.light);
    p.setColor(group, QPalette::Midlight, s.midlight);
    p.setColor(group, QPalette::Mid, s.mid);
    p.setColor(group, QPalette::Dark, s.dark);
    p.setColor(group, QPalette::Shadow, s.shadow);
  }
  return p;
}

Scheme LightScheme() {
  Scheme s;
  s.window = QColor(0xEF, 0xEF, 0xEF);
  s.windowText = Qt::black;
  s.base = Qt::white;
  s.alternateBase = QColor(0xF7, 0xF7, 0xF7);
  s.text = Qt::black;
  s.button = QColor(0xEF, 0xEF, 0xEF);
  s.buttonText = Qt::black;
  s.highlight = QColor(0x26, 0x72, 0xB0);
  s.highlightedText = Qt::white;
  s.toolTipBase = QColor(0xFF, 0xFF, 0xDC);
  s.toolTipText = Qt::black;
  s.link = QColor(0x00, 0x00, 0xFF);
  s.linkVisited = QColor(0xFF, 0x00, 0xFF);
  s.light = Qt::white;
  s.midlight = QColor(0xCA, 0xCA, 0xCA);
  s.mid = QColor(0xB8, 0xB8, 0xB8);
  s.dark = QColor(0x9F, 0x9F, 0x9F);
  s.shadow = QColor(0x76, 0x76, 0x76);
  // Contrast is tight here: on the window colour #EFEFEF this grey reaches about 4.7, with 4.5
  // required.
  s.greyedText = QColor(0x6A, 0x6A, 0x6A);
  s.greyedBase = QColor(0xEF, 0xEF, 0xEF);
  return s;
}

Scheme BlueScheme() {
  // Fields not set below, such as text, base, links and tool tips, follow the light look, so a
  // change there shows in both.
  Scheme s = LightScheme();
  s.window = QColor(0xE9, 0xEE, 0xF6);
  s.button = QColor(0xDD, 0xE6, 0xF3);
  s.alternateBase = QColor(0xF2, 0xF5, 0xFA);
  s.highlight = QColor(0x33, 0x66, 0xCC);
  s.midlight = QColor(0xC6, 0xD2, 0xE4);
  s.mid = QColor(0xAE, 0xBC, 0xD2);
  s.dark = QColor(0x8C, 0x9C, 0xB6);
  // The light look's #6A6A6A would reach only about 4.3 on this look's button colour #DDE6F3; this
  // darker grey reaches about 4.7.
  s.greyedText = QColor(0x5E, 0x64, 0x6E);
  s.greyedBase = QColor(0xE9, 0xEE, 0xF6);
  return s;
}

Scheme DarkScheme() {
  Scheme s;
  s.window = QColor(0x35, 0x35, 0x38);
  s.windowText = QColor(0xE8, 0xE8, 0xE8);
  s.base = QColor(0x25, 0x25, 0x28);
  s.alternateBase = QColor(0x2D, 0x2D, 0x30);
  s.text = QColor(0xE8, 0xE8, 0xE8);
  s.button = QColor(0x3A, 0x3A, 0x3E);
  s.buttonText = QColor(0xE8, 0xE8, 0xE8);
  s.highlight = QColor(0x2F, 0x65, 0xA8);
  s.highlightedText = Qt::white;
  s.toolTipBase = QColor(0x25, 0x25, 0x28);
  s.toolTipText = QColor(0xE8, 0xE8, 0xE8);
  s.link = QColor(0x8A, 0xB4, 0xF8);
  s.linkVisited = QColor(0xC5, 0x8A, 0xF9);
  // Dark shades: the etched shadow of greyed text and the frames stay
  // quiet on dark panes instead of the light look's white.
  s.light = QColor(0x4A, 0x4A, 0x4E);
  s.midlight = QColor(0x42, 0x42, 0x46);
  s.mid = QColor(0x2A, 0x2A, 0x2D);
  s.dark = QColor(0x1E, 0x1E, 0x20);
  s.shadow = QColor(0x10, 0x10, 0x10);
  // Bound from two sides: about 4.8 against the button colour #3A3A3E, and about 1.9 against the
  // enabled text #E8E8E8, where kGreyedApart asks for 1.8. A darker grey lowers the first, a
  // brighter one the second.
  s.greyedText = QColor(0xA8, 0xA8, 0xAC);
  s.greyedBase = QColor(0x30, 0x30, 0x33);
  return s;
}

// Converts an sRGB channel from 0 to 255 into linear light from 0 to 1. Values up to 10 take the
// straight part near black, higher ones the power curve; 128 gives about 0.216.
double Channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

QPalette LookPalette(Look look) {
  switch (look) {
    case Look::Blue:
      return PaletteOf(BlueScheme());
    case Look::Dark:
      return PaletteOf(DarkScheme());
    case Look::Light:
      break;
  }
  // Light leaves the switch to get here, and a value outside the enumeration ends up with the
  // light palette as well.
  return PaletteOf(LightScheme());
}

void ApplyLook(Look look) {
  if (QCoreApplication* app = QCoreApplication::instance())
    app->setProperty(kLookProperty, static_cast<int>(look));
  // QApplication takes ownership of the style. If Fusion cannot be created, the present style
  // stays and the palette is still set.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
    QApplication::setStyle(fusion);
  // Comes after setStyle, because a change of style can reset the application's palette.
  QApplication::setPalette(LookPalette(look));
  // The tab shape belongs to each widget and not to the palette, so existing areas are visited one
  // by one; an area created later keeps its own shape until the next call.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    for (QMdiArea* area : top->findChildren<QMdiArea*>())
      area->setTabShape(look == Look::Blue ? QTabWidget::Triangular : QTabWidget::Rounded);
  }
}

Look CurrentLook() {
  const QCoreApplication* app = QCoreApplication::instance();
  const QVariant look = app ? app->property(kLookProperty) : QVariant();
  // Without an application, or before the first ApplyLook, the variant is invalid and the answer
  // is Light.
  return look.isValid() ? static_cast<Look>(look.toInt()) : Look::Light;
}

double RelativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  // The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
  return 0.2126 * Channel(rgb.red()) + 0.7152 * Channel(rgb.green()) + 0.0722 * Channel(rgb.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  // Taking the larger value first makes the order of arguments irrelevant, and 0.05 keeps the
  // divisor above zero: white and black give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background, const QColor& preferred) {
  if (ContrastRatio(preferred, background) >= kTextContrast) return preferred;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // One of the two always suffices: even on the least favourable background, with a luminance near
  // 0.18, black and white both reach about 4.58. A tie goes to black.
  return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

QColor ReadableGreyedTextOn(const QColor& background, const QColor& preferred) {
  if (ContrastRatio(preferred, background) >= kTextContrast) return preferred;
  const QColor light = LightScheme().greyedText;
  const QColor dark = DarkScheme().greyedText;
  // Unlike black or white, these greys can both miss 4.5 on a middle background: on #808080 they
  // reach about 1.4 and 1.7, and the dark look's grey is returned.
  return ContrastRatio(light, background) >= ContrastRatio(dark, background) ? light : dark;
}

}  // namespace ui
