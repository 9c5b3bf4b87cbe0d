/*
 * Runs an install or uninstall script, in two stages when started with the single argument "u" or
 * "i". The launcher stage copies the program and the libraries loaded from its folder into a new
 * temporary folder, starts that copy with the script's path and the installed folder, and ends.
 * Any other command line leads to the interpreter stage, which parses the script, executes it and
 * turns the number of failures into the exit code. The started copy takes this second path,
 * because its one remaining argument is the script.
 */
#include "uninstall/uninstall_app.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mfc/exception.h"
#include "platform/win/file_copy.h"
#include "platform/win/module.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"
#include "uninstall/install_script.h"
#include "uninstall/prompt.h"
#include "uninstall/script_folders.h"
#include "uninstall/script_run.h"

namespace uninst {

namespace {

const QLatin1String kAnswersOption("--answers=");
const QLatin1String kInstalledFolderOption("--installed-folder=");
// The name of the copy in the temporary folder.
const QLatin1String kCopyName("inst");

// The folder part of the path with its "/" (empty when it holds none).
QString FolderPart(const QString& path) {
  // Without a slash lastIndexOf gives -1, so left(0) yields the empty string; "/opt/mero/inst"
  // gives "/opt/mero/".
  return path.left(path.lastIndexOf(u'/') + 1);
}

QString WithSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

}  // namespace

// Recognized options are kept out of options.arguments, so "u --answers=j" still counts as the
// lone "u" in Run. The answers are also stored unparsed in passed_on for the launcher to hand to
// the copy. The installed folder is not, since the launcher supplies its own. When an option is
// repeated the last value wins, but an error once set stays.
UninstallOptions ParseUninstallOptions(const QStringList& arguments) {
  UninstallOptions options;
  for (const QString& argument : arguments) {
    if (argument.startsWith(kAnswersOption)) {
      options.has_answers = true;
      options.answers = argument.mid(kAnswersOption.size());
      if (!CAnswerListPrompt::IsValidAnswerList(options.answers))
        options.error = QStringLiteral("Ungültige Antworten \"%1\": erlaubt sind j, y, n, a und c.")
                            .arg(options.answers);
      options.passed_on << argument;
    } else if (argument.startsWith(kInstalledFolderOption)) {
      options.installed_folder = argument.mid(kInstalledFolderOption.size());
    } else {
      options.arguments << argument;
    }
  }
  return options;
}

CUninstallApp::CUninstallApp() {
  SetProgramPath(QString::fromStdString(GetProgramPath()));
}

void CUninstallApp::SetProgramPath(const QString& path) {
  m_strProgramPath = path;
  // A bare program name has no folder part and yields "./", so m_strProgramFolder ends with a
  // slash in either case and file names can be appended directly.
  m_strProgramFolder =
      WithSlash(FolderPart(path).isEmpty() ? QStringLiteral(".") : FolderPart(path));
  // GetCaption() reads m_strProgramPath, which must therefore be assigned before this call.
  QCoreApplication::setApplicationName(GetCaption());
}

QString CUninstallApp::GetCaption() const {
  return QFileInfo(m_strProgramPath).completeBaseName();
}

int CUninstallApp::Run(const QStringList& arguments) {
  const UninstallOptions options = ParseUninstallOptions(arguments);
  if (!options.error.isEmpty()) {
    ShowMessage(options.error);
    return kExitNotRun;
  }
  // The roles are chosen by the whole command line, case-sensitively.
  if (options.arguments == QStringList{QStringLiteral("u")})
    return RunLauncher(QStringLiteral("uninst.scr"), options);
  if (options.arguments == QStringList{QStringLiteral("i")})
    return RunLauncher(QStringLiteral("install.scr"), options);
  return RunInterpreter(options);
}

// Finds the libraries by reading which files are mapped into this process. Only files directly in
// the folder count, not those in subfolders. If the map cannot be read the list is empty, and the
// launcher copies the program alone.
QStringList CUninstallApp::LibrariesLoadedFrom(const QString& folder, const QString& program) {
  QStringList result;
  std::string maps;
  if (!ReadWholeFile("/proc/self/maps", maps)) return result;
  const QString own_folder = CanonicalPath(folder);
  const QString own_program = CanonicalPath(program);
  for (const QString& line : QString::fromStdString(maps).split(u'\n')) {
    // The path is the last field of a map line and the only one with a slash; anonymous memory and
    // entries such as "[heap]" have none.
    const qsizetype slash = line.indexOf(u'/');
    if (slash < 0) continue;
    const QString path = line.mid(slash).trimmed();
    // The kernel adds this suffix when a mapped file has since been removed, so there is nothing
    // left to copy.
    if (path.endsWith(QLatin1String(" (deleted)"))) continue;
    const QFileInfo info(path);
    // Both sides are canonical, so a folder reached through a symbolic link still matches.
    if (!info.isFile() || CanonicalPath(info.absolutePath()) != own_folder) continue;
    // A library is usually mapped in several segments, each with its own line, hence the check for
    // duplicates.
    if (CanonicalPath(path) == own_program || result.contains(path)) continue;
    result << path;
  }
  return result;
}

int CUninstallApp::RunLauncher(const QString& script_name, const UninstallOptions& options) {
  // A new private folder each time: a copy left by an earlier run is never
  // the one that is started.
  std::string pattern = GetTempPath() + "/uninstall-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder path from here on.
  if (!::mkdtemp(pattern.data())) {
    ShowMessage(QStringLiteral("Kein temporärer Ordner für die Programmkopie: %1")
                    .arg(QString::fromStdString(pattern)));
    return kExitNotRun;
  }
  const QString temp = QFile::decodeName(pattern.c_str());
  const QString copy = temp + u'/' + kCopyName;
  QStringList files{m_strProgramPath};
  files << LibrariesLoadedFrom(m_strProgramFolder, m_strProgramPath);
  for (const QString& file : files) {
    // The program gets the fixed name, while libraries keep theirs because the loader looks them
    // up by name.
    const QString target =
        file == m_strProgramPath ? copy : temp + u'/' + file.mid(file.lastIndexOf(u'/') + 1);
    std::string error;
    if (CopyFileSafely(QFile::encodeName(file).toStdString(),
                       QFile::encodeName(target).toStdString(), {}, &error) != 0) {
      ShowMessage(QStringLiteral("\"%1\" konnte nicht nach \"%2\" kopiert werden: %3")
                      .arg(file, target, QString::fromStdString(error)));
      return kExitNotRun;
    }
  }
  QString installed = m_strProgramFolder;
  // "/opt/mero/" becomes "/opt/mero", but the root "/" stays whole: chopped to nothing, it would
  // be ignored by the interpreter.
  if (installed.size() > 1) installed.chop(1);
  std::vector<std::string> argv{QFile::encodeName(copy).toStdString(),
                                (kInstalledFolderOption + installed).toStdString()};
  for (const QString& option : options.passed_on) argv.push_back(option.toStdString());
  // The script is not copied. Its path points into the program's folder, and from it the
  // interpreter derives program_folder.
  argv.push_back(QFile::encodeName(m_strProgramFolder + script_name).toStdString());
  ProcessOptions start;
  start.working_folder = pattern;
  std::string error;
  if (!StartProgram(argv, start, &error)) {
    ShowMessage(QStringLiteral("Die Programmkopie \"%1\" konnte nicht gestartet werden: %2")
                    .arg(copy, QString::fromStdString(error)));
    return kExitNotRun;
  }
  // Success here means that the copy was started; the script's own result is not part of this exit
  // code.
  return kExitDone;
}

int CUninstallApp::RunInterpreter(const UninstallOptions& options) {
  // The first argument that is no switch is the script.
  QString script;
  for (const QString& argument : options.arguments) {
    if (!argument.startsWith(u'-')) {
      script = argument;
      break;
    }
  }
  if (script.startsWith(u'"')) script.remove(0, 1);
  if (script.endsWith(u'"')) script.chop(1);
  // With no script argument the name is empty, which is no file either, so that case ends here
  // too.
  if (const QFileInfo file(script); !file.isFile() || !file.isReadable()) {
    ShowMessage(QStringLiteral("missing File ") + script);
    return kExitNotRun;
  }
  // The installed program's folder: this program's own, unless the
  // launcher said where the program it copied lives.
  QString installed = m_strProgramFolder;
  // A relative or nonexistent folder is passed over and the program's own folder stays in force.
  if (!options.installed_folder.isEmpty() && QFileInfo(options.installed_folder).isAbsolute() &&
      QFileInfo(options.installed_folder).isDir())
    installed = WithSlash(options.installed_folder);
  QString program_folder = m_strProgramFolder;
  // A script given without a folder keeps this program's folder; otherwise the script's folder is
  // used, made absolute.
  if (const QString folder = FolderPart(script); !folder.isEmpty())
    program_folder = WithSlash(QFileInfo(folder).absoluteFilePath());

  CInstallParser parser;
  parser.SetProgramFolder(program_folder);
  try {
    parser.LoadScript(script);
  } catch (const CException&) {
    ShowMessage(QStringLiteral("Die Skriptdatei \"%1\" kann nicht gelesen werden.").arg(script));
    return kExitNotRun;
  }
  // Syntax errors come back as a null tree, not as an exception; the parser keeps the position and
  // message for the report below.
  const std::unique_ptr<CInstallScript> tree = ParseInstallScript(parser);
  if (!tree) {
    ShowMessage(QStringLiteral("Error in %1:(%2,%3) %4")
                    .arg(script)
                    .arg(parser.GetFailureLine())
                    .arg(parser.GetFailureColumn())
                    .arg(parser.GetFailureMessage()));
    return kExitNotRun;
  }
  CScriptRun run(parser.GetText());
  run.SetProgramFolder(program_folder);
  run.SetInstalledFolder(installed);
  // The count alone decides the exit code; the texts go to stderr.
  const int failures = run.Execute(*tree);
  for (const QString& failure : run.Failures())
    std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
  return failures > 0 ? kExitStatementsFailed : kExitDone;
}

}  // namespace uninst
