// Files that the system writes are never seen half-written: the data goes
// to a temporary file in the same folder, is flushed to the disk and then
// renamed over the old file. A failure at any step leaves the old file as
// it was and says why. Where the file system allows it, the temporary has
// no name until it is complete, so that a writer killed before its commit
// leaves nothing behind.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win/file_state.h"

// Replaces (or creates) the file with the data. An existing file keeps its
// permission bits (and its owner where the process may set it); a new one
// gets 0644 less the umask. A symbolic link is followed where MayFollowLink
// allows it: its target is replaced and the link stays. Another user's link
// in a shared folder is refused with a text that names it. On failure the
// reason (German) is stored in *error (when given) and the old file is
// untouched.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);
// The same, and on success the state of the file as written (what a later
// GetFileState answers until someone else writes it).
bool WriteFileAtomically(const std::string& path, std::string_view data, CFileState& written,
                         std::string* error = nullptr);
// A new file, complete before it appears, put only where nothing stands
// under the name: never over a file and never through a link. False with
// ERROR_FILE_EXISTS (and the reason) when the name is taken.
bool WriteNewFileAtomically(const std::string& path, std::string_view data,
                            std::string* error = nullptr);

// Opens an existing file for appending in place (read and write, every
// write at its end), following a link only where MayFollowLink allows it.
// -1 with the last error and the reason (German) otherwise.
int OpenFileForAppend(const std::string& path, std::string* error = nullptr);

// Whether a writer may follow a link: when the link is the writer's own, or
// when its folder can be changed by its owner alone (neither sticky nor
// writable by group or others). This is the rule the kernel keeps for links
// in shared folders; a write that renames over the link's target would
// otherwise step round it and replace a file the link's maker could not
// write.
bool MayFollowLink(unsigned link_owner, unsigned folder_mode, unsigned writer);

// A new file beside a user's file (a page copy, a log): never opened through
// a link, never an existing file of someone else. The name wanted is taken
// when it is free, or when it holds a file of this user that no process has
// open any more (the leftover of a killed writer, removed first); otherwise
// the first free name "stem.1.ext", "stem.2.ext", ... The descriptor holds
// an advisory lock for as long as it is open, which tells other writers the
// file is in use. -1 with the last error and the reason (German) when no
// name can be made; *used receives the name taken.
int CreateFileBeside(const std::string& wanted, std::string* used, std::string* error = nullptr,
                     unsigned mode = 0644);

// Removes what killed writers left under the name CreateFileBeside wants
// and under its numbered names ("stem.1.ext", ...): files of this user that
// no process holds. The number removed.
int RemoveStaleFilesBeside(const std::string& wanted);

// Removes the temporaries that killed writes of the file left beside it
// (".name.tmp..." of this user that no process holds); they are removed
// anyway at the first write of the file in a process, and at every write
// where the file system has no unnamed files. The number removed.
int RemoveStaleTemporaries(const std::string& path);
// The same for every file of the folder whose name ends in name_suffix
// (".txt": the temporaries of all text files there), for files that are
// not written again under their name.
int RemoveStaleTemporariesIn(const std::string& folder, std::string_view name_suffix);

// A write beyond the process's file size limit fails with EFBIG (reported
// as a full disk) instead of ending the program with a signal (SIGXFSZ is
// ignored unless a handler of the host is set). Called by the writers.
void IgnoreFileSizeLimitSignal();

// An advisory write lock on a file (flock, which network file systems
// carry too) for a write that changes the file in place or from what it
// read of it: a second writer waits for the first and then sees the file
// as the first left it. A file replaced meanwhile (renamed over) is locked
// anew under its name. Released when the object goes.
class CFileWriteLock {
 public:
  CFileWriteLock() = default;
  ~CFileWriteLock() { Unlock(); }
  CFileWriteLock(const CFileWriteLock&) = delete;
  CFileWriteLock& operator=(const CFileWriteLock&) = delete;

  // Waits up to timeout_ms for the lock; false (with the reason, German,
  // in Error) when another writer keeps it longer or the file cannot be
  // opened.
  bool Lock(const std::string& path, int timeout_ms = 10000);
  void Unlock();
  bool IsLocked() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// How a reader treats a link at the name it opens: followed, or followed
// only where MayFollowLink lets the reader follow it (another user's link
// in a folder that others may change is refused).
enum class LinkToRead { kFollow, kByLinkRule };
// Opens an existing file for reading without ever waiting on what stands
// under the name: only a regular file is taken, and a fifo, device,
// socket or folder there is refused with a text that names it. The
// descriptor (its reads block as usual) or -1 with errno and the reason
// (German) in *error when given.
int OpenRegularFileToRead(const std::string& path, LinkToRead links, std::string* error = nullptr);
// What a file's mode says stands under a name, in German with its article
// ("eine benannte Pipe (FIFO)", "ein Ordner", ...).
std::string FileKindText(unsigned mode);

// The folder a path lies in: "." for a bare name, "/" for a name in the
// root, else the path up to its last slash.
std::string FolderOfPath(const std::string& path);

// Reads a whole file. False (with the reason) when it cannot be opened or
// read; out is then empty.
bool ReadWholeFile(const std::string& path, std::string& out, std::string* error = nullptr);

// A streaming form of WriteFileAtomically for large outputs: write in
// pieces, then Commit. Destroying the writer without Commit removes the
// temporary file and leaves the old file alone.
class CSafeFileWriter {
 public:
  CSafeFileWriter() = default;
  ~CSafeFileWriter();
  CSafeFileWriter(const CSafeFileWriter&) = delete;
  CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

  // How Open treats a link at the name: followed (where MayFollowLink
  // allows), or replaced itself by Commit (the link goes, its target
  // stays untouched).
  enum class LinkAtName { kFollow, kReplace };
  bool Open(const std::string& path, LinkAtName link = LinkAtName::kFollow);
  bool Write(const void* data, size_t size);
  bool Write(std::string_view data) { return Write(data.data(), data.size()); }
  // Syncs what was written so far to the disk; false when that fails. The
  // size and time of change (nanoseconds since 1970) that the file will
  // have once committed are then known (PendingState).
  bool Sync();
  bool PendingState(long long& size, long long& modified_ns) const;
  bool PendingState(CFileState& state) const;
  // Flushes, syncs and renames over the target; false when any step fails.
  bool Commit();
  // As Commit, but the file is put under its name only where nothing
  // stands there; false with ERROR_FILE_EXISTS when something does (the
  // temporary goes, nothing else is touched).
  bool CommitNew();
  void Abort();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  const std::string& TargetPath() const { return path_; }

 private:
  bool Fail(const std::string& what);
  // The two commits' first and last steps: the written bytes on the disk;
  // the file closed and its new name in the folder made durable.
  bool SyncBeforeCommit();
  bool CloseAfterCommit();

  // Output is handed to the disk in steps of this size while it is written.
  static constexpr size_t kWritebackStep = size_t{8} << 20;

  int fd_ = -1;
  bool unnamed_ = false;  // the temporary has no name yet
  size_t written_ = 0;    // bytes written so far
  size_t started_ = 0;    // of which the disk was told to write
  size_t synced_ = 0;     // of which are on the disk
  std::string path_;
  std::string target_;  // the file that is replaced (a link's target)
  std::string temp_path_;
  std::string error_;
};
