// The byte targets of the writers (TSaveOutput, pixels/row_source.h):
// TSafeFileOutput, a new file written beside its target; TFileEndOutput,
// the end of an existing file (a page appended in place); and the
// positioned and whole writes of raw file descriptors that the page
// operations patch files with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/safe_file.h"
#include "rasterctl/pixels/row_source.h"

// Writes all bytes to the descriptor (retrying short writes); false on a
// failed write.
bool WriteAllToFile(int fd, const uint8_t* data, size_t count);
// A 32-bit value at the position of the file, in the file's byte order.
bool WriteU32At(int fd, int64_t position, uint32_t value, bool big_endian);
// Little-endian values into a byte buffer.
void PutU16(uint8_t* p, uint32_t v);
void PutU32(uint8_t* p, uint32_t v);

// Small pieces (a header, a directory, a colour map) are gathered into one
// write; large blocks go to the file as they are. Flush writes what is
// gathered; false when a write failed.
class TGatheringOutput : public TSaveOutput {
 public:
  static constexpr size_t kGather = 16384;
  bool Write(const void* data, size_t count) override;
  bool Flush();

 protected:
  virtual bool WriteToFile(const void* data, size_t count) = 0;

 private:
  size_t used_ = 0;
  uint8_t gathered_[kGather];
};

// New files: a temporary file beside the target, renamed over the target
// when complete. The free space of the target's file system is checked
// before every write to the file, as the write-behind buffer does.
class TSafeFileOutput : public TGatheringOutput {
 public:
  TSafeFileOutput(CSafeFileWriter& file, const std::string& file_name);

 protected:
  bool WriteToFile(const void* data, size_t count) override;

 private:
  CSafeFileWriter& file_;
  std::string folder_;
};

// The end of an existing file (appending a page in place).
class TFileEndOutput : public TGatheringOutput {
 public:
  explicit TFileEndOutput(int fd) : fd_(fd) {}

 protected:
  bool WriteToFile(const void* data, size_t count) override {
    return WriteAllToFile(fd_, static_cast<const uint8_t*>(data), count);
  }

 private:
  int fd_;
};
