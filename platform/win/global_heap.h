// The table of global memory blocks behind global_memory.h. It lives in its
// own shared library so that a process has one table however many of its
// modules (program, control server, conversion library) link this folder:
// a block allocated in one module is locked and freed in another, as the
// Windows heap allows. Every call gives its error code instead of touching
// the module's last error, which the wrappers in global_memory.cpp set.
// Only global_memory.cpp includes this header.
#pragma once

#include "platform/win/win_types.h"

namespace win_global_heap {

HGLOBAL Allocate(UINT flags, SIZE_T size, DWORD& error);
HGLOBAL Reallocate(HGLOBAL handle, SIZE_T size, UINT flags, DWORD& error);
bool Release(HGLOBAL handle, DWORD& error);
void* Lock(HGLOBAL handle, DWORD& error);
// The lock count left after the unlock, or -1 (with the error) when the
// handle is unknown or was not locked.
long Unlock(HGLOBAL handle, DWORD& error);
bool Size(HGLOBAL handle, SIZE_T& size, DWORD& error);
bool Flags(HGLOBAL handle, UINT& flags, DWORD& error);
HGLOBAL HandleOf(const void* data, DWORD& error);
size_t LiveBlocks();

}  // namespace win_global_heap
