#include "platform/win/file_copy.h"

#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

struct CFdCloser {
  int fd;
  ~CFdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

int Failed(int code, const std::string& what, std::string* error) {
  if (error) *error = what + ": " + ErrnoText(code);
  return code;
}

// The source's permission bits and times on the copy, which stands under
// its name by now (a link there is not followed).
void KeepModeAndTimes(const std::string& target, const struct stat& source) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::fchmod(fd, source.st_mode & 07777);
  const struct timespec times[2] = {source.st_atim, source.st_mtim};
  ::futimens(fd, times);
  ::close(fd);
}

}  // namespace

int CopyFileSafely(const std::string& source, const std::string& target,
                   const CFileCopyOptions& options, std::string* error) {
  const CFdCloser in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return Failed(errno, "Die Datei kann nicht gelesen werden", error);
  struct stat st;
  if (::fstat(in.fd, &st) != 0) return Failed(errno, "Die Datei kann nicht gelesen werden", error);
  if (!S_ISREG(st.st_mode)) return Failed(EINVAL, "Die Datei kann nicht kopiert werden", error);
  CSafeFileWriter out;
  if (!out.Open(target)) {
    const int code = errno ? errno : EIO;
    if (error) *error = out.Error();
    return code;
  }
  const std::int64_t total = st.st_size;
  std::int64_t done = 0;
  if (options.progress && !options.progress(0, total)) return ECANCELED;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(errno, "Die Datei kann nicht gelesen werden", error);
    if (n == 0) break;
    if (!out.Write(buffer.data(), static_cast<std::size_t>(n))) {
      const int code = errno ? errno : EIO;
      if (error) *error = out.Error();
      return code;
    }
    done += n;
    if (options.progress && !options.progress(done, total)) return ECANCELED;
  }
  long long size = 0, modified = 0;
  if (!out.PendingState(size, modified) || size != done || done != total)
    return Failed(EIO, "Die Kopie ist unvollständig", error);
  SetLastError(0);
  if (!(options.replace ? out.Commit() : out.CommitNew())) {
    const int code = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : (errno ? errno : EIO);
    if (error) *error = out.Error();
    return code;
  }
  KeepModeAndTimes(target, st);
  return 0;
}
