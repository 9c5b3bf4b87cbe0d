#include "platform/win/file_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

CFileState FileStateOfStat(const struct stat& st) {
  CFileState state;
  state.exists = true;
  state.device = static_cast<unsigned long long>(st.st_dev);
  state.inode = static_cast<unsigned long long>(st.st_ino);
  state.size = static_cast<long long>(st.st_size);
  state.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
  return state;
}

namespace {

std::string StateReadReason(const std::string& what, const std::string& path, int why) {
  return what + " \"" + path + "\": " + ErrnoText(why);
}

}  // namespace

bool GetFileState(const std::string& path, CFileState& state) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    state = FileStateOfStat(st);
    return true;
  }
  if (errno == ENOENT || errno == ENOTDIR) {
    state = CFileState{};
    return true;
  }
  SetLastError(ErrnoToWinError(errno));
  return false;
}

bool ReadFileWithState(const std::string& path, std::string& out, CFileState& state,
                       std::string* error) {
  out.clear();
  // Only a regular file is read: a fifo or device planted under the name
  // would hang the reader.
  const int fd = OpenRegularFileToRead(path, LinkToRead::kFollow, error);
  if (fd < 0) return false;
  const auto fail = [&](int why) {
    if (error) *error = StateReadReason("Fehler beim Lesen von", path, why);
    SetLastError(ErrnoToWinError(why));
    close(fd);
    out.clear();
    return false;
  };
  // A writer in place while the file is read shows in its time or size
  // afterwards: then it is read again, and after a few tries the state from
  // before the read is given, which the caller will find changed.
  for (int attempt = 0;; ++attempt) {
    struct stat before;
    if (fstat(fd, &before) != 0) return fail(errno);
    out.clear();
    if (before.st_size > 0) out.reserve(static_cast<size_t>(before.st_size));
    if (lseek(fd, 0, SEEK_SET) < 0 && attempt > 0) return fail(errno);
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (n == 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    struct stat after;
    if (fstat(fd, &after) != 0) return fail(errno);
    state = FileStateOfStat(before);
    if (FileStateOfStat(after) == state || attempt >= 2) break;
  }
  close(fd);
  return true;
}
