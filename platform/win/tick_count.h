// The system tick count: milliseconds on a clock that never goes back
// (CLOCK_MONOTONIC), as an unsigned 32-bit number that wraps to 0 after
// 49.7 days exactly as the Windows count does. Code that measures time
// compares differences (now - then), which stay right across the wrap.
#pragma once

#include "platform/win/win_types.h"

DWORD GetTickCount();

// The same count without the wrap.
ULONGLONG GetTickCount64();

// Sleeps the calling thread for at least the given milliseconds.
void Sleep(DWORD milliseconds);

// Moves both counts forward by the given amount, so that tests can place
// the 32-bit count just before its wrap. 0 (the start value) switches it
// off. Process-wide; meant for tests only.
void SetTickCountOffset(ULONGLONG milliseconds);
