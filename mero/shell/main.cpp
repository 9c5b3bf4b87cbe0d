// Mero: the document management program.
#include "mero/shell/mero_app.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mero"));
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  CMeroApp mero(arguments);
  if (!mero.InitInstance()) {
    mero.ExitInstance();
    return 1;
  }
  const int code = QApplication::exec();
  mero.ExitInstance();
  return code;
}
