// One root of the key store and its file: keeps the tree read from the
// file, notices when another process replaced the file, and carries out
// changes under the root's lock file. Not thread-safe by itself: the
// registry calls hold one mutex around every use.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/registry/key_tree.h"
#include "platform/win/win_types.h"

class CFileLock;

class CRootStore {
 public:
  explicit CRootStore(std::string stem);
  ~CRootStore();
  CRootStore(const CRootStore&) = delete;
  CRootStore& operator=(const CRootStore&) = delete;

  // Forgets the tree and points at "<folder>/<stem>.txt" (empty folder:
  // none is known; the root then reads as empty and refuses changes).
  void SetFolder(const std::string& folder);
  const std::string& FilePath() const { return path_; }

  // Brings the tree up to date with the file. A file that is damaged is
  // moved aside (see the class comment in the .cpp) and the tree starts
  // empty. ERROR_READ_FAULT when the file exists but cannot be read.
  LONG Refresh();
  const RegKey& Tree() const { return tree_; }

  // A change: run on a copy of the current tree (read again under the
  // lock); it returns an error code and sets *changed when it altered the
  // copy. Only then is the file written, and only when that worked does
  // the copy become the tree. ERROR_WRITE_FAULT when the folder, the lock
  // or the file cannot be written.
  using ChangeFn = std::function<LONG(RegKey& tree, bool* changed)>;
  LONG Change(const ChangeFn& change);

  // A batch of changes: from the first change inside it the root's lock
  // is held, each change goes to the tree at once, and the file is written
  // once, when the outermost batch ends. Many values (a first start, the
  // workspace layout) then cost one write instead of one each. When that
  // write fails the tree is read again from the file (the batch's changes
  // are gone) and EndBatch gives ERROR_WRITE_FAULT.
  void BeginBatch() { ++batch_depth_; }
  LONG EndBatch();

 private:
  struct FileId {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtime_sec = 0;
    long mtime_nsec = 0;
  };

  LONG Refresh(bool locked);
  static FileId IdOf(const struct stat& st);
  bool MoveDamagedAside();
  void KeepFile(int fd, const FileId& id);
  void ForgetFile();
  void ReportWriteFailure(const std::string& why);

  std::string stem_;
  std::string folder_;
  std::string path_;
  std::string lock_path_;
  RegKey tree_;
  bool known_ = false;  // tree_ matches id_
  FileId id_;
  // The file last read stays open: its inode cannot be reused by another
  // file while we hold it, so an equal identity really is the same file.
  int fd_ = -1;
  // A damaged file that could not be moved aside: reads see an empty tree,
  // changes first try again to move it (and fail when that fails).
  bool damaged_in_place_ = false;
  std::string damage_reason_;
  bool write_failure_reported_ = false;
  int batch_depth_ = 0;
  std::unique_ptr<CFileLock> batch_lock_;  // held while a batch has changes
  bool batch_dirty_ = false;

  LONG LockForChange(CFileLock& lock);
  LONG WriteTree(const RegKey& tree);
};
