// File plumbing of the raster engine: a sliding read window over large files,
// a write-behind buffer with a free-space check, the target-file check before
// a save, temporary files in the process's private folder, the raster file
// extensions, the PDF companion convention and a few file and path helpers.
//
// Raster files are never emptied or overwritten in place: a writer opens a
// CSafeFileWriter on the target (a temporary file in the same folder), writes
// through TWriteFileBuf, flushes and commits, which renames the finished file
// over the old one. A failed save leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/safe_file.h"

class TRasterEngine;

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
// The whole file mapped read-only; null on failure (also for an empty file).
const uint8_t* MapFileReadOnly(TRasterEngine& engine, const std::string& file_name,
                               int64_t* size = nullptr);
void UnmapFile(TRasterEngine& engine, const uint8_t* pointer);

// Deletes the file (to the desktop's trash when to_recycle_bin is set).
bool ShellDeleteFile(TRasterEngine& engine, const std::string& file_name, bool to_recycle_bin,
                     bool ask);
// Renames; when new_name is taken the file gets a free name beside it.
bool ShellRenameFile(TRasterEngine& engine, const std::string& old_name,
                     const std::string& new_name);
// Copies when Ctrl is down, or when the two are on different file systems and
// Shift is not down; otherwise moves. copied tells which.
bool ShellMoveOrCopy(TRasterEngine& engine, const std::string& source, const std::string& target,
                     bool& copied);

// A new empty file with the prefix "zev" in the private temporary folder
// (0700); empty when none can be made.
bool TempFileName(std::string& name);
// The private temporary folder, with a trailing "/".
bool GetTempFolder(std::string& path);
std::string LongPathName(const std::string& name);

bool PdfCompanionTifExists(const std::string& file_name);
bool IsPdfCompanionTif(const std::string& file_name);
std::string StripLast4(const std::string& name);
bool IsRasterExtension(const std::string& ext);
bool ProposeTifForExtension(const std::string& ext);
// The extension of a name from its last dot ("" when none), as given.
std::string ExtractFileExt(const std::string& name);

// Starts a command line (split as Windows does) without waiting.
bool StartProgram(const std::string& command_line);
// Copies the whole file; the target appears complete or not at all.
bool CopyFileStream(const std::string& source, const std::string& target);
// 1; -40 when list is null; -2 when the file cannot be opened / written.
int LoadLinesToList(const std::string& file_name, std::vector<std::string>* list);
int SaveListToFile(const std::string& file_name, const std::vector<std::string>* list);
// 0 when "zev.$$$" can be made in the folder (it is removed again); 1 when
// not, or when folder is empty.
int CheckFolderWritable(const std::string& folder);
// The folder part of the name, without a trailing separator.
std::string ExtractFolder(const std::string& file_name);
// The folder the user picks; empty (no folder picker in the engine).
std::string BrowseForFolder(TRasterEngine& engine, const std::string& root_folder,
                            const std::string& title);
// -22 when the target's file system has too little space for needed_bytes
// (less the size of the file it replaces), -23 when the file cannot be
// written there, else 1. The target itself is not touched.
int CheckTargetFile(const std::string& file_name, int64_t needed_bytes);
// Drops a tail from the base name (see the batch runner): after the last
// `ch`, or the last `count` characters when ch is 0.
std::string TrimFileNameTail(const std::string& file_name, char ch, int count);
