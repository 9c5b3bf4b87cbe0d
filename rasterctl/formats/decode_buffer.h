// TDecodeBuffer, the decode buffer of the file reader: the rows of a strip or
// of a whole image that a decoder produced (a locked movable global block, a
// heap block, or the strip block that the strips of an image share), and the
// first damage met since the decode of an image began. The reader bounds
// every row it reads by the buffer's size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/global_memory.h"

class TDecodeBuffer {
 public:
  TDecodeBuffer() = default;
  ~TDecodeBuffer() { Free(); }
  TDecodeBuffer(const TDecodeBuffer&) = delete;
  TDecodeBuffer& operator=(const TDecodeBuffer&) = delete;

  // A movable global block as the buffer (locked here; freed when it cannot
  // be locked). False for a null block or a failed lock.
  bool SetBlock(HGLOBAL handle);
  // A heap block as the buffer.
  void SetHeap(std::vector<uint8_t>&& block);
  // The strip block of at least size bytes as the buffer, its bytes as they
  // are: the block of the strip before is taken again when it is large
  // enough, so that the strips of an image are decoded into one block. False
  // when it cannot be had (the buffer is then empty).
  bool Reserve(int64_t size);
  // Keeps a decoded block unlocked for a later decode (the JBIG2 page of the
  // scan); TakeKept hands it back, or null when there is none or the buffer
  // is in use.
  void Keep(HGLOBAL handle);
  HGLOBAL TakeKept();
  // Frees whatever the buffer holds.
  void Free();

  uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }
  // The bytes of the buffer that hold rows (a decoder that produced fewer
  // bytes than the block holds).
  void SetSize(int64_t size) { size_ = size; }

  // The first damage of the current decode: 1 until a status is noted.
  void BeginDamage() { status_ = 1; }
  void NoteDamage(int32_t status) {
    if (status_ == 1) status_ = status;
  }
  int32_t Status() const { return status_; }

 private:
  HGLOBAL handle_ = nullptr;
  uint8_t* data_ = nullptr;
  std::vector<uint8_t> heap_;         // the heap block when handle_ is null
  std::unique_ptr<uint8_t[]> strip_;  // the strip block, kept until Free
  int64_t strip_capacity_ = 0;
  int64_t size_ = 0;
  int32_t status_ = 1;
};
