#include "platform/win/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/win/win_error.h"

namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return what + " \"" + path + "\": " + ErrnoText(errno);
}

// The file a write of path replaces: the links at its end followed one by
// one, each only where the link rule lets the writer follow it. False (with
// the reason, German) for a link that is refused or that cannot be read.
bool ResolveWriteTarget(const std::string& path, std::string& target, std::string& error) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    // The link is looked at and read through one handle, so that what was
    // judged is what is followed.
    const int fd = open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      target = current;  // nothing there yet, or the folder fails later
      return true;
    }
    struct stat st;
    if (fstatat(fd, "", &st, AT_EMPTY_PATH) != 0 || !S_ISLNK(st.st_mode)) {
      close(fd);
      target = current;
      return true;
    }
    const std::string folder = FolderOfPath(current);
    struct stat folder_st;
    if (stat(folder.c_str(), &folder_st) != 0 ||
        !MayFollowLink(st.st_uid, folder_st.st_mode, geteuid())) {
      close(fd);
      error = "Die Datei \"" + current +
              "\" ist ein Verweis eines anderen Benutzers in einem Ordner, in den auch andere "
              "schreiben dürfen; ihm wird nicht gefolgt.";
      errno = EACCES;
      return false;
    }
    char buffer[PATH_MAX];
    const ssize_t length = readlinkat(fd, "", buffer, sizeof buffer);
    const int why = errno;
    close(fd);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
      errno = length < 0 ? why : ENAMETOOLONG;
      error = Reason("Der Verweis kann nicht gelesen werden:", current);
      return false;
    }
    const std::string link(buffer, static_cast<size_t>(length));
    current = link.front() == '/' ? link : (folder == "/" ? "/" : folder + "/") + link;
  }
  errno = ELOOP;
  error = Reason("Kann nicht geschrieben werden:", path);
  return false;
}

// The names of the temporaries of a file: "." + its name + ".tmp" and 12
// hexadecimal digits, beside it.
std::string TempStem(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Room for "." and ".tmp" + 12 characters within a 255-byte name.
  if (name.size() > 238) name.resize(238);
  return FolderOfPath(path) + "/." + name + ".tmp";
}

// A fresh name of that kind (not yet looked at).
std::string TempName(const std::string& stem) {
  static std::atomic<unsigned> counter{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const unsigned long long mix = (static_cast<unsigned long long>(ts.tv_nsec) << 20) ^
                                 (static_cast<unsigned long long>(getpid()) << 8) ^
                                 counter.fetch_add(1, std::memory_order_relaxed);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%012llx", mix & 0xFFFFFFFFFFFFull);
  return stem + suffix;
}

// Creates the temporary file beside the target. O_EXCL with mode 0644 lets
// the kernel apply the umask (reading the umask would mean changing it,
// which races with other threads creating files).
int CreateTempBeside(const std::string& path, std::string& temp_path) {
  const std::string stem = TempStem(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = TempName(stem);
    const int fd =
        open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Held until the temporary is renamed or removed: a later writer
      // takes only unheld temporaries for leftovers.
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  return -1;
}

// The name through which a file without a name is linked: its descriptor
// in /proc, which only this process can follow.
std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Whether an unnamed file can be given a name later (through /proc).
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The temporary as a file without a name in the target's folder, where
// the file system has them: a writer killed before the commit then leaves
// nothing behind. -1 where it has none (the caller then makes a named
// one, which fails with the reason where the folder refuses files).
int CreateUnnamedBeside(const std::string& path) {
#ifdef O_TMPFILE
  if (!CanNameUnnamedFiles()) return -1;
  const int fd = open(FolderOfPath(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);  // held once it has a name, as a named one
  return fd;
#else
  (void)path;
  return -1;
#endif
}

// Gives the unnamed file the name, which a link takes only where it is
// free. False with errno (EEXIST when the name is taken).
bool NameUnnamedFile(int fd, const std::string& name) {
  return linkat(AT_FDCWD, DescriptorPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
         0;
}

// Gives the unnamed file a fresh temporary name beside the target, named.
// False with errno.
bool NameUnnamedFileBeside(int fd, const std::string& target, std::string& named) {
  const std::string stem = TempStem(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    named = TempName(stem);
    if (NameUnnamedFile(fd, named)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Whether this process writes the file for the first time. Its leftovers
// are removed then; later writes make no named temporaries that could be
// left. Past a few thousand files it starts afresh (they are looked at
// once more).
bool FirstWriteInProcess(const std::string& target) {
  static std::mutex guard;
  static std::unordered_set<std::string> written;
  const std::lock_guard<std::mutex> hold(guard);
  if (written.size() >= 4096) written.clear();
  return written.insert(target).second;
}

// A file is a leftover of a killed writer when it is a plain file of this
// user with one name, a little older than now (a writer locks its file
// right after making it) and no process holds its lock. Such a file is
// removed; true then.
bool RemoveIfStale(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1 &&
      st.st_mtime + 2 <= time(nullptr) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Still the same file under the name: only then it goes.
    struct stat now;
    if (lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
      removed = unlink(path.c_str()) == 0;
  }
  close(fd);
  return removed;
}

// "stem.N.ext" of "stem.ext" (the extension after the last dot of the name).
std::string NumberedName(const std::string& path, int n) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const std::string number = "." + std::to_string(n);
  if (dot == std::string::npos || dot <= name_start) return path + number;
  return path.substr(0, dot) + number + path.substr(dot);
}

}  // namespace

std::string FileKindText(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "eine Datei";
    case S_IFDIR:
      return "ein Ordner";
    case S_IFIFO:
      return "eine benannte Pipe (FIFO)";
    case S_IFCHR:
    case S_IFBLK:
      return "eine Gerätedatei";
    case S_IFSOCK:
      return "ein Socket";
    case S_IFLNK:
      return "ein Verweis";
    default:
      return "etwas Unbekanntes";
  }
}

int OpenRegularFileToRead(const std::string& path, LinkToRead links, std::string* error) {
  std::string target = path;
  if (links == LinkToRead::kByLinkRule) {
    std::string refusal;
    if (!ResolveWriteTarget(path, target, refusal)) {
      const int why = errno;
      if (error) *error = refusal;
      SetLastError(ErrnoToWinError(why));
      errno = why;
      return -1;
    }
  }
  // Never blocks in the open (a fifo without a writer, a device); the
  // target of a judged link is opened without following another one.
  const int no_follow = links == LinkToRead::kByLinkRule ? O_NOFOLLOW : 0;
  const int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | no_follow);
  if (fd < 0) {
    const int why = errno == ELOOP && no_follow ? EACCES : errno;
    if (error) {
      errno = why;
      *error = Reason("Kann nicht geöffnet werden:", path);
    }
    SetLastError(ErrnoToWinError(why));
    errno = why;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    close(fd);
    if (error)
      *error = "Unter \"" + path + "\" steht " + FileKindText(st.st_mode) +
               ", keine Datei; sie wird nicht gelesen.";
    SetLastError(ErrnoToWinError(why));
    errno = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool MayFollowLink(unsigned link_owner, unsigned folder_mode, unsigned writer) {
  if (link_owner == writer) return true;
  // A folder that only its owner may change holds only links its owner let
  // stand there; a sticky folder or one that others may write to can hold
  // anybody's.
  return (folder_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) == 0;
}

CSafeFileWriter::~CSafeFileWriter() {
  Abort();
}

bool CSafeFileWriter::Fail(const std::string& what) {
  const int why = errno;
  error_ = what;
  Abort();
  errno = why;
  return false;
}

bool CSafeFileWriter::Open(const std::string& path, LinkAtName link) {
  Abort();
  IgnoreFileSizeLimitSignal();
  error_.clear();
  path_ = path;
  std::string refusal;
  if (link == LinkAtName::kReplace) {
    target_ = path;
  } else if (!ResolveWriteTarget(path, target_, refusal)) {
    const int why = errno;
    target_.clear();
    error_ = refusal;
    errno = why;
    SetLastError(ErrnoToWinError(why));
    return false;
  }
  struct stat st;
  // What a replaced name held is looked at without following it.
  const bool exists = (link == LinkAtName::kReplace ? lstat(target_.c_str(), &st)
                                                    : stat(target_.c_str(), &st)) == 0 &&
                      !S_ISLNK(st.st_mode);
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Fail(Reason("Kann nicht geschrieben werden:", path));
  }
  written_ = started_ = synced_ = 0;
  // The leftovers of killed writes go before a named temporary joins them,
  // and at the first write of the file in this process: an unnamed one
  // leaves none, and a folder of thousands of files is not read at every
  // write.
  fd_ = CreateUnnamedBeside(target_);
  unnamed_ = fd_ >= 0;
  if (!unnamed_ || FirstWriteInProcess(target_)) RemoveStaleTemporaries(target_);
  if (!unnamed_) fd_ = CreateTempBeside(target_, temp_path_);
  if (fd_ < 0) {
    const std::string why = Reason("Keine temporäre Datei neben", path);
    temp_path_.clear();
    return Fail(why);
  }
  if (exists) {
    // The replacement keeps the old file's permissions and, where allowed,
    // its owner.
    fchmod(fd_, st.st_mode & 07777);
    if (st.st_uid != geteuid() || st.st_gid != getegid()) {
      if (fchown(fd_, st.st_uid, st.st_gid) == 0) fchmod(fd_, st.st_mode & 07777);
    }
  }
  return true;
}

bool CSafeFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "Datei nicht geöffnet";
    return false;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, std::min(size, kWritebackStep));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Reason("Fehler beim Schreiben von", path_));
    }
    p += n;
    size -= static_cast<size_t>(n);
    written_ += static_cast<size_t>(n);
#ifdef __linux__
    // The disk starts on every few megabytes as they come, so that the
    // flush of Commit waits only for the last of them.
    if (written_ - started_ >= kWritebackStep) {
      sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
#endif
  }
  return true;
}

bool CSafeFileWriter::Sync() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "Datei nicht geöffnet";
    return false;
  }
  if (fsync(fd_) != 0) return Fail(Reason("Fehler beim Sichern von", path_));
  synced_ = written_;
  return true;
}

bool CSafeFileWriter::PendingState(long long& size, long long& modified_ns) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  size = static_cast<long long>(st.st_size);
  modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000ll + st.st_mtim.tv_nsec;
  return true;
}

bool CSafeFileWriter::PendingState(CFileState& state) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  state = FileStateOfStat(st);
  return true;
}

bool CSafeFileWriter::SyncBeforeCommit() {
  if (fd_ < 0) {
    if (error_.empty()) error_ = "Datei nicht geöffnet";
    return false;
  }
  // Synced already when nothing was written since Sync.
  if (synced_ == written_ && written_ > 0) return true;
  return Sync();
}

bool CSafeFileWriter::CloseAfterCommit() {
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    error_ = Reason("Fehler beim Schließen von", path_);
    return false;
  }
  // Make the rename itself durable.
  const int dir = open(FolderOfPath(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool CSafeFileWriter::Commit() {
  if (!SyncBeforeCommit()) return false;
  // An unnamed temporary gets a name beside the target first: there is no
  // replacing a name by a file without one.
  if (unnamed_) {
    if (!NameUnnamedFileBeside(fd_, target_, temp_path_)) {
      temp_path_.clear();
      return Fail(Reason("Kann nicht ersetzt werden:", path_));
    }
    unnamed_ = false;
  }
  // Renamed while still open (and locked), so that no other writer takes
  // it for a leftover in between.
  if (rename(temp_path_.c_str(), target_.c_str()) != 0)
    return Fail(Reason("Kann nicht ersetzt werden:", path_));
  temp_path_.clear();
  return CloseAfterCommit();
}

bool CSafeFileWriter::CommitNew() {
  if (!SyncBeforeCommit()) return false;
  bool placed = false;
  if (unnamed_) {
    // Its one name is the target's.
    placed = NameUnnamedFile(fd_, target_);
    unnamed_ = !placed;
  } else {
    // Renamed only where the name is free; a file system without that
    // kind of rename gets a second name of the temporary, which fails as
    // well where anything stands.
    placed =
        renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0;
    if (placed) {
      temp_path_.clear();
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      placed = link(temp_path_.c_str(), target_.c_str()) == 0;
    }
  }
  if (!placed) {
    const int why = errno;
    if (why == EEXIST) {
      Fail("Die Datei \"" + path_ + "\" besteht bereits und wird nicht ersetzt.");
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    errno = why;
    return Fail(Reason("Kann nicht angelegt werden:", path_));
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  return CloseAfterCommit();
}

void CSafeFileWriter::Abort() {
  // An unnamed temporary goes with its descriptor.
  unnamed_ = false;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  CSafeFileWriter writer;
  const bool ok = writer.Open(path) && writer.Write(data) && writer.Commit();
  if (!ok && error) *error = writer.Error();
  return ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, CFileState& written,
                         std::string* error) {
  CSafeFileWriter writer;
  // The state is taken once the data is on the disk: the rename that
  // follows changes neither the inode nor the time of change.
  bool ok = writer.Open(path) && writer.Write(data) && writer.Sync();
  CFileState state;
  if (ok && !writer.PendingState(state)) {
    writer.Abort();
    if (error) *error = "Der Zustand der Datei \"" + path + "\" ist nicht bekannt.";
    return false;
  }
  ok = ok && writer.Commit();
  if (!ok) {
    if (error) *error = writer.Error();
    return false;
  }
  written = state;
  return true;
}

bool WriteNewFileAtomically(const std::string& path, std::string_view data, std::string* error) {
  CSafeFileWriter writer;
  const bool ok = writer.Open(path, CSafeFileWriter::LinkAtName::kReplace) && writer.Write(data) &&
                  writer.CommitNew();
  if (!ok && error) *error = writer.Error();
  return ok;
}

int OpenFileForAppend(const std::string& path, std::string* error) {
  IgnoreFileSizeLimitSignal();
  std::string target, refusal;
  if (!ResolveWriteTarget(path, target, refusal)) {
    SetLastError(ErrnoToWinError(errno));
    if (error) *error = refusal;
    return -1;
  }
  // The name was looked at without following it: should a link stand
  // there now, the open fails instead of following it.
  int fd = open(target.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = open(target.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrnoToWinError(errno));
    if (error) *error = Reason("Kann nicht geöffnet werden:", path);
  }
  return fd;
}

int CreateFileBeside(const std::string& wanted, std::string* used, std::string* error,
                     unsigned mode) {
  for (int n = 0; n < 1000; ++n) {
    const std::string name = n == 0 ? wanted : NumberedName(wanted, n);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
    if (fd < 0 && errno == EEXIST) {
      if (RemoveIfStale(name))
        fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
      else
        errno = EEXIST;
    }
    if (fd >= 0) {
      flock(fd, LOCK_EX | LOCK_NB);
      if (used) *used = name;
      return fd;
    }
    if (errno != EEXIST) {
      if (error) *error = Reason("Kann nicht angelegt werden:", name);
      SetLastError(ErrnoToWinError(errno));
      return -1;
    }
  }
  errno = EEXIST;
  if (error) *error = Reason("Kann nicht angelegt werden:", wanted);
  SetLastError(ErrnoToWinError(errno));
  return -1;
}

namespace {

// The entries of folder whose names match, each removed when it is stale
// (RemoveIfStale): how many went. The names are gathered first, so that
// the listing is not read while it changes.
int RemoveStaleEntries(const std::string& folder,
                       const std::function<bool(std::string_view)>& matches) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> candidates;
  while (const dirent* entry = readdir(dir))
    if (matches(entry->d_name)) candidates.emplace_back(entry->d_name);
  closedir(dir);
  int removed = 0;
  for (const std::string& candidate : candidates)
    if (RemoveIfStale(folder + "/" + candidate)) ++removed;
  return removed;
}

}  // namespace

int RemoveStaleFilesBeside(const std::string& wanted) {
  const std::string folder = FolderOfPath(wanted);
  const auto slash = wanted.find_last_of('/');
  const std::string name = slash == std::string::npos ? wanted : wanted.substr(slash + 1);
  // "stem.N.ext" for "stem.ext": the part before the number and the part
  // after it.
  const auto dot = name.find_last_of('.');
  const bool has_extension = dot != std::string::npos && dot > 0;
  const std::string head = (has_extension ? name.substr(0, dot) : name) + ".";
  const std::string tail = has_extension ? name.substr(dot) : std::string();
  return RemoveStaleEntries(folder, [&](std::string_view entry_name) {
    if (entry_name == name) return true;
    if (entry_name.size() <= head.size() + tail.size() || !entry_name.starts_with(head) ||
        !entry_name.ends_with(tail))
      return false;
    const std::string_view number =
        entry_name.substr(head.size(), entry_name.size() - head.size() - tail.size());
    return number.size() <= 3 && number[0] != '0' &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  });
}

int RemoveStaleTemporaries(const std::string& path) {
  const auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 238) name.resize(238);
  const std::string prefix = "." + name + ".tmp";
  return RemoveStaleEntries(FolderOfPath(path), [&](std::string_view entry_name) {
    return entry_name.size() == prefix.size() + 12 && entry_name.starts_with(prefix);
  });
}

int RemoveStaleTemporariesIn(const std::string& folder, std::string_view name_suffix) {
  const auto is_hex = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  };
  return RemoveStaleEntries(folder, [&](std::string_view name) {
    // ".<file>.tmp" and 12 hexadecimal digits.
    if (name[0] != '.' || name.size() < 1 + name_suffix.size() + 4 + 12) return false;
    const std::string_view head = name.substr(0, name.size() - 12);
    return is_hex(name.substr(name.size() - 12)) && head.ends_with(".tmp") &&
           head.substr(0, head.size() - 4).ends_with(name_suffix);
  });
}

bool CFileWriteLock::Lock(const std::string& path, int timeout_ms) {
  Unlock();
  error_.clear();
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    // Opened for writing where it may be: an exclusive lock on a network
    // file system (NFS) needs a descriptor open for writing.
    bool readOnly = false;
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EISDIR || errno == EROFS)) {
      readOnly = true;
      fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
      error_ = Reason("Kann nicht geöffnet werden:", path);
      SetLastError(ErrnoToWinError(errno));
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // Still the file under the name? A writer that replaced it has
      // renamed a new one over it meanwhile.
      struct stat held, now;
      if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
          held.st_ino == now.st_ino) {
        fd_ = fd;
        return true;
      }
      close(fd);
      continue;
    }
    const int why = errno;
    close(fd);
    if (why != EWOULDBLOCK && why != EINTR) {
      // A file system without locks, or one that locks only what is open
      // for writing: the write goes on unguarded.
      if (why == ENOLCK || why == EOPNOTSUPP || (readOnly && why == EBADF)) return true;
      errno = why;
      error_ = Reason("Kann nicht gesperrt werden:", path);
      SetLastError(ErrnoToWinError(why));
      return false;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long waited =
        (now.tv_sec - start.tv_sec) * 1000ll + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= timeout_ms) {
      error_ = "Die Datei \"" + path + "\" wird gerade von einem anderen Programm geschrieben.";
      SetLastError(ERROR_SHARING_VIOLATION);
      return false;
    }
    const timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

void CFileWriteLock::Unlock() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void IgnoreFileSizeLimitSignal() {
  // Only the default (ending the process) is replaced: a handler of the
  // host stays.
  struct sigaction current {};
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
      !(current.sa_flags & SA_SIGINFO))
    std::signal(SIGXFSZ, SIG_IGN);
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string* error) {
  CFileState state;
  return ReadFileWithState(path, out, state, error);
}

std::string FolderOfPath(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
