// The backup of a file that is about to be replaced: KeepBackupOf keeps the
// file's present content under the same name with another extension
// (".~km", ".~tx", ".~fm"), replacing an older backup. The file itself is
// left in place, so that it is never missing while its successor is
// written and renamed over it. TFileBackup does the same for callers that
// commit a large file right after: the older backup is removed meanwhile.
#pragma once

#include <string>
#include <thread>

// The backup name: the file name with its extension replaced.
std::string BackupFileName(const std::string& file_name, const std::string& extension);
// True when there is no file or its backup was made; false when an older
// backup cannot be removed or the copy fails.
bool KeepBackupOf(const std::string& file_name, const std::string& extension);

// Freeing the space of a large file takes a while: Keep moves an older
// backup aside (to a hidden name beside it) at once and removes it on a
// thread of its own, so that the removal runs while the caller flushes and
// renames its new file. The removal is waited for when the object goes.
class TFileBackup {
 public:
  TFileBackup() = default;
  ~TFileBackup();
  TFileBackup(const TFileBackup&) = delete;
  TFileBackup& operator=(const TFileBackup&) = delete;
  // As KeepBackupOf.
  bool Keep(const std::string& file_name, const std::string& extension);

 private:
  std::thread remover_;
};
