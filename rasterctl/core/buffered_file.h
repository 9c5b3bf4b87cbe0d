// Buffered raster file access: TReadFileBuf, a sliding read window over
// large files; TWriteFileBuf, a write-behind buffer with a free-space check;
// TMappedFile, a whole file mapped read-only; and the size, free-space and
// target-file checks before a save.
//
// Raster files are never emptied or overwritten in place: a writer opens a
// CSafeFileWriter on the target (a temporary file in the same folder), writes
// through TWriteFileBuf, flushes and commits, which renames the finished file
// over the old one. A failed save leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/win/safe_file.h"

// A window of up to 2,000,000 bytes over a file opened for reading (a file
// descriptor). Any pointer it gives may be read for 100,000 bytes; bytes past
// the end of the file read as zero.
class TReadFileBuf {
 public:
  static constexpr int64_t kStep = 1900000;
  static constexpr int64_t kReserve = 100000;

  explicit TReadFileBuf(int fd);
  ~TReadFileBuf() = default;
  TReadFileBuf(const TReadFileBuf&) = delete;
  TReadFileBuf& operator=(const TReadFileBuf&) = delete;

  // Points at the byte at offset; true when the window moved and was read
  // again (the first load does not count).
  bool Position(int fd, const uint8_t*& pointer, int64_t offset);
  // Position at the offset of pointer plus count.
  bool Advance(int fd, const uint8_t*& pointer, int64_t count);

  int64_t BufferSize() const { return buffer_size_; }
  int64_t WindowStart() const { return window_start_; }
  int64_t FileSize() const { return file_size_; }
  // A read of the file failed (the window then holds zeros there).
  bool Failed() const { return failed_; }

 private:
  void Load(int fd);
  std::vector<uint8_t> buffer_;
  int64_t file_size_ = 0;
  int64_t buffer_size_ = 0;
  int64_t window_start_ = -1;
  bool failed_ = false;
};

// Write-behind buffer of 100,000 bytes in front of a safe file writer. The
// free space of the target's file system is checked before every flush.
class TWriteFileBuf {
 public:
  static constexpr int64_t kCapacity = 100000;

  explicit TWriteFileBuf(const std::string& file_name);
  // 0: only buffered; 1: the buffer was written first; -1: too little free
  // space or a failed write (nothing of this call is then kept). A block of
  // kCapacity bytes or more is written straight after the flush.
  int Write(CSafeFileWriter& file, const void* data, size_t count);
  // 1 after writing the buffered bytes (also when there are none), -1 on
  // too little free space or a failed write.
  int Flush(CSafeFileWriter& file);

  int64_t Used() const { return static_cast<int64_t>(used_); }
  const std::string& DriveRoot() const { return drive_root_; }

 private:
  bool EnoughSpace(int64_t bytes) const;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  std::string drive_root_;
};

// Free bytes of the file system that holds the path; -1 when unknown.
int64_t DiskFreeBytes(const std::string& root);
// Size of the file; -1 when it cannot be opened.
int64_t FileSizeOf(const std::string& file_name);

// What ReadFileHead found: the file's size and time of its last change,
// whether it is a plain file, and how many of its first bytes were read.
struct TFileHead {
  int64_t Size = 0;
  time_t Modified = 0;
  bool Regular = false;
  size_t Got = 0;
};
// The first bytes of a file (up to count, only of a plain file), for the
// recognition of its format: 1, kRasterFileNotFound when there is no such
// file, kRasterIoError when it cannot be opened.
int32_t ReadFileHead(const std::string& file_name, uint8_t* head, size_t count, TFileHead& facts);

// The whole file read-only: read into memory when small (up to 256 KB,
// which saves the mapping and unmapping that dominate reading many small
// files), mapped otherwise; null on failure (also for an empty file).
// UnmapFile releases a mapping made here (null is ignored).
const uint8_t* MapFileReadOnly(const std::string& file_name, int64_t* size = nullptr);
void UnmapFile(const uint8_t* pointer);
// Whether MapFileReadOnly read the file into memory instead of mapping it.
bool FileIsInMemory(const uint8_t* pointer);

// A mapping of the whole file that is released with the object. Data() is
// null (and Size() 0) when the file could not be mapped.
class TMappedFile {
 public:
  TMappedFile() = default;
  explicit TMappedFile(const std::string& file_name) { Map(file_name); }
  ~TMappedFile() { Unmap(); }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  // Maps the file anew (releasing a previous mapping); false on failure.
  bool Map(const std::string& file_name);
  void Unmap();
  const uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }
  // Whether the file was small enough to be read whole into memory (no
  // page of it is read later).
  bool InMemory() const { return FileIsInMemory(data_); }

 private:
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

// kRasterDiskFull when the target's file system has too little space for
// needed_bytes (less the size of the file it replaces), kRasterWriteProtected
// when an existing target may not be written, else 1. With trial_file a
// file is made and removed in the folder, to tell before a long piece of
// work whether a file can be made there; a writer that opens its safe
// writer next learns that from the safe writer's temporary file. The
// target itself is not touched.
int CheckTargetFile(const std::string& file_name, int64_t needed_bytes, bool trial_file = false);
