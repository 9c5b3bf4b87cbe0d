#include "platform/win/file_copy.h"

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

// The source opened for the copy, with what it was when opened.
int OpenSource(const std::string& source, struct stat& st, std::string* error) {
  const int fd = OpenRegularFileToRead(source, LinkToRead::kByLinkRule, error);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int why = errno;
    ::close(fd);
    Failed(why, "Die Datei \"" + source + "\" kann nicht gelesen werden", error);
    errno = why;
    return -1;
  }
  return fd;
}

// Reads the whole source and hands each piece to write; then checks that
// all of it came, and that nobody changed the source meanwhile. 0 or the
// errno value (ECANCELED when progress said stop).
template <class Write>
int CopyContent(int in, const std::string& source, const struct stat& st,
                const CFileCopyOptions& options, Write write, std::string* error) {
  const std::int64_t total = st.st_size;
  std::int64_t done = 0;
  if (options.progress && !options.progress(0, total)) return ECANCELED;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return Failed(errno, "Die Datei \"" + source + "\" kann nicht gelesen werden", error);
    if (n == 0) break;
    if (const int code = write(buffer.data(), static_cast<std::size_t>(n))) return code;
    done += n;
    if (options.progress && !options.progress(done, total)) return ECANCELED;
  }
  struct stat after;
  if (::fstat(in, &after) != 0 || done != total || after.st_size != st.st_size ||
      after.st_mtim.tv_sec != st.st_mtim.tv_sec || after.st_mtim.tv_nsec != st.st_mtim.tv_nsec)
    return Failed(EIO,
                  "Die Kopie von \"" + source +
                      "\" ist unvollständig (die Datei wurde während des Kopierens geändert)",
                  error);
  return 0;
}

}  // namespace

int CopyFileSafely(const std::string& source, const std::string& target,
                   const CFileCopyOptions& options, std::string* error) {
  struct stat st;
  const CFdCloser in{OpenSource(source, st, error)};
  if (in.fd < 0) return errno ? errno : EIO;
  CSafeFileWriter out;
  // A copy made new never goes through a link: the name itself must be free.
  if (!out.Open(target,
                options.replace ? options.link_at_target : CSafeFileWriter::LinkAtName::kReplace)) {
    const int code = errno ? errno : EIO;
    if (error) *error = out.Error();
    return code;
  }
  const auto write = [&](const char* data, std::size_t size) {
    if (out.Write(data, size)) return 0;
    const int code = errno ? errno : EIO;
    if (error) *error = out.Error();
    return code;
  };
  if (const int code = CopyContent(in.fd, source, st, options, write, error)) return code;
  long long size = 0, modified = 0;
  // All of the source was read and written (CopyContent checked it): the
  // pending file must hold exactly that.
  if (!out.PendingState(size, modified) || size != st.st_size)
    return Failed(EIO, "Die Kopie von \"" + source + "\" ist unvollständig", error);
  SetLastError(0);
  if (!(options.replace ? out.Commit() : out.CommitNew())) {
    const int code = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : (errno ? errno : EIO);
    if (error) *error = out.Error();
    return code;
  }
  KeepModeAndTimes(target, st);
  return 0;
}

int CopyFileSafelyInto(const std::string& source, int target_fd, std::string* error) {
  struct stat st;
  const CFdCloser in{OpenSource(source, st, error)};
  if (in.fd < 0) return errno ? errno : EIO;
  const auto write = [&](const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(target_fd, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        return Failed(n < 0 ? errno : EIO, "Die Kopie kann nicht geschrieben werden", error);
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return 0;
  };
  if (const int code = CopyContent(in.fd, source, st, CFileCopyOptions{}, write, error))
    return code;
  if (::fsync(target_fd) != 0)
    return Failed(errno, "Die Kopie kann nicht geschrieben werden", error);
  return 0;
}
