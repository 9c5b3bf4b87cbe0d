// Writing zip archives from the files of a folder, over libzip.
//
// The archive is written when it is closed (Close, or the destructor):
// libzip writes a temporary file beside the target and renames it over
// the target only when everything has been written, so an archive that
// already exists at the path stays intact until the new one is complete,
// and a failed write leaves no half-written archive. Files are read at
// that moment too; files that are to be deleted after adding them
// (AddFolderFiles with the delete flag) are deleted only after the archive
// has been written successfully.
//
// Entries are stored with relative names ("/" separated, UTF-8): a single
// file under its file name, a folder tree with the paths below its folder,
// so that the archive unpacks into a target folder and never outside it.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/mfc/object.h"

struct zip;

class ZipFolder : public CObject {
 public:
  ZipFolder();
  // Closes the archive (writes it) when it is still open.
  ~ZipFolder() override;
  ZipFolder(const ZipFolder&) = delete;
  ZipFolder& operator=(const ZipFolder&) = delete;

  // Starts a new archive at the path (an archive open before is closed
  // first). A folder at the path is deleted; a file there is replaced when
  // the new archive is written. With a password the files added afterwards
  // are encrypted (traditional zip encryption where libzip can write it,
  // else AES-256). False (GetErrorText tells why) when it cannot be started.
  bool Create(const QString& zip_path, const QString& password = QString());
  // Adds the file under its file name with the default compression.
  bool AddFile(const QString& file_path);
  // Adds the file under the given relative name ("/" separated).
  bool AddFileAs(const QString& file_path, const QString& stored_name);
  // Adds every file directly in the folder (not its sub-folders), in name
  // order; with the delete flag the files are deleted once the archive has
  // been written. False when the folder cannot be listed or a file cannot
  // be added (the others are added all the same).
  bool AddFolderFiles(const QString& folder_path, bool delete_files);
  // Adds the whole tree below the folder with relative paths, folders
  // (also empty ones) as entries with the directory mark "/".
  bool AddFolderTree(const QString& folder_path);
  // Writes the archive. False when it could not be written; an archive
  // that was at the path before is then unchanged. An archive without
  // entries is written as an empty zip file.
  bool Close();
  // Drops the archive without writing anything.
  void Discard();

  bool IsOpen() const { return m_pArchive != nullptr; }
  zip* GetArchive() const { return m_pArchive; }
  // The reasons of the last failures, one a line (German).
  const QString& GetErrorText() const { return m_strError; }

 private:
  void Fail(const QString& text);
  bool AddDirectory(const QString& stored_name);

  zip* m_pArchive = nullptr;
  QString m_strPath;
  QString m_strPassword;
  QStringList m_toDelete;
  long long m_nEntries = 0;
  QString m_strError;
};

// Packs the folder with all its sub-folders into a new archive at the zip
// path. True when the archive was written completely. *error (when given)
// receives the reasons of a failure.
bool ZipFolderTree(const QString& folder_path, const QString& zip_path,
                   const QString& password = QString(), QString* error = nullptr);
