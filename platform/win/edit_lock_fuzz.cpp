// Fuzz entry of the edit lock's reading of another program's lock file (on
// a share, written by whatever program took the lock): the input is the
// lock file of a document in a folder of its own. Its line is parsed, and
// a line that parses is written again and reads back the same; then the
// lock is taken as a user's program takes it. Nobody holds the file, so a
// lock file that names its holder is taken over, and one that does not is
// still being made (its time is set ahead, whatever the load) and is left
// alone.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/win/common_test_support.h"
#include "platform/win/edit_lock.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CEditLockOwner owner;
  if (CEditLock::ParseLine(text, owner)) {
    FuzzCheck(!owner.user.empty() && owner.pid > 0);
    const std::string line = CEditLock::FormatLine(owner);
    FuzzCheck(!line.empty() && line.back() == '\n');
    FuzzCheck(line.find('\n') == line.size() - 1);
    // Every time strftime can write (years 0 to 9999) reads back.
    if (owner.since >= -62167219200LL && owner.since <= 253402300799LL) {
      CEditLockOwner back;
      FuzzCheck(CEditLock::ParseLine(line, back));
      FuzzCheck(back.pid == owner.pid && back.since == owner.since);
      FuzzCheck(CEditLock::FormatLine(back) == line);
    }
  }

  static test_support::CTempFolder folder("edit-lock-fuzz");
  if (!folder.IsValid()) return 0;
  const std::string document = folder.File("plan.tif");
  const std::string lock_file = CEditLock::LockPathOf(document);
  if (!test_support::WriteBinaryFile(lock_file, data, size)) return 0;
  const timespec ahead[2] = {{time(nullptr) + 3600, 0}, {time(nullptr) + 3600, 0}};
  if (utimensat(AT_FDCWD, lock_file.c_str(), ahead, 0) != 0) return 0;
  // What Take reads of the file: its first line within the first 1024 bytes.
  std::string_view first = text.substr(0, 1024);
  first = first.substr(0, first.find('\n'));
  CEditLockOwner named;
  const bool names_holder = CEditLock::ParseLine(first, named);
  CEditLock lock;
  const CEditLock::Result result = lock.Take(document);
  FuzzCheck(result == (names_holder ? CEditLock::kTaken : CEditLock::kHeldByOther));
  if (result == CEditLock::kTaken) {
    FuzzCheck(lock.IsHeld() && lock.IsIntact());
    lock.Release();
    FuzzCheck(!std::filesystem::exists(lock_file));
  } else {
    FuzzCheck(lock.Owner().user.empty() && lock.Owner().pid == 0);
    std::error_code ec;
    std::filesystem::remove(lock_file, ec);
  }
  return 0;
}
