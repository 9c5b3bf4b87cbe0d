/*
 * Carries out a parsed uninstall script node by node: a node's Run evaluates its strings, does its
 * step and hands a failure to the CScriptRun passed down to it. Execute first resolves the folders
 * that bound the deletions, then lets the script run its blocks, and shows the report last. A file
 * removal goes from the written path to a resolved one, through a refusal check and on to
 * DeleteResolved, with the same resolved path in hand throughout. A failed step leaves its own Run
 * early, so the steps after it still take place.
 */
#include "uninstall/script_run.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "platform/ui/prompt.h"
#include "platform/win/file_tree.h"
#include "platform/win/win_error.h"
#include "uninstall/prompt.h"
#include "uninstall/registry_key.h"
#include "uninstall/run_command.h"
#include "uninstall/script_folders.h"
#include "uninstall/shell_link.h"

namespace uninst {

namespace {

// A null string counts as an empty one, so the nodes need no null checks and one test for empty
// covers both cases.
QString Value(const StringPtr& string) {
  return string ? string->GetValue() : QString();
}

// Root "HKEY_CURRENT_USER" with path "Software\V" gives "HKEY_CURRENT_USER\Software\V"; an empty
// path gives the root alone, without a trailing "\".
QString KeyName(const QString& root, const QString& path) {
  return path.isEmpty() ? root : root + u'\\' + path;
}

// The root for the statement; null after recording the failure.
HKEY RootOrFail(CScriptRun& run, const CParserNode& node, const QString& root_name) {
  const HKEY root = RootKeyFromName(root_name);
  if (!root) {
    run.Fail(node, QStringLiteral(
                       "unbekannter Stamm \"%1\" (erlaubt: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, "
                       "HKEY_CLASSES_ROOT, HKEY_USERS)")
                       .arg(root_name));
  }
  // On null the failure is already counted, so the caller just returns; a Fail of its own would
  // count the statement twice.
  return root;
}

// The path for messages: as the script gave it and, when that differs,
// as it resolved.
QString Named(const QString& written, const QString& resolved) {
  // The trailing "/" is dropped for the comparison alone: "/p/x/" that resolves to "/p/x" is shown
  // once, as written. The size check keeps the root "/" from becoming empty.
  QString given = written;
  while (given.size() > 1 && given.endsWith(u'/')) given.chop(1);
  return given == resolved ? QStringLiteral("\"%1\"").arg(written)
                           : QStringLiteral("\"%1\" (aufgelöst \"%2\")").arg(written, resolved);
}

// Deletes the resolved file or folder tree that the checks allowed; a path
// that is not there has nothing to remove. A link at its end goes as a
// link, and the deletion never descends through one.
void DeleteResolved(CScriptRun& run, const CParserNode& node, const QString& name,
                    const ResolvedPath& target) {
  // These two errors mean that a folder on the way is missing, so the target cannot exist. The
  // script wanted it gone, hence no failure.
  if (target.error == ENOENT || target.error == ENOTDIR) return;
  const auto fail = [&](int error) {
    run.Fail(node, QStringLiteral("%1 konnte nicht gelöscht werden: %2")
                       .arg(name, QString::fromStdString(ErrnoText(error))));
  };
  // With another error the names below the unresolved folder are still as written, so the checked
  // path may not be the real one. It is reported instead of deleted.
  if (target.error != 0) return fail(target.error);
  const std::string path = QFile::encodeName(target.path).toStdString();
  struct stat st;
  // ResolvePathFolders reports no error for a missing last name that it kept as written, so this
  // is where a missing file ends. lstat looks at the link itself: a link whose target is gone
  // still counts as there and is deleted.
  if (::lstat(path.c_str(), &st) != 0) return;
  // The read-only question goes to the installed prompt.
  CTreeDeletion deletion;
  deletion.readOnly = [](const std::string& file) {
    return ui::AskDeleteReadOnly(QFile::decodeName(file.c_str()));
  };
  // A deletion that the user cancelled at the read-only question is a choice and not a failure, so
  // it does not enter the report.
  if (!DeleteFileTree(path, deletion) && !deletion.cancelled) fail(deletion.error);
}

}  // namespace

// --- the run ------------------------------------------------------------------------

int CScriptRun::Execute(const CInstallScript& script) {
  // Both bounds are fixed before the first statement runs. A statement that changes a link or the
  // user's folder settings cannot move them for the statements after it.
  m_strInstalledReal = CanonicalPath(m_strInstalledFolder);
  m_TargetFolders = ScriptTargetFolders();
  script.Run(*this);
  // The report reads the failures gathered so far, and nothing here clears them: a second Execute
  // on the same object would count the earlier ones again.
  if (!m_Failures.isEmpty()) ShowMessage(FailureReport());
  return FailureCount();
}

// The protected folders are checked first, because one of them can lie below a script folder. With
// the default folders ~/.config/autostart is below %WIN% (~/.config), so the loop alone would
// allow it.
QString CScriptRun::TargetRefusal(const QString& resolved_path) const {
  if (const QString refusal = DeletionRefusal(resolved_path); !refusal.isEmpty()) return refusal;
  for (const QString& folder : m_TargetFolders)
    if (IsBelow(resolved_path, folder)) return QString();
  // Strictly below: the installed folder itself does not pass here and gets its own message
  // further down.
  if (!m_strInstalledReal.isEmpty() && IsBelow(resolved_path, m_strInstalledReal)) {
    // A program "installed" in one of the user's folders does not make
    // that folder the script's.
    const QString refusal = DeletionRefusal(m_strInstalledReal);
    if (refusal.isEmpty()) return QString();
    return QStringLiteral("der Ordner des installierten Programms \"%1\" ist selbst geschützt (%2)")
        .arg(m_strInstalledReal, refusal);
  }
  // Without this case the last message would claim that the program folder does not lie in the
  // program folder.
  if (!m_strInstalledReal.isEmpty() && resolved_path == m_strInstalledReal)
    return QStringLiteral(
        "das ist der Ordner des installierten Programms selbst (ihn löscht nur PROGRAMDIR)");
  const QString script_folders = QStringLiteral(
      "Ordner des Skripts (%DESKTOP%, %STARTMENU%, %STARTMENUPRG%, %STARTUP%, %WIN%, %SYS%)");
  // An empty installed folder cannot be named, so this text says that it is unknown instead of
  // showing empty quotes.
  if (m_strInstalledReal.isEmpty())
    return QStringLiteral(
               "er liegt in keinem %1, und der Ordner des installierten Programms ist nicht "
               "bekannt")
        .arg(script_folders);
  // The two-argument arg fills both places in one pass, so a "%2" in the folder's name stays as it
  // is.
  return QStringLiteral(
             "er liegt weder im Ordner des installierten Programms \"%1\" noch in einem %2")
      .arg(m_strInstalledReal, script_folders);
}

// Unlike TargetRefusal this accepts the installed folder itself, since PROGRAMDIR exists to remove
// it, and it does not look at the script folders.
QString CScriptRun::ProgramFolderRefusal(const QString& resolved_folder) const {
  // A script run by path makes its own folder the program folder; only the
  // installed program's folder (or one in it) is the program's to delete.
  if (m_strInstalledReal.isEmpty())
    return QStringLiteral("der Ordner des installierten Programms ist nicht bekannt");
  if (!IsSameOrBelow(resolved_folder, m_strInstalledReal))
    return QStringLiteral("er liegt nicht im Ordner des installierten Programms \"%1\"")
        .arg(m_strInstalledReal);
  // The installed folder must be deletable itself. With the home folder set as the installed one,
  // even a harmless folder inside it is refused here.
  if (const QString refusal = DeletionRefusal(m_strInstalledReal); !refusal.isEmpty())
    return QStringLiteral("der Ordner des installierten Programms ist selbst geschützt (%1)")
        .arg(refusal);
  return DeletionRefusal(resolved_folder);
}

// Records the failure and returns; leaving the statement is up to the caller. The text goes in
// with the last arg, so a "%1" in a path of the message is not taken for a placeholder.
void CScriptRun::Fail(const CParserNode& node, const QString& what) {
  m_Failures << QStringLiteral("Zeile %1: %2").arg(LineOf(node.GetSourcePosition())).arg(what);
}

QString CScriptRun::FailureReport() const {
  const int count = FailureCount();
  QString text = count == 1
                     ? QStringLiteral("1 Anweisung des Skripts ist fehlgeschlagen:")
                     : QStringLiteral("%1 Anweisungen des Skripts sind fehlgeschlagen:").arg(count);
  // The line break goes in front of the failure, so the report has the heading first and no empty
  // line at its end.
  for (const QString& failure : m_Failures) text += u'\n' + failure;
  return text;
}

// The position counts in m_strSource, so that must be the very text the parser read. A negative
// position is taken as 0, and one past the end gives the last line.
int CScriptRun::LineOf(int position) const {
  // A node's position is before the blanks in front of its construct;
  // its line is the line of the construct's first character.
  int p = std::max(position, 0);
  while (p < m_strSource.size() && QStringView(u" \n\t\r").contains(m_strSource[p])) ++p;
  int line = 1;
  for (int i = 0; i < p && i < m_strSource.size(); ++i)
    if (m_strSource[i] == u'\n') ++line;
  return line;
}

// --- nodes ---------------------------------------------------------------------------

void CInstallScript::Run(CScriptRun& run) const {
  // Every step runs whatever the answers and failures before it.
  if (m_pRemoveFromRegistry) m_pRemoveFromRegistry->Run(run);
  // Additions follow the removals, so a script can clear a key and write it anew. In the other
  // order the removal would take the new values away.
  if (m_pAddToRegistry) m_pAddToRegistry->Run(run);
  if (m_pRemoveFiles) m_pRemoveFiles->Run(run);
  for (const auto& statement : m_Statements) statement->Run(run);
  // Shown after failures too; the report comes from Execute once this returns.
  if (m_pClosingMessage) ShowMessage(m_pClosingMessage->GetValue());
}

// False from Confirm covers both a No and an unknown root. The latter has recorded its failure, so
// nothing is added here.
void CRemoveFromRegistry::Run(CScriptRun& run) const {
  if (m_pAsk && !m_pAsk->Confirm(run)) return;
  for (const auto& removal : m_Removals) removal->Run(run);
}

bool CAskRemoveRegistry::Confirm(CScriptRun& run) const {
  const QString root_name = Value(m_pRoot);
  const HKEY root = RootKeyFromName(root_name);
  if (!root) {
    // Without a known root the question cannot be about anything that
    // exists; removing then would act on a guess.
    run.Fail(*this, QStringLiteral("Registrierungsblock übersprungen: unbekannter Stamm \"%1\"")
                        .arg(root_name));
    return false;
  }
  CRegistryKey key;
  // Without the key there is nothing to ask about, but the block still runs, since its removals
  // may name other keys.
  if (!key.KeyExists(Value(m_pKeyPath), root)) return true;
  return AskYesNo(Value(m_pQuestion));
}

void CFolderRemove::Run(CScriptRun& run) const {
  const QString root_name = Value(m_pRoot);
  const HKEY root = RootOrFail(run, *this, root_name);
  if (!root) return;
  const QString path = Value(m_pKeyPath);
  // A path of blanks or "\" alone names the root too, so the trimmed form is tested, while
  // DeleteKey gets the path as the script wrote it.
  if (TrimKeyPath(path).isEmpty()) {
    run.Fail(*this, QStringLiteral(
                        "Schlüssel nicht gelöscht: leerer Schlüsselpfad unter %1 (das würde den "
                        "ganzen Stamm löschen)")
                        .arg(root_name));
    return;
  }
  CRegistryKey key;
  key.SetRootKey(root);
  if (!key.DeleteKey(path))
    run.Fail(*this, QStringLiteral("Schlüssel %1 konnte nicht gelöscht werden (Fehler %2)")
                        .arg(KeyName(root_name, path))
                        .arg(key.GetLastResult()));
}

// No key is opened, so the name refers to a value of the root itself. A name with "\" in it is not
// split into a key path.
void CEntryRemove::Run(CScriptRun& run) const {
  const QString root_name = Value(m_pRoot);
  const HKEY root = RootOrFail(run, *this, root_name);
  if (!root) return;
  CRegistryKey key;
  key.SetRootKey(root);
  const QString name = Value(m_pValueName);
  // A value that is not there has nothing to remove.
  if (!key.ValueExists(name)) return;
  if (!key.DeleteValue(name))
    run.Fail(*this, QStringLiteral("Wert \"%1\" unter %2 konnte nicht gelöscht werden (Fehler %3)")
                        .arg(name, root_name)
                        .arg(key.GetLastResult()));
}

void CAddToRegistry::Run(CScriptRun& run) const {
  for (const auto& entry : m_Entries) entry->Run(run);
}

void CAddStringEntry::Run(CScriptRun& run) const {
  const QString root_name = Value(m_pRoot);
  const HKEY root = RootOrFail(run, *this, root_name);
  if (!root) return;
  const QString path = Value(m_pKeyPath);
  const QString name = Value(m_pValueName);
  const QString value = Value(m_pValue);
  CRegistryKey key;
  key.SetRootKey(root);
  // The second argument creates a missing key. An empty path means the root itself, which is
  // allowed for writing though not for deleting.
  if (!key.OpenKey(path, true)) {
    run.Fail(*this, QStringLiteral("Schlüssel %1 konnte nicht angelegt werden (Fehler %2)")
                        .arg(KeyName(root_name, path))
                        .arg(key.GetLastResult()));
    return;
  }
  // 254 characters pass and 255 do not. The key opened above stays even when its value is refused.
  if (value.size() >= 255) {
    run.Fail(*this, QStringLiteral(
                        "Wert \"%1\" unter %2 nicht geschrieben: %3 Zeichen, höchstens 254 möglich")
                        .arg(name, KeyName(root_name, path))
                        .arg(value.size()));
    return;
  }
  if (!key.WriteString(name, value))
    run.Fail(*this,
             QStringLiteral("Wert \"%1\" unter %2 konnte nicht geschrieben werden (Fehler %3)")
                 .arg(name, KeyName(root_name, path))
                 .arg(key.GetLastResult()));
}

void CRemoveFiles::Run(CScriptRun& run) const {
  for (const auto& removal : m_Removals) removal->Run(run);
}

void CProgrammVerzeichnis::Run(CScriptRun& run) const {
  const QString folder = run.GetProgramFolder();
  // The program folder is a folder: a link naming it stands for the folder
  // it names, as the installed folder does.
  const ResolvedPath target = ResolvePathFolders(folder, false);
  const QString name = QStringLiteral("Programmordner ") + Named(folder, target.path);
  if (folder.isEmpty()) {
    run.Fail(*this, QStringLiteral("Programmordner nicht gelöscht: kein Ordner bekannt"));
    return;
  }
  // The refusal comes before the look at the disk, so a program folder outside the installed one
  // is a failure even when it does not exist.
  if (const QString refusal = run.ProgramFolderRefusal(target.path); !refusal.isEmpty()) {
    run.Fail(*this, QStringLiteral("%1 nicht gelöscht: %2").arg(name, refusal));
    return;
  }
  DeleteResolved(run, *this, name, target);
}

// Serves a file and a folder tree alike. The last name is kept as written when the path is
// resolved, so a link there is removed as a link and its target stays.
void CPathRemove::Run(CScriptRun& run) const {
  const QString path = ScriptPathToNative(Value(m_pPath));
  // Relative paths start at the current folder, so a path of blanks would otherwise name something
  // there.
  if (path.trimmed().isEmpty()) {
    run.Fail(*this, QStringLiteral("\"%1\" nicht gelöscht: kein Pfad angegeben").arg(path));
    return;
  }
  // Resolved once: what is checked is what is deleted.
  const ResolvedPath target = ResolvePathFolders(path, true);
  const QString name = Named(path, target.path);
  if (const QString refusal = run.TargetRefusal(target.path); !refusal.isEmpty()) {
    run.Fail(*this, QStringLiteral("%1 nicht gelöscht: %2").arg(name, refusal));
    return;
  }
  DeleteResolved(run, *this, name, target);
}

// Deletes nothing and cannot fail: it shows the subclass's announcement, directly followed by the
// two texts with a blank between them.
void CRemoveByKey::Run(CScriptRun&) const {
  ShowMessage(Announcement() + Value(m_pFirst) + u' ' + Value(m_pSecond));
}

QString CDirectoryRemoveByKey::Announcement() const {
  return QStringLiteral("Lösche Verzeichnis bei Key");
}

QString CFileRemoveByKey::Announcement() const {
  return QStringLiteral("Lösche Datei bei Key");
}

void CCreateLink::Run(CScriptRun& run) const {
  CShellLinkInfo info;
  info.m_strTarget = Value(m_pTarget);
  info.m_strArguments = Value(m_pArguments);
  info.m_strWorkingFolder = Value(m_pWorkingFolder);
  info.m_strDescription = Value(m_pDescription);
  info.m_strIconFile = Value(m_pIconFile);
  CShellLinkWriter writer;
  if (!writer.SetInfo(info)) return;
  const QString link_file = ScriptPathToNative(Value(m_pLinkFile));
  if (link_file.isEmpty()) {
    run.Fail(*this, QStringLiteral("Verknüpfung nicht angelegt: kein Dateiname angegeben"));
    return;
  }
  // Its folders first; a path without any "." counts as a folder itself
  // (and the link then cannot be written).
  QString folder = link_file;
  // "/d/Vanto/Mero.desktop" makes "/d/Vanto/". "/d/Ordner/Ohne" gets a "/" and becomes a folder as
  // a whole. The "." may stand in any part of the path, not just in the file name.
  if (!folder.endsWith(u'/') && !folder.contains(u'.')) folder += u'/';
  QDir().mkpath(folder.left(folder.lastIndexOf(u'/') + 1));
  // The result of mkpath is not looked at; a folder that could not be made shows up as a failure
  // here.
  if (!writer.Save(link_file))
    run.Fail(*this, QStringLiteral("Verknüpfung \"%1\" konnte nicht angelegt werden: %2")
                        .arg(link_file, writer.GetError()));
  writer.Release();
}

void CEinzelprogramm::Run(CScriptRun& run) const {
  const QString command_line = Value(m_pCommandLine);
  // Waits decides whether the run stands still until the program ends. A failure means that it did
  // not start; its exit code is not looked at.
  const RunResult result = RunCommand(command_line, Value(m_pWorkingFolder), Waits());
  if (!result.started)
    run.Fail(*this, QStringLiteral("Programm \"%1\" konnte nicht gestartet werden: %2")
                        .arg(command_line, result.error));
}

// A No skips the nested statements, further questions among them, and is no failure.
void CFrageNach::Run(CScriptRun& run) const {
  if (!AskYesNo(Value(m_pQuestion))) return;
  for (const auto& statement : m_Statements) statement->Run(run);
}

}  // namespace uninst
