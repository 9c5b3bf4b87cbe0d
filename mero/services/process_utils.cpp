/*
 * Reads command-line switches, starts programs through the platform's process functions and keeps
 * the event loop turning during waits. Arguments come from a stored list or, until one is set,
 * from Qt. The start functions turn the Qt strings into an argument vector and options, then hand
 * both to the platform layer. Waiting for a watched program is cut into short slices with event
 * handling between them; this handles events only on the thread recorded by SetMessagePumpThread,
 * so that call has to come first.
 */
#include "mero/services/process_utils.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "mero/services/path_utils.h"
#include "platform/win/tick_count.h"
#include "platform/win/win_error.h"

namespace {

// Guards g_bArgumentsSet and g_arguments together, so that a reader cannot see the flag without
// its list.
std::mutex g_argumentsMutex;
// Tells a list that was set to empty from one that was not set; an empty g_arguments alone could
// mean either.
bool g_bArgumentsSet = false;
QStringList g_arguments;

// Atomic because other threads read it while they wait. The pointer is compared by address and not
// followed.
std::atomic<QThread*> g_pPumpThread{nullptr};

// Converts to UTF-8, one string for each argument. Nothing is joined or quoted, so blanks and
// quotes inside an argument survive as they are.
std::vector<std::string> ToArgv(const QStringList& argv) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(argv.size()));
  for (const QString& a : argv) out.push_back(a.toStdString());
  return out;
}

ProcessOptions OptionsFor(const QStringList& argv, const QString& folder) {
  ProcessOptions options;
  options.working_folder = folder.toStdString();
  // A bare name is looked up in PATH (never the current folder).
  options.search_path = !argv.isEmpty() && !argv.front().contains(u'/');
  return options;
}

}  // namespace

void SetCommandLineArguments(const QStringList& arguments) {
  std::lock_guard<std::mutex> lock(g_argumentsMutex);
  g_arguments = arguments;
  g_bArgumentsSet = true;
}

// The list is copied while the lock is held, and the lock is released before Qt is asked. mid(1)
// drops the program's own path, which a list passed to SetCommandLineArguments must not contain
// either.
QStringList GetCommandLineArguments() {
  {
    std::lock_guard<std::mutex> lock(g_argumentsMutex);
    if (g_bArgumentsSet) return g_arguments;
  }
  if (QCoreApplication::instance()) return QCoreApplication::arguments().mid(1);
  return {};
}

bool HasCommandLineSwitch(const QStringList& arguments, const QString& name) {
  const QString upper = name.toUpper();
  for (const QString& field : arguments) {
    const QString f = field.toUpper();
    // The length is compared first, which also keeps front() away from an empty argument: the
    // wanted size is at least 1.
    if (f.size() == upper.size() + 1 && (f.front() == u'/' || f.front() == u'-') &&
        f.mid(1) == upper) {
      return true;
    }
  }
  return false;
}

bool HasCommandLineSwitch(const QString& name) {
  return HasCommandLineSwitch(GetCommandLineArguments(), name);
}

QString GetCommandLineSwitchValue(const QString& name, const QString& default_value) {
  const QStringList args = GetCommandLineArguments();
  // Stops before the last argument, since a switch there has no value. The first match wins, and
  // what follows it is returned even when it looks like a switch itself.
  for (qsizetype i = 0; i + 1 < args.size(); ++i) {
    if (HasCommandLineSwitch(QStringList{args[i]}, name)) return args[i + 1];
  }
  return default_value;
}

// On false, text keeps its old value. "/LOG" has no second "/" and counts as a switch;
// "/home/anna/p.qrf" has one at index 5 and is taken as a file.
bool GetCommandLineFileArgument(QString& text) {
  const QStringList args = GetCommandLineArguments();
  if (args.isEmpty()) return false;
  const QString& first = args.front();
  if (first.startsWith(u'-')) return false;
  // A native absolute path starts with "/" too; a switch is "/" followed by
  // a word without a further "/".
  if (first.startsWith(u'/') && first.indexOf(u'/', 1) < 0) return false;
  text = first;
  return true;
}

bool RunProgram(const QStringList& argv, int mode, const QString& folder) {
  if (argv.isEmpty() || argv.front().isEmpty()) return false;
  if (mode == 0) return StartProgram(ToArgv(argv), OptionsFor(argv, folder));
  QString working = folder;
  // For a bare name such as "true" the folder part is empty as well, and the program then runs in
  // the caller's folder.
  if (working.isEmpty()) working = GetFolderPart(argv.front());
  bool started = false;
  StartProcess(argv, working, mode, true, &started);
  return started;
}

DWORD StartProcess(const QStringList& argv, const QString& folder, int /*show*/, bool wait,
                   bool* started) {
  // Cleared before the first return, so that the caller's variable is set on every path. An exit
  // code of 0 can also mean "not started"; only this flag tells the two apart.
  if (started) *started = false;
  if (argv.isEmpty()) return 0;
  DWORD exit_code = 0;
  // The vector of std::string and the third argument select the platform's RunProgramAndWait, not
  // the function of the same name below, which itself calls StartProcess.
  const bool ok = wait ? RunProgramAndWait(ToArgv(argv), OptionsFor(argv, folder), &exit_code)
                       : StartProgram(ToArgv(argv), OptionsFor(argv, folder));
  if (started) *started = ok;
  return ok ? exit_code : 0;
}

DWORD RunProgramAndWait(const QStringList& argv, const QString& folder) {
  if (argv.isEmpty() || argv.front().isEmpty()) return 0;
  QString working = folder;
  if (working.isEmpty()) working = GetFolderPart(argv.front());
  return StartProcess(argv, working, 1, true, nullptr);
}

bool CProcessRunner::Start(const QStringList& argv, const QString& folder) {
  // Started in a local object and moved into the member on success only: after a failed start the
  // runner still holds the program it was watching before.
  CChildProcess process;
  const bool started = process.Start(ToArgv(argv), OptionsFor(argv, folder));
  // The error code is fetched right after the start, before another system call can overwrite it.
  m_nLastError = started ? 0 : ::GetLastError();
  if (started) m_process = std::move(process);
  return started;
}

bool CProcessRunner::IsRunning() {
  return m_process.IsStarted() && !m_process.HasEnded();
}

// Waits in slices of 100 ms and handles events after each one that times out. Events can therefore
// run the caller's other code before this returns.
bool CProcessRunner::WaitForEnd() {
  if (!m_process.IsStarted()) return false;
  while (m_process.Wait(100) == WAIT_TIMEOUT) PumpWaitingMessages();
  return true;
}

bool CProcessRunner::OpenFile(const QString& folder, const QString& file) {
  const intptr_t result = ShellOpen(JoinPath(folder, file).toStdString());
  const bool failed = result == 0 || result == SE_ERR_FNF || result == SE_ERR_PNF ||
                      result == SE_ERR_ACCESSDENIED || result == SE_ERR_OOM ||
                      (result >= SE_ERR_SHARE && result <= SE_ERR_DLLNOTFOUND);
  m_nLastError = failed ? ::GetLastError() : 0;
  return !failed;
}

void SetMessagePumpThread() {
  g_pPumpThread.store(QThread::currentThread());
}

// The dispatcher is looked up on the recorded thread alone. Elsewhere the sleep takes the place of
// event handling, so that a loop around this call does not spin.
bool PumpWaitingMessages() {
  QThread* pump = g_pPumpThread.load();
  QAbstractEventDispatcher* dispatcher =
      pump == QThread::currentThread() ? QAbstractEventDispatcher::instance() : nullptr;
  if (!dispatcher || !QCoreApplication::instance()) {
    Sleep(100);
    return false;
  }
  bool any = false;
  // Handle what waits now, without blocking for more; bounded, so that a
  // timer that fires all the time cannot keep the caller here.
  for (int i = 0; i < 1000 && dispatcher->processEvents(QEventLoop::AllEvents); ++i) any = true;
  QCoreApplication::sendPostedEvents();
  return any;
}

void WaitPumpingMessages(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
  // gives 32 ms.
  while (GetTickCount() - start < milliseconds) {
    if (!PumpWaitingMessages()) {
      QThread* pump = g_pPumpThread.load();
      // Only the pump thread needs this pause when no event waited. Other threads have already
      // slept 100 ms inside PumpWaitingMessages, so their wait can overrun by about that much.
      if (pump == QThread::currentThread()) Sleep(1);
    }
  }
}

// For reading only: quotes inside an argument are not escaped, so the text cannot be split back
// into the same arguments.
QString ShownCommandLine(const QStringList& argv) {
  QStringList shown;
  for (const QString& arg : argv)
    shown << (arg.contains(QLatin1Char(' ')) || arg.isEmpty()
                  ? QLatin1Char('"') + arg + QLatin1Char('"')
                  : arg);
  return shown.join(QLatin1Char(' '));
}
