/*
 * Moves a file only after checking that the source is a regular file, and turns each failure into
 * a German message for the caller.
 */
#include "mero/projects/file_move.h"

#include "mero/services/path_utils.h"
#include "platform/win/file_lookup.h"
#include "platform/win/file_move.h"

#include <cerrno>

#include <sys/stat.h>

bool MoveFileChecked(const QString& source, const QString& target, QString* error) {
  const auto failed = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  const QByteArray from = NativePath(source);
  struct stat sourceStat;
  // lstat looks at the name itself and does not follow a link, so a symbolic link fails the
  // S_ISREG test below even when it points to a regular file.
  if (::lstat(from.constData(), &sourceStat) != 0)
    return failed(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(source));
  if (!S_ISREG(sourceStat.st_mode))
    return failed(QStringLiteral("%1 ist keine Datei.").arg(source));
  // Never over a file of the target; across file systems a complete,
  // synced copy before the source goes.
  std::string reason;
  const int code =
      MoveFileSafely(from.toStdString(), NativePath(target).toStdString(), {}, &reason);
  if (code == 0) return true;
  if (code == EEXIST)
    return failed(QStringLiteral("Die Datei %1 ist schon vorhanden.").arg(target));
  return failed(QString::fromStdString(reason));
}

bool MoveRecognisedText(const QString& sourceFolder, const QString& name,
                        const QString& targetFolder, const QString& stem, QString* error) {
  const std::string textName =
      FindFileNoCase(sourceFolder.toStdString(), (name + QStringLiteral(".txt")).toStdString());
  // No text beside the image counts as success and leaves *error untouched.
  if (textName.empty()) return true;
  // The source path uses the spelling found on disk, so a BILD.TXT found for "Bild" is moved as
  // stem.txt.
  return MoveFileChecked(ResolvePath(sourceFolder, QString::fromStdString(textName)),
                         ResolvePath(targetFolder, stem + QStringLiteral(".txt")), error);
}
