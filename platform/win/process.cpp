/*
 * Starts programs with posix_spawn, waits for them or lets them run, and collects their exit
 * status so that no zombies pile up. CChildProcess owns one child at a time: Start fills in its
 * process number, Wait collects the status once, and Release hands an uncollected child to a
 * background thread. RunProgramAndWait, StartProgram and ShellOpen are built on it. ShellOpen
 * first makes a file path absolute and checks it, then passes it to an opener whose path is shared
 * by the process under a mutex. SplitCommandLine stands apart and only parses text.
 */
#include "platform/win/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/win/tick_count.h"
#include "platform/win/win_error.h"

extern char** environ;

namespace {

// A descriptor that becomes readable when the process ends (Linux 5.3);
// -1 where the kernel has none, and waiting then polls.
int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  // Reached when the headers lack the call number and also when the call itself fails; Wait treats
  // both alike.
  return -1;
}

// Collects a child that nobody waits for, so that it leaves no zombie.
void ReapInBackground(pid_t pid) {
  try {
    // The thread holds only a copy of the number and is detached, so the CChildProcess may be gone
    // long before the child ends.
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    // No thread to be had: the child stays a zombie until the process ends.
  }
}

// The test for a regular file is needed because folders usually carry the execute permission too,
// and access alone would accept them.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::mutex g_opener_mutex;
std::string g_opener;

}  // namespace

CChildProcess::~CChildProcess() {
  Release();
}

CChildProcess::CChildProcess(CChildProcess&& other) noexcept {
  *this = std::move(other);
}

// The child held so far goes to the background first. The source is then reset to "nothing
// started", so its destructor neither closes the descriptor nor waits for the child that now
// belongs here.
CChildProcess& CChildProcess::operator=(CChildProcess&& other) noexcept {
  if (this != &other) {
    Release();
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    reaped_ = other.reaped_;
    signalled_ = other.signalled_;
    exit_code_ = other.exit_code_;
    error_ = std::move(other.error_);
    other.pid_ = -1;
    other.pidfd_ = -1;
    other.reaped_ = false;
    other.signalled_ = false;
    other.exit_code_ = STILL_ACTIVE;
  }
  return *this;
}

void CChildProcess::Release() {
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  // A child already reaped must not be waited for again: the kernel may have given its number to
  // another process.
  if (pid_ > 0 && !reaped_) ReapInBackground(pid_);
  pid_ = -1;
  reaped_ = false;
  signalled_ = false;
  exit_code_ = STILL_ACTIVE;
}

void CChildProcess::Detach() {
  Release();
  error_.clear();
}

bool CChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  // Runs before the checks, so a failed Start also gives up the previous child and leaves the
  // object not started.
  Release();
  error_.clear();
  const auto fail = [this](DWORD code, std::string text) {
    error_ = std::move(text);
    SetLastError(code);
    return false;
  };
  if (argv.empty() || argv[0].empty())
    return fail(ERROR_INVALID_PARAMETER, "Kein Programm angegeben");
  std::string program = argv[0];
  if (program.find('/') == std::string::npos) {
    if (!options.search_path)
      return fail(ERROR_INVALID_PARAMETER,
                  "Programme werden nur über einen absoluten Pfad gestartet: \"" + program + "\"");
    program = FindProgramInPath(program);
    if (program.empty())
      return fail(ERROR_FILE_NOT_FOUND, "Programm nicht gefunden: \"" + argv[0] + "\"");
  } else if (program[0] != '/') {
    return fail(ERROR_INVALID_PARAMETER,
                "Programme werden nur über einen absoluten Pfad gestartet: \"" + program + "\"");
  }
  struct stat st;
  if (stat(program.c_str(), &st) != 0)
    return fail(ErrnoToWinError(errno), "Programm nicht gefunden: \"" + program + "\"");
  if (!S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0)
    return fail(ERROR_ACCESS_DENIED, "Programm nicht ausführbar: \"" + program + "\"");
  if (!options.working_folder.empty()) {
    struct stat folder;
    if (stat(options.working_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
      return fail(ERROR_DIRECTORY,
                  "Arbeitsordner nicht gefunden: \"" + options.working_folder + "\"");
  }

  // The pointers borrow the strings of argv, which must stay unchanged until posix_spawn returns.
  // The child sees argv[0] as the caller wrote it, even when program holds the path found in PATH.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!options.working_folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.working_folder.c_str());
  // Closes descriptors from 3 upwards and keeps 0 to 2, the standard streams.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // The action of these two signals cannot be changed, so they are left out of the set.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  // A blocked mask and ignored signals would otherwise survive exec, and the program could start
  // with, say, SIGPIPE ignored.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  // posix_spawn returns the error number itself; errno is not the place to look.
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    const DWORD code = rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ErrnoToWinError(rc);
    return fail(code,
                "Programm kann nicht gestartet werden: \"" + program + "\": " + ErrnoText(rc));
  }
  pid_ = pid;
  pidfd_ = OpenPidFd(pid);
  return true;
}

// Records the one status that waitpid gives for this child; with reaped_ set, later waits answer
// from here. A child ended by SIGKILL (9) gets 128 + 9 = 137.
void CChildProcess::Collect(int status) {
  reaped_ = true;
  if (WIFEXITED(status)) {
    exit_code_ = static_cast<DWORD>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    signalled_ = true;
    exit_code_ = 128u + static_cast<DWORD>(WTERMSIG(status));
  } else {
    exit_code_ = kExitCodeUnknown;
  }
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
}

// Not const, because looking may collect the child and store its exit code.
bool CChildProcess::HasEnded() {
  return Wait(0) == WAIT_OBJECT_0;
}

// Asks waitpid first and only then sleeps, so a child that has already ended is reported even with
// a timeout of 0.
DWORD CChildProcess::Wait(DWORD timeout_ms) {
  if (pid_ <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (reaped_) return WAIT_OBJECT_0;
  const ULONGLONG start = GetTickCount64();
  DWORD step = 1;
  for (;;) {
    int status = 0;
    // INFINITE blocks inside waitpid; the code after the two result checks therefore serves
    // limited waits only, where 0 means "still running".
    const pid_t r = waitpid(pid_, &status, timeout_ms == INFINITE ? 0 : WNOHANG);
    if (r == pid_) {
      Collect(status);
      return WAIT_OBJECT_0;
    }
    if (r < 0) {
      if (errno == EINTR) continue;
      // Collected elsewhere (SIGCHLD ignored, or another waiter): it has
      // ended, but its status is gone.
      reaped_ = true;
      exit_code_ = kExitCodeUnknown;
      if (pidfd_ >= 0) close(pidfd_);
      pidfd_ = -1;
      return WAIT_OBJECT_0;
    }
    // Measured anew from the start on each turn, so interrupted or early-ending sleeps do not
    // lengthen the total.
    const ULONGLONG passed = GetTickCount64() - start;
    if (passed >= timeout_ms) return WAIT_TIMEOUT;
    const ULONGLONG left = timeout_ms - passed;
    if (pidfd_ >= 0) {
      pollfd pfd{pidfd_, POLLIN, 0};
      // poll takes an int, so longer waits are cut into pieces. Its result is not needed: the next
      // turn asks waitpid and the clock again.
      poll(&pfd, 1, static_cast<int>(left > INT_MAX ? INT_MAX : left));
    } else {
      // Without a descriptor the pauses grow 1, 2, 4 and so on up to 64 ms, where doubling stops,
      // and never exceed the time left.
      Sleep(static_cast<DWORD>(left < step ? left : step));
      if (step < 50) step *= 2;
    }
  }
}

bool CChildProcess::Terminate() {
  // HasEnded collects a child that is already over. One that ends just after it stays a zombie and
  // keeps its number, so the signal does not reach a stranger.
  if (pid_ <= 0 || reaped_ || HasEnded()) return false;
  return kill(pid_, SIGKILL) == 0;
}

namespace {

bool StartChild(CChildProcess& child, const std::vector<std::string>& argv,
                const ProcessOptions& options, std::string* error_text) {
  if (child.Start(argv, options)) return true;
  // Copied here because the callers' child object, and its text with it, goes when they return.
  if (error_text) *error_text = child.ErrorText();
  return false;
}

}  // namespace

bool RunProgramAndWait(const std::vector<std::string>& argv, const ProcessOptions& options,
                       DWORD* exit_code, std::string* error_text) {
  CChildProcess child;
  if (!StartChild(child, argv, options, error_text)) return false;
  child.Wait(INFINITE);
  if (exit_code) *exit_code = child.ExitCode();
  return true;
}

bool StartProgram(const std::vector<std::string>& argv, const ProcessOptions& options,
                  std::string* error_text) {
  CChildProcess child;
  if (!StartChild(child, argv, options, error_text)) return false;
  child.Detach();
  return true;
}

// Walks the text once with index i, first the program part, then one argument per turn. For
// example, x.exe "a b" c gives three entries: x.exe, a b and c. An empty or blank line gives an
// empty list.
std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  size_t i = 0;
  const size_t n = s.size();
  while (i < n && blank(s[i])) ++i;
  if (i == n) return args;

  // The program part knows no escapes.
  std::string program;
  // The closing quote ends the program even when no blank follows: "a"b gives the program a and
  // the argument b.
  if (s[i] == '"') {
    ++i;
    while (i < n && s[i] != '"') program += s[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !blank(s[i])) program += s[i++];
  }
  args.push_back(std::move(program));

  for (;;) {
    while (i < n && blank(s[i])) ++i;
    if (i == n) break;
    std::string arg;
    // Quotes only switch this flag and may open or close in mid-argument, so a"b c"d is the single
    // argument ab cd. A quote left open runs to the end of the text.
    bool quoted = false;
    while (i < n) {
      const char c = s[i];
      if (blank(c) && !quoted) break;
      if (c == '\\') {
        size_t count = 0;
        while (i < n && s[i] == '\\') ++count, ++i;
        if (i < n && s[i] == '"') {
          arg.append(count / 2, '\\');
          // An odd count makes the quote literal and consumes it: three backslashes and a quote
          // give one backslash and a quote. With an even count the quote stays for the next turn,
          // where it switches the quoting.
          if (count % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
      } else if (c == '"') {
        // The pair adds one quote and leaves the quoting on: "a""b" gives a"b.
        if (quoted && i + 1 < n && s[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    // Added even when empty, so "" counts as an argument.
    args.push_back(std::move(arg));
  }
  return args;
}

std::string FindProgramInPath(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const char* env = std::getenv("PATH");
  const std::string_view path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With <= a trailing empty entry still gets its turn; end + 1 then passes the size and ends the
  // loop.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view folder = path.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate(folder);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

void SetShellOpenProgram(const std::string& absolute_path) {
  std::lock_guard lock(g_opener_mutex);
  g_opener = absolute_path;
}

namespace {

// "http:", "mailto:", "file:" ... : a scheme of two or more letters, so
// that a drive letter ("C:") is not taken for one.
bool LooksLikeAddress(const std::string& target) {
  // The colon of "C:" is at index 1 and is refused; that of "http:" is at 4. A slash before the
  // colon, as in /tmp/a:b, also makes it a file path.
  const auto colon = target.find(':');
  if (colon == std::string::npos || colon < 2) return false;
  for (size_t i = 0; i < colon; ++i) {
    const char c = target[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!(letter || (i > 0 && other))) return false;
  }
  return true;
}

}  // namespace

intptr_t ShellOpen(const std::string& target) {
  return ShellOpen(target, nullptr);
}

intptr_t ShellOpen(const std::string& target, CChildProcess* opener_process) {
  if (target.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return SE_ERR_FNF;
  }
  std::string argument = target;
  if (!LooksLikeAddress(target)) {
    if (argument[0] != '/') {
      // Absolute, so that a name starting with "-" is not read as an option.
      char cwd[PATH_MAX];
      if (!getcwd(cwd, sizeof cwd)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return SE_ERR_PNF;
      }
      // cwd[1] is zero only when the folder is "/" itself; no second slash is added then, and
      // a.txt becomes /a.txt.
      argument = std::string(cwd) + (cwd[1] ? "/" : "") + argument;
    }
    struct stat st;
    if (stat(argument.c_str(), &st) != 0) {
      // Saved because the second stat below may overwrite errno.
      const int err = errno;
      if (err == EACCES) {
        SetLastError(ERROR_ACCESS_DENIED);
        return SE_ERR_ACCESSDENIED;
      }
      // For /a.txt the part before the last slash is empty, which stands for the root folder.
      std::string folder = argument.substr(0, argument.find_last_of('/'));
      if (folder.empty()) folder = "/";
      struct stat fst;
      if (err == ENOENT && stat(folder.c_str(), &fst) == 0 && S_ISDIR(fst.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return SE_ERR_FNF;
      }
      SetLastError(ERROR_PATH_NOT_FOUND);
      return SE_ERR_PNF;
    }
  }
  std::string opener;
  {
    std::lock_guard lock(g_opener_mutex);
    // Copied under the lock, so the search and the start below run without holding it.
    opener = g_opener;
  }
  if (opener.empty()) opener = FindProgramInPath("xdg-open");
  if (opener.empty()) {
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  CChildProcess child;
  if (!StartChild(child, {opener, argument}, {}, nullptr)) {
    // Only a denied start keeps its own code; other failures to start are reported as a missing
    // association, replacing the last error that Start set.
    if (GetLastError() == ERROR_ACCESS_DENIED) return SE_ERR_ACCESSDENIED;
    SetLastError(ERROR_NO_ASSOCIATION);
    return SE_ERR_NOASSOC;
  }
  // The move releases a child that the caller's object may still hold. Without a taker the opener
  // is left to the background.
  if (opener_process)
    *opener_process = std::move(child);
  else
    child.Detach();
  // Stands for success only by being above 32; it carries no further meaning.
  return 42;
}
