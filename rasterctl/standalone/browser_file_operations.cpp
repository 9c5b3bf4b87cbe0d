#include "rasterctl/standalone/browser_file_operations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "platform/win/safe_file.h"
#include "platform/win/trash.h"
#include "platform/win/win_error.h"
#include "rasterctl/core/file_names.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The candidate names beside a name: the name, then "stem (n).ext".
std::string Candidate(const std::string& name, int n) {
  if (n <= 1) return name;
  size_t dot = name.find_last_of('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

int ErrnoOfWinError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SUPPORTED:
      return EOPNOTSUPP;
    default:
      return EIO;
  }
}

TFileOpResult Failed(const std::string& what, int error) {
  TFileOpResult r;
  r.Error = what + ": " + ErrnoText(error);
  return r;
}

// Gives `from` the first free name among the candidates in the folder,
// never replacing a file (the one move: across file systems a complete
// copy before the source goes, told to progress). 0 and the path, or the
// errno of the failure.
int ClaimFreeName(const std::string& from, const std::string& folder, const std::string& name,
                  std::string& claimed, const TFileProgress& progress = {}) {
  CFileMoveOptions options;
  options.progress = progress;
  for (int n = 1; n < 100000; ++n) {
    const std::string target = JoinPath(folder, Candidate(name, n));
    const int e = MoveFileSafely(from, target, options);
    if (e == EEXIST) continue;
    if (e == 0) claimed = target;
    return e;
  }
  return EEXIST;
}

// Copies the file under the first free name of the folder, through the
// safe writer (checked complete, with its mode and times); a name taken
// meanwhile moves the copy on to the next free one. On any failure or
// cancel nothing is left in the folder.
TFileOpResult CopyInto(const std::string& source, const std::string& folder,
                       const TFileProgress& progress) {
  TFileOpResult r;
  CFileCopyOptions options;
  options.replace = false;
  options.progress = progress;
  const std::string name = ExtractFileName(source);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string target = JoinPath(folder, FreeNameIn(folder, name));
    std::string error;
    const int e = CopyFileSafely(source, target, options, &error);
    if (e == 0) {
      r.Ok = true;
      r.Copied = true;
      r.Target = target;
      return r;
    }
    if (e == ECANCELED) {
      r.Cancelled = true;
      return r;
    }
    if (e != EEXIST) {
      r.Error = error;
      return r;
    }
  }
  return Failed("Die Kopie kann nicht benannt werden", EEXIST);
}

}  // namespace

std::string FreeNameIn(const std::string& folder, const std::string& name) {
  for (int n = 1;; ++n) {
    const std::string candidate = Candidate(name, n);
    if (!Exists(JoinPath(folder, candidate))) return candidate;
  }
}

bool SameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

TFileOpResult DeleteFileOrFolder(const std::string& path, bool for_good) {
  TFileOpResult r;
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0)
    return Failed("Die Datei kann nicht gelöscht werden", ENOENT);
  if (!for_good && !S_ISDIR(st.st_mode)) {
    // The trash may be the first thing below the user's data folder.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(GetTrashFolder()).parent_path(), ec);
    if (!MoveFileToTrash(path, &r.Target))
      return Failed("Die Datei kann nicht in den Papierkorb verschoben werden",
                    ErrnoOfWinError(GetLastError()));
    r.Ok = true;
    return r;
  }
  const int rc = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
  if (rc != 0) return Failed("Die Datei kann nicht gelöscht werden", errno);
  r.Ok = true;
  return r;
}

TFileOpResult RenameInFolder(const std::string& path, const std::string& new_name) {
  if (new_name.empty() || new_name == "." || new_name == ".." ||
      new_name.find('/') != std::string::npos || new_name.find('\0') != std::string::npos)
    return Failed("Ungültiger Name", EINVAL);
  TFileOpResult r;
  if (!Exists(path)) return Failed("Die Datei kann nicht umbenannt werden", ENOENT);
  if (ExtractFileName(path) == new_name) {
    r.Ok = true;
    r.Target = path;
    return r;
  }
  if (const int e = ClaimFreeName(path, FolderOfPath(path), new_name, r.Target); e != 0)
    return Failed("Die Datei kann nicht umbenannt werden", e);
  r.Ok = true;
  return r;
}

bool DropCopies(const std::string& source, const std::string& target_folder, bool ctrl,
                bool shift) {
  return ctrl || (!SameFileSystem(source, target_folder) && !shift);
}

TFileOpResult MoveOrCopyIntoFolder(const std::string& source, const std::string& target_folder,
                                   bool copy, const TFileProgress& progress) {
  TFileOpResult r;
  if (source.empty() || target_folder.empty()) return r;
  struct stat st, folder;
  if (lstat(source.c_str(), &st) != 0) return Failed("Die Datei kann nicht gelesen werden", errno);
  if (stat(target_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
    return Failed("Der Zielordner fehlt", errno ? errno : ENOTDIR);
  if (!S_ISREG(st.st_mode)) return Failed("Nur Dateien können kopiert werden", EISDIR);
  struct stat own;
  const bool same_folder = stat(FolderOfPath(source).c_str(), &own) == 0 &&
                           own.st_dev == folder.st_dev && own.st_ino == folder.st_ino;
  if (copy) return CopyInto(source, target_folder, progress);
  // A file moved into its own folder stays as it is.
  if (same_folder) return r;
  const int e = ClaimFreeName(source, target_folder, ExtractFileName(source), r.Target, progress);
  if (e == ECANCELED) {
    r.Cancelled = true;
    return r;
  }
  if (e != 0) return Failed("Die Datei kann nicht verschoben werden", e);
  r.Ok = true;
  return r;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}
