// The in-memory form of one root of the key store: keys with their
// sub-keys and values. Names keep the case they were created with and are
// found by their folded form (FoldName), so that lookups ignore case as the
// original registry does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/win_types.h"

// The form in which two names compare: letters of the Latin, Greek and
// Cyrillic alphabets are mapped to upper case; every other character (and
// any byte that is not valid UTF-8) stays as it is.
std::string FoldName(std::string_view utf8);

// The length of the valid UTF-8 sequence that begins at pos, 0 when the
// bytes there are not one.
size_t Utf8SequenceLength(std::string_view s, size_t pos);

// The number of characters of a UTF-8 name (bytes that do not continue a
// sequence), as the registry's length limits count them.
size_t Utf8CharCount(std::string_view utf8);

// Deepest nesting of keys below a root, as the original registry allows.
constexpr size_t kMaxKeyDepth = 512;

struct RegValue {
  std::string name;  // as stored; empty for the default value
  std::string fold;  // FoldName(name)
  DWORD type = 0;
  std::string data;  // the bytes as given
};

struct RegKey {
  std::string name;  // as created; empty for the root
  std::string fold;
  std::vector<RegValue> values;  // in the order they were created
  std::vector<RegKey> subkeys;   // sorted by fold

  // The sub-key with that folded name, or null.
  RegKey* FindSubKey(std::string_view fold);
  const RegKey* FindSubKey(std::string_view fold) const;
  // The sub-key, created (in sorted place) when absent; *created tells.
  RegKey& AddSubKey(std::string_view name, std::string_view fold, bool* created = nullptr);
  // Removes the sub-key; false when there is none.
  bool RemoveSubKey(std::string_view fold);

  RegValue* FindValue(std::string_view fold);
  const RegValue* FindValue(std::string_view fold) const;
  // Stores the value (replacing one of the same name, keeping its place and
  // its stored name). False when it was already stored with this type and
  // data.
  bool SetValue(std::string_view name, std::string_view fold, DWORD type, std::string_view data);
  bool RemoveValue(std::string_view fold);

  // The key at the path of folded names below this one, or null.
  RegKey* Find(const std::vector<std::string>& path);
  const RegKey* Find(const std::vector<std::string>& path) const;
};

bool operator==(const RegValue& a, const RegValue& b);
bool operator==(const RegKey& a, const RegKey& b);
