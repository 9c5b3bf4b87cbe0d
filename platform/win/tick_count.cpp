/*
 * Derives both counts from the monotonic clock plus one process-wide atomic offset, so a changed
 * offset shows in the 64-bit and the 32-bit count alike.
 */
#include "platform/win/tick_count.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

std::atomic<ULONGLONG> g_offset{0};

}  // namespace

ULONGLONG GetTickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const ULONGLONG ms =
      static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
  return ms + g_offset.load(std::memory_order_relaxed);
}

DWORD GetTickCount() {
  return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal ends nanosleep early with EINTR and the unslept rest in ts, so the next round sleeps
  // only that rest.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void SetTickCountOffset(ULONGLONG milliseconds) {
  g_offset.store(milliseconds, std::memory_order_relaxed);
}
