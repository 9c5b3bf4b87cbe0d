// Starting the programs of START and STARTANDWAIT: the script's Windows
// command line taken apart and handed to the one process API
// (platform/win/process.h).
#pragma once

#include <QString>

namespace uninst {

struct RunResult {
  bool started = false;
  unsigned exit_code = 0;  // with wait, once the program has ended
  QString error;           // why it did not start (German)
};

// Splits the command line as Windows does (the program, then arguments
// grouped by double quotes) and starts it with that argument vector,
// never through a shell. A program path in Windows form is mapped; a bare
// name is looked up in PATH. The working folder is passed as it is; empty
// keeps the caller's. With wait, returns when the program has ended.
RunResult RunCommand(const QString& command_line, const QString& working_folder, bool wait);

}  // namespace uninst
