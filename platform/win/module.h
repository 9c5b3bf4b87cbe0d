// Shared libraries loaded at run time, over dlopen, with the names and
// results of the Windows calls. A library is only ever loaded from an
// absolute path: a bare file name or a relative path is refused, so no
// search path (LD_LIBRARY_PATH, the current folder, the system folders) can
// put another file in its place. Libraries are loaded with every symbol
// bound at once and kept local to themselves, as a DLL is.
#pragma once

#include <string>

#include "platform/win/win_types.h"

// What GetProcAddress gives; cast it to the function's real type.
using FARPROC = void (*)();

// Loads the library (or counts one more load of a library already loaded).
// Null on failure, with the last error: ERROR_INVALID_PARAMETER for a path
// that is not absolute, ERROR_MOD_NOT_FOUND when the file does not exist,
// ERROR_BAD_EXE_FORMAT when it exists but cannot be loaded (not a library,
// a missing dependency). GetModuleErrorText then tells the details.
HMODULE LoadLibrary(const std::string& path);

// The exported symbol, or null with ERROR_PROC_NOT_FOUND (unknown name) or
// ERROR_INVALID_HANDLE (a module that this process did not load, or freed).
FARPROC GetProcAddress(HMODULE module, const char* name);

// Takes back one load; the library is unloaded when the last one goes.
// FALSE with ERROR_INVALID_HANDLE for a module that is not loaded.
BOOL FreeLibrary(HMODULE module);

// The loader's description of the last failure of LoadLibrary or
// GetProcAddress on this thread (empty when there was none).
std::string GetModuleErrorText();

// The absolute path of a module loaded with LoadLibrary; empty for an
// invalid handle.
std::string GetModulePath(HMODULE module);

// The running program's own file (from /proc/self/exe) and its folder,
// both absolute, the folder without a trailing slash. Empty when the
// system does not tell.
std::string GetProgramPath();
std::string GetProgramFolder();

// The absolute path of the file (shared library or the program itself)
// that holds the given code or data address; a library uses it with the
// address of one of its own functions to find its own file. Empty when no
// loaded file holds the address.
std::string GetModulePathOfAddress(const void* address);
