// The state of a file on disk by which a program tells whether someone
// replaced or changed the file since it last read or wrote it: device,
// inode, size and time of change in nanoseconds. A writer that replaces
// the file (a temporary renamed over it) gives it a new inode; a writer in
// place changes its size or its time.
#pragma once

#include <string>

struct CFileState {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_ns = 0;

  bool operator==(const CFileState&) const = default;
};

struct stat;
// The state a stat (or fstat) of an existing file gave.
CFileState FileStateOfStat(const struct stat& st);

// The state of the file at path; a link is followed, as the safe writer
// follows it. A missing file is a state as well (exists false). False,
// with the last error, only when the state cannot be known.
bool GetFileState(const std::string& path, CFileState& state);

// Reads a whole file and the state of what was read, both from the one
// open file, so that a writer who replaces the file meanwhile cannot make
// them disagree. False (with the reason, German) when it cannot be opened
// or read; out is then empty.
bool ReadFileWithState(const std::string& path, std::string& out, CFileState& state,
                       std::string* error = nullptr);
