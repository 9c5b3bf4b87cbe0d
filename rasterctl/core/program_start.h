// Starting a program from a command line, as the raster components start
// the read-me command: a thin call onto the one process API of
// platform/win/process.h.
#pragma once

#include <string>

// Splits the command line as Windows does (SplitCommandLine) and starts it
// without waiting, with an argument vector and never through a shell. The
// program is an absolute path, or a bare name that is looked up in PATH
// (never the current folder); false when it could not be started.
bool StartProgram(const std::string& command_line);
