#include "platform/win/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/win/win_error.h"

CFileBytes::~CFileBytes() {
  Clear();
}

CFileBytes::CFileBytes(CFileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

CFileBytes& CFileBytes::operator=(CFileBytes&& other) noexcept {
  if (this != &other) {
    Clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void CFileBytes::Clear() {
  if (mapping_)
    munmap(mapping_, mapped_);
  else
    delete[] data_;
  data_ = nullptr;
  size_ = capacity_ = mapped_ = 0;
  mapping_ = nullptr;
}

bool CFileBytes::Reserve(size_t capacity) {
  if (capacity <= capacity_) return true;
  char* data = nullptr;
  void* mapping = nullptr;
  size_t mapped = 0;
  if (capacity >= kHugeFromBytes) {
    // Whole huge pages, on a boundary of one: the mapping is made one page
    // longer and cut to the boundary.
    const size_t length = (capacity + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (length >= capacity) {
      void* raw = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (raw != MAP_FAILED) {
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
        const size_t head = aligned - start;
        if (head > 0) munmap(raw, head);
        const size_t tail = kHugePageBytes - head;
        if (tail > 0) munmap(reinterpret_cast<char*>(aligned) + length, tail);
        mapping = reinterpret_cast<void*>(aligned);
        mapped = length;
        // Advice only: without huge pages the memory is small pages.
        (void)madvise(mapping, mapped, MADV_HUGEPAGE);
        data = static_cast<char*>(mapping);
      }
    }
  }
  if (!data) {
    data = new (std::nothrow) char[capacity];
    if (!data) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
  }
  if (size_ > 0) std::memcpy(data, data_, size_);
  const size_t size = size_;
  Clear();
  data_ = data;
  size_ = size;
  capacity_ = mapping ? mapped : capacity;
  mapping_ = mapping;
  mapped_ = mapped;
  return true;
}

bool CFileBytes::Read(const std::string& path) {
  Clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(ErrnoToWinError(errno));
    return false;
  }
  const auto fail = [&](int why) {
    close(fd);
    Clear();
    SetLastError(ErrnoToWinError(why));
    return false;
  };
  // A writer in place while the file is read shows in its size or time
  // afterwards: then it is read again, and after a few tries what the last
  // read gave is kept.
  for (int attempt = 0;; ++attempt) {
    struct stat before;
    if (fstat(fd, &before) != 0) return fail(errno);
    if (S_ISDIR(before.st_mode)) return fail(EISDIR);
    if (attempt > 0 && lseek(fd, 0, SEEK_SET) < 0) return fail(errno);
    size_ = 0;
    // One byte more than the size, so that the first read shows the end.
    const size_t told =
        S_ISREG(before.st_mode) && before.st_size > 0 ? static_cast<size_t>(before.st_size) : 0;
    if (!Reserve(std::max<size_t>(told + 1, 4096))) return fail(ENOMEM);
    for (;;) {
      if (size_ == capacity_ && !Reserve(capacity_ * 2)) return fail(ENOMEM);
      const ssize_t n = read(fd, data_ + size_, capacity_ - size_);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (n == 0) break;
      size_ += static_cast<size_t>(n);
      // A read that ends short at the told size or beyond it met the end.
      if (size_ < capacity_ && size_ >= told && told > 0) break;
    }
    struct stat after;
    if (fstat(fd, &after) != 0) return fail(errno);
    if (attempt >= 2 || !S_ISREG(after.st_mode) ||
        (after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         after.st_mtim.tv_nsec == before.st_mtim.tv_nsec))
      break;
  }
  close(fd);
  return true;
}
