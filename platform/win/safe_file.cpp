#include "platform/win/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/win/win_error.h"

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Reason(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + ErrnoText(errno);
}

// A symbolic link is replaced through: the file it points to gets the new
// contents and the link stays.
std::string TargetOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return path;
  return resolved;
}

// Creates the temporary file beside the target. O_EXCL with mode 0644 lets
// the kernel apply the umask (reading the umask would mean changing it,
// which races with other threads creating files).
int CreateTempBeside(const std::string& path, std::string& temp_path) {
  static std::atomic<unsigned> counter{0};
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Room for "." and ".tmp" + 12 characters within a 255-byte name.
  if (name.size() > 238) name.resize(238);
  const std::string stem = FolderOf(path) + "/." + name + ".tmp";
  for (int attempt = 0; attempt < 100; ++attempt) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const unsigned long long mix = (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
                                   (static_cast<unsigned long long>(getpid()) << 8) ^
                                   counter.fetch_add(1, std::memory_order_relaxed);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%012llx", mix & 0xFFFFFFFFFFFFull);
    temp_path = stem + suffix;
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

CSafeFileWriter::~CSafeFileWriter() {
  Abort();
}

bool CSafeFileWriter::Fail(const std::string& what) {
  error_ = what;
  Abort();
  return false;
}

bool CSafeFileWriter::Open(const std::string& path) {
  Abort();
  error_.clear();
  path_ = path;
  target_ = TargetOf(path);
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Fail(Reason("Kann nicht geschrieben werden:", path));
  }
  written_ = started_ = 0;
  fd_ = CreateTempBeside(target_, temp_path_);
  if (fd_ < 0) {
    const std::string why = Reason("Keine temporäre Datei neben", path);
    temp_path_.clear();
    return Fail(why);
  }
  if (exists) {
    // The replacement keeps the old file's permissions and, where allowed,
    // its owner.
    fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (fchown(fd_, st.st_uid, st.st_gid) == 0) fchmod(fd_, st.st_mode & 07777);
    }
  }
  return true;
}

bool CSafeFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "Datei nicht geöffnet";
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, std::min(size, kWritebackStep));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Reason("Fehler beim Schreiben von", path_));
    }
    p += n;
    size -= static_cast<size_t>(n);
    written_ += static_cast<size_t>(n);
#ifdef __linux__
    // The disk starts on every few megabytes as they come, so that the
    // flush of Commit waits only for the last of them.
    if (written_ - started_ >= kWritebackStep) {
      sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
#endif
  }
  return true;
}

bool CSafeFileWriter::Commit() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "Datei nicht geöffnet";
    return false;
  }
  if (fsync(fd_) != 0) return Fail(Reason("Fehler beim Sichern von", path_));
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const std::string why = Reason("Fehler beim Schließen von", path_);
    unlink(temp_path_.c_str());
    temp_path_.clear();
    error_ = why;
    return false;
  }
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) {
    const std::string why = Reason("Kann nicht ersetzt werden:", path_);
    unlink(temp_path_.c_str());
    temp_path_.clear();
    error_ = why;
    return false;
  }
  temp_path_.clear();
  // Make the rename itself durable.
  const int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void CSafeFileWriter::Abort() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  CSafeFileWriter writer;
  const bool ok = writer.Open(path) && writer.Write(data) && writer.Commit();
  if (!ok && error) *error = writer.Error();
  return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Reason("Kann nicht geöffnet werden:", path);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    if (error) *error = Reason("Fehler beim Lesen von", path);
    close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    if (error) *error = Reason("Fehler beim Lesen von", path);
    return false;
  }
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = Reason("Fehler beim Lesen von", path);
      close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}
