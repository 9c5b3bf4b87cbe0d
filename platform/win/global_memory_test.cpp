/*
 * Tests the global memory calls through their public interface: lock counting, handles of both
 * kinds, refusal of dead handles and oversized requests, resizing, and use from several threads.
 * The fixture compares the number of live blocks before and after each test, so a test must free
 * what it allocates even where it expects a call to fail. Expected values follow from the sizes
 * and flags passed in, and last error is preset where a stale value could hide a missing write.
 */
#include "platform/win/global_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/win_error.h"

namespace {

// Counts the blocks that a test leaves behind.
class GlobalMemoryTest : public ::testing::Test {
 protected:
  // The count covers the whole process, so the comparison is with the value at the start of the
  // test and not with 0.
  void SetUp() override { live_ = GlobalLiveBlockCount(); }
  void TearDown() override { EXPECT_EQ(GlobalLiveBlockCount(), live_) << "blocks left alive"; }
  size_t live_ = 0;
};

}  // namespace

TEST_F(GlobalMemoryTest, MoveableBlockCountsItsLocks) {
  HGLOBAL block = GlobalAlloc(GHND, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 100u);
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);

  auto* data = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(data, nullptr);
  EXPECT_NE(static_cast<void*>(data), block) << "a moveable handle is not the address";
  for (int i = 0; i < 100; ++i) EXPECT_EQ(data[i], 0) << "GHND zero-fills";
  std::memset(data, 0x5A, 100);
  // This second lock is what brings the count to 2 below.
  EXPECT_EQ(GlobalLock(block), data) << "the same data while it does not move";
  EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);

  EXPECT_TRUE(GlobalUnlock(block)) << "one lock left";
  // An unrelated error is put in place first, so that NO_ERROR afterwards proves the call wrote
  // it.
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), NO_ERROR) << "the last lock went";
  // A third unlock for two locks: the count stays at 0 and the call reports the mistake instead of
  // going below.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

  // The address still leads to the handle with no lock held, as the block has not moved since.
  EXPECT_EQ(GlobalHandle(data), block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(GlobalMemoryTest, FixedBlockHandleIsItsAddress) {
  HGLOBAL block = GlobalAlloc(GPTR, 64);
  ASSERT_NE(block, nullptr);
  auto* bytes = static_cast<unsigned char*>(block);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], 0);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalFlags(block), 0u) << "fixed blocks keep a lock count of 0";
  // The lock above was not counted, so there is nothing to take back.
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalHandle(block), block);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(GlobalMemoryTest, AnEmptyBlockIsABlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  // Even a block of size 0 has an address of its own, because the table allocates at least one
  // byte for it.
  EXPECT_NE(GlobalLock(block), nullptr);
  GlobalUnlock(block);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

// A freed, made-up or foreign handle reaches no memory: each call refuses it.
TEST_F(GlobalMemoryTest, StaleAndForeignHandlesAreRefused) {
  HGLOBAL moveable = GlobalAlloc(GMEM_MOVEABLE, 16);
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(moveable, nullptr);
  ASSERT_NE(fixed, nullptr);
  ASSERT_EQ(GlobalFree(moveable), nullptr);
  ASSERT_EQ(GlobalFree(fixed), nullptr);
  int on_stack = 0;
  // Two freed handles, an address that never came from the table, and a number in the form of a
  // moveable handle: 0x1236 ends in 6 like the real ones, so only the lookup can refuse it.
  const HGLOBAL invalid[] = {moveable, fixed, &on_stack,
                             reinterpret_cast<HGLOBAL>(uintptr_t{0x1236})};
  for (HGLOBAL h : invalid) {
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), GMEM_INVALID_HANDLE);
    // GMEM_MOVEABLE is passed so that the refusal comes from the handle and not from a block that
    // may not move.
    EXPECT_EQ(GlobalReAlloc(h, 32, GMEM_MOVEABLE), nullptr);
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h) << "a failed free answers the handle";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(GlobalHandle(&on_stack), nullptr);

  // A new moveable block never gets the number of a freed one.
  std::vector<HGLOBAL> blocks;
  // The blocks stay alive together until the loop below, and none may carry the number freed at
  // the start.
  for (int i = 0; i < 100; ++i) {
    blocks.push_back(GlobalAlloc(GMEM_MOVEABLE, 8));
    EXPECT_NE(blocks.back(), moveable);
  }
  for (HGLOBAL h : blocks) EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(GlobalMemoryTest, SizesAboveTheLimitAreRefusedBeforeAllocating) {
  const size_t before = GlobalLiveBlockCount();
  // One byte past the limit, then 1 TiB, then the largest value the type can hold.
  for (const SIZE_T size : {kGlobalMemoryLimit + 1, SIZE_T{1} << 40, ~SIZE_T{0}}) {
    SetLastError(0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, size), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  }
  EXPECT_EQ(GlobalLiveBlockCount(), before);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 10);
  ASSERT_NE(block, nullptr);
  // The limit holds for a resize as well, even with permission to move.
  EXPECT_EQ(GlobalReAlloc(block, kGlobalMemoryLimit + 1, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalSize(block), 10u) << "a failed resize leaves the block";
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(GlobalMemoryTest, ReAllocFollowsWhetherTheBlockMayMove) {
  // One resize of a 100-byte block: how it is made, whether it stays locked, and the outcome
  // expected.
  struct Case {
    const char* what;
    UINT alloc_flags;
    bool locked;
    SIZE_T new_size;
    UINT flags;
    bool succeeds;  // and then keeps its handle
  };
  // Growth to 5000 exceeds the 100 bytes held, so it depends on permission to move: an unlocked
  // moveable block has it, a locked or fixed one needs GMEM_MOVEABLE. Shrinking to 40 fits in
  // place and needs none.
  const Case cases[] = {
      {"moveable, unlocked, grows", GMEM_MOVEABLE, false, 5000, GMEM_ZEROINIT, true},
      {"moveable, locked, grows without MOVEABLE", GMEM_MOVEABLE, true, 5000, 0, false},
      {"moveable, locked, grows with MOVEABLE", GMEM_MOVEABLE, true, 5000,
       GMEM_MOVEABLE | GMEM_ZEROINIT, true},
      {"moveable, locked, shrinks in place", GMEM_MOVEABLE, true, 40, 0, true},
      {"fixed, grows without MOVEABLE", GMEM_FIXED, false, 5000, 0, false},
      {"fixed, shrinks in place", GMEM_FIXED, false, 40, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HGLOBAL block = GlobalAlloc(c.alloc_flags, 100);
    ASSERT_NE(block, nullptr);
    auto* data = static_cast<unsigned char*>(GlobalLock(block));
    // The values run from 1 to 100, so no byte is 0 and kept bytes can be told from zero-filled
    // ones.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<unsigned char>(i + 1);
    // For a fixed block this takes back nothing, as its locks are not counted.
    if (!c.locked) GlobalUnlock(block);

    HGLOBAL result = GlobalReAlloc(block, c.new_size, c.flags);
    if (!c.succeeds) {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
      EXPECT_EQ(GlobalSize(block), 100u);
      EXPECT_EQ(GlobalLock(block), data) << "the data has not moved";
      GlobalUnlock(block);
      // The unlock above undoes the check's own lock; this one undoes the lock held since the
      // start of the case.
      if (c.locked) GlobalUnlock(block);
      EXPECT_EQ(GlobalFree(block), nullptr);
      continue;
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result, block);
    EXPECT_EQ(GlobalSize(result), c.new_size);
    auto* now = static_cast<unsigned char*>(GlobalLock(result));
    // Only the bytes present in both sizes must survive: 40 after shrinking, 100 after growing.
    const SIZE_T kept = c.new_size < 100 ? c.new_size : 100;
    for (SIZE_T i = 0; i < kept; ++i) ASSERT_EQ(now[i], i + 1) << "byte " << i;
    if (c.new_size > 100 && (c.flags & GMEM_ZEROINIT)) {
      for (SIZE_T i = 100; i < c.new_size; ++i) ASSERT_EQ(now[i], 0) << "byte " << i;
    }
    if (c.locked && c.new_size < 100) {
      EXPECT_EQ(now, data) << "shrinking a locked block keeps its place";
    }
    // Unlocks until FALSE: a case that stayed locked holds two locks here, an unlocked moveable
    // one holds one, and a fixed block ends the loop at the first call.
    while (GlobalUnlock(result)) {
    }
    EXPECT_EQ(GlobalFree(result), nullptr);
  }
}

TEST_F(GlobalMemoryTest, AFixedBlockThatMovesGetsANewHandle) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 16);
  ASSERT_NE(block, nullptr);
  // Fifteen characters and the terminating zero fill the block exactly, so it can be compared as a
  // string after the move.
  std::memcpy(block, "fixed data here", 16);
  // Keep the old place taken so that the block cannot grow where it is.
  HGLOBAL neighbour = GlobalAlloc(GMEM_FIXED, 16);
  HGLOBAL grown = GlobalReAlloc(block, 1 << 20, GMEM_MOVEABLE);
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(static_cast<const char*>(grown), "fixed data here");
  EXPECT_EQ(GlobalSize(grown), SIZE_T{1} << 20);
  // realloc may still manage to keep the address, and then the old handle stays valid, so the
  // check applies only after a real move.
  if (grown != block) {
    EXPECT_EQ(GlobalSize(block), 0u) << "the old address is no block any more";
  }
  EXPECT_EQ(GlobalFree(grown), nullptr);
  EXPECT_EQ(GlobalFree(neighbour), nullptr);
}

TEST_F(GlobalMemoryTest, ModifyTurnsAFixedBlockMoveable) {
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
  ASSERT_NE(fixed, nullptr);
  void* data = fixed;
  // The size of 0 is ignored with GMEM_MODIFY; the size check below would show 0 if it were not.
  HGLOBAL moveable = GlobalReAlloc(fixed, 0, GMEM_MODIFY | GMEM_MOVEABLE);
  ASSERT_NE(moveable, nullptr);
  EXPECT_NE(moveable, fixed);
  EXPECT_EQ(GlobalSize(moveable), 8u) << "the size is kept";
  // Only the handle changes: the data is still at the address that used to be the handle.
  EXPECT_EQ(GlobalLock(moveable), data);
  EXPECT_EQ(GlobalFlags(moveable) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GlobalHandle(data), moveable);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  GlobalUnlock(moveable);
  EXPECT_EQ(GlobalFree(moveable), nullptr);
}

TEST_F(GlobalMemoryTest, ThreadsShareTheTable) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the main thread reads them after the joins, so no
  // lock is needed.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        // Odd rounds use moveable blocks and even rounds fixed ones, with sizes from 32 to 38.
        HGLOBAL h = GlobalAlloc(i % 2 ? GHND : GPTR, 32 + static_cast<SIZE_T>(i % 7));
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        if (!p) {
          ++failures[t];
          continue;
        }
        p[0] = static_cast<unsigned char>(t);
        // The block is still locked, so GMEM_MOVEABLE is needed to grow it. A fixed block may come
        // back under a new handle, which replaces the old one below; on failure the old one is
        // still good.
        HGLOBAL r = GlobalReAlloc(h, 4096, GMEM_MOVEABLE);
        if (!r)
          ++failures[t];
        else
          h = r;
        // The thread's own number must have survived the move; another value would mean that two
        // threads were given the same memory.
        if (static_cast<unsigned char*>(GlobalLock(h))[0] != t) ++failures[t];
        while (GlobalUnlock(h)) {
        }
        if (GlobalFree(h) != nullptr) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}
