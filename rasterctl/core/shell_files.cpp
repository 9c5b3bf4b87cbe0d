#include "rasterctl/core/shell_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "platform/win/trash.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/host_services.h"

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside `wanted` that is not taken: "name (2).ext", "name (3).ext", ...
std::string FreeNameBeside(const std::string& wanted) {
  std::string ext = ExtractFileExt(BaseName(wanted));
  std::string stem = wanted.substr(0, wanted.size() - ext.size());
  for (int i = 2;; ++i) {
    std::string candidate = stem + " (" + std::to_string(i) + ")" + ext;
    if (!PathExists(candidate)) return candidate;
  }
}

bool SameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(ContainingFolder(a).c_str(), &sa) != 0 || stat(ContainingFolder(b).c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev;
}

constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;

}  // namespace

bool ShellDeleteFile(TRasterEngine&, const std::string& file_name, bool to_recycle_bin, bool) {
  if (!PathExists(file_name)) return false;
  if (to_recycle_bin) return MoveFileToTrash(file_name) != FALSE;
  return unlink(file_name.c_str()) == 0;
}

bool ShellRenameFile(TRasterEngine&, const std::string& old_name, const std::string& new_name) {
  if (old_name.empty() || new_name.empty() || !PathExists(old_name)) return false;
  // A name taken meanwhile is never replaced: the next free one is tried.
  std::string target = PathExists(new_name) ? FreeNameBeside(new_name) : new_name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int error = MoveFileSafely(old_name, target);
    if (error != EEXIST) return error == 0;
    target = FreeNameBeside(new_name);
  }
  return false;
}

bool ShellMoveOrCopy(TRasterEngine& engine, const std::string& source, const std::string& target,
                     bool& copied) {
  copied = false;
  if (source.empty() || target.empty()) return false;
  copied = KeyIsDown(engine, kVkControl) ||
           (!SameFileSystem(source, target) && !KeyIsDown(engine, kVkShift));
  // Neither replaces a file at the target; across file systems a move is a
  // copy known complete, then the removal of the source.
  if (copied) {
    CFileCopyOptions once;
    once.replace = false;
    return CopyFileSafely(source, target, once) == 0;
  }
  return MoveFileSafely(source, target) == 0;
}

bool CopyFileStream(const std::string& source, const std::string& target) {
  return CopyFileSafely(source, target) == 0;
}

int CheckFolderWritable(const std::string& folder) {
  if (folder.empty()) return 1;
  std::string probe = folder;
  if (probe.back() != '/') probe += '/';
  probe += "zev.$$$";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return 0;
  }
  // A file of that name that is not ours stays; the folder's own right
  // decides then.
  if (errno == EEXIST) return access(ContainingFolder(probe).c_str(), W_OK) == 0 ? 0 : 1;
  return 1;
}

std::string BrowseForFolder(TRasterEngine& engine, const std::string& root_folder,
                            const std::string& title) {
  return engine.Host().BrowseForFolder(root_folder, title);
}
