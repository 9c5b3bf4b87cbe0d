// The editor's side of the digitiser (the digitiser window of recognition):
// the editor as the window's editor (DigitiserEditorOf), the digitiser menu
// "PopupDigi" that the right button opens in the window's Digit mode with
// its commands (polylines, rectangle, circles, the digitiser angle), the
// recognition's snapping of entered points, and the installation of the
// recognition windows and the automatic calibration where the library
// starts.
#pragma once

#include <QPoint>

#include <cstdint>

class QMenu;
class TForm2;
class TDlg_Hough;
class IDigitiserEditor;

// The point input kind of the digitiser's captured points.
constexpr uint8_t kDigitiserInputKind = 5;

// The editor as the digitiser's editor (null without an editor).
IDigitiserEditor* DigitiserEditorOf(TForm2* editor);
// The digitiser window when it is shown (null otherwise).
TDlg_Hough* VisibleDigitiser();

// The digitiser menu with its items enabled for the editor's points.
void FillDigitiserMenu(QMenu& menu, TForm2& editor);
void ShowDigitiserMenu(TForm2& editor, const QPoint& global);
// The menu's commands.
void DigitiserPolyline(TForm2& editor, bool closed, bool rectangle);
void DigitiserCircle(TForm2& editor, int32_t kind);
void DigitiserSetAngle(TForm2& editor);
void DigitiserAngleZero(TForm2& editor);
