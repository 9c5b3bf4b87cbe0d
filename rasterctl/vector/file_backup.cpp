#include "rasterctl/vector/file_backup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "rasterctl/vector/georeference.h"

std::string BackupFileName(const std::string& file_name, const std::string& extension) {
  return ChangeFileExtension(file_name, extension);
}

bool KeepBackupOf(const std::string& file_name, const std::string& extension) {
  TFileBackup backup;
  return backup.Keep(file_name, extension);
}

TFileBackup::~TFileBackup() {
  if (remover_.joinable()) remover_.join();
}

bool TFileBackup::Keep(const std::string& file_name, const std::string& extension) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file_name, ec)) return true;
  const std::string backup = BackupFileName(file_name, extension);
  if (backup == file_name) return true;
  // The older backup leaves its name at once; a name left behind by an
  // interrupted removal is simply replaced.
  const std::filesystem::path path(backup);
  const std::string aside =
      (path.parent_path() / ("." + path.filename().string() + ".old")).string();
  if (remover_.joinable()) remover_.join();
  if (std::rename(backup.c_str(), aside.c_str()) == 0) {
    try {
      remover_ = std::thread([aside] { std::remove(aside.c_str()); });
    } catch (const std::system_error&) {
      std::remove(aside.c_str());
    }
  } else if (errno != ENOENT && std::remove(backup.c_str()) != 0 && errno != ENOENT) {
    return false;
  }
  // A second name of the same file is the cheapest copy; where the file
  // system has no links the content is copied.
  if (::link(file_name.c_str(), backup.c_str()) == 0) return true;
  return std::filesystem::copy_file(file_name, backup, std::filesystem::copy_options::none, ec) &&
         !ec;
}
