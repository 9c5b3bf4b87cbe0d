/*
 * Counts the processors of the affinity mask once, at the first call (1 when it cannot be read),
 * and clamps the count to the caller's bound.
 */
#include "rasterctl/core/work_threads.h"

#include <sched.h>

#include <algorithm>

int WorkThreads(int Most) {
  static const int processors = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(CPU_COUNT(&set), 1);
  }();
  return std::clamp(processors, 1, std::max(Most, 1));
}
