// The one QApplication of a process that shows widgets. Programs create
// their own; tests and tools that only need widgets to exist call
// EnsureGuiApplication. Qt's own texts (its file and folder pickers, its
// standard buttons and messages) come in the program's language once
// InstallQtTranslation has loaded them.
#pragma once

#include <QString>

class QApplication;

namespace ui {

// The process's QApplication, created on first use (with the program name
// "mero") when no application object exists yet. Null when a plain
// QCoreApplication or QGuiApplication was created before: widgets cannot
// be made then.
QApplication* EnsureGuiApplication();

// Qt's translation file of a language ("qtbase_de.qm") in the folder of
// Qt's translations.
QString QtTranslationFile(const QString& language);
// Loads Qt's own texts in the language ("de") into the running
// application, once per language; later calls answer the first result.
// False when the file is missing or unreadable (Qt's texts stay English).
bool InstallQtTranslation(const QString& language = QStringLiteral("de"));

}  // namespace ui
