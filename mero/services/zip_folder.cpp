/*
 * Gathers files and folders as entries of a libzip archive and writes them in one go at the end.
 * Create opens the archive and resets the state. Files go in through AddFileAs and folders through
 * AddDirectory, and both raise m_nEntries. Close uses that count to choose between libzip's own
 * write and the fixed empty archive, then works through m_toDelete. A failure shows as a false
 * result plus a line in m_strError, added by Fail.
 */
#include "mero/services/zip_folder.h"

#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <string>

#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"
#include "platform/win/safe_file.h"

namespace {

// The text belongs to the archive's error state, so it is copied here, before the archive is
// closed or discarded.
QString LibzipError(zip_t* archive) {
  return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

// The end record of a zip file without entries.
constexpr char kEmptyZip[22] = {'P', 'K', 5, 6};

}  // namespace

ZipFolder::ZipFolder() = default;

// The result of Close is lost here. A caller who needs it calls Close first, and one who wants no
// archive calls Discard.
ZipFolder::~ZipFolder() {
  if (m_pArchive != nullptr) Close();
}

// Earlier reasons stay in front, so a run over many files can report several failures; Create
// empties the text.
void ZipFolder::Fail(const QString& text) {
  if (!m_strError.isEmpty()) m_strError += QLatin1Char('\n');
  m_strError += text;
}

bool ZipFolder::Create(const QString& zip_path, const QString& password) {
  if (m_pArchive != nullptr) Close();
  m_strError.clear();
  m_toDelete.clear();
  m_nEntries = 0;
  const QFileInfo info(zip_path);
  // A folder is removed at once, not at Close, because a finished file cannot be renamed over a
  // folder. A symbolic link to a folder does not take this branch.
  if (info.isDir() && !info.isSymLink()) {
    CDiskOperation disk;
    if (!disk.Delete(zip_path)) {
      Fail(zip_path +
           QStringLiteral(": Ordner an der Stelle des Archivs kann nicht gelöscht werden"));
      return false;
    }
  }
  int error = 0;
  // ZIP_TRUNCATE makes libzip ignore what an existing file holds, so that file need not be a valid
  // zip.
  m_pArchive = zip_open(NativePath(zip_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (m_pArchive == nullptr) {
    // There is no archive to ask for the reason, so the bare code is wrapped in a zip_error_t. Its
    // text is copied before zip_error_fini releases it.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    Fail(zip_path + QStringLiteral(": Archiv kann nicht angelegt werden: ") +
         QString::fromUtf8(zip_error_strerror(&ze)));
    zip_error_fini(&ze);
    return false;
  }
  m_strPath = zip_path;
  m_strPassword = password;
  return true;
}

bool ZipFolder::AddFileAs(const QString& file_path, const QString& stored_name) {
  if (m_pArchive == nullptr) {
    Fail(file_path + QStringLiteral(": kein Archiv geöffnet"));
    return false;
  }
  const QFileInfo info(file_path);
  if (!info.isFile() || !info.isReadable()) {
    Fail(file_path + QStringLiteral(": Datei kann nicht gelesen werden"));
    return false;
  }
  zip_source_t* source = zip_source_file(m_pArchive, NativePath(file_path).constData(), 0, -1);
  if (source == nullptr) {
    Fail(file_path + QStringLiteral(": ") + LibzipError(m_pArchive));
    return false;
  }
  const zip_int64_t index =
      zip_file_add(m_pArchive, stored_name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // zip_file_add takes over the source only when it succeeds; after a failure the source must be
    // freed here.
    zip_source_free(source);
    Fail(stored_name + QStringLiteral(": Eintrag kann nicht angelegt werden: ") +
         LibzipError(m_pArchive));
    return false;
  }
  ++m_nEntries;
  if (!m_strPassword.isEmpty()) {
    // The argument 1 asks whether libzip can write the method, not whether it can read it.
    const zip_uint16_t method = zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1)
                                    ? ZIP_EM_TRAD_PKWARE
                                    : ZIP_EM_AES_256;
    if (zip_file_set_encryption(m_pArchive, static_cast<zip_uint64_t>(index), method,
                                m_strPassword.toUtf8().constData()) != 0) {
      // An unencrypted entry must not slip into an archive that was asked
      // to be protected.
      zip_delete(m_pArchive, static_cast<zip_uint64_t>(index));
      --m_nEntries;
      Fail(stored_name + QStringLiteral(": Verschlüsselung nicht möglich: ") +
           LibzipError(m_pArchive));
      return false;
    }
  }
  return true;
}

bool ZipFolder::AddFile(const QString& file_path) {
  return AddFileAs(file_path, QFileInfo(file_path).fileName());
}

// A folder counts as an entry, so a tree of nothing but empty folders does not end as the empty
// archive in Close. The archive must be open.
bool ZipFolder::AddDirectory(const QString& stored_name) {
  if (zip_dir_add(m_pArchive, stored_name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0) {
    Fail(stored_name + QStringLiteral(": Ordnereintrag kann nicht angelegt werden: ") +
         LibzipError(m_pArchive));
    return false;
  }
  ++m_nEntries;
  return true;
}

bool ZipFolder::AddFolderFiles(const QString& folder_path, bool delete_files) {
  const QDir dir(folder_path);
  if (!dir.exists()) {
    Fail(folder_path + QStringLiteral(": Ordner nicht gefunden"));
    return false;
  }
  bool ok = true;
  const QFileInfoList files =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  const QString self = QFileInfo(m_strPath).absoluteFilePath();
  for (const QFileInfo& file : files) {
    if (file.absoluteFilePath() == self) continue;  // the archive itself
    // A file that fails makes the result false but does not stop the loop, and it is not put on
    // the delete list.
    if (!AddFile(file.filePath())) {
      ok = false;
      continue;
    }
    if (delete_files) m_toDelete.append(file.filePath());
  }
  return ok;
}

bool ZipFolder::AddFolderTree(const QString& folder_path) {
  const QDir root(folder_path);
  if (!root.exists()) {
    Fail(folder_path + QStringLiteral(": Ordner nicht gefunden"));
    return false;
  }
  // Sorted so that the same tree gives the same archive; symbolic links to
  // folders are not followed (no cycles, nothing outside the tree).
  QStringList paths;
  QDirIterator it(folder_path,
                  QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) paths.append(it.next());
  // A folder comes before its contents, since its path is the beginning of theirs.
  paths.sort();
  const QString self = QFileInfo(m_strPath).absoluteFilePath();
  bool ok = true;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.absoluteFilePath() == self) continue;  // the archive itself
    const QString relative = root.relativeFilePath(path);
    // With the root "tree", the folder "tree/Ordner" is stored as "Ordner/" and its file as
    // "Ordner/b.txt". A link to a file is stored with the content it points to. The add call
    // stands before "&& ok" so that it still runs after an earlier failure.
    if (info.isDir() && !info.isSymLink()) {
      ok = AddDirectory(relative + QLatin1Char('/')) && ok;
    } else if (info.isFile()) {
      ok = AddFileAs(path, relative) && ok;
    }
  }
  return ok;
}

bool ZipFolder::Close() {
  if (m_pArchive == nullptr) return true;
  zip_t* archive = m_pArchive;
  // Cleared first, so the object counts as closed whatever happens below and the destructor does
  // not close it again.
  m_pArchive = nullptr;
  bool ok;
  if (m_nEntries == 0) {
    // libzip writes no file for an archive without entries (and removes
    // one that is there); an empty archive is still a valid result.
    zip_discard(archive);
    std::string error;
    ok = WriteFileAtomically(NativePath(m_strPath).toStdString(),
                             std::string_view(kEmptyZip, sizeof kEmptyZip), &error);
    if (!ok) Fail(m_strPath + QStringLiteral(": ") + QString::fromStdString(error));
  } else {
    ok = zip_close(archive) == 0;
    // A failed zip_close leaves the archive allocated: its error is read first, then zip_discard
    // frees it.
    if (!ok) {
      Fail(m_strPath + QStringLiteral(": Archiv kann nicht geschrieben werden: ") +
           LibzipError(archive));
      zip_discard(archive);
    }
  }
  if (ok) {
    for (const QString& file : m_toDelete) {
      // A file that cannot be removed turns the result false although the archive is already in
      // place; the remaining files are still tried.
      if (!QFile::remove(file)) {
        Fail(file + QStringLiteral(": Datei kann nicht gelöscht werden"));
        ok = false;
      }
    }
  }
  m_toDelete.clear();
  m_nEntries = 0;
  return ok;
}

// The error text is kept, so ZipFolderTree can still hand it out afterwards.
void ZipFolder::Discard() {
  if (m_pArchive != nullptr) zip_discard(m_pArchive);
  m_pArchive = nullptr;
  m_toDelete.clear();
  m_nEntries = 0;
}

bool ZipFolderTree(const QString& folder_path, const QString& zip_path, const QString& password,
                   QString* error) {
  ZipFolder zip_folder;
  bool ok = zip_folder.Create(zip_path, password);
  if (ok) {
    // A tree that could not be read completely is not written at all.
    if (zip_folder.AddFolderTree(folder_path)) {
      ok = zip_folder.Close();
    } else {
      zip_folder.Discard();
      ok = false;
    }
  }
  // Set on success too, and then to an empty text.
  if (error != nullptr) *error = zip_folder.GetErrorText();
  return ok;
}
