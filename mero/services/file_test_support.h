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
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"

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

// Runs a public tool (argv[0], an absolute path or a name looked up in
// PATH) with its arguments through the process API and gives its standard
// output, with its standard error after it when errorsToo; *status gets
// its exit status (127, with a failed test that names it, when the tool is
// not installed).
inline std::string RunTool(const std::vector<std::string>& argv, int* status,
                           bool errorsToo = false) {
  *status = -1;
  if (argv.empty()) return std::string();
  std::string scratch = (std::filesystem::temp_directory_path() / "mero-tool-XXXXXX").string();
  const int fd = mkstemp(scratch.data());
  if (fd < 0) return std::string();
  close(fd);
  const std::string tool = std::filesystem::path(argv[0]).filename().string();
  *status = test_support::RunPeerToolInto(argv[0].c_str(), test_support::PackageOfTool(tool),
                                          {argv.begin() + 1, argv.end()}, scratch,
                                          errorsToo ? scratch : std::string());
  const std::string out = ReadBytes(scratch);
  unlink(scratch.c_str());
  return out;
}

// True when the tool can be found in PATH.
inline bool HaveTool(const std::string& name) {
  return test_support::ToolOnPath(name.c_str());
}
