/*
 * Keeps the global memory blocks in one table keyed by handle, with a second map that leads from
 * the data address of a moveable block back to its handle. Calls that take a handle look it up
 * under the heap's mutex before they touch the block, so an unknown one ends as
 * ERROR_INVALID_HANDLE. A resize can change the data address, and for a fixed block that is the
 * key itself, so the maps are brought up to date before the mutex is released. The error argument
 * is written on failure only.
 */
#include "platform/win/global_heap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "platform/win/global_memory.h"
#include "platform/win/win_error.h"

namespace win_global_heap {
namespace {

struct Block {
  char* data = nullptr;
  SIZE_T size = 0;      // as asked for
  // Stays at the old value when a block shrinks in place, so a later growth up to it needs no new
  // allocation.
  SIZE_T capacity = 0;  // what the allocation holds (>= size)
  UINT locks = 0;
  bool moveable = false;
};

// Handles of moveable blocks are 6 modulo 16. The data of fixed blocks
// comes from malloc and is at least 8-aligned, so the two kinds never
// collide in the one table.
constexpr uintptr_t kMoveableTag = 0x6;

struct Heap {
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;          // by handle
  // Holds moveable blocks only, one entry for each, and must change together with the data pointer
  // in the block; HandleOf relies on it.
  std::unordered_map<const void*, uintptr_t> moveable;  // data -> handle
  uint64_t next_id = 1;

  // The id only counts up, so a number does not come back after its block is freed. Id 1 gives
  // 0x16 and id 2 gives 0x26, both 6 modulo 16. The caller holds the mutex.
  uintptr_t NewMoveableHandle() { return static_cast<uintptr_t>(next_id++ << 4) | kMoveableTag; }

  // The handle's place in the table; end() with ERROR_INVALID_HANDLE in
  // error when it names no block.
  std::unordered_map<uintptr_t, Block>::iterator Find(HGLOBAL handle, DWORD& error) {
    const auto it = blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == blocks.end()) error = ERROR_INVALID_HANDLE;
    return it;
  }
};

// Never destroyed: modules may free their blocks while the process shuts
// down, after static objects would be gone.
Heap& TheHeap() {
  static Heap* heap = new Heap;
  return *heap;
}

HGLOBAL AsHandle(uintptr_t key) {
  return reinterpret_cast<HGLOBAL>(key);
}

// A block of at least one byte, so that every block has its own address.
char* AllocateData(SIZE_T size, bool zero) {
  const SIZE_T bytes = size == 0 ? 1 : size;
  return static_cast<char*>(zero ? std::calloc(bytes, 1) : std::malloc(bytes));
}

}  // namespace

HGLOBAL Allocate(UINT flags, SIZE_T size, DWORD& error) {
  if (size > kGlobalMemoryLimit) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // Allocated before the mutex is taken, so zero-filling a large block does not hold up other
  // threads.
  char* data = AllocateData(size, (flags & GMEM_ZEROINIT) != 0);
  if (!data) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  Block block;
  block.data = data;
  block.size = size;
  block.capacity = size;
  block.moveable = (flags & GMEM_MOVEABLE) != 0;
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const uintptr_t key =
      block.moveable ? heap.NewMoveableHandle() : reinterpret_cast<uintptr_t>(data);
  if (block.moveable) heap.moveable.emplace(data, key);
  heap.blocks.emplace(key, block);
  return AsHandle(key);
}

HGLOBAL Reallocate(HGLOBAL handle, SIZE_T size, UINT flags, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto it = heap.Find(handle, error);
  if (it == heap.blocks.end()) return nullptr;
  Block& block = it->second;

  // Comes before the size check because the size is ignored here: only the attribute can change,
  // and the data stays where it is.
  if (flags & GMEM_MODIFY) {
    if ((flags & GMEM_MOVEABLE) && !block.moveable) {
      // Copied first, because erasing the entry ends the life of what the reference points to.
      Block moved = block;
      moved.moveable = true;
      heap.blocks.erase(it);
      const uintptr_t key = heap.NewMoveableHandle();
      heap.moveable.emplace(moved.data, key);
      heap.blocks.emplace(key, moved);
      return AsHandle(key);
    }
    return handle;
  }

  if (size > kGlobalMemoryLimit) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  const bool zero = (flags & GMEM_ZEROINIT) != 0;
  // A locked moveable block, or a fixed one, moves only when the caller passes GMEM_MOVEABLE and
  // so accepts that pointers to the data may become stale.
  const bool may_move = (flags & GMEM_MOVEABLE) || (block.moveable && block.locks == 0);

  if (size <= block.capacity) {
    // Bytes past the current size may hold old content. A block of 100 shrunk to 40 and then grown
    // to 80 has bytes 40 to 79 cleared here.
    if (zero && size > block.size) std::memset(block.data + block.size, 0, size - block.size);
    block.size = size;
    // Give most of a much larger allocation back when the data may move.
    if (may_move && block.capacity > 65536 && size < block.capacity / 2) {
      // With a capacity of 100000, a new size of 40000 is reallocated and one of 60000 is not.
      // Size 0 asks for one byte, since realloc with 0 may free the data. If realloc fails, the
      // larger allocation stays in use and the resize still succeeds.
      if (char* smaller = static_cast<char*>(std::realloc(block.data, size == 0 ? 1 : size))) {
        if (smaller != block.data && block.moveable) {
          heap.moveable.erase(block.data);
          heap.moveable.emplace(smaller, it->first);
        }
        const char* old = block.data;
        block.data = smaller;
        block.capacity = size;
        // The address is the handle of a fixed block, so a move means a new key and a new handle
        // for the caller.
        if (!block.moveable && smaller != old) {
          Block moved = block;
          heap.blocks.erase(it);
          heap.blocks.emplace(reinterpret_cast<uintptr_t>(smaller), moved);
          return AsHandle(reinterpret_cast<uintptr_t>(smaller));
        }
      }
    }
    return handle;
  }

  if (!may_move) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  char* grown = static_cast<char*>(std::realloc(block.data, size));
  // A failed realloc leaves the old data valid, and the block has not been changed yet.
  if (!grown) {
    error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  // Starts at the old size and not at the old capacity, so leftovers of an earlier shrink are
  // cleared too.
  if (zero) std::memset(grown + block.size, 0, size - block.size);
  if (block.moveable) {
    heap.moveable.erase(block.data);
    heap.moveable.emplace(grown, it->first);
    block.data = grown;
    block.size = size;
    block.capacity = size;
    return handle;
  }
  Block moved = block;
  moved.data = grown;
  moved.size = size;
  moved.capacity = size;
  heap.blocks.erase(it);
  heap.blocks.emplace(reinterpret_cast<uintptr_t>(grown), moved);
  return AsHandle(reinterpret_cast<uintptr_t>(grown));
}

bool Release(HGLOBAL handle, DWORD& error) {
  char* data = nullptr;
  {
    Heap& heap = TheHeap();
    std::lock_guard lock(heap.mutex);
    const auto it = heap.Find(handle, error);
    if (it == heap.blocks.end()) return false;
    data = it->second.data;
    if (it->second.moveable) heap.moveable.erase(data);
    heap.blocks.erase(it);
  }
  // Freed only after the entry is gone: malloc may hand the address out again at once, and a new
  // fixed block there would meet the old key in the table.
  std::free(data);
  return true;
}

void* Lock(HGLOBAL handle, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto it = heap.Find(handle, error);
  if (it == heap.blocks.end()) return nullptr;
  Block& block = it->second;
  // The count stops at the largest UINT instead of wrapping to 0, which would make a locked block
  // look unlocked.
  if (block.moveable && block.locks < std::numeric_limits<UINT>::max()) ++block.locks;
  return block.data;
}

long Unlock(HGLOBAL handle, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto it = heap.Find(handle, error);
  if (it == heap.blocks.end()) return -1;
  Block& block = it->second;
  if (!block.moveable || block.locks == 0) {
    error = ERROR_NOT_LOCKED;
    return -1;
  }
  return static_cast<long>(--block.locks);
}

bool Size(HGLOBAL handle, SIZE_T& size, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto it = heap.Find(handle, error);
  if (it == heap.blocks.end()) return false;
  size = it->second.size;
  return true;
}

bool Flags(HGLOBAL handle, UINT& flags, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto it = heap.Find(handle, error);
  if (it == heap.blocks.end()) return false;
  // Capped at the bits the caller can see: 300 locks are reported as 255, where a plain mask would
  // give 44.
  flags = it->second.locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : it->second.locks;
  return true;
}

HGLOBAL HandleOf(const void* data, DWORD& error) {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  const auto fixed = heap.blocks.find(reinterpret_cast<uintptr_t>(data));
  // The moveable test matters because the table also holds handle numbers: an address of 0x16
  // could match a moveable block's handle, which is not where its data starts.
  if (fixed != heap.blocks.end() && !fixed->second.moveable) return AsHandle(fixed->first);
  const auto moveable = heap.moveable.find(data);
  if (moveable != heap.moveable.end()) return AsHandle(moveable->second);
  error = ERROR_INVALID_HANDLE;
  return nullptr;
}

size_t LiveBlocks() {
  Heap& heap = TheHeap();
  std::lock_guard lock(heap.mutex);
  return heap.blocks.size();
}

}  // namespace win_global_heap
