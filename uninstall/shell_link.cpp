/*
 * Turns the data of one link into desktop entry text and puts it on disk. The writer works on its
 * own copy of the fields: SetInfo fills it, and Save builds the text from it and the link path,
 * writes the file and then adds the owner's execute bit. Call SetInfo first, since Save otherwise
 * writes an entry built from default fields.
 */
#include "uninstall/shell_link.h"

#include <sys/stat.h>

#include <QFile>
#include <string>
#include <vector>

#include "platform/ui/desktop_entry.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "uninstall/script_folders.h"

namespace uninst {

// A new field of the class must be added here too, or the writer's copy would keep its old value.
void CShellLinkInfo::CopyFrom(const CShellLinkInfo& other) {
  m_strTarget = other.m_strTarget;
  m_strArguments = other.m_strArguments;
  m_strDescription = other.m_strDescription;
  m_wHotKey = other.m_wHotKey;
  m_strIconFile = other.m_strIconFile;
  m_nIconIndex = other.m_nIconIndex;
  m_nShowCommand = other.m_nShowCommand;
  m_strWorkingFolder = other.m_strWorkingFolder;
}

QString DesktopEntryText(const CShellLinkInfo& info, const QString& link_file) {
  QString name = info.m_strDescription;
  if (name.trimmed().isEmpty()) {
    // The link file's name without its extension.
    name = link_file.mid(link_file.lastIndexOf(u'/') + 1);
    // Only the last extension goes, so "a.b.desktop" gives "a.b". A dot at index 0 stays, as
    // cutting there would leave an empty name.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0) name.truncate(dot);
  }
  QString exec = DesktopExecArgument(ScriptPathToNative(info.m_strTarget));
  if (!info.m_strArguments.trimmed().isEmpty()) {
    // The arguments are a Windows command line; a stand-in program name
    // in front lets the one splitter take them apart.
    const std::vector<std::string> argv =
        SplitCommandLine("x " + info.m_strArguments.toStdString());
    for (size_t i = 1; i < argv.size(); ++i)
      exec += u' ' + DesktopExecArgument(QString::fromStdString(argv[i]));
  }
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += QStringLiteral("Name=") + DesktopEntryValue(name) + u'\n';
  if (!info.m_strDescription.isEmpty())
    text += QStringLiteral("Comment=") + DesktopEntryValue(info.m_strDescription) + u'\n';
  // Exec passes two layers: each argument was quoted above, and the whole line now gets the file's
  // string escapes. "$HOME" becomes "\$HOME" in quotes, then "\\$HOME".
  text += QStringLiteral("Exec=") + DesktopEntryValue(exec) + u'\n';
  if (!info.m_strWorkingFolder.isEmpty())
    text += QStringLiteral("Path=") +
            DesktopEntryValue(ScriptPathToNative(info.m_strWorkingFolder)) + u'\n';
  if (!info.m_strIconFile.isEmpty())
    text +=
        QStringLiteral("Icon=") + DesktopEntryValue(ScriptPathToNative(info.m_strIconFile)) + u'\n';
  text += QStringLiteral("Terminal=false\n");
  return text;
}

bool CShellLinkWriter::SetInfo(const CShellLinkInfo& info) {
  if (!Create()) return false;
  m_Info.CopyFrom(info);
  return true;
}

bool CShellLinkWriter::Save(const QString& link_file) {
  if (!Create()) return false;
  const std::string path = QFile::encodeName(link_file).toStdString();
  std::string error;
  if (!WriteFileAtomically(path, DesktopEntryText(m_Info, link_file).toStdString(), &error)) {
    // Set on failure only and not cleared by a later success, so GetError() counts just after a
    // false result.
    m_strError = QString::fromStdString(error);
    return false;
  }
  // The present mode is read first so that the other permission bits survive: 0644 becomes 0744.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
  return true;
}

}  // namespace uninst
