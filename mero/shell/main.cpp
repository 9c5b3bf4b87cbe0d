// Mero: the document management program.
#include "mero/shell/mero_app.h"

#include <QApplication>

#include "platform/ui/application.h"
#include "platform/win/safe_file.h"

int main(int argc, char* argv[]) {
  // Beyond the file size limit a write fails and is reported as a full disk.
  IgnoreFileSizeLimitSignal();
  QApplication application(argc, argv);
  ui::KeepCNumericLocale();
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
