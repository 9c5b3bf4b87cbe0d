// The one QApplication of a process that shows widgets. Programs create
// their own; tests and tools that only need widgets to exist call
// EnsureGuiApplication.
#pragma once

class QApplication;

namespace ui {

// The process's QApplication, created on first use (with the program name
// "mero") when no application object exists yet. Null when a plain
// QCoreApplication or QGuiApplication was created before: widgets cannot
// be made then.
QApplication* EnsureGuiApplication();

}  // namespace ui
