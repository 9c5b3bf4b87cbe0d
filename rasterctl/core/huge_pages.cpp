#include "rasterctl/core/huge_pages.h"

#include <sys/mman.h>

uint8_t* MapOnHugePages(size_t size) {
  constexpr size_t kHuge = kHugePageBytes;
  if (size == 0 || size % kHuge != 0 || size > SIZE_MAX - kHuge) return nullptr;
  // One huge page more than needed, so that the block can start on a
  // boundary; the ends beyond it are given back.
  void* p = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (const size_t tail = start + kHuge - aligned; tail > 0)
    munmap(reinterpret_cast<void*>(aligned + size), tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<uint8_t*>(aligned);
}

void UnmapHugePages(uint8_t* block, size_t size) {
  if (block) munmap(block, size);
}
