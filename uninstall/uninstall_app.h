// The program "uninstall". Its command line chooses one of two roles:
//
//   uninstall u | i      launcher: copies itself (with the libraries it
//                        loaded from its folder) into a new private
//                        temporary folder as "inst", starts the copy on
//                        "uninst.scr" or "install.scr" of its own folder
//                        and ends, so that the copy runs outside the
//                        folder that PROGRAMDIR deletes;
//   uninstall [-switch ...] script
//                        interpreter: parses the script whole and runs it.
//
// Options of this program (they start with "-" like every switch):
//   --answers=LETTERS    answers the questions without asking: j/y Yes,
//                        n No, a/c Cancel, in turn, the last one repeated;
//                        messages go to the standard output;
//   --installed-folder=F the folder of the installed program: PROGRAMDIR
//                        may delete it, FILE and FOLDER what lies in it
//                        (the launcher passes its own folder to the copy).
//
// Exit codes: 0 done, 1 the script ran and statements failed, 2 nothing
// was run (script missing, unreadable or not parsed, launcher failed).
//
// Its messages and questions go to the installed prompt (uninstall/
// prompt.h), captioned with the program's name without extension.
#pragma once

#include <QString>
#include <QStringList>

namespace uninst {

struct UninstallOptions {
  bool has_answers = false;
  QString answers;
  QString installed_folder;
  // The arguments without the options of this program.
  QStringList arguments;
  // The options to hand on to the copy the launcher starts.
  QStringList passed_on;
  // Set when an option of this program is malformed (German).
  QString error;
};

UninstallOptions ParseUninstallOptions(const QStringList& arguments);

class CUninstallApp {
 public:
  static constexpr int kExitDone = 0;
  static constexpr int kExitStatementsFailed = 1;
  static constexpr int kExitNotRun = 2;

  // The program file is the running one unless set. The application's
  // name (the caption of the messages) follows the program file.
  CUninstallApp();
  void SetProgramPath(const QString& path);
  const QString& GetProgramFolder() const { return m_strProgramFolder; }

  // The caption of the messages: the program's name without extension.
  QString GetCaption() const;

  // Runs the role the arguments choose (arguments without the program).
  int Run(const QStringList& arguments);
  int RunLauncher(const QString& script_name, const UninstallOptions& options);
  int RunInterpreter(const UninstallOptions& options);

  // The files that the process has mapped from the folder (its shared
  // libraries), other than the program file.
  static QStringList LibrariesLoadedFrom(const QString& folder, const QString& program);

 private:
  QString m_strProgramPath;
  QString m_strProgramFolder;  // with a trailing "/"
};

}  // namespace uninst
