// The byte targets of the writers (TSaveOutput, pixels/row_source.h):
// TSafeFileOutput, a new file written beside its target through the
// write-behind buffer; TFileEndOutput, the end of an existing file (a page
// appended in place); and the positioned and whole writes of raw file
// descriptors that the page operations patch files with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/pixels/row_source.h"

// Writes all bytes to the descriptor (retrying short writes); false on a
// failed write.
bool WriteAllToFile(int fd, const uint8_t* data, size_t count);
// A 32-bit value at the position of the file, in the file's byte order.
bool WriteU32At(int fd, int64_t position, uint32_t value, bool big_endian);
// Little-endian values into a byte buffer.
void PutU16(uint8_t* p, uint32_t v);
void PutU32(uint8_t* p, uint32_t v);

// New files: a temporary file beside the target, written through the
// write-behind buffer and renamed over the target when complete.
class TSafeFileOutput : public TSaveOutput {
 public:
  TSafeFileOutput(CSafeFileWriter& file, TWriteFileBuf& buffer) : file_(file), buffer_(buffer) {}
  bool Write(const void* data, size_t count) override {
    return buffer_.Write(file_, data, count) >= 0;
  }

 private:
  CSafeFileWriter& file_;
  TWriteFileBuf& buffer_;
};

// The end of an existing file (appending a page in place).
class TFileEndOutput : public TSaveOutput {
 public:
  static constexpr size_t kCapacity = size_t{1} << 20;
  explicit TFileEndOutput(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }
  bool Write(const void* data, size_t count) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (buffer_.size() + count > kCapacity && !Flush()) return false;
    if (count >= kCapacity) return WriteAllToFile(fd_, p, count);
    buffer_.insert(buffer_.end(), p, p + count);
    return true;
  }
  bool Flush() {
    const bool ok = buffer_.empty() || WriteAllToFile(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
};
