// Small services without a home of their own: array helpers, month spans,
// line files, system folders and variables, a process runner and the
// comparison used to sort list columns.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "platform/mfc/arrays.h"
#include "platform/mfc/datetime.h"
#include "platform/win/process.h"
#include "platform/win/win_types.h"

// The number of elements, 0 for no array.
qsizetype SafeCount(const CObArray* array);
qsizetype SafeCount(const CStringArray* array);

// The array that *slot points to, created (and stored in *slot) on first use.
// The caller owns it as before.
CObArray* GetOrCreateArray(CObArray** slot);

// Whole months from first to second: 12 per year of difference plus the
// difference of the months, and one more when the second day is the 16th or
// later while the first day is before the 15th. Negative when second is
// earlier. 0 when either date is not valid.
int MonthsBetween(const COleDateTime& first, const COleDateTime& second);

// Reads the file with ReadTextFile and splits it at line feeds; a line feed
// inside double quotes stays in its line (the quotes go, as in
// SplitQuotedFields). FALSE (lines emptied) when the
// file cannot be read.
BOOL ReadTextLines(const QString& path, CStringArray& lines);

// The value of an environment variable (empty when it is not set).
QString GetEnvironmentVariable(const QString& name);

// The folders that stand in for the Windows folder and the system folder:
// "/usr" (the installed system, read-only) and "/usr/bin" (the system's
// programs).
QString GetWindowsFolder();
QString GetSystemFolder();

// Starts a program with an argument vector (never a shell), waits for its
// end and remembers the last system error code.
class CProcessRunner {
 public:
  // argv[0]: absolute path, or a bare name looked up in PATH. An empty
  // folder keeps the current one.
  bool Start(const std::vector<std::string>& argv, const QString& folder = QString());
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

// Compares the texts two list items show in the sort column, without regard
// to ASCII case: negative, zero or positive. The list control finds the
// texts by the items' data and hands them here.
int CompareListItemTexts(const QString& first, const QString& second);
