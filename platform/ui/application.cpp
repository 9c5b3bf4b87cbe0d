/*
 * Keeps the process-wide objects of a widget program in function-local statics, made on first use:
 * the application, a guarded pointer to the main window and the translation result of each
 * language asked for. InstallQtTranslation needs an application object to exist and answers false
 * without one, remembering nothing. OwnerWindow falls back on the window that SetMainWindow
 * stored.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMap>
#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <clocale>

namespace ui {

namespace {
// The guarded pointer turns null when the window is destroyed, so readers get null instead of a
// dangling address.
QPointer<QWidget>& MainWindow() {
  static QPointer<QWidget> window;
  return window;
}
}  // namespace

QApplication* EnsureGuiApplication() {
  if (QCoreApplication* existing = QCoreApplication::instance())
    return qobject_cast<QApplication*>(existing);
  // QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "mero";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  KeepCNumericLocale();
  return app;
}

void KeepCNumericLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

QString QtTranslationFile(const QString& language) {
  return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
      .filePath(QStringLiteral("qtbase_") + language + QStringLiteral(".qm"));
}

bool InstallQtTranslation(const QString& language) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  static QMap<QString, bool> installed;
  if (const auto it = installed.constFind(language); it != installed.constEnd()) return *it;
  // The translator lives as long as the application, which it is a child of.
  auto* translator = new QTranslator(app);
  const bool loaded = translator->load(QtTranslationFile(language));
  if (loaded)
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
  // Failures are remembered too, so a translation file added while the program runs is not tried
  // again.
  installed.insert(language, loaded);
  return loaded;
}

void SetMainWindow(QWidget* window) {
  MainWindow() = window;
}

QWidget* GetMainWindow() {
  return MainWindow().data();
}

QWidget* OwnerWindow(QWidget* parent) {
  if (parent != nullptr) return parent;
  if (QWidget* main = GetMainWindow(); main != nullptr && main->isVisible()) return main;
  return QApplication::activeWindow();
}

}  // namespace ui
