/*
 * Offers the Win32-style global memory calls on top of the block table and turns its answers into
 * the return value each call promises. Successful calls leave the last error alone, except for the
 * GlobalUnlock that takes the last lock.
 */
#include "platform/win/global_memory.h"

#include "platform/win/global_heap.h"
#include "platform/win/win_error.h"

// Thin wrappers: the table answers with an error code and the wrapper puts
// it into this module's last error.

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) {
  DWORD error = ERROR_SUCCESS;
  HGLOBAL handle = win_global_heap::Allocate(flags, size, error);
  if (!handle) SetLastError(error);
  return handle;
}

LPVOID GlobalLock(HGLOBAL handle) {
  DWORD error = ERROR_SUCCESS;
  void* data = win_global_heap::Lock(handle, error);
  if (!data) SetLastError(error);
  return data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  DWORD error = ERROR_SUCCESS;
  const long left = win_global_heap::Unlock(handle, error);
  if (left < 0) {
    SetLastError(error);
    return FALSE;
  }
  // FALSE here is not a failure, so NO_ERROR is set to tell it from the case above. With two locks
  // the first call returns TRUE and the second ends here.
  if (left == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  DWORD error = ERROR_SUCCESS;
  SIZE_T size = 0;
  if (!win_global_heap::Size(handle, size, error)) {
    // An empty block also has size 0; only the last error tells the two apart.
    SetLastError(error);
    return 0;
  }
  return size;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T size, UINT flags) {
  DWORD error = ERROR_SUCCESS;
  HGLOBAL result = win_global_heap::Reallocate(handle, size, flags, error);
  if (!result) SetLastError(error);
  return result;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  // Answered before the table is asked, which would refuse null as an unknown handle.
  if (!handle) return nullptr;
  DWORD error = ERROR_SUCCESS;
  if (win_global_heap::Release(handle, error)) return nullptr;
  SetLastError(error);
  return handle;
}

UINT GlobalFlags(HGLOBAL handle) {
  DWORD error = ERROR_SUCCESS;
  UINT flags = 0;
  if (!win_global_heap::Flags(handle, flags, error)) {
    SetLastError(error);
    // This bit lies outside GMEM_LOCKCOUNT, so it cannot be mistaken for a lock count.
    return GMEM_INVALID_HANDLE;
  }
  return flags;
}

HGLOBAL GlobalHandle(LPCVOID data) {
  DWORD error = ERROR_SUCCESS;
  HGLOBAL handle = win_global_heap::HandleOf(data, error);
  if (!handle) SetLastError(error);
  return handle;
}

size_t GlobalLiveBlockCount() {
  return win_global_heap::LiveBlocks();
}
