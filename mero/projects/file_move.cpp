#include "mero/projects/file_move.h"

#include "mero/services/disk_operation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Native(const QString& path) {
  return path.toUtf8();
}

bool FailMove(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QString SystemReason(int code) {
  return CFileOperationException::FromErrno(code).GetText();
}

}  // namespace

bool MoveFileChecked(const QString& source, const QString& target, QString* error) {
  const QByteArray from = Native(source);
  const QByteArray to = Native(target);
  struct stat sourceStat;
  if (::lstat(from.constData(), &sourceStat) != 0)
    return FailMove(error, QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(source));
  if (!S_ISREG(sourceStat.st_mode))
    return FailMove(error, QStringLiteral("%1 ist keine Datei.").arg(source));
  struct stat targetStat;
  if (::lstat(to.constData(), &targetStat) == 0)
    return FailMove(error, QStringLiteral("Die Datei %1 ist schon vorhanden.").arg(target));

  // Within one file system: a hard link that cannot replace anything, then
  // the old name removed.
  if (::link(from.constData(), to.constData()) == 0) {
    if (::unlink(from.constData()) == 0) return true;
    const int code = errno;
    ::unlink(to.constData());
    return FailMove(error, QStringLiteral("Die Datei %1 kann nicht verschoben werden: %2")
                               .arg(source, SystemReason(code)));
  }
  if (errno == EEXIST)
    return FailMove(error, QStringLiteral("Die Datei %1 ist schon vorhanden.").arg(target));
  if (errno != EXDEV && errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) {
    return FailMove(error, QStringLiteral("Die Datei %1 kann nicht verschoben werden: %2")
                               .arg(source, SystemReason(errno)));
  }

  // Another file system (or one without links): a complete, synced copy
  // first.
  CDiskOperation copier;
  copier.m_bAskIfReadOnly = false;
  if (!copier.Copy(source, target)) {
    if (::lstat(to.constData(), &targetStat) == 0 && targetStat.st_ino != sourceStat.st_ino)
      ::unlink(to.constData());
    return FailMove(error, QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden: %3")
                               .arg(source, target, copier.GetErrorText()));
  }
  if (::stat(to.constData(), &targetStat) != 0 || targetStat.st_size != sourceStat.st_size) {
    ::unlink(to.constData());
    return FailMove(error,
                    QStringLiteral("Die Kopie von %1 ist unvollständig; die Datei bleibt, wo "
                                   "sie ist.")
                        .arg(source));
  }
  if (::unlink(from.constData()) != 0) {
    const int code = errno;
    // Two copies would leave the user guessing which one counts.
    ::unlink(to.constData());
    return FailMove(error, QStringLiteral("Die Datei %1 kann nicht entfernt werden: %2")
                               .arg(source, SystemReason(code)));
  }
  return true;
}
