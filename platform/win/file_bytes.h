// A whole file in memory of its own, read with as few reads as its size
// allows: the bytes stay as read whatever happens to the file afterwards
// (a mapping of the file would fault when another program shortens it).
// The memory of a large file is asked for in huge pages where the system
// offers them (transparent huge pages on request), which spares the page
// faults of the small pages a buffer of its size would take one by one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CFileBytes {
 public:
  // Files from this size on get memory of huge pages.
  static constexpr size_t kHugePageBytes = size_t(2) << 20;
  static constexpr size_t kHugeFromBytes = size_t(1) << 20;

  CFileBytes() = default;
  ~CFileBytes();
  CFileBytes(CFileBytes&& other) noexcept;
  CFileBytes& operator=(CFileBytes&& other) noexcept;
  CFileBytes(const CFileBytes&) = delete;
  CFileBytes& operator=(const CFileBytes&) = delete;

  // Reads the file (a link followed) to its end, one read where its size
  // is told; a file that a writer changed while it was read (its size or
  // time) is read again, up to three times. FALSE, with the last error
  // and nothing kept, when it cannot be opened or read or is a folder.
  bool Read(const std::string& path);
  void Clear();

  const char* Data() const { return data_; }
  size_t Size() const { return size_; }
  std::string_view View() const { return {data_, size_}; }
  bool Empty() const { return size_ == 0; }

 private:
  // Memory for at least `capacity` bytes, the kept bytes copied over.
  bool Reserve(size_t capacity);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
  // The mapping of huge-page memory (its start and length), or null for
  // memory of the heap.
  void* mapping_ = nullptr;
  size_t mapped_ = 0;
};
