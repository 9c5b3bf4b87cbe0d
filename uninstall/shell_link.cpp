#include "uninstall/shell_link.h"

#include <sys/stat.h>

#include <QFile>
#include <string>
#include <vector>

#include "mero/services/path_utils.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "uninstall/script_folders.h"

namespace uninst {

namespace {

// The escapes of a string value of a desktop entry.
QString EscapeValue(const QString& text) {
  QString result;
  result.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'\\':
        result += QLatin1String("\\\\");
        break;
      case u'\n':
        result += QLatin1String("\\n");
        break;
      case u'\t':
        result += QLatin1String("\\t");
        break;
      case u'\r':
        result += QLatin1String("\\r");
        break;
      default:
        result += c;
    }
  }
  return result;
}

// One argument of Exec: quoted when it holds a reserved character, with
// '"', '`', '$' and '\' escaped inside the quotes; '%' doubled, since a
// single one would be a field code.
QString QuoteExecArgument(const QString& argument) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = argument.isEmpty();
  for (QChar c : argument)
    if (kReserved.contains(c)) quote = true;
  QString result;
  if (quote) result += u'"';
  for (QChar c : argument) {
    if (c == u'%') {
      result += QLatin1String("%%");
      continue;
    }
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) result += u'\\';
    result += c;
  }
  if (quote) result += u'"';
  return result;
}

}  // namespace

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
  if (name.trimmed().isEmpty()) name = GetFileTitlePart(link_file);
  QString exec = QuoteExecArgument(ScriptPathToNative(info.m_strTarget));
  if (!info.m_strArguments.trimmed().isEmpty()) {
    // The arguments are a Windows command line; a stand-in program name
    // in front lets the one splitter take them apart.
    const std::vector<std::string> argv =
        SplitCommandLine("x " + info.m_strArguments.toStdString());
    for (size_t i = 1; i < argv.size(); ++i)
      exec += u' ' + QuoteExecArgument(QString::fromStdString(argv[i]));
  }
  QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
  text += QStringLiteral("Name=") + EscapeValue(name) + u'\n';
  if (!info.m_strDescription.isEmpty())
    text += QStringLiteral("Comment=") + EscapeValue(info.m_strDescription) + u'\n';
  text += QStringLiteral("Exec=") + EscapeValue(exec) + u'\n';
  if (!info.m_strWorkingFolder.isEmpty())
    text +=
        QStringLiteral("Path=") + EscapeValue(ScriptPathToNative(info.m_strWorkingFolder)) + u'\n';
  if (!info.m_strIconFile.isEmpty())
    text += QStringLiteral("Icon=") + EscapeValue(ScriptPathToNative(info.m_strIconFile)) + u'\n';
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
    m_strError = QString::fromStdString(error);
    return false;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) ::chmod(path.c_str(), (st.st_mode & 07777) | S_IXUSR);
  return true;
}

}  // namespace uninst
