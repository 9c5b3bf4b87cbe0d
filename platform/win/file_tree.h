// Deleting a file or a whole folder tree (DeleteFileTree): links are never
// followed (a link goes as a link, and the deletion never descends through
// one), a file without its owner's write permission is deleted only after
// the caller's question allowed it, and what the caller keeps stays with
// the folders that hold it.
#pragma once

#include <functional>
#include <string>

// The answer to the question before a read-only file goes.
enum class ReadOnlyChoice { kDelete, kKeep, kCancel };

struct CTreeDeletion {
  // Asked for each file (never a link or folder) without its owner's write
  // permission; on kDelete the file first gets that permission. Null
  // deletes such files without asking.
  std::function<ReadOnlyChoice(const std::string& path)> readOnly;
  // True for a path that stays where it is, with what lies below it; its
  // folders then stay too. Null keeps nothing.
  std::function<bool(const std::string& path)> keep;

  // Set when a file stayed (declined, or its permission could not be
  // changed) or at a cancel; the folders above it stay without an error.
  // A caller may set it beforehand to treat folders so from the start.
  bool skipped = false;
  bool cancelled = false;
  // The errno value of the failure that ended the deletion (0 without).
  int error = 0;
};

// Deletes the file, link or folder tree at the path (a trailing "/" is
// ignored). False when a step failed (the errno value in deletion.error;
// a path that is not there is such a failure) or at a cancel (what was
// deleted before stays deleted).
bool DeleteFileTree(const std::string& path, CTreeDeletion& deletion);
