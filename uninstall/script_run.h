// What a script run needs and what it leaves: the folders that decide what
// may be deleted, and the list of statements that failed.
//
// A file statement deletes only below the installed program's folder or
// below one of the folders the script's variables name (%DESKTOP%,
// %STARTMENU%, %STARTMENUPRG%, %STARTUP%, %WIN%, %SYS%), never one of the
// user's protected folders or a folder holding one; PROGRAMDIR deletes the
// program folder when it is the installed program's folder or lies in it.
// Every path is resolved once (links of its folders, "." and ".."), and
// the resolved path is both the one checked and the one deleted.
//
// Its messages and questions go to the installed prompt (uninstall/
// prompt.h).
//
// Statements go on after a failure (a later removal should still happen),
// but every failure is counted and described, so that the run ends with a
// report and a non-zero exit code instead of the closing message alone.
#pragma once

#include <QString>
#include <QStringList>

#include "uninstall/install_script.h"

namespace uninst {

class CScriptRun {
 public:
  explicit CScriptRun(const QString& source_text) : m_strSource(source_text) {}

  // The folder PROGRAMDIR deletes (the script's folder), with or without
  // a trailing "/"; a link naming it stands for the folder it names.
  void SetProgramFolder(const QString& folder) { m_strProgramFolder = folder; }
  const QString& GetProgramFolder() const { return m_strProgramFolder; }
  // The folder of the installed program; PROGRAMDIR deletes only that
  // folder or one below it. Empty: PROGRAMDIR is refused.
  void SetInstalledFolder(const QString& folder) { m_strInstalledFolder = folder; }
  const QString& GetInstalledFolder() const { return m_strInstalledFolder; }

  // Runs the script and, when a statement failed, shows the report after
  // the closing message. Answers the number of failed statements. The
  // folders that bound the deletions are resolved when the run starts.
  int Execute(const CInstallScript& script);

  // Empty when FILE or FOLDER may delete the resolved path; otherwise why
  // not (German).
  QString TargetRefusal(const QString& resolved_path) const;
  // Empty when PROGRAMDIR may delete the resolved folder; otherwise why not.
  QString ProgramFolderRefusal(const QString& resolved_folder) const;

  // A statement at that source position failed.
  void Fail(const CParserNode& node, const QString& what);
  int FailureCount() const { return static_cast<int>(m_Failures.size()); }
  const QStringList& Failures() const { return m_Failures; }
  // The report shown after a run with failures.
  QString FailureReport() const;

  // The line of a source position (1 for the first line).
  int LineOf(int position) const;

 private:
  QString m_strSource;
  QString m_strProgramFolder;
  QString m_strInstalledFolder;
  // Resolved when the run starts.
  QString m_strInstalledReal;
  QStringList m_TargetFolders;
  QStringList m_Failures;
};

}  // namespace uninst
