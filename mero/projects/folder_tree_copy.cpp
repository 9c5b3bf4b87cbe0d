#include "mero/projects/folder_tree_copy.h"

#include "mero/projects/disk_mirror.h"
#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool FailCopy(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QString Reason(int code) {
  return CFileOperationException::FromErrno(code).GetText();
}

bool MakeOne(const QString& target, QString* error) {
  if (::mkdir(target.toUtf8().constData(), 0777) == 0) return true;
  return FailCopy(error, QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2")
                             .arg(target, Reason(errno)));
}

// What a directory holds, as itself: symbolic links are not followed.
struct CCopiedEntry {
  QString name;
  mode_t type = 0;  // S_IFDIR, S_IFREG, S_IFLNK, or another file type
};

bool ListCopiedEntries(const QString& folder, std::vector<CCopiedEntry>& entries) {
  DIR* dir = ::opendir(folder.toUtf8().constData());
  if (!dir) return false;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    // Hidden names stay out, as in the folder's own listing (among them
    // the temporaries of an unfinished write).
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entries.push_back({QString::fromUtf8(entry->d_name), st.st_mode & S_IFMT});
  }
  ::closedir(dir);
  return true;
}

bool CopyInto(const QString& source, const QString& target, QString* error, int depth,
              QStringList* notTaken) {
  if (depth > 64)
    return FailCopy(error,
                    QStringLiteral("Das Verzeichnis %1 ist zu tief verschachtelt.").arg(source));
  // Listed before the copy is made: a copy into the folder itself (a
  // folder pasted into itself) does not copy its own copy again.
  std::vector<CCopiedEntry> entries;
  if (!ListCopiedEntries(source, entries))
    return FailCopy(error,
                    QStringLiteral("Das Verzeichnis %1 kann nicht gelesen werden.").arg(source));
  if (!MakeOne(target, error)) return false;
  for (const CCopiedEntry& entry : entries) {
    const QString from = ResolvePath(source, entry.name);
    const QString to = ResolvePath(target, entry.name);
    if (entry.type == S_IFDIR) {
      if (!CopyInto(from, to, error, depth + 1, notTaken)) return false;
      continue;
    }
    if (entry.type == S_IFLNK) {
      // A link stays a link with the same text: what it points to (inside
      // the project or outside it) is neither copied nor left out.
      char text[PATH_MAX];
      const ssize_t length = ::readlink(from.toUtf8().constData(), text, sizeof text - 1);
      if (length < 0 || (text[length] = '\0', ::symlink(text, to.toUtf8().constData()) != 0))
        return FailCopy(error, QStringLiteral("Die Verknüpfung %1 kann nicht nach %2 kopiert "
                                              "werden: %3")
                                   .arg(from, to, Reason(errno)));
      continue;
    }
    if (entry.type != S_IFREG) {
      // Pipes, sockets and devices have no content to copy.
      if (notTaken) notTaken->append(from);
      continue;
    }
    CDiskOperation copier;
    copier.m_bAskIfReadOnly = false;
    struct stat sourceStat;
    struct stat targetStat;
    if (::lstat(from.toUtf8().constData(), &sourceStat) != 0 || !copier.Copy(from, to) ||
        ::lstat(to.toUtf8().constData(), &targetStat) != 0 ||
        targetStat.st_size != sourceStat.st_size)
      return FailCopy(error, QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden: %3")
                                 .arg(from, to, copier.GetErrorText()));
  }
  return true;
}

}  // namespace

bool CopyFolderTree(const QString& source, const QString& target, QString* error,
                    QStringList* notTaken) {
  if (CDiskOperation::GetPathType(target) != 0)
    return FailCopy(error, QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(target));
  if (CopyInto(source, target, error, 0, notTaken)) return true;
  // Nothing half-copied stays behind.
  QDir(target).removeRecursively();
  return false;
}

bool MakeNewFolder(const QString& target, QString* error) {
  if (CDiskOperation::GetPathType(target) != 0)
    return FailCopy(error, QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(target));
  QString parent = target;
  while (parent.size() > 1 && parent.endsWith(u'/')) parent.chop(1);
  parent = parent.left(parent.lastIndexOf(u'/'));
  if (!parent.isEmpty()) CreateDirectoryPath(parent, true);
  return MakeOne(target, error);
}
