/*
 * Copies, moves, deletes and renames files and folder trees, with helpers for names, times and
 * text files at the end. Public operations such as Copy, Move and Delete call workers that throw
 * CFileOperationException, and turn the exception into FALSE with m_strError and m_nErrorCode set.
 * A copy runs from BeginCopy through CopyTree and CopyFolderContents down to CopySingleFile and
 * CopyLink, and EndCopy then reports what was left out. A move is such a copy followed by the
 * deletion of the source, sparing the entries that could not be taken.
 */
#include "mero/services/disk_operation.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

#include "mero/services/path_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "platform/win/file_tree.h"
#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"
#include "platform/win/win_error.h"

namespace {

// True when inner is the folder outer or lies below it.
bool IsSameOrInside(const QString& inner, const QString& outer) {
  const QString a = WithoutTrailingSlash(inner);
  const QString b = WithoutTrailingSlash(outer);
  // The added slash keeps "/a/bc" from counting as inside "/a/b". The root already ends in one,
  // and "//" would match nothing. This compares text and does not resolve links.
  return a == b || a.startsWith(b == u"/" ? b : b + u'/');
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The names in the folder but "." and ".."; false when it cannot be read.
// The listing is taken whole before anything changes in the folder.
bool ListFolder(const QString& folder, std::vector<QString>& names) {
  // O_NOFOLLOW refuses a link as the last part of the path, so a folder replaced by a link is not
  // entered, and O_DIRECTORY refuses whatever is not a folder.
  const int fd =
      ::open(NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the DIR takes over the descriptor, and closedir closes both. On failure the
  // descriptor still belongs to this function and must be closed here.
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    const char* n = entry->d_name;
    if ((n[0] == '.' && n[1] == 0) || (n[0] == '.' && n[1] == '.' && n[2] == 0)) continue;
    names.push_back(QString::fromUtf8(n));
  }
  return true;
}

COleDateTime FromSeconds(qint64 seconds) {
  return COleDateTime::FromQDateTime(QDateTime::fromSecsSinceEpoch(seconds));
}

// The answer of the time functions when a path cannot be examined; callers have to look at the
// status before using the date.
COleDateTime NullDate() {
  COleDateTime d;
  d.SetStatus(COleDateTime::null);
  return d;
}

}  // namespace

// --- CFileOperationException -------------------------------------------------

CFileOperationException CFileOperationException::FromErrno(int errno_value) {
  return CFileOperationException(QString::fromStdString(ErrnoText(errno_value)),
                                 ErrnoToWinError(errno_value));
}

// Errors described by text alone carry code 0, while FromErrno supplies a Windows error code.
CFileOperationException::CFileOperationException(const QString& text)
    : CException(text), m_nCode(0) {}

// --- CDiskOperation: public operations -----------------------------------------

void CDiskOperation::Catch(const CFileOperationException& e) {
  // Success does not clear these two fields, so they are meaningful after a FALSE or a reported
  // skip, not on their own.
  m_strError = e.GetText();
  m_nErrorCode = e.GetCode();
}

BOOL CDiskOperation::Delete(const QString& path) {
  // Cleared at the start so that the flag speaks of this call; DeleteTree sets it again when the
  // user cancels.
  m_bCancelled = false;
  try {
    DeleteTree(path);
    return TRUE;
  } catch (const CFileOperationException& e) {
    Catch(e);
    return FALSE;
  }
}

BOOL CDiskOperation::Rename(const QString& old_path, const QString& new_path) {
  // Never replace an existing target, as the Windows move does not.
  if (const int error =
          MoveFileSafely(NativePath(old_path).toStdString(), NativePath(new_path).toStdString())) {
    // MoveFileSafely reports an errno value instead of throwing, so the exception object is built
    // just to fill the error fields.
    Catch(CFileOperationException::FromErrno(error));
    return FALSE;
  }
  return TRUE;
}

// Copying the folder "/a/b" into "/a" would give "/a/b" again, that is the source itself. Copy and
// Move then return TRUE without touching anything. Files are not covered by this test.
bool CDiskOperation::CopyFolderOntoItsParent(const QString& source, const QString& target) const {
  if (GetPathType(source) != 2) return false;
  const QString src = WithoutTrailingSlash(source);
  const qsizetype slash = src.lastIndexOf(u'/');
  if (slash < 0) return false;
  // For "/b" the slash is at index 0, and the text before it would be empty instead of the root.
  const QString parent = slash == 0 ? QStringLiteral("/") : src.left(slash);
  return parent == WithoutTrailingSlash(target);
}

void CDiskOperation::BeginCopy(const QString& source) {
  // CopyLink compares absolute, cleaned paths with this one to decide whether a link points out of
  // the copied tree, so it must be set before CopyTree runs.
  m_strCopySource = QDir::cleanPath(QDir().absoluteFilePath(WithoutTrailingSlash(source)));
  m_notTaken.clear();
  m_notTakenText.clear();
}

// Entries that were left out do not make the operation fail: the result stays TRUE, and m_bSkipped
// together with the list in m_strError tells the caller.
BOOL CDiskOperation::EndCopy() {
  if (m_notTaken.isEmpty()) return TRUE;
  m_bSkipped = true;
  m_strError = QStringLiteral("Nicht übernommen:\n") + m_notTakenText.join(u'\n');
  m_nErrorCode = 0;
  return TRUE;
}

BOOL CDiskOperation::Copy(const QString& source, const QString& target) {
  m_bCancelled = false;
  BeginCopy(source);
  if (CopyFolderOntoItsParent(source, target)) return TRUE;
  try {
    CopyTree(source, target, false);
    // The remembered folder must not outlive this copy, or a later one would skip that folder as
    // its own target.
    m_bHasCopyRoot = false;
    return EndCopy();
  } catch (const CFileOperationException& e) {
    m_bHasCopyRoot = false;
    Catch(e);
    return FALSE;
  }
}

BOOL CDiskOperation::Move(const QString& source, const QString& target) {
  m_bCancelled = false;
  BeginCopy(source);
  if (CopyFolderOntoItsParent(source, target)) return TRUE;
  const bool ask = m_bAskIfReadOnly;
  // A move removes its read-only sources without asking. The setting of the caller is put back at
  // the end, also after a CFileOperationException.
  m_bAskIfReadOnly = false;
  BOOL ok = TRUE;
  try {
    // Moving a folder into itself would delete the copy with the source.
    if (GetPathType(source) == 2 && IsSameOrInside(target, source)) {
      throw CFileOperationException(QStringLiteral("Wrong operation"));
    }
    // With true, the files and links inside a folder are deleted one by one, each after its own
    // copy. A failure halfway therefore leaves the tree divided between source and target. The
    // folders themselves remain for DeleteTree.
    CopyTree(source, target, true);
    // What was not taken stays where it was, with the folders that hold it.
    m_bKeepNotTaken = true;
    DeleteTree(source);
    m_bKeepNotTaken = false;
    ok = EndCopy();
  } catch (const CFileOperationException& e) {
    m_bKeepNotTaken = false;
    Catch(e);
    ok = FALSE;
  }
  m_bHasCopyRoot = false;
  m_bAskIfReadOnly = ask;
  return ok;
}

BOOL CDiskOperation::CopyReplacing(const QString& source, const QString& target) {
  // A target that cannot be examined (type -1) goes through Delete as well. If the deletion fails,
  // nothing is copied.
  if (GetPathType(target) != 0 && !Delete(target)) return FALSE;
  return Copy(source, target);
}

BOOL CDiskOperation::CopyIfNewer(const QString& source, const QString& target) {
  if (source == target) return TRUE;
  struct stat s, t;
  if (::stat(NativePath(source).constData(), &s) == 0 &&
      ::stat(NativePath(target).constData(), &t) == 0) {
    // Nanoseconds decide when the seconds are equal: 10 s 500 ns is later than 10 s 400 ns. Equal
    // times count as not newer, and if either file cannot be examined the copy is tried.
    const bool later =
        s.st_mtim.tv_sec > t.st_mtim.tv_sec ||
        (s.st_mtim.tv_sec == t.st_mtim.tv_sec && s.st_mtim.tv_nsec > t.st_mtim.tv_nsec);
    if (!later) return TRUE;
  }
  return Copy(source, target);
}

ReadOnlyChoice CDiskOperation::ReadOnlyAnswer(const QString& path) const {
  // When no question is wanted, the answer is to delete, which is what Move relies on.
  return m_bAskIfReadOnly ? ui::AskDeleteReadOnly(path) : ReadOnlyChoice::kDelete;
}

// Tells whether the path may be deleted and makes a read-only entry writable on the way. A
// cancelled question leaves by an exception and not by FALSE, so the caller must be ready to catch
// it.
BOOL CDiskOperation::CanDelete(const QString& path) {
  struct stat st;
  const QByteArray native = NativePath(path);
  if (::lstat(native.constData(), &st) != 0) return FALSE;
  // A link is accepted whatever its mode says; chmod further down would follow it and change the
  // file it points to.
  if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return TRUE;
  switch (ReadOnlyAnswer(path)) {
    case ReadOnlyChoice::kDelete:
      // The mask drops the file type and keeps the permissions: 0444 becomes 0644.
      return ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR) == 0 ? TRUE : FALSE;
    case ReadOnlyChoice::kKeep:
      return FALSE;
    case ReadOnlyChoice::kCancel:
      break;
  }
  m_bSkipped = true;
  m_bCancelled = true;
  throw CFileOperationException(QStringLiteral("Vorgang abgebrochen."));
}

// Returns 0 when nothing is there, 1 for a file or anything else that is not a folder, 2 for a
// folder, and -1 when the path cannot be examined, with the reason left in errno. A link counts as
// 1 even if it points to a folder.
int CDiskOperation::GetPathType(const QString& path) {
  struct stat st;
  // Without the trailing "/", which would make lstat follow a link.
  if (::lstat(NativePath(WithoutTrailingSlash(path)).constData(), &st) != 0) {
    // ENOTDIR means that a part of the path is a file, so nothing can exist below it.
    return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
  }
  return S_ISDIR(st.st_mode) ? 2 : 1;
}

void CDiskOperation::AddBackslash(QString& path) {
  // The separator is "/", whatever the name of the method says, and one that is already there is
  // not doubled.
  if (!path.endsWith(u'/')) path += u'/';
}

// --- the operations inside (they throw CFileOperationException) -------------------------------

void CDiskOperation::DeleteTree(const QString& path) {
  CTreeDeletion deletion;
  // The flag goes in with its present value and comes back after the deletion, so a skip noted
  // earlier is not lost.
  deletion.skipped = m_bSkipped;
  deletion.readOnly = [this](const std::string& file) {
    return ReadOnlyAnswer(QString::fromStdString(file));
  };
  if (m_bKeepNotTaken)
    deletion.keep = [this](const std::string& name) {
      // Compares whole path strings, so the entries must be stored with the full source path as
      // CopyFolderContents and CopyLink do, not with the bare name.
      return m_notTaken.contains(QString::fromStdString(name));
    };
  const bool deleted = DeleteFileTree(NativePath(path).toStdString(), deletion);
  m_bSkipped = deletion.skipped;
  // Looked at before the result, so that a cancel is reported as such and not as a system error.
  if (deletion.cancelled) {
    m_bCancelled = true;
    throw CFileOperationException(QStringLiteral("Vorgang abgebrochen."));
  }
  if (!deleted) throw CFileOperationException::FromErrno(deletion.error);
}

void CDiskOperation::CopyTree(const QString& source, const QString& target, bool delete_source) {
  const int source_type = GetPathType(source);
  if (source_type == 0)
    throw CFileOperationException(WithoutTrailingSlash(source) + QStringLiteral(" not found"));
  // errno still comes from the lstat in GetPathType; no other system call may be put in between.
  if (source_type < 0) throw CFileOperationException::FromErrno(errno);
  int target_type = GetPathType(target);

  if (source_type == 2) {
    if (target_type == 1) throw CFileOperationException(QStringLiteral("Wrong operation"));
    // A missing target folder is made, then the folder goes into it.
    if (target_type == 0) CreateDirectoryPath(target, true);
    // The type is read again because the folder may have just been made; this is where a failed
    // creation is noticed.
    if (GetPathType(target) != 2)
      throw CFileOperationException(WithoutTrailingSlash(target) + QStringLiteral(" not found"));
    // The names are not used. The listing tests that the source can be read before its folder is
    // made in the target.
    std::vector<QString> probe;
    if (!ListFolder(source, probe))
      throw CFileOperationException(WithoutTrailingSlash(source) + QStringLiteral(" not found"));
    QString dest = target;
    AddBackslash(dest);
    const QString own_name = GetFileNamePart(WithoutTrailingSlash(source));
    // The root has no name of its own, so its content goes straight into the target.
    if (!own_name.isEmpty() && own_name != u"/") {
      dest += own_name + u'/';
      // An existing folder of that name is accepted, and the content is merged into it.
      if (::mkdir(NativePath(dest).constData(), 0777) != 0 && errno != EEXIST)
        throw CFileOperationException::FromErrno(errno);
    }
    // Remembers the new folder by device and inode, because the target may lie inside the source.
    // Copying "/a" into "/a/b" creates "/a/b/a"; when the walk reaches that folder it is skipped,
    // otherwise the copy would go on copying itself.
    struct stat st;
    if (::stat(NativePath(dest).constData(), &st) == 0) {
      m_nCopyRootDevice = st.st_dev;
      m_nCopyRootInode = st.st_ino;
      m_bHasCopyRoot = true;
    }
    CopyFolderContents(source, dest, delete_source);
    return;
  }

  // A file. An existing folder as target takes the file under its own name;
  // an existing file or a new name in an existing folder is the target itself.
  QString to;
  // A trailing slash says that a folder is meant, even when it does not exist; the copy itself
  // then reports the error.
  if (target_type == 2 || target.endsWith(u'/')) {
    to = JoinPath(target, GetFileNamePart(source));
  } else if (target_type == 1 ||
             FolderExists(GetFolderPart(target).isEmpty() ? QStringLiteral(".")
                                                          : GetFolderPart(target))) {
    to = target;
  } else {
    throw CFileOperationException(WithoutTrailingSlash(GetFolderPart(target)) +
                                  QStringLiteral(" not found"));
  }
  // A link moves as itself; copied, a link to a file gives the file's
  // content and a link to anything else stays a link.
  struct stat own, followed;
  // Without its trailing slash the path names the link itself in lstat.
  const QByteArray native = NativePath(WithoutTrailingSlash(source));
  const bool link = ::lstat(native.constData(), &own) == 0 && S_ISLNK(own.st_mode);
  // False for a broken link too, which is then copied as a link.
  const bool to_file = ::stat(native.constData(), &followed) == 0 && S_ISREG(followed.st_mode);
  if (link && (delete_source || !to_file)) {
    // Nothing is deleted here, even in a move: Move deletes the source itself once CopyTree has
    // returned.
    CopyLink(WithoutTrailingSlash(source), to, false);
  } else {
    CopySingleFile(source, to, false);
  }
}

void CDiskOperation::CopyFolderContents(const QString& source, const QString& target,
                                        bool delete_source) {
  std::vector<QString> names;
  // The names are complete before the loop starts, so deleting files during a move cannot disturb
  // the listing.
  if (!ListFolder(source, names)) throw CFileOperationException::FromErrno(errno);
  for (const QString& name : names) {
    const QString from = JoinPath(source, name);
    struct stat st;
    if (::lstat(NativePath(from).constData(), &st) != 0)
      throw CFileOperationException::FromErrno(errno);
    if (S_ISDIR(st.st_mode)) {
      // This is the folder that the copy is writing to, found inside its own source.
      if (m_bHasCopyRoot && st.st_dev == m_nCopyRootDevice && st.st_ino == m_nCopyRootInode)
        continue;
      const QString to = JoinPath(target, name) + u'/';
      if (::mkdir(NativePath(to).constData(), 0777) != 0 && errno != EEXIST)
        throw CFileOperationException::FromErrno(errno);
      CopyFolderContents(from, to, delete_source);
    } else if (S_ISLNK(st.st_mode)) {
      // A link stays a link: what it points to (in the folder or outside
      // it) is neither copied nor left out.
      CopyLink(from, JoinPath(target, name), delete_source);
    } else if (S_ISREG(st.st_mode)) {
      CopySingleFile(from, JoinPath(target, name), delete_source);
    } else {
      // Pipes, sockets and devices have no content to copy.
      m_notTaken.append(from);
      // The two lists grow together: m_notTaken holds the bare paths that DeleteTree must spare,
      // and this one holds the lines shown to the user.
      m_notTakenText.append(from + QStringLiteral(" (weder Datei, Verzeichnis noch Verknüpfung)"));
    }
  }
}

QString CDiskOperation::FreeTarget(QString target) const {
  if (m_bOverwrite) return target;
  // Tries "a.txt", "Copy of a.txt", "Copy (1) of a.txt" and so on until a name is free. A name
  // that cannot be examined counts as taken, and the limit ends the search with EEXIST.
  for (int i = 0; i < 100000 && GetPathType(target) != 0; ++i) target = NextCopyName(target);
  if (GetPathType(target) != 0) throw CFileOperationException::FromErrno(EEXIST);
  return target;
}

void CDiskOperation::CopyLink(const QString& source, QString target, bool delete_source) {
  target = FreeTarget(target);
  const QByteArray from = NativePath(source);
  std::vector<char> text(PATH_MAX + 1);
  // readlink does not write a terminating zero, so the returned length marks the end of the text.
  const ssize_t length = ::readlink(from.constData(), text.data(), text.size() - 1);
  if (length < 0) throw CFileOperationException::FromErrno(errno);
  QString link = QString::fromUtf8(text.data(), static_cast<qsizetype>(length));
  if (!link.startsWith(u'/')) {
    // A relative link that leads out of what is copied would name another
    // thing (or nothing) at the new place: it names what it named.
    const QString folder = GetFolderPart(source);
    // A relative link is resolved from the folder that holds it, not from the current folder.
    const QString pointed = QDir::cleanPath(
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath(link));
    const QString own = QDir::cleanPath(QDir().absoluteFilePath(source));
    // When "/a" is copied, a link in "/a/x" to "../y" means "/a/y" and stays relative, as its aim
    // is copied along. One to "../../z" means "/z" and is written as that absolute path. A link
    // copied by itself leaves its surroundings behind, so it becomes absolute in any case.
    if (own == m_strCopySource || !IsSameOrInside(pointed, m_strCopySource)) link = pointed;
  }
  const QByteArray to = NativePath(target);
  struct stat existing;
  // Replacing (m_bOverwrite): a file or link at the name goes first; a
  // folder stays and the link fails.
  if (m_bOverwrite && ::lstat(to.constData(), &existing) == 0 && !S_ISDIR(existing.st_mode))
    ::unlink(to.constData());
  if (::symlink(link.toUtf8().constData(), to.constData()) != 0) {
    // Saved at once, because the calls that follow may change errno.
    const int code = errno;
    if (code == EPERM || code == EOPNOTSUPP || code == ENOSYS) {
      // A file system without links (a memory card's, say).
      m_notTaken.append(source);
      m_notTakenText.append(source + QStringLiteral(" (Verknüpfung; das Dateisystem des Ziels "
                                                    "kennt keine Verknüpfungen)"));
      // Returns before the deletion, so in a move the source link stays, and its entry in
      // m_notTaken protects it from the final DeleteTree as well.
      return;
    }
    throw CFileOperationException::FromErrno(code);
  }
  if (delete_source) DeleteTree(source);
}

void CDiskOperation::CopySingleFile(const QString& source, QString target, bool delete_source) {
  target = FreeTarget(target);
  // Permissions and modification time go with the content, as a copy on
  // Windows keeps the attributes and the time.
  if (const int error =
          CopyFileSafely(NativePath(source).toStdString(), NativePath(target).toStdString()))
    throw CFileOperationException::FromErrno(error);
  // Reached after a successful copy; an error has thrown before this.
  if (delete_source) DeleteTree(source);
}

// Gives the next name in the row: "a.txt" becomes "Copy of a.txt", then "Copy (1) of a.txt", then
// "Copy (2) of a.txt". The folder and the extension stay as they are, and the disk is not
// consulted.
QString CDiskOperation::NextCopyName(const QString& path) {
  QString folder, name, ext;
  SplitPath(path, nullptr, &folder, &name, &ext);
  QString renamed;
  static const QString kCopyOf = QStringLiteral("Copy of ");
  static const QString kCopyOpen = QStringLiteral("Copy (");
  static const QString kOf = QStringLiteral(") of ");
  const qsizetype close = name.indexOf(kOf);
  bool numbered = false;
  int k = 0;
  // In "Copy (5) of a" the opening part ends at 6 and the closing part starts at 7, which leaves
  // "5". There must be at least one character between them.
  if (name.startsWith(kCopyOpen) && close > kCopyOpen.size()) {
    k = name.mid(kCopyOpen.size(), close - kCopyOpen.size()).toInt(&numbered);
    // The upper limit keeps k + 1 within an int. A name such as "Copy (x) of a" is not numbered
    // and gets "Copy of " in front.
    numbered = numbered && k >= 0 && k < 1000000000;
  }
  if (name.startsWith(kCopyOf)) {
    renamed = QStringLiteral("Copy (1) of ") + name.mid(kCopyOf.size());
  } else if (numbered) {
    renamed = kCopyOpen + QString::number(k + 1) + kOf + name.mid(close + kOf.size());
  } else {
    renamed = kCopyOf + name;
  }
  return folder + renamed + ext;
}

// --- file utilities ---------------------------------------------------------------

BOOL CDiskOperation::DiskFileExists(const QString& path) {
  // The file is opened for reading, so one that exists but may not be read counts as missing.
  const int fd = ::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FALSE;
  struct stat st;
  // A folder can be opened this way too and has to be ruled out separately.
  const bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return file ? TRUE : FALSE;
}

QString CDiskOperation::GetTemporaryFolder() {
  return QString::fromStdString(GetPrivateTempFolder());
}

QString CDiskOperation::MakeTempFileName(const QString& prefix) {
  const QString folder = GetTemporaryFolder();
  if (folder.isEmpty()) return QString();
  QString stem = prefix.left(3);
  // A slash in the prefix would point to another folder.
  stem.remove(u'/');
  QByteArray pattern = NativePath(JoinPath(folder, stem + QStringLiteral("XXXXXX")));
  // mkstemp creates the file and writes the chosen letters over the six X at the end of the
  // pattern, so the buffer must be writable. An empty string is returned if this fails.
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return QString();
  ::close(fd);
  return ReplaceExtension(QString::fromUtf8(pattern), prefix);
}

BOOL CDiskOperation::ReadFileToString(const QString& path, QString& text) {
  std::string bytes;
  if (!ReadWholeFile(NativePath(path).toStdString(), bytes)) return FALSE;
  const size_t zero = bytes.find('\0');
  // The text ends at the first zero byte, and whatever follows it in the file is ignored.
  if (zero != std::string::npos) bytes.resize(zero);
  text = QString::fromStdString(Cp1252ToUtf8(bytes));
  return TRUE;
}

BOOL CDiskOperation::WriteStringToFile(const QString& path, const QString& text) {
  // Files hold Windows-1252 while the program works with Unicode, so this mirrors the conversion
  // in ReadFileToString.
  return WriteFileAtomically(NativePath(path).toStdString(), Utf8ToCp1252(text.toStdString()))
             ? TRUE
             : FALSE;
}

COleDateTime CDiskOperation::GetFileModifiedTime(const QString& path) {
  struct stat st;
  if (::stat(NativePath(path).constData(), &st) != 0) return NullDate();
  // Fractions of a second are dropped. As stat follows links, the time is that of the file pointed
  // to.
  return FromSeconds(st.st_mtim.tv_sec);
}

COleDateTime CDiskOperation::GetFileCreatedTime(const QString& path) {
  struct statx sx;
  if (::statx(AT_FDCWD, NativePath(path).constData(), 0, STATX_BTIME | STATX_CTIME, &sx) != 0)
    return NullDate();
  // Not all file systems record a creation time, and the mask tells whether this one did.
  // Otherwise the time of the last status change stands in, which can be later than the real
  // creation.
  if (sx.stx_mask & STATX_BTIME) return FromSeconds(sx.stx_btime.tv_sec);
  return FromSeconds(sx.stx_ctime.tv_sec);
}

qint64 CDiskOperation::GetFileSizeOf(const QString& path) {
  struct stat st;
  // A file that cannot be examined gives 0, the same as an empty one.
  if (::stat(NativePath(path).constData(), &st) != 0) return 0;
  return st.st_size;
}

BOOL CDiskOperation::CreateFolderPath(const QString& path) {
  CreateDirectoryPath(path, false);
  return TRUE;
}

QString CDiskOperation::CombinePath(const QString& base, const QString& path) {
  return ResolvePath(base, path);
}

QString CDiskOperation::GetDesktopFolder() {
  // The text is a lookup key for GetShellFolder, not a caption, so it must not be translated; the
  // same holds for the functions below.
  return QString::fromStdString(GetShellFolder("Desktop"));
}
QString CDiskOperation::GetStartMenuFolder() {
  return QString::fromStdString(GetShellFolder("Start Menu"));
}
QString CDiskOperation::GetStartupFolder() {
  return QString::fromStdString(GetShellFolder("Startup"));
}
QString CDiskOperation::GetProgramsFolder() {
  return QString::fromStdString(GetShellFolder("Programs"));
}
QString CDiskOperation::GetPersonalFolder() {
  return QString::fromStdString(GetShellFolder("Personal"));
}
QString CDiskOperation::GetLocalAppDataFolder() {
  return QString::fromStdString(GetShellFolder("Local AppData"));
}
QString CDiskOperation::GetAppDataFolder() {
  return QString::fromStdString(GetShellFolder("AppData"));
}
