#include "rasterctl/core/buffered_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"

namespace {

bool ReadFully(int fd, int64_t offset, uint8_t* out, int64_t count, int64_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = pread(fd, out + got, static_cast<size_t>(count - got), offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

// ---- TReadFileBuf -----------------------------------------------------------

TReadFileBuf::TReadFileBuf(int fd) {
  struct stat st;
  file_size_ = (fd >= 0 && fstat(fd, &st) == 0) ? st.st_size : 0;
  buffer_size_ = std::min(file_size_, kStep) + kReserve;
}

void TReadFileBuf::Load(int fd) {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  int64_t got = 0;
  if (!ReadFully(fd, window_start_, buffer_.data(), buffer_size_, got)) failed_ = true;
}

bool TReadFileBuf::Position(int fd, const uint8_t*& pointer, int64_t offset) {
  if (offset < 0) offset = 0;  // nothing lies before the file's start
  bool moved = false;
  if (window_start_ < 0) {
    buffer_.assign(static_cast<size_t>(buffer_size_), 0);
    window_start_ = 0;
    Load(fd);
  }
  const int64_t old = window_start_;
  if (offset + kReserve < old) {
    window_start_ = offset;
  } else if (offset < old) {
    window_start_ = std::max<int64_t>(0, old - kReserve);
  } else if (offset - old >= kStep || offset - old + kReserve > buffer_size_) {
    // The second test keeps the reserve behind every pointer also for an
    // offset beyond the end of a small file.
    window_start_ = offset;
  }
  if (window_start_ != old) {
    Load(fd);
    moved = true;
  }
  pointer = buffer_.data() + (offset - window_start_);
  return moved;
}

bool TReadFileBuf::Advance(int fd, const uint8_t*& pointer, int64_t count) {
  if (window_start_ < 0) return Position(fd, pointer, count);  // nothing was read yet
  int64_t offset = window_start_ + (pointer - buffer_.data()) + count;
  return Position(fd, pointer, offset);
}

// ---- TWriteFileBuf ----------------------------------------------------------

TWriteFileBuf::TWriteFileBuf(const std::string& file_name)
    : buffer_(static_cast<size_t>(kCapacity)), drive_root_(ContainingFolder(file_name)) {}

bool TWriteFileBuf::EnoughSpace(int64_t bytes) const {
  int64_t free_bytes = DiskFreeBytes(drive_root_);
  return free_bytes < 0 || free_bytes >= bytes;
}

int TWriteFileBuf::Flush(CSafeFileWriter& file) {
  if (!EnoughSpace(static_cast<int64_t>(used_))) return -1;
  if (used_ && !file.Write(buffer_.data(), used_)) return -1;
  used_ = 0;
  return 1;
}

int TWriteFileBuf::Write(CSafeFileWriter& file, const void* data, size_t count) {
  if (count + used_ < static_cast<size_t>(kCapacity)) {
    std::memcpy(buffer_.data() + used_, data, count);
    used_ += count;
    return 0;
  }
  if (count >= static_cast<size_t>(kCapacity)) {
    // Wider than the buffer (a 24-bit row of 128000 pixels): flush, then
    // write the block straight to the file.
    if (!EnoughSpace(static_cast<int64_t>(used_ + count))) return -1;
    if (Flush(file) < 0) return -1;
    return file.Write(data, count) ? 1 : -1;
  }
  if (Flush(file) < 0) return -1;
  std::memcpy(buffer_.data(), data, count);
  used_ = count;
  return 1;
}

// ---- files -----------------------------------------------------------------

int64_t DiskFreeBytes(const std::string& root) {
  struct statvfs vfs;
  if (root.empty() || statvfs(root.c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t FileSizeOf(const std::string& file_name) {
  int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int64_t size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  close(fd);
  return size;
}

int32_t ReadFileHead(const std::string& file_name, uint8_t* head, size_t count, TFileHead& facts) {
  facts = TFileHead{};
  struct stat st {};
  if (stat(file_name.c_str(), &st) != 0) return kRasterFileNotFound;
  const int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kRasterIoError;
  facts.Size = st.st_size;
  facts.Modified = st.st_mtime;
  facts.Regular = S_ISREG(st.st_mode);
  while (facts.Regular && facts.Got < count) {
    const ssize_t r = pread(fd, head + facts.Got, count - facts.Got, static_cast<off_t>(facts.Got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    facts.Got += static_cast<size_t>(r);
  }
  close(fd);
  return 1;
}

// A mapping is one page that records the file's size, followed by the file's
// bytes: UnmapFile needs nothing but the pointer.
namespace {
// Every block starts with this record right before the data.
struct TMapRecord {
  size_t Bytes;
  size_t Heap;  // 1: read into the heap; 0: mapped
};
constexpr size_t kSmallFileBytes = 256 * 1024;
}  // namespace

const uint8_t* MapFileReadOnly(const std::string& file_name, int64_t* size) {
  if (size) *size = 0;
  int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  const size_t bytes = static_cast<size_t>(st.st_size);
  if (bytes <= kSmallFileBytes) {
    auto* base = static_cast<uint8_t*>(std::malloc(sizeof(TMapRecord) + bytes));
    if (!base) {
      close(fd);
      return nullptr;
    }
    size_t got = 0;
    while (got < bytes) {
      const ssize_t n =
          pread(fd, base + sizeof(TMapRecord) + got, bytes - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    close(fd);
    if (got != bytes) {
      std::free(base);
      return nullptr;
    }
    const TMapRecord record{bytes, 1};
    std::memcpy(base, &record, sizeof record);
    if (size) *size = st.st_size;
    return base + sizeof(TMapRecord);
  }
  const size_t page = PageSize();
  void* block =
      mmap(nullptr, page + bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* base = static_cast<uint8_t*>(block);
  void* p = mmap(base + page, bytes, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) {
    munmap(block, page + bytes);
    return nullptr;
  }
  const TMapRecord record{bytes, 0};
  std::memcpy(base + page - sizeof record, &record, sizeof record);
  mprotect(base, page, PROT_READ);
  if (size) *size = st.st_size;
  return base + page;
}

bool FileIsInMemory(const uint8_t* pointer) {
  if (!pointer) return false;
  TMapRecord record{};
  std::memcpy(&record, pointer - sizeof record, sizeof record);
  return record.Heap != 0;
}

void UnmapFile(const uint8_t* pointer) {
  if (!pointer) return;
  TMapRecord record{};
  std::memcpy(&record, pointer - sizeof record, sizeof record);
  if (record.Heap) {
    std::free(const_cast<uint8_t*>(pointer) - sizeof record);
    return;
  }
  const size_t page = PageSize();
  munmap(const_cast<uint8_t*>(pointer) - page, page + record.Bytes);
}

bool TMappedFile::Map(const std::string& file_name) {
  Unmap();
  data_ = MapFileReadOnly(file_name, &size_);
  if (!data_) size_ = 0;
  return data_ != nullptr;
}

void TMappedFile::Unmap() {
  UnmapFile(data_);
  data_ = nullptr;
  size_ = 0;
}

int CheckTargetFile(const std::string& file_name, int64_t needed_bytes, bool trial_file) {
  int64_t existing = 0;
  struct stat st;
  if (stat(file_name.c_str(), &st) == 0) existing = st.st_size;
  const std::string folder = ContainingFolder(file_name);
  int64_t free_bytes = DiskFreeBytes(folder);
  if (free_bytes >= 0 && free_bytes < needed_bytes - existing) return kRasterDiskFull;
  // The new file is written beside the target and renamed over it; probe
  // that a file can be made there and that an existing target may be
  // replaced. The target itself stays untouched until the save succeeded.
  if (existing > 0 || PathExists(file_name)) {
    if (access(file_name.c_str(), W_OK) != 0) return kRasterWriteProtected;
  }
  if (!trial_file) return 1;
  std::string probe;
  if (!MakeUniqueFile(folder + "/.zev", probe)) return kRasterWriteProtected;
  unlink(probe.c_str());
  return 1;
}
