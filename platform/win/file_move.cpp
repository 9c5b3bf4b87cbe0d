#include "platform/win/file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/win/file_copy.h"
#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// The folder's new entry (or its lost one) made durable.
void SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

int MoveFailed(int code, const std::string& text, std::string* error) {
  if (error) *error = text;
  SetLastError(ErrnoToWinError(code));
  return code;
}

std::string CannotMove(const std::string& source, const std::string& target, int code) {
  return "Die Datei \"" + source + "\" kann nicht nach \"" + target +
         "\" verschoben werden: " + ErrnoText(code);
}

int TargetTaken(const std::string& target, std::string* error) {
  return MoveFailed(EEXIST, "Die Datei \"" + target + "\" besteht bereits und wird nicht ersetzt.",
                    error);
}

bool NoSuchRename(int code) {
  return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

bool NoLinks(int code) {
  return code == EPERM || code == EOPNOTSUPP || code == ENOSYS;
}

// The name moved within one file system without replacing anything. 0,
// EXDEV (another file system) or the errno value.
int RenameNew(const std::string& source, const std::string& target, const struct stat& st) {
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (!NoSuchRename(errno)) return errno;
  // Without that rename: a second name cannot replace one either.
  if (!S_ISDIR(st.st_mode)) {
    if (::link(source.c_str(), target.c_str()) == 0) {
      if (::unlink(source.c_str()) == 0) return 0;
      const int code = errno;
      ::unlink(target.c_str());
      return code;
    }
    if (!NoLinks(errno)) return errno;
  }
  // A file system that knows neither (a memory card's): the name looked at
  // first, the narrowest window there is.
  struct stat taken;
  if (::lstat(target.c_str(), &taken) == 0) return EEXIST;
  return ::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

int MoveFileSafely(const std::string& source, const std::string& target,
                   const CFileMoveOptions& options, std::string* error) {
  struct stat st;
  if (::lstat(source.c_str(), &st) != 0) {
    const int code = errno;
    return MoveFailed(code, CannotMove(source, target, code), error);
  }
  struct stat there;
  const bool taken = ::lstat(target.c_str(), &there) == 0;
  if (taken && st.st_dev == there.st_dev && st.st_ino == there.st_ino) return 0;  // one file
  if (taken && (!options.replace || S_ISDIR(there.st_mode))) return TargetTaken(target, error);

  int code = options.replace ? (::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno)
                             : RenameNew(source, target, st);
  if (code == 0) {
    SyncFolderOf(target);
    if (FolderOfPath(source) != FolderOfPath(target)) SyncFolderOf(source);
    return 0;
  }
  if (code == EEXIST || code == ENOTEMPTY) return TargetTaken(target, error);
  if (code != EXDEV) return MoveFailed(code, CannotMove(source, target, code), error);

  // Another file system: only a file's content can go there.
  if (!S_ISREG(st.st_mode))
    return MoveFailed(EXDEV,
                      "\"" + source + "\" ist " + FileKindText(st.st_mode) +
                          " und kann nicht auf ein anderes Dateisystem verschoben werden.",
                      error);
  CFileCopyOptions copy;
  copy.replace = options.replace;
  copy.link_at_target = CSafeFileWriter::LinkAtName::kReplace;
  copy.progress = options.progress;
  std::string reason;
  code = CopyFileSafely(source, target, copy, &reason);
  if (code == EEXIST) return TargetTaken(target, error);
  if (code == ECANCELED) return MoveFailed(code, "Das Verschieben wurde abgebrochen.", error);
  if (code != 0)
    return MoveFailed(code,
                      "Die Datei \"" + source + "\" kann nicht nach \"" + target +
                          "\" verschoben werden: " + reason,
                      error);
  // The copy is complete and on the disk: now the source may go. Where it
  // cannot, the copy goes again, so that the file is not left twice.
  if (::unlink(source.c_str()) != 0) {
    code = errno;
    ::unlink(target.c_str());
    SyncFolderOf(target);
    return MoveFailed(code,
                      "Die Datei \"" + source +
                          "\" kann nicht entfernt werden; sie bleibt, wo sie "
                          "ist: " +
                          ErrnoText(code),
                      error);
  }
  SyncFolderOf(source);
  return 0;
}

int PutFileInPlace(const std::string& source, const std::string& target, std::string* error) {
  CFileMoveOptions options;
  options.replace = true;
  const int result = MoveFileSafely(source, target, options, error);
  if (result != 0) errno = result;
  return result;
}

std::string WaitingFileName(const std::string& path) {
  const std::filesystem::path name(path);
  return (name.parent_path() / ("." + name.filename().string() + ".neu")).string();
}

bool IsOwnPlainFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
}
