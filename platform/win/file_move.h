// The one move of a file (MoveFileSafely), beside the one copy: within a
// file system the name moves (a rename that never replaces, or a second
// name and the first removed); across file systems the file is copied
// through CopyFileSafely (complete, synced, with its mode and times) and
// only then the source removed. Either way the file stands complete under
// one of its names at every moment, and a file at the target is never
// replaced unless the caller asks for it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct CFileMoveOptions {
  // Only where nothing stands under the target's name (EEXIST otherwise,
  // and nothing is touched), or over what stands there that is no folder
  // (its name replaced, a link there never followed).
  bool replace = false;
  // Told the bytes done and the total while a move across file systems
  // copies; false cancels it (ECANCELED, the source stays, no copy left).
  std::function<bool(std::int64_t done, std::int64_t total)> progress;
};

// Moves the file (or, within one file system, any entry: a folder or a
// link as well) from source to target. 0 on success, else the errno value
// of the failure (EEXIST for a taken target, EXDEV for a folder or link
// that would have to cross file systems) with the reason (German) in
// *error when given; the source is then where it was. The target's folder
// must exist.
int MoveFileSafely(const std::string& source, const std::string& target,
                   const CFileMoveOptions& options = {}, std::string* error = nullptr);

// A finished file put in place of what stands at the target (replacing it;
// a folder there is never replaced): MoveFileSafely with replace. 0 on
// success, else the errno value of the failure, which errno then holds too.
int PutFileInPlace(const std::string& source, const std::string& target,
                   std::string* error = nullptr);

// The hidden name beside a file under which its next state is written
// before it takes the file's place: ".plan.fmf.neu" beside "plan.fmf".
std::string WaitingFileName(const std::string& path);
// Whether a plain file of this user stands under the name itself (never
// a link, nor another user's file).
bool IsOwnPlainFile(const std::string& path);
