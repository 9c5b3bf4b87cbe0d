// The lock file that tells other programs that a document is being edited,
// kept as office programs keep one: beside the document "name" the hidden
// file ".~lock.name#" with one line
//
//     user,host,pid,time
//
// (the login name, the host name, the process id and the time the lock was
// taken, in UTC as "YYYY-MM-DDTHH:MM:SSZ"; a comma or line end in a name is
// written as "_"), ended by a line feed.
//
// The file is made exclusively and never through a link (O_EXCL |
// O_NOFOLLOW), and the process that made it holds an advisory lock (flock)
// on it for as long as it keeps the lock, which network file systems carry
// too. A lock file whose flock can be taken, or (where the file system has
// no flock) that names this host and a process that no longer runs, was
// left by a program that ended without removing it (killed, crashed) and is
// taken over. A link or anything but a plain file at the name is never
// followed, written or removed: the lock is then not taken.
//
// The lock file goes when the lock is released, when the object goes and
// at the end of the process (a child made by fork leaves its parent's locks
// alone). Failures come back as kFailed with the last error and a German
// text.
#pragma once

#include <string>
#include <string_view>

struct CEditLockOwner {
  std::string user;
  std::string host;
  long long pid = 0;
  long long since = 0;  // seconds since 1970, UTC
};

class CEditLock {
 public:
  enum Result { kTaken, kHeldByOther, kFailed };

  CEditLock() = default;
  ~CEditLock() { Release(); }
  CEditLock(CEditLock&& other) noexcept;
  CEditLock& operator=(CEditLock&& other) noexcept;
  CEditLock(const CEditLock&) = delete;
  CEditLock& operator=(const CEditLock&) = delete;

  // Takes the lock of the document at path (which need not exist yet; a
  // link to it is resolved, so that every name of one file has one lock).
  // A lock held before is released first. Never waits for another holder.
  Result Take(const std::string& documentPath);
  // Removes the lock file, when it is still the one this lock made, and
  // lets go of it.
  void Release();
  bool IsHeld() const { return fd_ >= 0; }
  // Whether the lock file still stands under its name as it was made (not
  // removed or replaced by someone else meanwhile).
  bool IsIntact() const;

  // After kTaken this process; after kHeldByOther the holder as its lock
  // file names it (empty fields when its line cannot be read).
  const CEditLockOwner& Owner() const { return owner_; }
  // After kFailed: why (German).
  const std::string& Error() const { return error_; }
  // The lock file of the last Take.
  const std::string& LockPath() const { return lock_path_; }

  // ".~lock.name#" beside the document, as given (not resolved).
  static std::string LockPathOf(const std::string& documentPath);
  static std::string FormatLine(const CEditLockOwner& owner);
  // The fields of a line as FormatLine writes it (the line end optional);
  // false for anything else.
  static bool ParseLine(std::string_view line, CEditLockOwner& owner);
  // What this process writes: its user, host and id, and now.
  static CEditLockOwner ThisProcess();

 private:
  int fd_ = -1;
  unsigned long long device_ = 0;
  unsigned long long inode_ = 0;
  long long pid_ = 0;  // the process that took it
  std::string lock_path_;
  std::string error_;
  CEditLockOwner owner_;
};
