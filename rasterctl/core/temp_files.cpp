#include "rasterctl/core/temp_files.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/win/shell_folders.h"

bool GetTempFolder(std::string& path) {
  path = GetPrivateTempFolder();
  if (path.empty()) return false;
  path += "/";
  return true;
}

bool TempFileName(std::string& name) {
  name.clear();
  std::string folder;
  if (!GetTempFolder(folder)) return false;
  std::string pattern = folder + "zevXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return false;
  close(fd);
  name = buf.data();
  return true;
}
