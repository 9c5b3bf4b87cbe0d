// Small pieces that the test programs of several folders share: a private
// temporary folder that removes itself, the walk over a fuzz corpus
// folder, whether a folder holds files without names, a limit on the size
// of written files (a full disk), and a
// stand-in for the desktop's opener whose run a test waits for. Plain C++ (no Qt, no GoogleTest),
// so that every test program may use it; failures are reported by return value or by exception,
// which GoogleTest turns into a failed test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/win/process.h"

namespace test_support {

// The folder that temporary folders go below: $TMPDIR when it names an
// absolute path, else /tmp (a relative TMPDIR would depend on the working
// folder of the test run).
inline std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

// A fresh folder below TempBase(), removed with all it holds when the
// object goes. The path has symbolic links resolved, so that it compares
// equal to what the system reports for files inside it. Path() is empty
// when the folder could not be made; callers check IsValid().
class CTempFolder {
 public:
  explicit CTempFolder(const std::string& prefix = "mero-test") {
    std::string pattern = TempBase() + "/" + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(pattern, ec);
    path_ = ec ? pattern : resolved.string();
  }
  ~CTempFolder() { Remove(); }
  CTempFolder(const CTempFolder&) = delete;
  CTempFolder& operator=(const CTempFolder&) = delete;

  bool IsValid() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  // The path of a file (or sub-folder) inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  // Tests make folders read-only to provoke errors; give the owner full
  // rights again where a first attempt fails, so nothing is left behind.
  void Remove() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (!ec) return;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code ignored;
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ec);
  }

  std::string path_;
};

// True when the environment variable is set to exactly "1".
inline bool EnvIsOne(const char* name) {
  const char* value = std::getenv(name);
  return value && std::string(value) == "1";
}

// Where a corpus lives: below the folder that the environment variable
// names (relative part below_variable) when it is set, else beside_source
// (built by the caller from __FILE__, so a test run by hand finds it too).
inline std::filesystem::path CorpusFolder(const char* variable,
                                          const std::filesystem::path& below_variable,
                                          const std::filesystem::path& beside_source) {
  const char* base = std::getenv(variable);
  return base && *base ? std::filesystem::path(base) / below_variable : beside_source;
}

// The corpus of the folder whose test program runs (the part below it
// given): the build sets MERO_CORPUS_DIR to the folder's corpus/ for the
// test program. Throws when it is not set, so that a run without its corpus
// fails instead of passing over nothing.
inline std::filesystem::path FolderCorpus(const std::filesystem::path& below = {}) {
  const char* base = std::getenv("MERO_CORPUS_DIR");
  if (!base || !*base) throw std::runtime_error("MERO_CORPUS_DIR is not set");
  return std::filesystem::path(base) / below;
}

// The whole content of a file as bytes; throws when it cannot be read, so a
// corpus file is never run as if it were empty.
inline std::vector<uint8_t> ReadBinaryFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return data;
}

// Writes bytes to a file (replacing it); false when that fails.
inline bool WriteBinaryFile(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  return static_cast<bool>(out);
}
inline bool WriteBinaryFile(const std::filesystem::path& path, const std::vector<uint8_t>& data) {
  return WriteBinaryFile(path, data.data(), data.size());
}

struct CorpusFile {
  std::filesystem::path path;
  std::vector<uint8_t> data;
};

// The regular files of a corpus folder, sorted by name so that a run is
// repeatable. Empty when the folder does not exist; throws when a file
// cannot be read.
inline std::vector<CorpusFile> ReadCorpusFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> paths;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) paths.push_back(it->path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<CorpusFile> files;
  files.reserve(paths.size());
  for (auto& path : paths) {
    std::vector<uint8_t> data = ReadBinaryFile(path);
    files.push_back({std::move(path), std::move(data)});
  }
  return files;
}

// Calls fn(path, data, size) for every regular file of the folder, in name
// order; returns how many files there were (0 for a missing folder).
template <class Fn>
size_t ForEachCorpusFile(const std::filesystem::path& folder, Fn&& fn) {
  const std::vector<CorpusFile> files = ReadCorpusFolder(folder);
  for (const CorpusFile& file : files) fn(file.path, file.data.data(), file.data.size());
  return files.size();
}

// True when a public tool that a comparison test runs is installed (an
// executable of that name in PATH).
inline bool ToolOnPath(const char* tool) {
  return !FindProgramInPath(tool).empty();
}

// Whether a file can be made without a name in the folder and named later
// through /proc, as the safe writer makes its temporaries where it can (a
// write in progress then has no temporary beside its target).
inline bool FolderHasUnnamedFiles(const std::string& folder) {
#ifdef O_TMPFILE
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return access("/proc/self/fd", X_OK) == 0;
#else
  (void)folder;
  return false;
#endif
}

// The whole file as bytes in a string; empty when it cannot be read.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// While it lives, files this process writes cannot grow beyond the size:
// writes fail part way with EFBIG (the signal is ignored), as on a full
// disk. The old limit and signal handling come back at the end.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
  bool IsSet() const { return set_; }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool set_ = false;
};

// A stand-in for the desktop's opener (SetShellOpenProgram) that tells how
// it was started: a script that writes the number of its arguments and
// then each argument, one a line, into a pipe that this object holds open.
// WaitForRun returns what the run wrote once it has ended (its end closes
// the pipe), so that a test waits for the started job itself, never for a
// time.
class CRecordingOpener {
 public:
  explicit CRecordingOpener(const CTempFolder& folder)
      : pipe_(folder.File("opener.fifo")), script_(folder.File("opener.sh")) {
    if (mkfifo(pipe_.c_str(), 0600) != 0) return;
    // Held open for reading before the run, so that the script's opening
    // of the pipe for writing goes through at once.
    fd_ = open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::ofstream(script_) << "#!/bin/sh\nexec 3>'" << pipe_
                           << "'\nprintf '%s\\n' \"$#\" \"$@\" >&3\n";
    chmod(script_.c_str(), 0700);
  }
  ~CRecordingOpener() {
    // A run that comes after the end writes a plain file instead of
    // waiting for a reader that is gone.
    unlink(pipe_.c_str());
    if (fd_ >= 0) close(fd_);
  }
  CRecordingOpener(const CRecordingOpener&) = delete;
  CRecordingOpener& operator=(const CRecordingOpener&) = delete;

  bool IsValid() const { return fd_ >= 0; }
  // The opener's absolute path.
  const std::string& Program() const { return script_; }
  // The lines of one run (its argument count, then its arguments) once it
  // has ended; what had arrived when it did not end within the time.
  std::string WaitForRun(int timeout_ms = 10000) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (fd_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || (p.revents & POLLHUP)) {
        break;  // the run closed its end of the pipe
      }
    }
    return text;
  }

 private:
  std::string pipe_;
  std::string script_;
  int fd_ = -1;
};

}  // namespace test_support
