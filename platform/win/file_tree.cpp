#include "platform/win/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// The names in the folder but "." and ".."; false when it cannot be read.
// The listing is taken whole before anything in the folder changes.
bool ListFolderNames(const std::string& folder, std::vector<std::string>& names) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return false;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return true;
}

class CTreeDeleter {
 public:
  explicit CTreeDeleter(CTreeDeletion& deletion) : m_deletion(deletion) {}

  // False at a failure or a cancel: nothing more is deleted.
  bool Delete(const std::string& path) {
    if (m_deletion.keep && m_deletion.keep(path)) {
      m_bKept = true;
      return true;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return Fail(errno);
    if (!S_ISDIR(st.st_mode)) return DeleteFile(path, st);
    std::vector<std::string> names;
    if (ListFolderNames(path, names)) {
      for (const std::string& name : names)
        if (!Delete(path == "/" ? path + name : path + '/' + name)) return false;
    }
    if (::rmdir(path.c_str()) == 0 || m_deletion.skipped) return true;
    const int error = errno;
    // A folder that holds what the caller keeps stays.
    if (m_bKept && (error == ENOTEMPTY || error == EEXIST)) return true;
    return Fail(error);
  }

 private:
  bool DeleteFile(const std::string& path, const struct stat& st) {
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
      const ReadOnlyChoice choice =
          m_deletion.readOnly ? m_deletion.readOnly(path) : ReadOnlyChoice::kDelete;
      if (choice == ReadOnlyChoice::kCancel) {
        m_deletion.skipped = true;
        m_deletion.cancelled = true;
        return false;
      }
      if (choice == ReadOnlyChoice::kKeep ||
          ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        m_deletion.skipped = true;
        return true;
      }
    }
    return ::unlink(path.c_str()) == 0 || Fail(errno);
  }

  bool Fail(int error) {
    m_deletion.error = error;
    return false;
  }

  CTreeDeletion& m_deletion;
  bool m_bKept = false;
};

}  // namespace

bool DeleteFileTree(const std::string& given, CTreeDeletion& deletion) {
  std::string path = given;
  // A trailing "/" would make a link to a folder count as the folder.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  deletion.error = 0;
  deletion.cancelled = false;
  return CTreeDeleter(deletion).Delete(path);
}
