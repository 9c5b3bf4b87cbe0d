/*
 * Answers the raster engine's requests with Qt: message boxes, the wait cursor, pending events,
 * modifier keys and screen depth. Apart from the message box, the methods check qApp first and
 * fall back to doing nothing or to a fixed answer, so the engine can also run without an
 * application object. The one piece of state is busy_, which keeps the override cursor balanced.
 */
#include "rasterctl/editor/window_raster_host.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/prompt.h"

void TWindowRasterHost::ShowMessage(TMessageKind kind, const std::string& text) {
  const unsigned icon = kind == TMessageKind::Error     ? ui::MB_ICONERROR
                        : kind == TMessageKind::Warning ? ui::MB_ICONWARNING
                                                        : ui::MB_ICONINFORMATION;
  // The engine's boxes are captioned by their kind, not by the program.
  const char* caption = kind == TMessageKind::Error     ? "Fehler"
                        : kind == TMessageKind::Warning ? "Warnung"
                                                        : "Information";
  ui::Prompt().MessageBox(QString::fromStdString(text), QString::fromUtf8(caption),
                          ui::MB_OK | icon, nullptr);
}

void TWindowRasterHost::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so a repeated call with the same value must not push or pop again:
  // two pushes and one pop would leave the wait cursor standing.
  if (!qApp || busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TWindowRasterHost::ProcessMessages() {
  if (qApp) QCoreApplication::processEvents();
}

bool TWindowRasterHost::KeyIsDown(int virtualKey) {
  if (!qApp) return false;
  // Asks the system for the present key state; keyboardModifiers() would give the state as of the
  // last event handled, which is stale during long engine work.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  switch (virtualKey) {
    case 0x10:
      return mods & Qt::ShiftModifier;  // VK_SHIFT
    case 0x11:
      return mods & Qt::ControlModifier;  // VK_CONTROL
    case 0x12:
      return mods & Qt::AltModifier;  // VK_MENU
    default:
      return false;
  }
}

int TWindowRasterHost::ScreenBitsPerPixel() {
  const QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
  // Without an application or a screen, 24 bits are assumed.
  return screen ? screen->depth() : 24;
}
