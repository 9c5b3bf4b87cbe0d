/*
 * Makes temporary files and writes whole buffers to descriptors. TempFileName joins the private
 * folder and the prefix, and MakeUniqueFile creates the file at once, so the name is already taken
 * when the caller gets it. Nothing here removes the file again.
 */
#include "rasterctl/core/temp_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/win/shell_folders.h"

bool GetTempFolder(std::string& path) {
  path = GetPrivateTempFolder();
  if (path.empty()) return false;
  path += "/";
  return true;
}

bool MakeUniqueFile(const std::string& prefix, std::string& name) {
  name.clear();
  std::vector<char> buf(prefix.begin(), prefix.end());
  // mkstemp needs six X at the end and overwrites them in place, hence a writable, terminated copy
  // of the prefix.
  buf.insert(buf.end(), {'X', 'X', 'X', 'X', 'X', 'X', '\0'});
  const int fd = mkstemp(buf.data());
  if (fd < 0) return false;
  close(fd);
  name = buf.data();
  return true;
}

bool TempFileName(std::string& name) {
  name.clear();
  std::string folder;
  return GetTempFolder(folder) && MakeUniqueFile(folder + "zev", name);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as an error too; otherwise the loop could run forever.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
