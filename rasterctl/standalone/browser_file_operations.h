// The file operations of the raster program's file browser, as the
// desktop's shell does them: delete into the desktop's trash or for good,
// rename inside the folder, move or copy into another folder. None of them
// ever replaces a file: a taken name gives the next free name beside it
// ("plan (2).tif"), claimed atomically. A copy goes to a temporary file in
// the target folder, is synced and checked against the source's size, and
// only then gets its name; a move across file systems is such a copy
// followed by the removal of the source. Long copies report their progress
// and can be cancelled (nothing is left of a cancelled copy).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Bytes done of the total; false asks the operation to stop.
using TFileProgress = std::function<bool(int64_t Done, int64_t Total)>;

struct TFileOpResult {
  bool Ok = false;
  bool Cancelled = false;
  bool Copied = false;  // a copy was made (also when a move had to copy)
  std::string Target;   // the path the file got
  std::string Error;    // German, when not Ok and not Cancelled
};

// The name in the folder that is not taken: the name itself, else
// "stem (2).ext", "stem (3).ext", ...
std::string FreeNameIn(const std::string& Folder, const std::string& Name);

// Into the desktop's trash, or (ForGood) removed; a folder only when it is
// empty.
TFileOpResult DeleteFileOrFolder(const std::string& Path, bool ForGood);

// Renames inside its folder. NewName must be a plain name (no "/", not "."
// or ".."); a taken name gives the next free one.
TFileOpResult RenameInFolder(const std::string& Path, const std::string& NewName);

// Whether a drop of the file into the folder copies: with Ctrl held, or
// when the two lie on different file systems and Shift is not held.
bool DropCopies(const std::string& Source, const std::string& TargetFolder, bool Ctrl, bool Shift);

// Moves or copies the file into the folder under its own name or the next
// free one. Moving into its own folder does nothing (not Ok, no error).
TFileOpResult MoveOrCopyIntoFolder(const std::string& Source, const std::string& TargetFolder,
                                   bool Copy, const TFileProgress& Progress = {});

// Whether the two paths lie on the same file system (false when either
// cannot be read).
bool SameFileSystem(const std::string& A, const std::string& B);

// The name in the folder: folder + "/" + name, without doubling a "/" the
// folder ends with; the name alone for an empty folder.
std::string JoinPath(const std::string& folder, const std::string& name);
