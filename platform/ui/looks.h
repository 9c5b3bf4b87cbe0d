// The three looks of the program's windows (Qt's Fusion style with a
// palette each) and the contrast rule they keep: every text, greyed text
// included, stands at least 4.5 times as bright as its background or the
// other way round (WCAG's contrast of relative luminances), and greyed
// text stays apart from enabled text.
#pragma once

#include <QColor>
#include <QPalette>

namespace ui {

enum class Look {
  Light,  // the classic light look
  Blue,   // light with blue accents and rectangular document tabs
  Dark,   // dark panes and windows
};

// The palette of a look.
QPalette LookPalette(Look look);
// Sets the application's style and palette (all windows).
void ApplyLook(Look look);
// The look last given to the application (light before any).
Look CurrentLook();

// The contrast every text keeps against its background, and the one
// between greyed and enabled text of the same place.
constexpr double kTextContrast = 4.5;
constexpr double kGreyedApart = 1.8;

// WCAG's relative luminance of a colour (0 black to 1 white).
double RelativeLuminance(const QColor& colour);
// WCAG's contrast ratio of two colours: 1 (alike) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The text colour for a background: the preferred one where it keeps the
// contrast, else black or white, whichever stands out more.
QColor ReadableTextOn(const QColor& background, const QColor& preferred);
// The same for greyed text: the preferred colour where it keeps the
// contrast, else the greyed text of the light or the dark look, whichever
// stands out more.
QColor ReadableGreyedTextOn(const QColor& background, const QColor& preferred);

}  // namespace ui
