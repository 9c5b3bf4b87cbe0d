// Mero: the document management program.
#include "mero/shell/end_signals.h"
#include "mero/shell/mero_app.h"

#include <QApplication>

#include "platform/ui/application.h"
#include "platform/win/safe_file.h"

int main(int argc, char* argv[]) {
  // Beyond the file size limit a write fails and is reported as a full disk.
  IgnoreFileSizeLimitSignal();
  // The document view's web browser is opened with the first document it
  // shows, after the application object: its engine needs the shared
  // OpenGL contexts asked for before.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  ui::KeepCNumericLocale();
  QApplication::setApplicationName(QStringLiteral("Mero"));
  // SIGTERM and SIGHUP end the event loop (and any dialog shown, which
  // answers as cancelled); the shut-down below then closes the projects
  // without asking and releases their locks.
  bool ending = false;
  end_signals::Install([&ending](int) {
    ending = true;
    QApplication::exit(0);
  });
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  CMeroApp mero(arguments);
  if (!mero.InitInstance()) {
    mero.ExitInstance();
    return 1;
  }
  const int code = ending ? 0 : QApplication::exec();
  mero.ExitInstance();
  end_signals::Uninstall();
  return code;
}
