/*
 * Extracts zip entries by turning each stored name into a checked relative path, making its
 * folders one level at a time and streaming the data into a writer that is committed only after
 * the last read. Open has to succeed first: it fills the name list whose positions ExtractFile
 * uses as archive indexes. ExtractFile and ExtractAll both end in ExtractIndex, where the checks
 * are made. Failures gather as lines in one error text that no method here clears, so it can still
 * hold lines from earlier calls.
 */
#include "mero/services/unzip_archive.h"

#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <vector>

#include "mero/services/path_utils.h"
#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// True when the entry was stored as a symbolic link (Unix hosts keep the
// file mode in the high 16 bits of the external attributes).
bool IsStoredLink(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // Unreadable attributes count as no link. The entry is then written as a plain file, since
  // extraction creates only files and folders.
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return false;
  // For example, mode 0120777 masked with S_IFMT (0170000) gives 0120000, which is S_IFLNK; a
  // plain file's 0100644 gives 0100000.
  return ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Creates the folders of the relative path below the root, one by one;
// refuses to go through anything that is not a real folder (a link).
bool MakeFoldersBelow(const QString& root, const QStringList& parts, QString* error) {
  QString path = root;
  for (const QString& part : parts) {
    path += u'/' + part;
    struct stat st;
    // lstat describes a link itself, where stat would follow it and take a link to a folder for a
    // real one.
    if (::lstat(NativePath(path).constData(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *error = path + QStringLiteral(": kein Ordner");
        return false;
      }
      continue;
    }
    if (::mkdir(NativePath(path).constData(), 0777) != 0 && errno != EEXIST) {
      *error = path + QStringLiteral(": ") + QString::fromStdString(ErrnoText(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

UnzipArchive::UnzipArchive() = default;
UnzipArchive::~UnzipArchive() {
  Close();
}

void UnzipArchive::Close() {
  // zip_discard closes without writing anything back. The pointer is cleared below so that a
  // second Close, or the destructor after it, does nothing.
  if (m_pArchive) zip_discard(m_pArchive);
  m_pArchive = nullptr;
}

void UnzipArchive::Fail(const QString& text) {
  if (!m_strError.isEmpty()) m_strError += u'\n';
  m_strError += text;
}

QString UnzipArchive::SafeRelativePath(const QString& stored_name) {
  QString name = stored_name;
  // Has to come before the checks, so that "..\x" is split and refused just like "../x".
  name.replace(u'\\', u'/');
  if (name.startsWith(u'/')) return QString();
  if (name.size() >= 2 && name[1] == u':') return QString();  // a drive
  QStringList kept;
  // Skipping empty parts turns "a//b/" into "a/b". The folder mark at the end is lost this way, so
  // ExtractIndex looks for it in the stored name.
  for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
    if (part == u".") continue;
    // Refused even where the path would stay inside: "a/../x" gives an empty result, not "x".
    if (part == u"..") return QString();
    kept << part;
  }
  return kept.join(u'/');
}

bool UnzipArchive::Open(const QString& zip_path, const QString& target_folder) {
  // Returns before Close, so an archive opened earlier stays open, and no error text is added.
  if (!FileExists(zip_path)) return false;
  Close();
  int error = 0;
  m_pArchive = zip_open(NativePath(zip_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!m_pArchive) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    Fail(zip_path + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(&ze)));
    zip_error_fini(&ze);
    return false;
  }
  m_strTarget = target_folder;
  // The names belong to this archive alone: ExtractFile finds entries by them.
  m_names.clear();
  const zip_int64_t count = zip_get_num_entries(m_pArchive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(m_pArchive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    // A name that cannot be read is kept as an empty string, because skipping it would shift the
    // later positions away from their archive indexes.
    m_names << QString::fromUtf8(name ? name : "");
  }
  return count > 0;
}

// The callers make sure that an archive is open and the index lies within it. An empty new name
// keeps the stored one.
bool UnzipArchive::ExtractIndex(qint64 index, const QString& new_name) {
  const auto i = static_cast<zip_uint64_t>(index);
  const char* raw = zip_get_name(m_pArchive, i, ZIP_FL_ENC_GUESS);
  const QString stored = QString::fromUtf8(raw ? raw : "");
  QString relative = SafeRelativePath(stored);
  if (relative.isEmpty() || IsStoredLink(m_pArchive, i)) {
    Fail(stored +
         QStringLiteral(": Eintrag verweist aus dem Zielordner heraus und wird nicht entpackt"));
    return false;
  }
  const bool is_folder = stored.endsWith(u'/') || stored.endsWith(u'\\');
  QStringList parts = relative.split(u'/');
  QString root = m_strTarget;
  while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
  QString error;
  CreateDirectoryPath(root, true);
  if (is_folder) {
    if (!MakeFoldersBelow(root, parts, &error)) {
      Fail(error);
      return false;
    }
    return true;
  }
  if (!new_name.isEmpty()) {
    // "../raus.txt" comes back empty and so differs from the input; "a/b" comes back unchanged and
    // needs the second test.
    if (SafeRelativePath(new_name) != new_name || new_name.contains(u'/')) {
      Fail(new_name + QStringLiteral(": ungültiger Dateiname"));
      return false;
    }
    parts.back() = new_name;
  }
  // Takes the file name off the list, so that only the folders are left for MakeFoldersBelow.
  const QString file_name = parts.takeLast();
  if (!MakeFoldersBelow(root, parts, &error)) {
    Fail(error);
    return false;
  }
  const QString target =
      root + u'/' + (parts.isEmpty() ? QString() : parts.join(u'/') + u'/') + file_name;
  struct stat st;
  // A regular file may be replaced and a missing one is fine; a folder or a link, even one that
  // points nowhere, is refused.
  if (::lstat(NativePath(target).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Fail(target + QStringLiteral(": keine Datei, wird nicht überschrieben"));
    return false;
  }

  zip_file_t* file = zip_fopen_index(m_pArchive, i, 0);
  if (!file) {
    Fail(stored + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(m_pArchive)));
    return false;
  }
  CSafeFileWriter out;
  bool ok = out.Open(NativePath(target).toStdString());
  std::vector<char> buffer(65536);
  while (ok) {
    // Reading goes on until 0 is returned, as libzip compares the checksum only at the end of the
    // data and reports a mismatch as a negative result.
    const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      Fail(stored + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(file)));
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!out.Write(buffer.data(), static_cast<size_t>(n))) {
      Fail(target + QStringLiteral(": ") + QString::fromStdString(out.Error()));
      ok = false;
    }
  }
  zip_fclose(file);
  if (ok && !out.Commit()) {
    Fail(target + QStringLiteral(": ") + QString::fromStdString(out.Error()));
    ok = false;
  }
  if (!ok) out.Abort();
  return ok;
}

bool UnzipArchive::ExtractAll() {
  if (!m_pArchive) return false;
  bool all = true;
  const zip_int64_t count = zip_get_num_entries(m_pArchive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // A failed entry only lowers the result; the loop goes on to the next one.
    if (!ExtractIndex(i, QString())) all = false;
  }
  return all;
}

bool UnzipArchive::ExtractFile(const QString& entry_name, const QString& new_name) {
  if (!m_pArchive) return false;
  for (qsizetype i = 0; i < m_names.size(); ++i) {
    // The first match wins, so a later entry that differs only in case cannot be reached by name.
    if (m_names[i].compare(entry_name, Qt::CaseInsensitive) == 0) return ExtractIndex(i, new_name);
  }
  return false;
}
