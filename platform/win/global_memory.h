// Global memory blocks, the carrier of packed device-independent bitmaps
// (HDIB) and of clipboard data between the modules of the system.
//
// - GMEM_FIXED blocks: the handle is the address of the data, as in Win32,
//   so code may use it as a pointer; their lock count stays 0.
// - GMEM_MOVEABLE blocks: the handle is an opaque number (never a valid
//   address), the data is reached through GlobalLock, which counts locks.
//
// Every call checks the handle against the table of live blocks: a freed,
// foreign or made-up handle is refused with ERROR_INVALID_HANDLE instead of
// touching memory. Handles of moveable blocks are never reused, so a stale
// one cannot reach a newer block. Sizes are 64-bit; a request above
// kGlobalMemoryLimit is refused before anything is allocated. All calls are
// thread-safe; the table is one per process (see global_heap.h).
#pragma once

#include "platform/win/win_types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
// GlobalFlags: the lock count is in the low byte.
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;

// The largest block (4 GiB); larger requests fail with ERROR_NOT_ENOUGH_MEMORY.
constexpr SIZE_T kGlobalMemoryLimit = SIZE_T{1} << 32;

// A new block of the size (0 is allowed), zero-filled with GMEM_ZEROINIT.
// Null on failure. GMEM_SHARE, GMEM_DISCARDABLE and the like are accepted
// and have no effect: blocks are never discarded.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T size);

// The data of the block; counts a lock on a moveable block. Null for an
// invalid handle.
LPVOID GlobalLock(HGLOBAL handle);

// Takes back one lock. TRUE while locks remain; FALSE with last error
// NO_ERROR when the last lock went, FALSE with ERROR_NOT_LOCKED when the
// block was not locked (always so for fixed blocks), ERROR_INVALID_HANDLE
// for an invalid handle.
BOOL GlobalUnlock(HGLOBAL handle);

// The size asked for when the block was made or last resized; 0 for an
// invalid handle.
SIZE_T GlobalSize(HGLOBAL handle);

// Resizes the block. With GMEM_ZEROINIT the bytes gained are zero. The
// data may move when GMEM_MOVEABLE is passed, or when the block is
// moveable and not locked; a fixed block that moves gets a new handle (the
// old one becomes invalid), a moveable one keeps its handle. A block that
// may not move shrinks in place but cannot grow beyond what it holds.
// GMEM_MODIFY changes attributes only: with GMEM_MOVEABLE a fixed block
// becomes moveable under a new handle. Null on failure; the block is then
// unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T size, UINT flags);

// Frees the block, locked or not (as Win32 does). Null on success (also for
// a null handle); the handle itself, with ERROR_INVALID_HANDLE, when it is
// not a live block.
HGLOBAL GlobalFree(HGLOBAL handle);

// The lock count (GMEM_LOCKCOUNT bits); GMEM_INVALID_HANDLE for an invalid
// handle.
UINT GlobalFlags(HGLOBAL handle);

// The handle of the block whose data starts at the address; null when none.
HGLOBAL GlobalHandle(LPCVOID data);

// How many blocks are alive in the process; for tests that look for leaks.
size_t GlobalLiveBlockCount();
