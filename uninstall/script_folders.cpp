#include "uninstall/script_folders.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"
#include "platform/win/stored_path.h"

namespace uninst {

namespace {

QString FromNative(const std::string& text) {
  return QString::fromStdString(text);
}

QString Home() {
  return FromNative(GetHomeFolder());
}

// An XDG base folder: the variable when it holds an absolute path, else
// the default below the home folder.
QString BaseFolder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return QString::fromUtf8(value);
  return Home() + u'/' + QLatin1String(below_home);
}

// Every XDG_<NAME>_DIR of user-dirs.dirs that has one of the two allowed
// forms ("$HOME/..." or an absolute path).
QStringList UserDirsFromFile() {
  QStringList result;
  std::string bytes;
  if (!ReadWholeFile((BaseFolder("XDG_CONFIG_HOME", ".config") + QStringLiteral("/user-dirs.dirs"))
                         .toStdString(),
                     bytes))
    return result;
  const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
  for (QString line : lines) {
    line = line.trimmed();
    if (!line.startsWith(QLatin1String("XDG_"))) continue;
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || !line.left(equals).endsWith(QLatin1String("_DIR"))) continue;
    QString value = line.mid(equals + 1);
    if (value.size() < 2 || !value.startsWith(u'"')) continue;
    QString unquoted;
    bool closed = false;
    for (qsizetype i = 1; i < value.size(); ++i) {
      if (value[i] == u'\\' && i + 1 < value.size()) {
        unquoted += value[++i];
      } else if (value[i] == u'"') {
        closed = true;
        break;
      } else {
        unquoted += value[i];
      }
    }
    if (!closed) continue;
    if (unquoted == QLatin1String("$HOME")) {
      result << Home();
    } else if (unquoted.startsWith(QLatin1String("$HOME/"))) {
      result << Home() + unquoted.mid(5);
    } else if (unquoted.startsWith(u'/')) {
      result << unquoted;
    }
  }
  return result;
}

// The path as the system resolves it; empty, with the errno value, when
// the system cannot walk it whole.
QString RealPathOf(const QString& path, int& error) {
  errno = 0;
  char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
  if (!real) {
    error = errno ? errno : ENOENT;
    return QString();
  }
  const QString result = QFile::decodeName(real);
  std::free(real);
  return result;
}

QString Absolute(const QString& path) {
  const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
  QString clean = QDir::cleanPath(absolute);
  while (clean.size() > 1 && clean.endsWith(u'/')) clean.chop(1);
  return clean;
}

QString Joined(const QString& folder, const QString& name) {
  return folder == u"/" ? u'/' + name : folder + u'/' + name;
}

QString ParentOf(const QString& folder) {
  const qsizetype slash = folder.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

bool IsFolder(const QString& path) {
  struct stat st;
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names below the root resolved one after the other, each with the
// links of the folders before it already resolved.
ResolvedPath ResolveNames(const QStringList& names) {
  ResolvedPath result;
  // Where the whole path exists one call does it.
  int error = 0;
  result.path = RealPathOf(u'/' + names.join(u'/'), error);
  if (!result.path.isEmpty()) return result;
  result.path = QStringLiteral("/");
  for (const QString& name : names) {
    if (name == u"." || name == u"..") {
      if (result.error == 0 && !IsFolder(result.path)) result.error = ENOTDIR;
      if (name == u"..") result.path = ParentOf(result.path);
      continue;
    }
    const QString next = Joined(result.path, name);
    if (result.error == 0) {
      const QString real = RealPathOf(next, error);
      if (!real.isEmpty()) {
        result.path = real;
        continue;
      }
      result.error = error;
    }
    result.path = next;
  }
  return result;
}

}  // namespace

QString GetWindowsFolder() {
  return BaseFolder("XDG_CONFIG_HOME", ".config");
}

QString GetSystemFolder() {
  return Home() + QStringLiteral("/.local/lib");
}

QString ScriptPathToNative(const QString& path) {
  if (path.isEmpty()) return path;
  QString slashed = path;
  slashed.replace(u'\\', u'/');
  return QString::fromStdString(MapStoredPath(slashed.toStdString()));
}

ResolvedPath ResolvePathFolders(const QString& path, bool keep_last_name) {
  if (path.isEmpty()) return ResolvedPath{QString(), ENOENT};
  const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
  QStringList names = absolute.split(u'/', Qt::SkipEmptyParts);
  QString last;
  if (keep_last_name && !names.isEmpty() && names.back() != u"." && names.back() != u"..")
    last = names.takeLast();
  ResolvedPath result = ResolveNames(names);
  if (last.isEmpty()) return result;
  if (result.error == 0 && !IsFolder(result.path)) result.error = ENOTDIR;
  result.path = Joined(result.path, last);
  return result;
}

QString CanonicalPath(const QString& path) {
  return ResolvePathFolders(path, false).path;
}

bool IsSameOrBelow(const QString& path, const QString& base) {
  return !path.isEmpty() && (path == base || IsBelow(path, base));
}

bool IsBelow(const QString& path, const QString& base) {
  if (path.isEmpty() || base.isEmpty() || path == base) return false;
  return path.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

QStringList ProtectedFolders() {
  QStringList folders;
  folders << QStringLiteral("/") << Home();
  folders << BaseFolder("XDG_CONFIG_HOME", ".config") << BaseFolder("XDG_DATA_HOME", ".local/share")
          << BaseFolder("XDG_CACHE_HOME", ".cache") << BaseFolder("XDG_STATE_HOME", ".local/state");
  static const char* const kShellFolders[] = {"Personal",   "Desktop",   "My Pictures", "My Music",
                                              "My Video",   "Templates", "Programs",    "Startup",
                                              "Start Menu", "Fonts"};
  for (const char* name : kShellFolders) folders << FromNative(GetShellFolder(name));
  // The user directories whose defaults the shell folders do not cover.
  folders << Home() + QStringLiteral("/Downloads") << Home() + QStringLiteral("/Public");
  folders << UserDirsFromFile();
  folders << GetWindowsFolder() << GetSystemFolder();
  // The folders of the system hierarchy and the temporary folder: a
  // program installed there must not take them with it.
  static const char* const kSystemFolders[] = {
      "/bin",       "/boot",          "/dev",           "/etc",
      "/home",      "/lib",           "/lib32",         "/lib64",
      "/media",     "/mnt",           "/opt",           "/proc",
      "/root",      "/run",           "/sbin",          "/srv",
      "/sys",       "/tmp",           "/usr",           "/usr/bin",
      "/usr/lib",   "/usr/lib64",     "/usr/sbin",      "/usr/share",
      "/usr/local", "/usr/local/bin", "/usr/local/lib", "/usr/local/share",
      "/var",       "/var/tmp"};
  for (const char* folder : kSystemFolders) folders << QString::fromLatin1(folder);
  folders << FromNative(GetTempPath());
  // Both the folder the name leads to and the name itself: a link that
  // stands for one of them is kept too.
  QStringList result;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    for (const QString& form : {CanonicalPath(folder), Absolute(folder)})
      if (!result.contains(form)) result << form;
  }
  return result;
}

QStringList ScriptTargetFolders() {
  const QString home = CanonicalPath(Home());
  QStringList named;
  for (const char* name : {"Desktop", "Start Menu", "Programs", "Startup"})
    named << FromNative(GetShellFolder(name));
  named << GetWindowsFolder() << GetSystemFolder();
  QStringList result;
  for (const QString& folder : named) {
    if (folder.isEmpty()) continue;
    const QString canonical = CanonicalPath(folder);
    if (IsBelow(canonical, home) && !result.contains(canonical)) result << canonical;
  }
  return result;
}

QString DeletionRefusal(const QString& resolved_path) {
  if (resolved_path.trimmed().isEmpty()) return QStringLiteral("kein Pfad angegeben");
  // A link at the end goes as a link; that it names a protected folder
  // still refuses it, as the cautious reading of the script.
  QStringList forms{resolved_path};
  const QString through_link = CanonicalPath(resolved_path);
  if (!through_link.isEmpty() && through_link != resolved_path) forms << through_link;
  for (const QString& protected_folder : ProtectedFolders()) {
    for (const QString& form : forms) {
      if (IsSameOrBelow(protected_folder, form)) {
        return protected_folder == form
                   ? QStringLiteral("geschützter Ordner %1").arg(protected_folder)
                   : QStringLiteral("enthält den geschützten Ordner %1").arg(protected_folder);
      }
    }
  }
  return QString();
}

}  // namespace uninst
