// The processor time of the calling thread, which tests bound where they
// check that some work ends soon ("at once", "no hang"): unlike the wall
// clock it does not grow while the thread waits for a processor, so the
// bound holds on a machine of any load. Sleeping and waiting do not count.
#pragma once

#include <time.h>

#include <chrono>

namespace test_support {

// The processor time the calling thread has used so far.
inline std::chrono::nanoseconds ThreadProcessorTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The processor time the calling thread used since the watch was made.
class TProcessorStopwatch {
 public:
  TProcessorStopwatch() : start_(ThreadProcessorTime()) {}
  std::chrono::nanoseconds Elapsed() const { return ThreadProcessorTime() - start_; }
  // The elapsed time in whole milliseconds, for the messages of a test.
  long long Milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count();
  }
  void Restart() { start_ = ThreadProcessorTime(); }

 private:
  std::chrono::nanoseconds start_;
};

// Uses the processor for at least the time (a busy loop): a stand-in for
// work in the tests of what bounds processor time.
inline void SpendProcessorTime(std::chrono::nanoseconds time) {
  const TProcessorStopwatch watch;
  volatile unsigned sink = 0;
  while (watch.Elapsed() < time) {
    for (int i = 0; i < 10000; ++i) sink = sink + static_cast<unsigned>(i);
  }
}

}  // namespace test_support
