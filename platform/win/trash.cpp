/*
 * Moves a file or link into the home trash: the source is checked, a free name is claimed by
 * creating its record under "info", the record is filled and synced, and only then does the file
 * move to the same name under "files". Once a name is claimed, a failed write or move unlinks the
 * record again, so that no record points at a file that never arrived. Failures travel as errno
 * values and become the thread's last error just before the return.
 */
#include "platform/win/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/win/file_move.h"
#include "platform/win/shell_folders.h"
#include "platform/win/win_error.h"

namespace {

BOOL FailWith(int errno_value) {
  SetLastError(ErrnoToWinError(errno_value));
  return FALSE;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name of the n-th try: the file's own name, then "name (n).ext".
std::string CandidateName(const std::string& name, int n) {
  if (n == 1) return name;
  // Only the last dot counts, and a leading one starts no extension: with n = 2, "a.tif" gives "a
  // (2).tif" and ".profile" gives ".profile (2)".
  const size_t dot = name.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : std::string();
  return stem + " (" + std::to_string(n) + ")" + extension;
}

bool WriteAll(int fd, const char* data, size_t size) {
  // write may take fewer bytes than asked, so the loop goes on with the rest.
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

std::string DeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

}  // namespace

std::string GetTrashFolder() {
  return GetShellFolder("Local AppData") + "/Trash";
}

std::string TrashInfoPathValue(const std::string& absolutePath) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string value;
  value.reserve(absolutePath.size());
  for (const char c : absolutePath) {
    // Where char is signed, a byte such as 0xC3 would be negative and its shift would index
    // outside kHex; unsigned it gives "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '/' || byte == '-' || byte == '_' ||
                       byte == '.' || byte == '~';
    if (plain) {
      value += c;
    } else {
      value += '%';
      value += kHex[byte >> 4];
      value += kHex[byte & 0x0F];
    }
  }
  return value;
}

BOOL MoveFileToTrash(const std::string& path, std::string* trashedAs) {
  if (path.empty()) return FailWith(ENOENT);
  struct stat st;
  // lstat looks at a link itself, so a link is moved as a link, even when its target is gone.
  if (lstat(path.c_str(), &st) != 0) return FailWith(errno);
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::string absolute = path;
  if (absolute.front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return FailWith(errno);
    absolute = std::string(cwd) + "/" + path;
  }

  const std::string trash = GetTrashFolder();
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  // mkdir makes one level at a time, so the trash folder has to come before its two subfolders.
  for (const std::string& folder : {trash, files, info}) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FailWith(errno);
  }

  // The record is made first, exclusively: its name is the claim on the
  // name in "files".
  const std::string name = BaseName(absolute);
  std::string record;
  std::string target;
  int fd = -1;
  // EEXIST leads on to the next number; another open error ends the search, since a different name
  // would not help.
  for (int n = 1; n <= 100000 && fd < 0; ++n) {
    const std::string candidate = CandidateName(name, n);
    record = info + "/" + candidate + ".trashinfo";
    target = files + "/" + candidate;
    fd = open(record.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno != EEXIST) return FailWith(errno);
      continue;
    }
    struct stat taken;
    if (lstat(target.c_str(), &taken) == 0) {
      // A file without its record: the name stays taken.
      close(fd);
      unlink(record.c_str());
      fd = -1;
    }
  }
  if (fd < 0) return FailWith(EEXIST);
  const std::string text = "[Trash Info]\nPath=" + TrashInfoPathValue(absolute) +
                           "\nDeletionDate=" + DeletionDate() + "\n";
  const bool written = WriteAll(fd, text.data(), text.size()) && fsync(fd) == 0;
  // close may overwrite errno, so the value of a failed write or fsync is kept first.
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    unlink(record.c_str());
    return FailWith(written ? errno : writeError);
  }

  // Never over a file in "files"; across file systems the complete copy
  // first, then the original goes.
  const int error = MoveFileSafely(absolute, target);
  if (error != 0) {
    unlink(record.c_str());
    // ErrnoToWinError has no case for EXDEV and would answer ERROR_INVALID_FUNCTION.
    if (error == EXDEV) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    return FailWith(error);
  }
  if (trashedAs) *trashedAs = target;
  return TRUE;
}
