// The one QApplication of a process that shows widgets. Programs create
// their own; tests and tools that only need widgets to exist call
// EnsureGuiApplication. Qt's own texts (its file and folder pickers, its
// standard buttons and messages) come in the program's language once
// InstallQtTranslation has loaded them.
#pragma once

#include <QString>

class QApplication;
class QWidget;

namespace ui {

// The process's QApplication, created on first use (with the program name
// "mero") when no application object exists yet. Null when a plain
// QCoreApplication or QGuiApplication was created before: widgets cannot
// be made then.
QApplication* EnsureGuiApplication();

// Qt's application object takes the C library's locale from the
// environment; under a German one printf would write "2,5" and strtod stop
// at "2.5". The program reads and writes numbers in files, scripts and
// fields by its own rules, so the numbers' part of the locale goes back to
// "C" (the rest, the text encoding included, stays). Called right after the
// application object is made.
void KeepCNumericLocale();

// Qt's translation file of a language ("qtbase_de.qm") in the folder of
// Qt's translations.
QString QtTranslationFile(const QString& language);
// Loads Qt's own texts in the language ("de") into the running
// application, once per language; later calls answer the first result.
// False when the file is missing or unreadable (Qt's texts stay English).
bool InstallQtTranslation(const QString& language = QStringLiteral("de"));

// The program's main window: what a window that names no owner of its own
// belongs to, and is centred on (the framework's main window). Null while
// there is none; a window that goes is forgotten. Not owned.
void SetMainWindow(QWidget* window);
QWidget* GetMainWindow();
// The owner for a window: the given parent; without one the main window
// while it is shown, else the active window (null: none, the window then
// stands on its own, centred on the screen).
QWidget* OwnerWindow(QWidget* parent);

}  // namespace ui
