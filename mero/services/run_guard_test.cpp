#include "mero/services/run_guard.h"

#include <gtest/gtest.h>

namespace {

// A second start while the first runs does not own the run, and its end
// does not end the first one's.
TEST(RunGuard, OneRunAtATime) {
  bool running = false;
  {
    const CRunGuard first(running);
    EXPECT_TRUE(first.Owns());
    EXPECT_TRUE(running);
    {
      const CRunGuard second(running);
      EXPECT_FALSE(second.Owns());
    }
    EXPECT_TRUE(running);
  }
  EXPECT_FALSE(running);
  const CRunGuard again(running);
  EXPECT_TRUE(again.Owns());
}

}  // namespace
