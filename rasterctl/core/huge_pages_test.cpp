#include "rasterctl/core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstring>

// A block starts on a huge-page boundary and every byte of it can be
// written; sizes that are not whole huge pages get none.
TEST(HugePages, BlocksStartOnABoundaryAndAreWritable) {
  for (size_t pages : {1, 3}) {
    const size_t size = pages * kHugePageBytes;
    uint8_t* block = MapOnHugePages(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePageBytes, 0u);
    std::memset(block, 0xA5, size);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[size - 1], 0xA5);
    UnmapHugePages(block, size);
  }
  EXPECT_EQ(MapOnHugePages(0), nullptr);
  EXPECT_EQ(MapOnHugePages(kHugePageBytes + 1), nullptr);
}
