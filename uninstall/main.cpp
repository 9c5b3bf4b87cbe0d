// The program "uninstall": see uninstall_app.h.
#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/ui/prompt.h"
#include "uninstall/prompt.h"
#include "uninstall/uninstall_app.h"

int main(int argc, char** argv) {
  QStringList raw;
  for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
  const uninst::UninstallOptions options = uninst::ParseUninstallOptions(raw);

  // Message boxes (the Qt prompt) only where a user can see them; a window
  // on a display nobody looks at would wait for ever.
  std::unique_ptr<QApplication> application;
  std::unique_ptr<ui::IPrompt> prompt;
  QStringList arguments = raw;
  if (options.has_answers) {
    prompt = std::make_unique<uninst::CAnswerListPrompt>(options.answers);
  } else if (uninst::HasDisplay()) {
    application = std::make_unique<QApplication>(argc, argv);
    // Qt takes its own options (-display and so on) out of argv.
    arguments = QApplication::arguments().mid(1);
  } else {
    prompt = std::make_unique<uninst::CTerminalPrompt>();
  }
  if (prompt) ui::SetPrompt(prompt.get());
  uninst::CUninstallApp app;
  const int exit_code = app.Run(arguments);
  ui::SetPrompt(nullptr);
  return exit_code;
}
