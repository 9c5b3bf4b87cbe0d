// Starting programs: the one way any program of the tree starts another.
// Over posix_spawn with an argument vector: never a shell, so no character
// of a file name is ever interpreted. RunProgramAndWait and StartProgram
// are the calls for a program that is waited for or left to run;
// CChildProcess is for the few callers that watch a running program.
// Mero's Qt callers go through the adapter of mero/services/process_utils.h.
//
// Failures follow the platform's rule: a false result with the last error
// set (GetLastError), and a German text for the user where one is asked
// for.
//
// Which program runs: argv[0] must be an absolute path. A bare name (no
// "/") is looked up in PATH only when the caller asks for it with
// ProcessOptions::search_path; a relative path with a "/" is always refused,
// since what it names would depend on the current folder. The child gets
// the caller's environment, stdin/stdout/stderr, no other open file (the
// rest are closed), default signal handling and an empty signal mask.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// ExitCode while the program runs (or before it was started).
constexpr DWORD STILL_ACTIVE = 259;
// ExitCode of a program that ended when its status could not be had
// (another part of the process collected it first).
constexpr DWORD kExitCodeUnknown = 0xFFFFFFFF;

struct ProcessOptions {
  // The child's working folder; empty: the caller's. It must exist.
  std::string working_folder;
  // Allows a bare program name, looked up in PATH (empty and relative PATH
  // entries are skipped, so never the current folder).
  bool search_path = false;
};

// One started program. Not waited for, it is collected in the background
// when this object goes (so that it leaves no zombie); it is not stopped.
class CChildProcess {
 public:
  CChildProcess() = default;
  ~CChildProcess();
  CChildProcess(CChildProcess&& other) noexcept;
  CChildProcess& operator=(CChildProcess&& other) noexcept;
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  // Starts argv[0] with the arguments. False when the program cannot be
  // started, with the last error (ERROR_FILE_NOT_FOUND for a missing
  // program, ERROR_DIRECTORY for a missing working folder,
  // ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ERROR_INVALID_PARAMETER for
  // an empty or relative program) and a German text in ErrorText().
  bool Start(const std::vector<std::string>& argv, const ProcessOptions& options = {});

  // Waits up to the time (INFINITE: without limit) for the end: WAIT_OBJECT_0
  // when it ended, WAIT_TIMEOUT, or WAIT_FAILED when nothing was started.
  DWORD Wait(DWORD timeout_ms = INFINITE);

  bool IsStarted() const { return pid_ > 0; }
  // True once the program has ended (checks without waiting).
  bool HasEnded();
  // The exit status (0..255); for a program ended by a signal 128 + the
  // signal number; STILL_ACTIVE while it runs.
  DWORD ExitCode() const { return exit_code_; }
  bool EndedBySignal() const { return signalled_; }
  pid_t Pid() const { return pid_; }

  // Ends the program at once (SIGKILL). False when it has already ended.
  bool Terminate();

  // Gives the program up: it is collected in the background when it ends.
  void Detach();

  const std::string& ErrorText() const { return error_; }

 private:
  void Collect(int status);
  void Release();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  bool signalled_ = false;
  DWORD exit_code_ = STILL_ACTIVE;
  std::string error_;
};

// Starts the program and waits without limit for its end. False when it
// could not be started (last error set, and *error_text, when given, gets
// the German reason of CChildProcess::ErrorText); otherwise *exit_code
// (when given) gets its exit code.
bool RunProgramAndWait(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                       DWORD* exit_code = nullptr, std::string* error_text = nullptr);

// Starts the program without waiting; it is collected in the background.
// False as RunProgramAndWait.
bool StartProgram(const std::vector<std::string>& argv, const ProcessOptions& options = {},
                  std::string* error_text = nullptr);

// Splits a Windows command line into its arguments, as the Windows start-up
// code does: the program part is the text inside leading double quotes (up
// to the next one) or up to the first blank or tab; in the arguments,
// double quotes group blanks, 2n backslashes before a quote give n
// backslashes, 2n+1 give n and a literal quote, "" inside quotes gives a
// literal quote, other backslashes are literal.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// The absolute path of an executable file of that name in PATH; empty when
// there is none (see ProcessOptions::search_path).
std::string FindProgramInPath(std::string_view name);

// "Open with the desktop's program": hands a file (or a web or mail address)
// to xdg-open as one argument, without waiting and without a shell. The
// result follows ShellExecute: above 32 on success, else SE_ERR_FNF (file
// missing), SE_ERR_PNF (its folder missing), SE_ERR_ACCESSDENIED, or
// SE_ERR_NOASSOC when no opener can be started. A relative file path is
// made absolute first. Whether the desktop then finds a program for the
// file is not known here.
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_PNF = 3;
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SE_ERR_OOM = 8;
constexpr intptr_t SE_ERR_SHARE = 26;
constexpr intptr_t SE_ERR_ASSOCINCOMPLETE = 27;
constexpr intptr_t SE_ERR_DDETIMEOUT = 28;
constexpr intptr_t SE_ERR_DDEFAIL = 29;
constexpr intptr_t SE_ERR_DDEBUSY = 30;
constexpr intptr_t SE_ERR_NOASSOC = 31;
constexpr intptr_t SE_ERR_DLLNOTFOUND = 32;
intptr_t ShellOpen(const std::string& target);
// The same, with the opener's process handed to the caller (when it was
// started), who can watch its end: xdg-open ends with a non-zero status
// when no program of the desktop takes the file.
intptr_t ShellOpen(const std::string& target, CChildProcess* opener_process);

// The opener that ShellOpen starts (absolute path); empty returns to
// xdg-open from PATH. Process-wide; tests put a recording script here.
void SetShellOpenProgram(const std::string& absolute_path);
