// Command-line switches, starting other programs and keeping the windows
// alive while the user-interface thread waits.
//
// Programs are started with an argument vector, never through a shell: no
// character of a file name is ever interpreted. The program (the first
// element) is an absolute path or a bare name found in PATH.
#pragma once

#include <QString>
#include <QStringList>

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
