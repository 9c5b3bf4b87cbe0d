// Temporary folders and small file helpers for the tests of this folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win/common_test_support.h"

// A folder below $TMPDIR (or /tmp) that is removed with its contents, with
// the path forms the tests of this folder like to write.
class TestFolder : public test_support::CTempFolder {
 public:
  TestFolder() : CTempFolder("mero-services") {}

  std::string operator/(const std::string& name) const { return File(name); }
  QString Q(const std::string& name = std::string()) const {
    return QString::fromStdString(name.empty() ? Path() : File(name));
  }
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Runs a command of a public tool and gives its standard output; *status
// gets its exit status (127 when the tool is not installed).
inline std::string RunTool(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// True when the tool can be found in PATH.
inline bool HaveTool(const std::string& name) {
  return test_support::ToolOnPath(name.c_str());
}

// Single-quoted for the tests' own command lines.
inline std::string Quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
