// The desktop's trash (the freedesktop.org trash layout): a file is moved
// into the user's home trash, $XDG_DATA_HOME/Trash (default
// ~/.local/share/Trash), below "files", and a record of where it came from
// and when is written beside it below "info" as "<name>.trashinfo", so that
// the desktop's file manager lists it and can put it back.
#pragma once

#include <string>

#include "platform/win/win_types.h"

// The home trash folder (without a trailing slash; need not exist yet).
std::string GetTrashFolder();

// Moves the file into the home trash. The name it gets in the trash is its
// own, or "name (2).ext", "name (3).ext", ... when that is taken; the info
// record is made first and exclusively, so two moves never share a name.
// A file on another file system is copied into the trash, the copy synced,
// and only then is the original removed. FALSE, with the last error
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_NOT_SUPPORTED for
// anything but a file or a link, ERROR_DISK_FULL, ...), when the file could
// not be moved; then it stays where it was and the trash holds nothing of it.
// *trashedAs (when given) receives the path of the file in the trash.
BOOL MoveFileToTrash(const std::string& path, std::string* trashedAs = nullptr);

// The value of a record's "Path=" line: the absolute path with every byte
// that is not a letter, digit, "/", "-", "_", "." or "~" written as "%XX".
std::string TrashInfoPathValue(const std::string& absolutePath);
