// Reading and writing one root's file.
//
// Readers need no lock: the file is only ever replaced by a rename, so an
// open file is always complete. Before each use the path is looked at; when
// its identity (device, inode, size, modification time) differs from the
// file read last, it is read again. Writers take an exclusive flock on
// "<stem>.lock", read the file again if needed, change a copy of the tree,
// write it with WriteFileAtomically and only then adopt the copy.
//
// A damaged file (one that ParseStore refuses) is never overwritten: under
// the lock it is renamed to "<stem>.txt.damaged-<YYYYMMDD-HHMMSS>" (with
// "-2", "-3", ... when that name is taken), one line on stderr tells where
// it went, and the root starts empty. When it cannot be moved, the root
// reads as empty and every change fails until it can be.
#include "platform/registry/root_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/registry/registry.h"
#include "platform/registry/store_file.h"
#include "platform/win/file_move.h"
#include "platform/win/safe_file.h"

// The root's lock file, held while a change (or a batch) runs.
class CFileLock {
 public:
  CFileLock() = default;
  ~CFileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the flock
  }
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

  bool Acquire(const std::string& path, std::string* why) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      *why = "Sperrdatei \"" + path + "\" kann nicht angelegt werden: " + std::strerror(errno);
      return false;
    }
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      *why = "Sperrdatei \"" + path + "\" kann nicht gesperrt werden: " + std::strerror(errno);
      close(fd_);
      fd_ = -1;
      return false;
    }
    return true;
  }

 private:
  int fd_ = -1;
};

namespace {

bool MakeFolders(const std::string& folder, std::string* why) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  for (size_t pos = 1;; ++pos) {
    pos = folder.find('/', pos);
    const std::string part = folder.substr(0, pos);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      *why = "Ordner \"" + part + "\" kann nicht angelegt werden: " + std::strerror(errno);
      return false;
    }
    if (pos == std::string::npos) break;
  }
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = "\"" + folder + "\" ist kein Ordner";
    return false;
  }
  return true;
}

bool ReadAll(int fd, std::string* out) {
  out->clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out->append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

CRootStore::CRootStore(std::string stem) : stem_(std::move(stem)) {}

CRootStore::~CRootStore() {
  ForgetFile();
}

void CRootStore::SetFolder(const std::string& folder) {
  batch_lock_.reset();
  batch_dirty_ = false;
  ForgetFile();
  tree_ = RegKey();
  known_ = false;
  id_ = FileId();
  damaged_in_place_ = false;
  write_failure_reported_ = false;
  folder_ = folder;
  path_ = folder.empty() ? std::string() : folder + "/" + stem_ + ".txt";
  lock_path_ = folder.empty() ? std::string() : folder + "/" + stem_ + ".lock";
}

void CRootStore::KeepFile(int fd, const FileId& id) {
  if (fd_ >= 0 && fd_ != fd) close(fd_);
  fd_ = fd;
  id_ = id;
}

void CRootStore::ForgetFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

CRootStore::FileId CRootStore::IdOf(const struct stat& st) {
  FileId id;
  id.exists = true;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.size = st.st_size;
  id.mtime_sec = st.st_mtim.tv_sec;
  id.mtime_nsec = st.st_mtim.tv_nsec;
  return id;
}

LONG CRootStore::Refresh() {
  return Refresh(false);
}

LONG CRootStore::Refresh(bool locked) {
  // Inside a batch the lock is ours and the tree is ahead of the file.
  if (batch_lock_) return ERROR_SUCCESS;
  const auto same = [this](const FileId& id) {
    return known_ && id_.exists && id.dev == id_.dev && id.ino == id_.ino && id.size == id_.size &&
           id.mtime_sec == id_.mtime_sec && id.mtime_nsec == id_.mtime_nsec;
  };
  const auto absent = [this] {
    if (!known_ || id_.exists) {
      ForgetFile();
      tree_ = RegKey();
      id_ = FileId();
      known_ = true;
    }
    damaged_in_place_ = false;
    return static_cast<LONG>(ERROR_SUCCESS);
  };
  if (path_.empty()) return absent();

  // The file may be replaced between looking and opening; try again then.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st;
    if (stat(path_.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return absent();
      return ERROR_READ_FAULT;
    }
    if (same(IdOf(st))) return ERROR_SUCCESS;
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;
      return ERROR_READ_FAULT;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return ERROR_READ_FAULT;
    }
    const FileId id = IdOf(st);
    if (same(id)) {
      close(fd);
      return ERROR_SUCCESS;
    }
    std::string text;
    if (!ReadAll(fd, &text)) {
      close(fd);
      return ERROR_READ_FAULT;
    }
    RegKey parsed;
    StoreParseError error;
    if (ParseStore(text, &parsed, &error)) {
      tree_ = std::move(parsed);
      KeepFile(fd, id);
      known_ = true;
      damaged_in_place_ = false;
      return ERROR_SUCCESS;
    }
    const std::string reason = "Zeile " + std::to_string(error.line) + ": " + error.reason;
    damage_reason_ = reason;
    if (!locked) {
      // Moving the file aside must not race with a writer in another
      // process: look again under the lock.
      CFileLock lock;
      std::string why;
      if (lock.Acquire(lock_path_, &why)) {
        close(fd);
        return Refresh(true);
      }
      std::fprintf(stderr,
                   "Registrierung: Die Datei \"%s\" ist beschädigt (%s) und kann nicht "
                   "beiseitegelegt werden (%s); der Zweig bleibt leer.\n",
                   path_.c_str(), reason.c_str(), why.c_str());
      tree_ = RegKey();
      KeepFile(fd, id);
      known_ = true;
      damaged_in_place_ = true;
      return ERROR_SUCCESS;
    }
    tree_ = RegKey();
    known_ = true;
    if (MoveDamagedAside()) {
      close(fd);
      ForgetFile();
      id_ = FileId();
      damaged_in_place_ = false;
    } else {
      KeepFile(fd, id);
      damaged_in_place_ = true;
    }
    return ERROR_SUCCESS;
  }
  return ERROR_READ_FAULT;
}

bool CRootStore::MoveDamagedAside() {
  const std::string& reason = damage_reason_;
  char stamp[32];
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path_ + ".damaged-" + stamp;
  std::string target = base;
  struct stat st;
  // Only lock holders move files, so a free name stays free until renamed.
  for (int n = 2; lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
  const int moved = MoveFileSafely(path_, target);
  if (moved == 0) {
    std::fprintf(stderr,
                 "Registrierung: Die Datei \"%s\" war beschädigt (%s); sie wurde nach \"%s\" "
                 "verschoben, der Zweig beginnt leer.\n",
                 path_.c_str(), reason.c_str(), target.c_str());
    return true;
  }
  if (!damaged_in_place_) {
    std::fprintf(stderr,
                 "Registrierung: Die Datei \"%s\" ist beschädigt (%s) und kann nicht nach \"%s\" "
                 "verschoben werden (%s); der Zweig bleibt leer.\n",
                 path_.c_str(), reason.c_str(), target.c_str(), std::strerror(moved));
  }
  return false;
}

void CRootStore::ReportWriteFailure(const std::string& why) {
  if (write_failure_reported_) return;
  write_failure_reported_ = true;
  std::fprintf(stderr, "Registrierung: Änderung an \"%s\" nicht gespeichert: %s\n",
               path_.empty() ? stem_.c_str() : path_.c_str(), why.c_str());
}

LONG CRootStore::LockForChange(CFileLock& lock) {
  if (folder_.empty()) {
    ReportWriteFailure("kein Ordner für die Registrierung bekannt (HOME nicht gesetzt)");
    return ERROR_PATH_NOT_FOUND;
  }
  std::string why;
  if (!MakeFolders(folder_, &why)) {
    ReportWriteFailure(why);
    return ERROR_WRITE_FAULT;
  }
  if (!lock.Acquire(lock_path_, &why)) {
    ReportWriteFailure(why);
    return ERROR_WRITE_FAULT;
  }
  LONG rc = Refresh(true);
  if (rc != ERROR_SUCCESS) return rc;
  if (damaged_in_place_) {
    if (!MoveDamagedAside()) {
      ReportWriteFailure("die beschädigte Datei kann nicht beiseitegelegt werden");
      return ERROR_WRITE_FAULT;
    }
    ForgetFile();
    id_ = FileId();
    damaged_in_place_ = false;
  }
  return ERROR_SUCCESS;
}

LONG CRootStore::WriteTree(const RegKey& tree) {
  std::string why;
  if (!WriteFileAtomically(path_, FormatStore(tree), &why)) {
    ReportWriteFailure(why);
    return ERROR_WRITE_FAULT;
  }
  write_failure_reported_ = false;
  // Remember the identity of the file just written (we still hold the
  // lock, so it is ours).
  const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0) {
    const FileId id = IdOf(st);
    KeepFile(fd, id);
    known_ = true;
  } else {
    if (fd >= 0) close(fd);
    ForgetFile();
    known_ = false;
  }
  return ERROR_SUCCESS;
}

LONG CRootStore::Change(const ChangeFn& change) {
  if (batch_depth_ > 0) {
    if (!batch_lock_) {
      auto lock = std::make_unique<CFileLock>();
      const LONG rc = LockForChange(*lock);
      if (rc != ERROR_SUCCESS) return rc;
      batch_lock_ = std::move(lock);
    }
    RegKey next = tree_;
    bool changed = false;
    const LONG rc = change(next, &changed);
    if (rc != ERROR_SUCCESS || !changed) return rc;
    tree_ = std::move(next);
    batch_dirty_ = true;
    return ERROR_SUCCESS;
  }
  CFileLock lock;
  LONG rc = LockForChange(lock);
  if (rc != ERROR_SUCCESS) return rc;
  RegKey next = tree_;
  bool changed = false;
  rc = change(next, &changed);
  if (rc != ERROR_SUCCESS || !changed) return rc;
  rc = WriteTree(next);
  if (rc != ERROR_SUCCESS) return rc;
  tree_ = std::move(next);
  return ERROR_SUCCESS;
}

LONG CRootStore::EndBatch() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return ERROR_SUCCESS;
  LONG rc = ERROR_SUCCESS;
  if (batch_dirty_) {
    rc = WriteTree(tree_);
    if (rc != ERROR_SUCCESS) {
      // What the file holds is what counts: read it again.
      ForgetFile();
      known_ = false;
      tree_ = RegKey();
    }
  }
  batch_dirty_ = false;
  batch_lock_.reset();
  return rc;
}
