#include "platform/win/tick_count.h"

#include <gtest/gtest.h>

TEST(TickCount, AdvancesInMilliseconds) {
  const DWORD before = GetTickCount();
  const ULONGLONG before64 = GetTickCount64();
  Sleep(30);
  const DWORD passed = GetTickCount() - before;
  EXPECT_GE(passed, 30u);
  EXPECT_LT(passed, 5000u);
  EXPECT_GE(GetTickCount64() - before64, 30u);
}

// A count taken just before the wrap still measures the time across it,
// by unsigned difference, as code written for the 32-bit count does.
TEST(TickCount, WrapsAfter32BitsAndDifferencesStayRight) {
  const ULONGLONG now = GetTickCount64();
  // Place the 32-bit count 20 ms before its wrap.
  const ULONGLONG to_wrap = 0x100000000ull - (now & 0xFFFFFFFFull) - 20;
  SetTickCountOffset(to_wrap);
  const DWORD before = GetTickCount();
  EXPECT_GT(before, 0xFFFFFF00u);
  Sleep(60);
  const DWORD after = GetTickCount();
  SetTickCountOffset(0);
  EXPECT_LT(after, before) << "the count has wrapped";
  const DWORD passed = after - before;
  EXPECT_GE(passed, 60u);
  EXPECT_LT(passed, 5000u);
}
