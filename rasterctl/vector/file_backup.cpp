#include "rasterctl/vector/file_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "platform/win/win_error.h"
#include "rasterctl/vector/georeference.h"

namespace {

// "stem.N.ext" of "stem.ext".
std::string NumberedBackupName(const std::string& backup, int n) {
  const auto slash = backup.find_last_of('/');
  const auto dot = backup.find_last_of('.');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string number = "." + std::to_string(n);
  if (dot == std::string::npos || dot <= name_start) return backup + number;
  return backup.substr(0, dot) + number + backup.substr(dot);
}

// A copy made new under the name (never through a link); false when the
// name is taken meanwhile (errno EEXIST) or the copy fails.
bool CopyInto(const std::string& file_name, const std::string& name) {
  CFileCopyOptions once;
  once.replace = false;
  const int error = CopyFileSafely(file_name, name, once);
  errno = error;
  return error == 0;
}

}  // namespace

std::string BackupFileName(const std::string& file_name, const std::string& extension) {
  return ChangeFileExtension(file_name, extension);
}

bool KeepBackupOf(const std::string& file_name, const std::string& extension, std::string* error) {
  TFileBackup backup;
  return backup.Keep(file_name, extension, error);
}

TFileBackup::~TFileBackup() {
  if (remover_.joinable()) remover_.join();
}

bool TFileBackup::Clear(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) return errno == ENOENT;
  // A folder is never taken for a backup, nor is a name that holds a file
  // or link of another user (which this program never made there).
  if (S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  // The older backup leaves its name at once; a name left behind by an
  // interrupted removal is simply replaced.
  const std::filesystem::path path(name);
  const std::string aside =
      (path.parent_path() / ("." + path.filename().string() + ".old")).string();
  if (remover_.joinable()) remover_.join();
  CFileMoveOptions over_leftover;
  over_leftover.replace = true;
  const int moved = MoveFileSafely(name, aside, over_leftover);
  if (moved == 0) {
    try {
      remover_ = std::thread([aside] { std::remove(aside.c_str()); });
    } catch (const std::system_error&) {
      std::remove(aside.c_str());
    }
    return true;
  }
  if (moved == ENOENT) return true;
  // Not ours to move (a sticky folder): it stays.
  return std::remove(name.c_str()) == 0 || errno == ENOENT;
}

bool TFileBackup::Keep(const std::string& file_name, const std::string& extension,
                       std::string* error) {
  used_.clear();
  struct stat st;
  // A plain file, or a link the writer followed to one (whose content is
  // then copied: a second name would name the link).
  if (lstat(file_name.c_str(), &st) != 0) return true;
  const bool through_link = S_ISLNK(st.st_mode);
  if (through_link && stat(file_name.c_str(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return true;
  const std::string backup = BackupFileName(file_name, extension);
  if (backup == file_name) return true;
  std::string blocked;
  for (int n = 0; n < 100; ++n) {
    const std::string name = n == 0 ? backup : NumberedBackupName(backup, n);
    if (!Clear(name)) {
      if (blocked.empty()) blocked = name;
      continue;
    }
    // A second name of the same file is the cheapest copy; where the file
    // system has no links the content is copied.
    bool made = !through_link && ::link(file_name.c_str(), name.c_str()) == 0;
    if (!made && (through_link || errno != EEXIST)) made = CopyInto(file_name, name);
    if (made) {
      used_ = name;
      return true;
    }
    if (errno == EEXIST) {
      // Taken meanwhile by someone else.
      if (blocked.empty()) blocked = name;
      continue;
    }
    if (error)
      *error = "Die Sicherung \"" + name + "\" kann nicht angelegt werden: " + ErrnoText(errno);
    return false;
  }
  if (error)
    *error = "Für die Sicherung von \"" + file_name + "\" ist kein Name frei: \"" + blocked +
             "\" und die folgenden Namen gehören anderen.";
  return false;
}
