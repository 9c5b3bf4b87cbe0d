// The one copy of a file's content (CopyFileSafely): through the safe
// writer (a temporary file beside the target, synced, then renamed), its
// length checked against the source's, with the source's permission bits
// and times. Nothing half-written ever stands under the target's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/safe_file.h"

struct CFileCopyOptions {
  // Over a file of that name (the safe writer's rename), or only where
  // nothing stands there, not even a link (then EEXIST, and nothing is
  // touched).
  bool replace = true;
  // What a replacing copy does with a link at the target's name: write
  // through it (where the link rule allows), or replace the link itself.
  CSafeFileWriter::LinkAtName link_at_target = CSafeFileWriter::LinkAtName::kFollow;
  // Told the bytes done and the total before the first piece and after
  // each; false cancels the copy (ECANCELED, nothing is left).
  std::function<bool(std::int64_t done, std::int64_t total)> progress;
};

// Copies the regular file to the target. A link at the source is followed
// only where the link rule lets this user follow it (never another user's
// link in a folder that others may change); a fifo, device or folder there
// is refused without waiting on it. A source that changes while it is read
// gives no copy. 0 on success, else the errno value of the failure; the
// reason (German) in *error when given. The target's folder must exist.
int CopyFileSafely(const std::string& source, const std::string& target,
                   const CFileCopyOptions& options = {}, std::string* error = nullptr);

// The same copy into a file already open for writing (a copy made new
// beside its original, say): the content written at its current offset,
// checked complete and synced. 0 or the errno value, as above.
int CopyFileSafelyInto(const std::string& source, int target_fd, std::string* error = nullptr);
