#include "rasterctl/writers/save_outputs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/file_names.h"

bool WriteAllToFile(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

bool WriteU32At(int fd, int64_t position, uint32_t value, bool big_endian) {
  uint8_t b[4];
  if (big_endian) {
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
  } else {
    PutU32(b, value);
  }
  return pwrite(fd, b, 4, position) == 4;
}

bool TGatheringOutput::Write(const void* data, size_t count) {
  if (used_ + count <= kGather) {
    std::memcpy(gathered_ + used_, data, count);
    used_ += count;
    return true;
  }
  if (!Flush()) return false;
  if (count < kGather) {
    std::memcpy(gathered_, data, count);
    used_ = count;
    return true;
  }
  return WriteToFile(data, count);
}

bool TGatheringOutput::Flush() {
  const bool ok = used_ == 0 || WriteToFile(gathered_, used_);
  used_ = 0;
  return ok;
}

TSafeFileOutput::TSafeFileOutput(CSafeFileWriter& file, const std::string& file_name)
    : file_(file), folder_(ContainingFolder(file_name)) {}

bool TSafeFileOutput::WriteToFile(const void* data, size_t count) {
  const int64_t free_bytes = DiskFreeBytes(folder_);
  if (free_bytes >= 0 && free_bytes < static_cast<int64_t>(count)) return false;
  return file_.Write(data, count);
}
