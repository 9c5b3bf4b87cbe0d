#include "platform/win/edit_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// A lock file younger than this that cannot be read yet is being made by
// its writer, who takes its flock right after making it.
constexpr time_t kMakingSeconds = 2;

std::string LockNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The document's own name, links resolved: the file when it exists, else
// its folder.
std::string ResolvedDocument(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  if (realpath(FolderOfPath(path).c_str(), resolved)) {
    const std::string folder = resolved;
    return (folder == "/" ? folder : folder + "/") + LockNameOf(path);
  }
  return path;
}

std::string CleanedField(std::string text) {
  for (char& c : text)
    if (c == ',' || c == '\n' || c == '\r') c = '_';
  return text;
}

bool ProcessRuns(long long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

bool IsSameLockFile(const std::string& path, unsigned long long device, unsigned long long inode) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

// "des Benutzers <name>" for an entry of another user (empty for the
// process's own): who put what is in the way there.
std::string ForeignOwnerOf(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || st.st_uid == geteuid()) return {};
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found &&
      found->pw_name && *found->pw_name)
    return std::string(" des Benutzers ") + found->pw_name;
  return " des Benutzers " + std::to_string(st.st_uid);
}

void PauseBeforeRetry() {
  const timespec pause{0, 10 * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// The locks this process holds, so that the end of the process removes
// their files even when no object is destroyed (exit from anywhere). Never
// destroyed itself: the handler may run after the static objects are gone.
struct HeldLock {
  std::string path;
  unsigned long long device;
  unsigned long long inode;
  long long pid;
};

std::mutex& HeldMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

std::vector<HeldLock>& HeldLocks() {
  static auto* locks = new std::vector<HeldLock>;
  return *locks;
}

void RemoveHeldLockFiles() {
  std::lock_guard guard(HeldMutex());
  const long long self = getpid();
  for (const HeldLock& held : HeldLocks())
    if (held.pid == self && IsSameLockFile(held.path, held.device, held.inode))
      unlink(held.path.c_str());
  HeldLocks().clear();
}

void Remember(const HeldLock& held) {
  static const bool registered = std::atexit(RemoveHeldLockFiles) == 0;
  (void)registered;
  std::lock_guard guard(HeldMutex());
  HeldLocks().push_back(held);
}

void Forget(const std::string& path, unsigned long long device, unsigned long long inode) {
  std::lock_guard guard(HeldMutex());
  std::vector<HeldLock>& locks = HeldLocks();
  for (auto it = locks.begin(); it != locks.end(); ++it) {
    if (it->path == path && it->device == device && it->inode == inode) {
      locks.erase(it);
      return;
    }
  }
}

}  // namespace

CEditLock::CEditLock(CEditLock&& other) noexcept {
  *this = std::move(other);
}

CEditLock& CEditLock::operator=(CEditLock&& other) noexcept {
  if (this == &other) return *this;
  Release();
  fd_ = std::exchange(other.fd_, -1);
  device_ = other.device_;
  inode_ = other.inode_;
  pid_ = other.pid_;
  lock_path_ = std::move(other.lock_path_);
  error_ = std::move(other.error_);
  owner_ = std::move(other.owner_);
  return *this;
}

std::string CEditLock::LockPathOf(const std::string& documentPath) {
  const auto slash = documentPath.find_last_of('/');
  if (slash == std::string::npos) return ".~lock." + documentPath + "#";
  return documentPath.substr(0, slash + 1) + ".~lock." + documentPath.substr(slash + 1) + "#";
}

std::string CEditLock::FormatLine(const CEditLockOwner& owner) {
  char when[32] = "";
  const time_t since = static_cast<time_t>(owner.since);
  tm utc{};
  if (gmtime_r(&since, &utc)) strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return CleanedField(owner.user) + "," + CleanedField(owner.host) + "," +
         std::to_string(owner.pid) + "," + when + "\n";
}

bool CEditLock::ParseLine(std::string_view line, CEditLockOwner& owner) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::string_view fields[4];
  for (int i = 0; i < 4; ++i) {
    const auto comma = line.find(',');
    if ((comma == std::string_view::npos) != (i == 3)) return false;
    fields[i] = line.substr(0, comma);
    if (i < 3) line.remove_prefix(comma + 1);
  }
  if (fields[0].empty() || fields[2].empty() || fields[2].size() > 18) return false;
  long long pid = 0;
  for (const char c : fields[2]) {
    if (c < '0' || c > '9') return false;
    pid = pid * 10 + (c - '0');
  }
  const std::string when(fields[3]);
  tm utc{};
  const char* end = strptime(when.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  if (!end || *end != '\0' || pid <= 0) return false;
  owner.user = std::string(fields[0]);
  owner.host = std::string(fields[1]);
  owner.pid = pid;
  owner.since = static_cast<long long>(timegm(&utc));
  return true;
}

CEditLockOwner CEditLock::ThisProcess() {
  CEditLockOwner owner;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
      found->pw_name && *found->pw_name) {
    owner.user = found->pw_name;
  } else if (const char* user = std::getenv("USER"); user && *user) {
    owner.user = user;
  } else {
    owner.user = std::to_string(geteuid());
  }
  char host[256] = "";
  if (gethostname(host, sizeof host - 1) == 0) owner.host = host;
  owner.pid = getpid();
  owner.since = static_cast<long long>(time(nullptr));
  return owner;
}

CEditLock::Result CEditLock::Take(const std::string& documentPath) {
  Release();
  error_.clear();
  owner_ = CEditLockOwner{};
  lock_path_ = LockPathOf(ResolvedDocument(documentPath));
  const auto fail = [this](const std::string& what, int why) {
    error_ = what + " \"" + lock_path_ + "\": " + ErrnoText(why);
    SetLastError(ErrnoToWinError(why));
    return kFailed;
  };
  const CEditLockOwner self = ThisProcess();
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd =
        open(lock_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // Someone looking whether an older lock file was left over may hold
      // the flock of the new one for a moment.
      bool locked = false;
      for (int wait = 0; wait < 200; ++wait) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
          locked = true;
          break;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
          // No flock on this file system: the host and the process in the
          // line tell whether the lock lives.
          locked = errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
          break;
        }
        PauseBeforeRetry();
      }
      struct stat st;
      const bool known = fstat(fd, &st) == 0;
      const bool ours =
          known && IsSameLockFile(lock_path_, static_cast<unsigned long long>(st.st_dev),
                                  static_cast<unsigned long long>(st.st_ino));
      if (!locked || !ours) {
        // The file made here goes again; one that replaced it stays.
        if (ours) unlink(lock_path_.c_str());
        close(fd);
        continue;
      }
      const std::string line = FormatLine(self);
      const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      const int why = errno;
      if (!written || fsync(fd) != 0) {
        unlink(lock_path_.c_str());
        close(fd);
        return fail("Die Sperrdatei kann nicht geschrieben werden:", written ? errno : why);
      }
      fd_ = fd;
      device_ = static_cast<unsigned long long>(st.st_dev);
      inode_ = static_cast<unsigned long long>(st.st_ino);
      pid_ = getpid();
      owner_ = self;
      Remember({lock_path_, device_, inode_, pid_});
      return kTaken;
    }
    if (errno != EEXIST) return fail("Die Sperrdatei kann nicht angelegt werden:", errno);

    // A lock file is there: whose, and does its holder still live?
    // Opened for writing where allowed: a network file system carries an
    // exclusive flock only on such a file.
    constexpr int kLook = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int other = open(lock_path_.c_str(), O_RDWR | kLook);
    if (other < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
      other = open(lock_path_.c_str(), O_RDONLY | kLook);
    if (other < 0) {
      if (errno == ENOENT) continue;  // released meanwhile
      if (errno == ELOOP) {
        error_ = "Die Sperrdatei \"" + lock_path_ + "\" ist ein Verweis" +
                 ForeignOwnerOf(lock_path_) + " auf eine andere Datei; ihm wird nicht gefolgt.";
        SetLastError(ERROR_ACCESS_DENIED);
        return kFailed;
      }
      return fail("Die Sperrdatei kann nicht gelesen werden:", errno);
    }
    struct stat st;
    if (fstat(other, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(other);
      error_ = "Die Sperrdatei \"" + lock_path_ + "\" ist keine gewöhnliche Datei" +
               ForeignOwnerOf(lock_path_) + ".";
      SetLastError(ERROR_ACCESS_DENIED);
      return kFailed;
    }
    char text[1024];
    ssize_t length = read(other, text, sizeof text);
    if (length < 0) length = 0;
    std::string_view line(text, static_cast<size_t>(length));
    line = line.substr(0, line.find('\n'));
    CEditLockOwner holder;
    const bool named = ParseLine(line, holder);
    const bool making = st.st_mtime + kMakingSeconds > time(nullptr);
    const bool gone = named && holder.host == self.host && !ProcessRuns(holder.pid);
    bool stale = false;
    if (flock(other, LOCK_EX | LOCK_NB) == 0)
      stale = named || !making;
    else
      stale = gone;
    if (!stale) {
      close(other);
      if (named) owner_ = holder;
      SetLastError(ERROR_SHARING_VIOLATION);
      return kHeldByOther;
    }
    // Left over: removed while its flock is held here, and only when the
    // name still holds the file that was looked at.
    if (IsSameLockFile(lock_path_, static_cast<unsigned long long>(st.st_dev),
                       static_cast<unsigned long long>(st.st_ino)) &&
        unlink(lock_path_.c_str()) != 0 && errno != ENOENT) {
      const int why = errno;
      close(other);
      const std::string foreign = ForeignOwnerOf(lock_path_);
      if (!foreign.empty() && (why == EPERM || why == EACCES)) {
        // A sticky folder keeps another user's file: it is not this
        // program's to remove, and the lock cannot be taken beside it.
        error_ = "An der Stelle der Sperrdatei \"" + lock_path_ + "\" steht eine Datei" + foreign +
                 ", die in diesem Ordner nicht entfernt werden darf.";
        SetLastError(ErrnoToWinError(why));
        return kFailed;
      }
      return fail("Die verwaiste Sperrdatei kann nicht entfernt werden:", why);
    }
    close(other);
  }
  error_ = "Die Sperrdatei \"" + lock_path_ + "\" wird ständig neu angelegt.";
  SetLastError(ERROR_BUSY);
  return kFailed;
}

void CEditLock::Release() {
  if (fd_ < 0) return;
  Forget(lock_path_, device_, inode_);
  // The name goes while the flock is still held, so that nobody takes a
  // lock that is about to be removed. A child made by fork leaves the file
  // to its parent.
  if (pid_ == getpid() && IsSameLockFile(lock_path_, device_, inode_)) unlink(lock_path_.c_str());
  close(fd_);
  fd_ = -1;
}

bool CEditLock::IsIntact() const {
  return fd_ >= 0 && IsSameLockFile(lock_path_, device_, inode_);
}
