/*
 * Turns a command line into an argument vector and starts it; a line without arguments gives
 * false.
 */
#include "rasterctl/core/program_start.h"

#include <vector>

#include "platform/win/process.h"

bool StartProgram(const std::string& command_line) {
  std::vector<std::string> argv = SplitCommandLine(command_line);
  if (argv.empty()) return false;
  ProcessOptions options;
  options.search_path = true;
  return StartProgram(argv, options);
}
