// The application profile: the framework's GetProfile…/WriteProfile…
// functions over the key store. Every value lives in a section, a key below
// the application's key
//
//   HKEY_CURRENT_USER\Software\<registry key>\<application>
//
// (SetRegistryKey and SetProfileApplication choose the two names; a section
// with "\" in its name is a path of sub-keys). Without a registry key the
// application's key is HKEY_CURRENT_USER\Software\<application>; without an
// application name it is the program's own file name. Names and texts are
// UTF-8.
//
// Reading never creates anything; writing creates the section when absent.
// Every call is thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

// The registry key (the company level): null or empty for none.
void SetRegistryKey(const char* registry_key);
// The application's name: null or empty for the program's file name.
void SetProfileApplication(const char* application);
// The application's key path below HKEY_CURRENT_USER.
std::string GetProfileKeyPath();

// The entry when it is a REG_DWORD (as a signed 32-bit number); otherwise
// (absent, another type, no section) the default. A text holding digits is
// not taken as a number, as with the framework's registry profile.
int GetProfileInt(const char* section, const char* entry, int default_value);

// The entry when it is a REG_SZ or REG_EXPAND_SZ (not expanded), up to its
// terminating zero; otherwise the default (null: the empty text).
std::string GetProfileString(const char* section, const char* entry,
                             const char* default_value = nullptr);

// The bytes of a REG_BINARY entry; false (and *data empty) otherwise.
bool GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data);

// Writers: true when the value is stored.
bool WriteProfileInt(const char* section, const char* entry, int value);
// With the framework's two special cases: a null value deletes the entry,
// a null entry deletes the whole section (see below).
bool WriteProfileString(const char* section, const char* entry, const char* value);
bool WriteProfileBinary(const char* section, const char* entry, const void* data, size_t size);

// Deleting: true when the entry (the section with all its entries and
// sub-sections) is gone afterwards, also when it was not there. A null
// section is refused (false); DeleteProfileSection also refuses an empty
// one: the application's whole key is never deleted this way.
bool DeleteProfileEntry(const char* section, const char* entry);
bool DeleteProfileSection(const char* section);
