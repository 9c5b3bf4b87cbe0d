// The system's folders and variables as Mero asks for them: the folders
// that stand in for the Windows folder and the system folder, and the
// value of an environment variable.
#pragma once

#include <QString>

// "/usr" (the installed system, read-only) and "/usr/bin" (the system's
// programs).
QString GetWindowsFolder();
QString GetSystemFolder();

// The value of an environment variable (empty when it is not set, and for
// a name that is empty or holds "=").
QString GetEnvironmentVariable(const QString& name);
