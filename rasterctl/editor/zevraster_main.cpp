// zevraster: the stand-alone raster program. It loads the control library
// ZevActiveFormProj1.so from its own folder, which holds the program's
// main window and forms, and has it start in stand-alone behaviour: the
// main window shown maximised, the files of the command line opened. The
// program ends when its main window closes.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/win/module.h"
#include "platform/win/safe_file.h"

namespace {

using TStartRasterProgram = int (*)(int count, const char* const* files);

int Fail(const QString& text) {
  ui::MessageBox(text, ui::MB_OK | ui::MB_ICONSTOP);
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Beyond the file size limit a write fails and is reported as a full disk.
  IgnoreFileSizeLimitSignal();
  // The document window's web browser is opened with the first document
  // it shows, after the application object: its engine needs the shared
  // OpenGL contexts asked for before.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zevraster"));
  ui::InstallQtTranslation(QStringLiteral("de"));
  // The main window's end ends the program, not the last window's.
  QApplication::setQuitOnLastWindowClosed(false);

  const std::string library = GetProgramFolder() + "/ZevActiveFormProj1.so";
  HMODULE module = LoadLibrary(library);
  if (!module) {
    return Fail(
        QStringLiteral("Die Bibliothek %1 kann nicht geladen werden: %2")
            .arg(QString::fromStdString(library), QString::fromStdString(GetModuleErrorText())));
  }
  auto start =
      reinterpret_cast<TStartRasterProgram>(GetProcAddress(module, "ZevStartRasterProgram"));
  if (!start) {
    return Fail(QStringLiteral("Die Bibliothek %1 enthält das Rasterprogramm nicht.")
                    .arg(QString::fromStdString(library)));
  }
  // The files by their full names, so that the recent files and the
  // import folder name them wherever the program was started.
  std::vector<std::string> files;
  QStringList arguments = QApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  for (const QString& argument : arguments)
    files.push_back(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()).toStdString());
  std::vector<const char*> names;
  for (const std::string& file : files) names.push_back(file.c_str());
  if (!start(static_cast<int>(names.size()), names.data()))
    return Fail(QStringLiteral("Das Rasterprogramm konnte nicht gestartet werden."));
  return QApplication::exec();
}
