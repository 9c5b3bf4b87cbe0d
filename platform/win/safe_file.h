// Files that the system writes are never seen half-written: the data goes
// to a temporary file in the same folder, is flushed to the disk and then
// renamed over the old file. A failure at any step leaves the old file as
// it was and says why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Replaces (or creates) the file with the data. An existing file keeps its
// permission bits (and its owner where the process may set it); a new one
// gets 0644 less the umask. A symbolic link is followed: its target is
// replaced and the link stays. On failure the reason (German) is stored in
// *error (when given) and the old file is untouched.
bool WriteFileAtomically(const std::string& path, std::string_view data,
                         std::string* error = nullptr);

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

  bool Open(const std::string& path);
  bool Write(const void* data, size_t size);
  bool Write(std::string_view data) { return Write(data.data(), data.size()); }
  // Flushes, syncs and renames over the target; false when any step fails.
  bool Commit();
  void Abort();

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  const std::string& TargetPath() const { return path_; }

 private:
  bool Fail(const std::string& what);

  // Output is handed to the disk in steps of this size while it is written.
  static constexpr size_t kWritebackStep = size_t{8} << 20;

  int fd_ = -1;
  size_t written_ = 0;  // bytes written so far
  size_t started_ = 0;  // of which the disk was told to write
  std::string path_;
  std::string target_;  // the file that is replaced (a link's target)
  std::string temp_path_;
  std::string error_;
};
