// Memory on whole huge pages: a block that starts on a huge-page boundary
// and is marked for huge pages, so that its first writes cost one page
// fault per 2 MB instead of one per 4 KB where the system gives them (on a
// virtual machine a fault of a small page costs more than most work on
// its bytes). Where it has none, only the small pages written are taken.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// `size` bytes (whole huge pages) starting on a huge-page boundary; null
// when they cannot be mapped. Given back with UnmapHugePages.
uint8_t* MapOnHugePages(size_t size);
void UnmapHugePages(uint8_t* block, size_t size);
