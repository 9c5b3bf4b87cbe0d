#include "rasterctl/formats/decode_buffer.h"

#include <algorithm>
#include <new>
#include <utility>

bool TDecodeBuffer::SetBlock(HGLOBAL handle) {
  Free();
  if (!handle) return false;
  auto* data = static_cast<uint8_t*>(GlobalLock(handle));
  if (!data) {
    GlobalFree(handle);
    return false;
  }
  handle_ = handle;
  data_ = data;
  size_ = static_cast<int64_t>(GlobalSize(handle));
  return true;
}

void TDecodeBuffer::SetHeap(std::vector<uint8_t>&& block) {
  Free();
  heap_ = std::move(block);
  data_ = heap_.empty() ? nullptr : heap_.data();
  size_ = static_cast<int64_t>(heap_.size());
}

bool TDecodeBuffer::Reserve(int64_t size) {
  if (size < 0 || size > static_cast<int64_t>(kGlobalMemoryLimit)) {
    Free();
    return false;
  }
  if (handle_ || !heap_.empty() || strip_capacity_ < size) {
    Free();
    strip_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(size, 1))]);
    if (!strip_) return false;
    strip_capacity_ = size;
  }
  data_ = strip_.get();
  size_ = size;
  return true;
}

void TDecodeBuffer::Keep(HGLOBAL handle) {
  Free();
  handle_ = handle;
}

HGLOBAL TDecodeBuffer::TakeKept() {
  if (data_) return nullptr;
  HGLOBAL handle = handle_;
  handle_ = nullptr;
  return handle;
}

void TDecodeBuffer::Free() {
  if (handle_) {
    if (data_) GlobalUnlock(handle_);
    GlobalFree(handle_);
    handle_ = nullptr;
  }
  std::vector<uint8_t>().swap(heap_);
  strip_.reset();
  strip_capacity_ = 0;
  data_ = nullptr;
  size_ = 0;
}
