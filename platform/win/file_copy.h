// The one copy of a file's content (CopyFileSafely): through the safe
// writer (a temporary file beside the target, synced, then renamed), its
// length checked against the source's, with the source's permission bits
// and times. Nothing half-written ever stands under the target's name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CFileCopyOptions {
  // Over a file of that name (the safe writer's rename), or only where
  // nothing stands there (then EEXIST, and nothing is touched).
  bool replace = true;
  // Told the bytes done and the total before the first piece and after
  // each; false cancels the copy (ECANCELED, nothing is left).
  std::function<bool(std::int64_t done, std::int64_t total)> progress;
};

// Copies the regular file (a link is followed) to the target. 0 on
// success, else the errno value of the failure; the reason (German) in
// *error when given. The target's folder must exist.
int CopyFileSafely(const std::string& source, const std::string& target,
                   const CFileCopyOptions& options = {}, std::string* error = nullptr);
