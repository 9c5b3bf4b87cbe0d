// The backup of a file that is about to be replaced: KeepBackupOf keeps the
// file's present content under the same name with another extension
// (".~km", ".~tx", ".~fm"), replacing an older backup. The file itself is
// left in place, so that it is never missing while its successor is
// written and renamed over it. TFileBackup does the same for callers that
// commit a large file right after: the older backup is removed meanwhile.
//
// What stands at the backup name and cannot be replaced (a file or link of
// another user in a sticky folder, a folder) stays: the backup then takes
// the first free name "name.1.~km", "name.2.~km", ... as the page copies
// of a TIFF do, and an older backup of this user under such a name is
// replaced there. Links are never written through.
#pragma once

#include <string>
#include <thread>

// The backup name: the file name with its extension replaced.
std::string BackupFileName(const std::string& file_name, const std::string& extension);
// True when there is no file or its backup was made; false when no backup
// name can be made or the copy fails, with the reason (German) in *error.
bool KeepBackupOf(const std::string& file_name, const std::string& extension,
                  std::string* error = nullptr);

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
  bool Keep(const std::string& file_name, const std::string& extension,
            std::string* error = nullptr);
  // The name the last Keep used (empty when there was nothing to keep).
  const std::string& UsedName() const { return used_; }

 private:
  // Clears the name for the backup: true when nothing stands there any
  // more, false when what stands there is to stay.
  bool Clear(const std::string& name);

  std::thread remover_;
  std::string used_;
};
