#include "uninstall/script_folders.h"

#include <limits.h>
#include <stdlib.h>

#include <QDir>
#include <QFile>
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

QString RealPathOf(const QString& path) {
  char buffer[PATH_MAX];
  const QByteArray native = QFile::encodeName(path);
  if (::realpath(native.constData(), buffer) == nullptr) return QString();
  return QFile::decodeName(buffer);
}

QString WithoutTrailingSlashes(QString path) {
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

QString Absolute(const QString& path) {
  const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
  return WithoutTrailingSlashes(QDir::cleanPath(absolute));
}

// The path through the link when the path is a link (or holds one at its
// end); empty otherwise or when it does not resolve.
QString ResolvedWhole(const QString& path) {
  const QString real = RealPathOf(path);
  return real.isEmpty() ? QString() : WithoutTrailingSlashes(real);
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

QString CanonicalPath(const QString& path) {
  if (path.isEmpty()) return QString();
  // ".." must be taken after the links of the folders before it, so the
  // raw text goes to realpath first when the whole path exists.
  QString raw = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path;
  raw = WithoutTrailingSlashes(raw);
  const qsizetype slash = raw.lastIndexOf(u'/');
  const QString name = raw.mid(slash + 1);
  if (name == QLatin1String(".") || name == QLatin1String("..") || name.isEmpty()) {
    const QString whole = ResolvedWhole(raw);
    return whole.isEmpty() ? Absolute(raw) : whole;
  }
  const QString parent = slash <= 0 ? QStringLiteral("/") : raw.left(slash);
  const QString real_parent = CanonicalPath(parent);
  if (real_parent.isEmpty()) return Absolute(raw);
  return real_parent == QLatin1String("/") ? u'/' + name : real_parent + u'/' + name;
}

bool IsSameOrBelow(const QString& folder, const QString& base) {
  const QString a = CanonicalPath(folder);
  QString b = CanonicalPath(base);
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a == b) return true;
  if (!b.endsWith(u'/')) b += u'/';
  return a.startsWith(b);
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
  QStringList canonical;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    const QString c = CanonicalPath(folder);
    if (!c.isEmpty() && !canonical.contains(c)) canonical << c;
  }
  return canonical;
}

QString DeletionRefusal(const QString& path) {
  if (path.trimmed().isEmpty()) return QStringLiteral("kein Pfad angegeben");
  QStringList forms;
  forms << CanonicalPath(path);
  const QString through_link = ResolvedWhole(Absolute(path));
  if (!through_link.isEmpty() && !forms.contains(through_link)) forms << through_link;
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
