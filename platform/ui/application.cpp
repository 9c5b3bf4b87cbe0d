#include "platform/ui/application.h"

#include <QApplication>

namespace ui {

QApplication* EnsureGuiApplication() {
  if (QCoreApplication* existing = QCoreApplication::instance())
    return qobject_cast<QApplication*>(existing);
  // QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "mero";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

}  // namespace ui
