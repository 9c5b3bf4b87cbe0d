// The key store: the registry calls of the Windows API over a per-user store
// of text files, one file per root in $XDG_CONFIG_HOME/mero/registry
// (default ~/.config/mero/registry), named after the root
// ("HKEY_CURRENT_USER.txt"). The file format is described in store_file.h.
//
// Behaviour kept from the original registry:
// - key and value names compare without regard to case and keep the case
//   they were created with; "\" separates the keys of a path;
// - an empty or null value name addresses the key's default value;
// - data is kept as the bytes the caller gave, with its type number; texts
//   are UTF-8 (REG_SZ data normally ends with its terminating zero);
// - handles are checked: a closed or unknown handle gives
//   ERROR_INVALID_HANDLE, a handle whose key was deleted gives
//   ERROR_KEY_DELETED; a handle opened without KEY_SET_VALUE refuses writes.
//
// Every change takes a lock on "<root>.lock", reads the file again when
// another process changed it, applies the change and replaces the file
// atomically. Reads look at the file's identity first, so a value that
// another process wrote is seen at the next call. A failed write leaves file
// and memory as they were and returns ERROR_WRITE_FAULT.
//
// Differences: there are no security descriptors, classes or last-write
// times (classes come back empty); volatile keys are kept like others;
// HKEY_CLASSES_ROOT is a root of its own (no merged view of
// HKEY_LOCAL_MACHINE\Software\Classes). HKEY_CURRENT_CONFIG, HKEY_DYN_DATA
// and HKEY_PERFORMANCE_DATA exist as values only: every call on them gives
// ERROR_INVALID_HANDLE. A whole root can never be deleted: RegDeleteKey and
// RegDeleteTree refuse a root with an empty path (ERROR_ACCESS_DENIED).
//
// All calls are thread-safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_error.h"
#include "platform/win/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

#define MERO_PREDEFINED_HKEY(value) (reinterpret_cast<HKEY>(static_cast<uintptr_t>(value)))
#define HKEY_CLASSES_ROOT MERO_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER MERO_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE MERO_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS MERO_PREDEFINED_HKEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA MERO_PREDEFINED_HKEY(0x80000004u)
#define HKEY_CURRENT_CONFIG MERO_PREDEFINED_HKEY(0x80000005u)
#define HKEY_DYN_DATA MERO_PREDEFINED_HKEY(0x80000006u)

// Results: the codes of platform/win/win_error.h and the registry's own.

// Value types. Other type numbers are kept as they come.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Access rights.
constexpr REGSAM DELETE = 0x00010000;
constexpr REGSAM READ_CONTROL = 0x00020000;
constexpr REGSAM WRITE_DAC = 0x00040000;
constexpr REGSAM WRITE_OWNER = 0x00080000;
constexpr REGSAM SYNCHRONIZE = 0x00100000;
constexpr REGSAM STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr REGSAM STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr REGSAM STANDARD_RIGHTS_ALL = 0x001F0000;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ =
    (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_WRITE =
    (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & ~SYNCHRONIZE;
constexpr REGSAM KEY_EXECUTE = KEY_READ & ~SYNCHRONIZE;
constexpr REGSAM KEY_ALL_ACCESS =
    (STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
     KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &
    ~SYNCHRONIZE;

// RegCreateKeyEx options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_OPTION_VOLATILE = 0x1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Longest key name (characters) and value name (characters).
constexpr size_t REG_MAX_KEY_NAME = 255;
constexpr size_t REG_MAX_VALUE_NAME = 16383;

// The calls keep the parameter lists of the Windows API, so that code
// written against it reads as it did. Names and texts are UTF-8; character
// counts (name buffers, the longest-name figures) are bytes. Reserved
// parameters are ignored; class buffers receive an empty text; security
// attributes, security descriptor sizes and last-write times are not kept
// (a last-write time pointer is left untouched).

// Creates the sub-key (and any missing keys on its path) or opens it when it
// exists. An empty path opens a new handle to hKey itself. Creating needs
// KEY_CREATE_SUB_KEY on hKey. *lpdwDisposition (when given) tells which.
LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass, DWORD dwOptions,
                    REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                    DWORD* lpdwDisposition);

// Opens an existing key; a null or empty path opens a new handle to hKey.
LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                  PHKEY phkResult);

// Closes a handle. Closing a predefined root does nothing and succeeds.
LONG RegCloseKey(HKEY hKey);

// Type, data and size of a value. With lpData null, *lpcbData receives the
// size. When the buffer is too small: ERROR_MORE_DATA, *lpcbData the size
// needed, the buffer untouched. Needs KEY_QUERY_VALUE.
LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                     BYTE* lpData, DWORD* lpcbData);

// Stores a value (cbData bytes of lpData). Needs KEY_SET_VALUE.
LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                   const BYTE* lpData, DWORD cbData);

// Removes a value. Needs KEY_SET_VALUE.
LONG RegDeleteValue(HKEY hKey, const char* lpValueName);

// Removes a key that has no sub-keys (ERROR_ACCESS_DENIED otherwise). An
// empty path removes hKey's own key, except on a root.
LONG RegDeleteKey(HKEY hKey, const char* lpSubKey);

// Removes the sub-key with all its sub-keys and values; with a null or
// empty path, removes hKey's sub-keys and values and keeps the key itself
// (refused on a root). hKey needs DELETE, KEY_ENUMERATE_SUB_KEYS and
// KEY_QUERY_VALUE.
LONG RegDeleteTree(HKEY hKey, const char* lpSubKey);

// Name (and optionally type and data) of value number dwIndex, in the
// order the values were created. *lpcchValueName: buffer size in, name
// length without the zero out. Needs KEY_QUERY_VALUE.
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                  DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);

// Name of sub-key number dwIndex, sorted by name without regard to case.
// Needs KEY_ENUMERATE_SUB_KEYS.
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                  char* lpClass, DWORD* lpcchClass, void* lpftLastWriteTime);

// Counts and longest sizes of a key: sub-keys, longest sub-key name,
// values, longest value name, largest data. Needs KEY_QUERY_VALUE.
LONG RegQueryInfoKey(HKEY hKey, char* lpClass, DWORD* lpcchClass, DWORD* lpReserved,
                     DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen,
                     DWORD* lpcValues, DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                     DWORD* lpcbSecurityDescriptor, void* lpftLastWriteTime);

// Every change is on disk when its call returns (outside a batch); this
// only checks the handle.
LONG RegFlushKey(HKEY hKey);

// While a batch lives, the changes of every call go to the store at once
// (later reads see them) but each root's file is written only once, when
// the outermost batch closes; meanwhile the roots that were changed stay
// locked against other processes. For the many values written together at
// a first start or when the workspace layout is stored.
class CRegistryBatch {
 public:
  CRegistryBatch();
  ~CRegistryBatch();
  CRegistryBatch(const CRegistryBatch&) = delete;
  CRegistryBatch& operator=(const CRegistryBatch&) = delete;
  // Writes the changed roots now: ERROR_SUCCESS, or ERROR_WRITE_FAULT when
  // a file could not be written (that root's changes of the batch are
  // gone then). The destructor closes a batch not closed before.
  LONG Close();

 private:
  bool closed_ = false;
};

// Points the store at another folder (null: back to the default, looked
// up again at the next use), forgets everything read so far and closes
// every open handle. For tests and tools.
void RegSetStoreFolder(const char* folder);

// The folder the store uses (looked up on first use); empty when neither
// XDG_CONFIG_HOME nor a home folder is known.
std::string RegGetStoreFolder();
