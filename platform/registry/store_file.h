// The text form of one root of the key store. UTF-8, one item per line,
// lines end with LF (a CR before it is accepted):
//
//   MERO-REGISTRY 1                      first line: format and its version
//   ; a comment                          ignored, as are empty lines
//   [Software\Mero 1.9\Mero\COptions]    a key: its path below the root
//   "Sprache"=dword:00000000             a value of the key above it
//   @=sz:"Standard"                      the key's default value (empty name)
//   []                                   the root itself (for its own values)
//
// Value forms (name "=" type ":" data):
//   sz:"text"           REG_SZ: the text and its terminating zero
//   expand_sz:"text"    REG_EXPAND_SZ: the same
//   dword:0000002a      REG_DWORD, 1 to 8 hex digits (written with 8)
//   hex:00ff10          REG_BINARY: two hex digits per byte, nothing between
//   hex(N):...          any other type number N (decimal), or data that does
//                       not fit the form above (a REG_SZ without its zero,
//                       a REG_DWORD of other than 4 bytes)
//
// Quoted texts (names, string data, and key paths that need it) escape
// \\ \" \n \r \t \0 and any other byte below 0x20, 0x7F and bytes that are
// not valid UTF-8 as \xHH; everything else stands as it is. A key path is
// written plainly between the brackets, or quoted (["..."], with its
// separators as \\) when a name holds a control character, a byte that is
// not valid UTF-8, or begins with a double quote.
//
// Every key is written as a section of its own, so that keys without values
// survive; sections come in tree order, sub-keys sorted by name. Anything
// else (an unknown first line or version, a malformed line, escape or hex
// digit, a value line before the first section, a value name twice in one
// key) makes the whole file invalid: the parser never half-reads a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry/key_tree.h"

constexpr int kStoreFormatVersion = 1;

std::string FormatStore(const RegKey& root);

struct StoreParseError {
  size_t line = 0;  // 1-based
  std::string reason;
};

// Parses a whole file into *root (emptied first). On failure *root is empty
// and *error (when given) says where and why.
bool ParseStore(std::string_view text, RegKey* root, StoreParseError* error = nullptr);
