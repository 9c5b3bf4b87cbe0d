// What the tests of copies and moves share: file contents that tell every
// piece apart, a source with set mode and past times, the comparison of
// mode and times, and a child that reports each piece of its work through
// a pipe so that the test kills it at a moment it picks. Plain C++ (no Qt,
// no GoogleTest).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/safe_file.h"

namespace test_support {

// size bytes in which no 8-byte group repeats: a piece lost, doubled or
// moved shows.
inline std::string PieceContent(size_t size) {
  std::string text(size, '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < size; ++i) {
    if (i % 8 == 0) x = x * 6364136223846793005ull + 1442695040888963407ull;
    text[i] = static_cast<char>(x >> (8 * (i % 8)));
  }
  return text;
}

// The file with the mode and with times a day back (nanoseconds set), as
// a scan of yesterday has them.
inline void WriteAged(const std::string& path, const std::string& content, mode_t mode) {
  WriteFileAtomically(path, content);
  chmod(path.c_str(), mode);
  // Fixed times, so two files written a second apart still agree.
  const timespec times[2] = {{1700000000, 123456789}, {1699996400, 987654321}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline std::string Content(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Permission bits and the time of change alike (the access time as well
// where a file's times are kept, which a read may advance on the source).
inline bool SameModeAndTimes(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
         (sa.st_mode & 07777) == (sb.st_mode & 07777) && sa.st_mtim.tv_sec == sb.st_mtim.tv_sec &&
         sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec;
}

// A child process that runs work(report); report() tells the parent of one
// piece done (and answers true). The parent waits for as many pieces as it
// likes and kills the child there.
class CPieceReportingChild {
 public:
  using Report = std::function<bool()>;
  explicit CPieceReportingChild(const std::function<void(const Report&)>& work) {
    int up[2];
    if (pipe(up) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      const int out = up[1];
      work([out] {
        const char piece = 'p';
        return write(out, &piece, 1) == 1;
      });
      _exit(0);
    }
    close(up[1]);
    from_ = up[0];
  }
  ~CPieceReportingChild() {
    Kill();
    if (from_ >= 0) close(from_);
  }
  CPieceReportingChild(const CPieceReportingChild&) = delete;
  CPieceReportingChild& operator=(const CPieceReportingChild&) = delete;

  // Waits until the child reported n pieces; false when it ended first.
  bool WaitForPieces(int n) const {
    if (pid_ <= 0) return false;
    for (int i = 0; i < n; ++i) {
      char piece = 0;
      if (read(from_, &piece, 1) != 1) return false;
    }
    return true;
  }
  void Kill() const {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  mutable pid_t pid_ = -1;
  int from_ = -1;
};

}  // namespace test_support
