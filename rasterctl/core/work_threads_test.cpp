/*
 * Compares WorkThreads with an affinity mask the test reads itself: a bound of 0 still gives 1,
 * and a huge bound leaves the processor count.
 */
#include "rasterctl/core/work_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>

namespace {

TEST(WorkThreads, AsManyAsTheProcessorsThisProcessMayRunOnWithinTheBound) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int processors = CPU_COUNT(&set);
  EXPECT_EQ(WorkThreads(1), 1);
  EXPECT_EQ(WorkThreads(0), 1);
  EXPECT_EQ(WorkThreads(4), std::min(processors, 4));
  EXPECT_EQ(WorkThreads(1 << 20), processors);
}

}  // namespace
