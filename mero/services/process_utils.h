// Command-line switches, starting other programs (the Qt adapter of the
// one process API, platform/win/process.h: QStringList and QString in, the
// results the callers expect out; CProcessRunner for a program that is
// watched while it runs) and keeping the windows alive while the
// user-interface thread waits.
//
// Programs are started with an argument vector, never through a shell: no
// character of a file name is ever interpreted. The program (the first
// element) is an absolute path or a bare name found in PATH.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/win/process.h"
#include "platform/win/win_types.h"

// --- Command line ------------------------------------------------------------

// The arguments the program was started with, without its own path. The
// application sets them at start-up; until then QCoreApplication's
// arguments (when an application object exists) are used.
void SetCommandLineArguments(const QStringList& arguments);
QStringList GetCommandLineArguments();

// True when an argument equals "/" + name or "-" + name without regard to
// case: "/log", "-LOG" and "/Log" all match "LOG"; "/LOGX" and "LOG" do not.
bool HasCommandLineSwitch(const QString& name);
bool HasCommandLineSwitch(const QStringList& arguments, const QString& name);
// The argument after the switch (as typed), or the default when the switch
// is absent or last.
QString GetCommandLineSwitchValue(const QString& name, const QString& default_value);
// The first argument when it begins with neither "-" nor "/".
bool GetCommandLineFileArgument(QString& text);

// --- Programs ------------------------------------------------------------------

// The argument vector as the user reads it in a question: arguments with
// blanks, and empty ones, in double quotes, separated by blanks.
QString ShownCommandLine(const QStringList& argv);

// Starts the program. Mode 0: without waiting, true when it was started.
// Any other mode: waits for its end and answers whether it was started;
// false for an empty argument list. The working folder is the folder given
// when not empty, else the program's own folder.
bool RunProgram(const QStringList& argv, int mode, const QString& folder);

// Starts the program in the working folder (empty: the caller's). show is
// kept for the callers (1 normal, else minimised; Linux programs open their
// own windows). With wait, waits without limit and answers the exit code;
// without, answers 0 at once. *started (when given) tells whether the
// program could be started; when not, the result is 0.
DWORD StartProcess(const QStringList& argv, const QString& folder, int show, bool wait,
                   bool* started = nullptr);

// As RunProgram in mode 1, but answers the exit code (0 when it could not
// be started).
DWORD RunProgramAndWait(const QStringList& argv, const QString& folder);

// A program that is watched while it runs: started, waited for while the
// windows are kept alive, with the last system error code remembered.
class CProcessRunner {
 public:
  // argv[0]: absolute path, or a bare name looked up in PATH. An empty
  // folder keeps the current one.
  bool Start(const QStringList& argv, const QString& folder = QString());
  // Waits for the end of the started program, handling waiting messages
  // every 100 ms. False when nothing was started.
  bool WaitForEnd();
  bool IsRunning();
  DWORD GetExitCode() const { return m_process.ExitCode(); }
  DWORD GetLastErrorCode() const { return m_nLastError; }
  // Opens folder + "/" + file with the desktop's program. False for the
  // opener's failure results.
  bool OpenFile(const QString& folder, const QString& file);

 private:
  CChildProcess m_process;
  DWORD m_nLastError = 0;
};

// --- Waiting -------------------------------------------------------------------

// Records the calling thread as the one that pumps messages (the main
// frame calls it when it is created).
void SetMessagePumpThread();

// On the recorded thread, handles every waiting event of the event loop and
// tells whether there was any. On any other thread, and before a thread is
// recorded, it sleeps 100 ms and answers false.
bool PumpWaitingMessages();

// Pumps messages until the time has passed.
void WaitPumpingMessages(DWORD milliseconds);
