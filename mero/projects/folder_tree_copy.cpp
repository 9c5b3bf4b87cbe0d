/*
 * Copies a directory tree recursively or makes a single new directory, and reports failures as
 * German text. Both entry points first refuse a target that already exists. The copy then descends
 * one directory at a time and stops at the first failing step, whose message travels up unchanged
 * through the returns; the outermost call removes whatever had been made by then.
 */
#include "mero/projects/folder_tree_copy.h"

#include "mero/projects/disk_mirror.h"
#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"

#include <QDir>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Always returns false, so a failing step can set its message and return in one statement. A null
// error pointer means the caller does not want the text.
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

bool CopyInto(const QString& source, const QString& target, QString* error, int depth) {
  // The starting directory has depth 0, so level 64 is still copied and level 65 is refused.
  if (depth > 64)
    return FailCopy(error,
                    QStringLiteral("Das Verzeichnis %1 ist zu tief verschachtelt.").arg(source));
  // Listed before the copy is made: a copy into the folder itself (a
  // folder pasted into itself) does not copy its own copy again.
  std::vector<CDirectoryEntry> entries;
  // Reading comes before making the target, so an unreadable directory leaves no empty copy of
  // itself.
  if (!ListDirectory(source, entries))
    return FailCopy(error,
                    QStringLiteral("Das Verzeichnis %1 kann nicht gelesen werden.").arg(source));
  if (!MakeOne(target, error)) return false;
  for (const CDirectoryEntry& entry : entries) {
    const QString from = ResolvePath(source, entry.name);
    const QString to = ResolvePath(target, entry.name);
    if (entry.isFolder) {
      if (!CopyInto(from, to, error, depth + 1)) return false;
      continue;
    }
    // A new object for each file, so the error text reported below belongs to this file.
    CDiskOperation copier;
    copier.m_bAskIfReadOnly = false;
    struct stat sourceStat;
    struct stat targetStat;
    // The source is measured before copying, and a copy whose size differs counts as failed even
    // when Copy reported success.
    if (::stat(from.toUtf8().constData(), &sourceStat) != 0 || !copier.Copy(from, to) ||
        ::stat(to.toUtf8().constData(), &targetStat) != 0 ||
        targetStat.st_size != sourceStat.st_size)
      return FailCopy(error, QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden: %3")
                                 .arg(from, to, copier.GetErrorText()));
  }
  return true;
}

}  // namespace

bool CopyFolderTree(const QString& source, const QString& target, QString* error) {
  if (CDiskOperation::GetPathType(target) != 0)
    return FailCopy(error, QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(target));
  if (CopyInto(source, target, error, 0)) return true;
  // Nothing half-copied stays behind.
  QDir(target).removeRecursively();
  return false;
}

bool MakeNewFolder(const QString& target, QString* error) {
  if (CDiskOperation::GetPathType(target) != 0)
    return FailCopy(error, QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(target));
  // Trailing slashes go first, or the last one would be taken for the separator: "/a/b/" becomes
  // "/a/b" and the parent is "/a". For "/b" the parent is empty and nothing needs making.
  QString parent = target;
  while (parent.size() > 1 && parent.endsWith(u'/')) parent.chop(1);
  parent = parent.left(parent.lastIndexOf(u'/'));
  // The result is not looked at here: if the parent is still missing, making the target fails and
  // gives the reason.
  if (!parent.isEmpty()) CreateDirectoryPath(parent, true);
  return MakeOne(target, error);
}
