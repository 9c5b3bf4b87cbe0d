// The public tools that the comparison tests run (ImageMagick, libtiff's
// and poppler's tools, qpdf, img2pdf, ghostscript, netpbm): they are listed
// in tools/packages.txt, so a missing one is a broken set-up. A test that
// needs one fails with the tool's name instead of passing without the
// comparison. RunPeerTool runs one with its output in a file.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/process.h"

namespace test_support {

// True when every tool is installed; otherwise a failure of the running
// test that names the missing ones, and false.
inline bool RequireTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools)
    if (!ToolOnPath(tool)) missing += (missing.empty() ? "" : ", ") + std::string(tool);
  if (missing.empty()) return true;
  ADD_FAILURE() << "not installed: " << missing << " (tools/packages.txt; tools/setup test)";
  return false;
}

// Runs a public tool through the process API (looked up in PATH, the
// arguments passed as they are), its standard output and error into the
// file Output; answers its exit code (128 + the signal's number for one
// ended by a signal). A tool that is not installed fails the running test
// with its name and Debian package and answers 127; one that cannot be
// started answers -1.
inline int RunPeerTool(const char* tool, const char* package,
                       const std::vector<std::string>& arguments, const std::string& output) {
  const std::string path = FindProgramInPath(tool);
  if (path.empty()) {
    ADD_FAILURE() << tool << " is not installed (Debian package " << package << ")";
    return 127;
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ADD_FAILURE() << "cannot write " << output;
    return -1;
  }
  // The child takes this process's standard streams: they point at the
  // file while it runs.
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(out, STDERR_FILENO);
  DWORD code = 0;
  const bool ran = RunProgramAndWait(argv, {}, &code);
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(out);
  return ran ? static_cast<int>(code) : -1;
}

}  // namespace test_support
