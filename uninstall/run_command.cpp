/*
 * Splits a script's command line, maps the program's path and starts it, with or without waiting;
 * failures come back in RunResult.
 */
#include "uninstall/run_command.h"

#include <QFile>
#include <string>
#include <vector>

#include "platform/win/process.h"
#include "uninstall/script_folders.h"

namespace uninst {

RunResult RunCommand(const QString& command_line, const QString& working_folder, bool wait) {
  RunResult result;
  std::vector<std::string> argv = SplitCommandLine(command_line.toStdString());
  // Catches a blank line and an empty program name before argv[0] is used.
  if (argv.empty() || argv[0].empty()) {
    result.error = QStringLiteral("kein Programm angegeben");
    return result;
  }
  // Only the program is mapped; its arguments stay as the script wrote them.
  argv[0] = ScriptPathToNative(QString::fromStdString(argv[0])).toStdString();
  ProcessOptions options;
  options.working_folder = QFile::encodeName(ScriptPathToNative(working_folder)).toStdString();
  // Must follow the mapping, which turns "\" into "/"; before it, dir\tool would pass for a bare
  // name.
  options.search_path = argv[0].find('/') == std::string::npos;
  std::string error;
  DWORD exit_code = 0;
  result.started = wait ? RunProgramAndWait(argv, options, &exit_code, &error)
                        : StartProgram(argv, options, &error);
  // Stays 0 without wait.
  result.exit_code = exit_code;
  result.error = QString::fromStdString(error);
  return result;
}

}  // namespace uninst
