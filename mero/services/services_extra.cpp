/*
 * Gathers independent helpers and the methods of CProcessRunner, the only code here that keeps
 * state between calls. Start puts a running child into m_process, and IsRunning and WaitForEnd
 * then work on that child. OpenFile shares only the error code with them, so a file opened through
 * it cannot be waited for.
 */
#include "mero/services/services_extra.h"

#include <stdlib.h>

#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "mero/services/text_utils.h"
#include "platform/win/win_error.h"

qsizetype SafeCount(const CObArray* array) {
  return array == nullptr ? 0 : array->GetSize();
}

qsizetype SafeCount(const CStringArray* array) {
  return array == nullptr ? 0 : array->GetSize();
}

CObArray* GetOrCreateArray(CObArray** slot) {
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = new CObArray;
  return *slot;
}

int MonthsBetween(const COleDateTime& first, const COleDateTime& second) {
  if (first.GetStatus() != COleDateTime::valid || second.GetStatus() != COleDateTime::valid)
    return 0;
  // The year difference counts in full whichever month is larger; adding
  // only 12 when the second month is smaller loses every further year.
  int months = 12 * (second.GetYear() - first.GetYear()) + second.GetMonth() - first.GetMonth();
  // 14 January to 16 February gives 1 + 1 = 2 months; from 15 January it stays 1.
  if (second.GetDay() >= 16 && first.GetDay() < 15) ++months;
  return months;
}

BOOL ReadTextLines(const QString& path, CStringArray& lines) {
  lines.RemoveAll();
  QString text;
  if (!ReadTextFile(path, text)) return FALSE;
  SplitQuotedFields(text, lines, QLatin1Char('\n'), 65535);
  return TRUE;
}

QString GetEnvironmentVariable(const QString& name) {
  // Environment entries have the form name=value, so no name can contain an equals sign.
  if (name.isEmpty() || name.contains(QLatin1Char('='))) return QString();
  const char* value = getenv(name.toLocal8Bit().constData());
  return value == nullptr ? QString() : QString::fromLocal8Bit(value);
}

QString GetWindowsFolder() {
  return QStringLiteral("/usr");
}

QString GetSystemFolder() {
  return QStringLiteral("/usr/bin");
}

bool CProcessRunner::Start(const std::vector<std::string>& argv, const QString& folder) {
  ProcessOptions options;
  options.working_folder = folder.toStdString();
  // Only a bare name such as "touch" is searched for; a slash makes it a path. The empty test
  // protects argv[0].
  options.search_path = !argv.empty() && argv[0].find('/') == std::string::npos;
  // Started in a local object, so a failed start leaves the previous child in m_process.
  CChildProcess process;
  const bool started = process.Start(argv, options);
  m_nLastError = started ? 0 : ::GetLastError();
  if (started) m_process = std::move(process);
  return started;
}

bool CProcessRunner::IsRunning() {
  return m_process.IsStarted() && !m_process.HasEnded();
}

bool CProcessRunner::WaitForEnd() {
  // The short waits let windows stay responsive while the child runs.
  if (!m_process.IsStarted()) return false;
  while (m_process.Wait(100) == WAIT_TIMEOUT) PumpWaitingMessages();
  return true;
}

bool CProcessRunner::OpenFile(const QString& folder, const QString& file) {
  QString path = folder;
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  path += file;
  const intptr_t result = ShellOpen(path.toStdString());
  // Results not listed here count as success and reset the error code to 0.
  const bool failed = result == 0 || result == SE_ERR_FNF || result == SE_ERR_PNF ||
                      result == SE_ERR_ACCESSDENIED || result == SE_ERR_OOM ||
                      (result >= SE_ERR_SHARE && result <= SE_ERR_DLLNOTFOUND);
  m_nLastError = failed ? ::GetLastError() : 0;
  return !failed;
}

// Folds a to z to upper case and compares UTF-16 code units, not by locale: "Zeta" follows "alpha"
// because 90 > 65, and "ä" sorts after "Z".
int CompareListItemTexts(const QString& first, const QString& second) {
  const qsizetype n = std::min(first.size(), second.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = first[i].unicode(), b = second[i].unicode();
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return a < b ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" before "abc".
  return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}
