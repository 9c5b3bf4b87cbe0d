// Unpacking a zip archive into a folder (the shipped data set), over libzip
// (UnzipArchive), and the exception of a checksum error (CCRCError).
//
// Entries are written only inside the target folder: an entry whose stored
// path is absolute, names a drive, climbs out with "..", is a symbolic
// link, or would be written through a link that already exists in the
// target folder is refused (and the others are still extracted). A stored
// "\" counts as a separator as well. An entry is a folder when its stored
// name ends with "/" (the zip directory mark); an empty file stays a file.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

struct zip;

// A checksum that does not match the data it guards: the type alone says
// what happened.
class CCRCError : public CException {
 public:
  CCRCError() : CException(QStringLiteral("Prüfsummenfehler")) {}
};

class UnzipArchive : public CObject {
 public:
  UnzipArchive();
  ~UnzipArchive() override;

  // Opens the archive read-only and lists its entry names (in archive
  // order, replacing those of an archive opened before). False when no file is at the path, it
  // cannot be read as a zip archive (GetErrorText tells why) or it has no
  // entries.
  bool Open(const QString& zip_path, const QString& target_folder);
  // Extracts the first entry whose stored name equals the name without
  // regard to case, with its stored folders, under the new name (a plain
  // file name) or its own name when that is empty. False when none
  // matches or it cannot be written.
  bool ExtractFile(const QString& entry_name, const QString& new_name);
  // Extracts every entry. False when any entry was refused or could not be
  // written; the others are extracted all the same.
  bool ExtractAll();
  void Close();

  const QStringList& GetNames() const { return m_names; }
  QString GetTargetFolder() const { return m_strTarget; }
  void SetTargetFolder(const QString& folder) { m_strTarget = folder; }
  // The reasons of the last failures, one a line (German).
  const QString& GetErrorText() const { return m_strError; }

  // The stored name as a relative path below the target folder, "/"
  // separated and without empty or "." parts; empty when it would leave
  // the folder (absolute, a drive, "..") or names nothing.
  static QString SafeRelativePath(const QString& stored_name);

 private:
  bool ExtractIndex(qint64 index, const QString& new_name);
  void Fail(const QString& text);

  zip* m_pArchive = nullptr;
  QStringList m_names;
  QString m_strTarget;
  QString m_strError;
};
