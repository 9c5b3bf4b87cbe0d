/*
 * Looks up files without regard to case on a file system that may hold names differing only in
 * case. ResolvePathNoCase walks a path part by part and passes each one, with the folder resolved
 * so far, to FindFileNoCase. That takes the exact name if it exists and otherwise scans the folder
 * with EqualNoCase, which compares the names one folded character at a time.
 */
#include "platform/win/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/win/codepage.h"

char32_t SimpleCaseFold(char32_t ch) {
  if (ch < 0x80) return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch;
  if (ch < 0x100) {
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7) return ch + 32;
    if (ch == 0xB5) return 0x3BC;  // micro sign -> small mu
    return ch;
  }
  if (ch < 0x180) {
    // Here the capital is the even code and its small letter the next: 0x100 gives 0x101, and
    // 0x101 stays. In the ranges below the capital is odd, so 0x139 gives 0x13A.
    if ((ch >= 0x100 && ch <= 0x12F) || (ch >= 0x132 && ch <= 0x137) ||
        (ch >= 0x14A && ch <= 0x177))
      return (ch % 2 == 0) ? ch + 1 : ch;
    if ((ch >= 0x139 && ch <= 0x148) || (ch >= 0x179 && ch <= 0x17E))
      return (ch % 2 == 1) ? ch + 1 : ch;
    if (ch == 0x178) return 0xFF;
    if (ch == 0x17F) return 's';
    return ch;  // 0x130 and 0x149 fold only to several characters
  }
  if (ch >= 0x370 && ch < 0x400) {
    if (ch == 0x386) return 0x3AC;
    if (ch >= 0x388 && ch <= 0x38A) return ch + 37;
    if (ch == 0x38C) return 0x3CC;
    if (ch == 0x38E || ch == 0x38F) return ch + 63;
    if ((ch >= 0x391 && ch <= 0x3A1) || (ch >= 0x3A3 && ch <= 0x3AB)) return ch + 32;
    if (ch == 0x3C2) return 0x3C3;  // final sigma
    return ch;
  }
  if (ch >= 0x400 && ch < 0x530) {
    if (ch <= 0x40F) return ch + 80;
    if (ch <= 0x42F) return ch + 32;
    if ((ch >= 0x460 && ch <= 0x481) || (ch >= 0x48A && ch <= 0x4BF) ||
        (ch >= 0x4D0 && ch <= 0x52F))
      return (ch % 2 == 0) ? ch + 1 : ch;
    if (ch == 0x4C0) return 0x4CF;
    if (ch >= 0x4C1 && ch <= 0x4CE) return (ch % 2 == 1) ? ch + 1 : ch;
    return ch;
  }
  if (ch == 0x1E9E) return 0xDF;  // capital sharp s
  return ch;
}

namespace {

// The next character, folded; a byte that does not start a valid UTF-8
// sequence gives a value above Unicode of its own, so that two different
// broken names never compare equal.
char32_t NextFolded(std::string_view s, size_t& pos) {
  const size_t start = pos;
  char32_t ch = DecodeUtf8(s, pos);
  // A genuine U+FFFD in the name is three bytes starting with 0xEF and folds normally. A stray
  // byte 0xFF instead gives 0x1100FF, which equals no real character.
  if (ch == 0xFFFD && !(pos - start == 3 && static_cast<unsigned char>(s[start]) == 0xEF))
    return 0x110000 + static_cast<unsigned char>(s[start]);
  return SimpleCaseFold(ch);
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    // Each name keeps its own position, since equal characters may differ in byte length: U+017F
    // takes two bytes and matches the one-byte "s".
    if (NextFolded(a, i) != NextFolded(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

std::string FindFileNoCase(const std::string& folder, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return {};
  const std::string dir = folder.empty() ? "." : folder;
  struct stat st;
  const std::string exact = dir + (dir.back() == '/' ? "" : "/") + std::string(name);
  // lstat does not follow links, so a link that leads nowhere still counts as found.
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  if (name == "." || name == "..") return {};
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  bool have = false;
  while (const dirent* entry = readdir(d)) {
    const std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (!EqualNoCase(candidate, name)) continue;
    // readdir gives no fixed order, so the bytewise smallest match wins: "README" before "Readme",
    // whichever comes first.
    if (!have || candidate < std::string_view(best)) {
      best = candidate;
      have = true;
    }
  }
  closedir(d);
  return best;
}

std::string ResolvePathNoCase(const std::string& path, bool* found) {
  std::string out;
  bool missing = path.empty();
  size_t pos = 0;
  // Leading slashes stay.
  while (pos < path.size() && path[pos] == '/') out += path[pos++];
  std::string folder = out;  // the resolved part, without repeated slashes
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    std::string actual = part;
    // After the first part not found, the rest is copied as given without touching the disk. "."
    // and ".." are copied unchecked too.
    if (!missing && part != "." && part != "..") {
      actual = FindFileNoCase(folder, part);
      if (actual.empty()) {
        missing = true;
        actual = part;
      }
    }
    out += actual;
    // An empty folder gets no slash, so that a relative path stays relative.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += actual;
    // Copy the separators that follow as they are.
    pos = end;
    while (pos < path.size() && path[pos] == '/') out += path[pos++];
  }
  if (found) *found = !missing;
  return out;
}
