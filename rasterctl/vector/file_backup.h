// The backup of a file that is about to be replaced: KeepBackupOf keeps the
// file's present content under the same name with another extension
// (".~km", ".~tx", ".~fm"), replacing an older backup. The file itself is
// left in place, so that it is never missing while its successor is
// written and renamed over it.
#pragma once

#include <string>

// The backup name: the file name with its extension replaced.
std::string BackupFileName(const std::string& file_name, const std::string& extension);
// True when there is no file or its backup was made; false when an older
// backup cannot be removed or the copy fails.
bool KeepBackupOf(const std::string& file_name, const std::string& extension);
