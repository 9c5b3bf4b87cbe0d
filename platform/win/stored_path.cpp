/*
 * Maps paths in Windows form to native ones with the help of process-wide tables of drive, share
 * and network roots. MapStoredPath tests the forms in a fixed order, strips a long-path prefix by
 * calling itself on the rest, picks a root and lets Join add the remainder. The setters refuse
 * folders that are not absolute and store the others without a trailing slash. One mutex guards
 * the tables for readers and setters alike.
 */
#include "platform/win/stored_path.h"
#include "platform/win/shell_folders.h"

#include <array>
#include <map>
#include <mutex>

namespace {

struct Tables {
  std::mutex mutex;
  std::array<std::string, 26> drives;         // empty: "/"
  std::map<std::string, std::string> shares;  // "server\share" lower-cased
  std::string network_root = "/net";
};

// Allocated once and not deleted, so the tables can still be used while other static objects are
// destroyed at exit.
Tables& TheTables() {
  static Tables* tables = new Tables;
  return *tables;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Changes A to Z and no other bytes, so names that differ in the case of an umlaut count as
// different.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// The rest of a path in native form: separators become "/", runs of them
// one. A leading separator is dropped, the caller joins with its root.
std::string NativeRest(std::string_view rest) {
  std::string out;
  out.reserve(rest.size());
  for (const char c : rest) {
    if (IsSeparator(c)) {
      if (!out.empty() && out.back() != '/') out += '/';
      if (out.empty()) out += '/';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out[0] == '/') out.erase(0, 1);
  return out;
}

// The root must not be empty, because back() is called on it; the defaults and the setters see to
// that. An empty tail gives the bare root, so "D:\" has no trailing slash.
std::string Join(const std::string& root, std::string_view rest) {
  const std::string tail = NativeRest(rest);
  if (tail.empty()) return root;
  if (root.back() == '/') return root + tail;
  return root + "/" + tail;
}

// The caller holds t.mutex and has checked that drive is an ASCII letter, since the index relies
// on it: 'D' gives 3. Returns a copy, which stays valid after the lock is released.
std::string DriveRootLocked(Tables& t, char drive) {
  const std::string& root = t.drives[static_cast<size_t>(Lower(drive) - 'a')];
  return root.empty() ? std::string("/") : root;
}

}  // namespace

bool IsWindowsFormPath(std::string_view p) {
  if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == ':') return true;
  return !p.empty() && p[0] == '\\';
}

std::string MapStoredPath(std::string_view p) {
  if (p.empty() || p[0] == '/') return std::string(p);
  // "\\?\C:\..." and "\\?\UNC\server\share\..." (the long-path forms) and
  // "\\.\C:\..." name the same files as without the prefix.
  if (p.size() >= 4 && p[0] == '\\' && p[1] == '\\' && (p[2] == '?' || p[2] == '.') &&
      p[3] == '\\') {
    const std::string_view rest = p.substr(4);
    // "\\?\UNC\nas\scans" leaves "UNC\nas\scans" here and goes back in as "\\nas\scans". Both
    // calls happen before the lock is taken, because a std::mutex cannot be locked twice by one
    // thread.
    if (rest.size() >= 4 && LowerAscii(rest.substr(0, 3)) == "unc" && IsSeparator(rest[3]))
      return MapStoredPath("\\\\" + std::string(rest.substr(4)));
    return MapStoredPath(rest);
  }
  Tables& t = TheTables();
  if (p.size() >= 2 && IsAsciiLetter(p[0]) && p[1] == ':') {
    std::lock_guard lock(t.mutex);
    return Join(DriveRootLocked(t, p[0]), p.substr(2));
  }
  if (p.size() >= 2 && IsSeparator(p[0]) && IsSeparator(p[1])) {
    // \\server\share\rest
    size_t pos = 2;
    while (pos < p.size() && IsSeparator(p[pos])) ++pos;
    // npos is the largest value, so std::min turns "not found" into the end of the text. For
    // "\\nas\scans\b.tif" the server is 2 to 5, the share 6 to 11 and the rest "\b.tif".
    const size_t server_end = std::min(p.find_first_of("\\/", pos), p.size());
    const std::string_view server = p.substr(pos, server_end - pos);
    size_t share_start = server_end;
    while (share_start < p.size() && IsSeparator(p[share_start])) ++share_start;
    const size_t share_end = std::min(p.find_first_of("\\/", share_start), p.size());
    const std::string_view share = p.substr(share_start, share_end - share_start);
    const std::string_view rest = p.substr(share_end);
    std::lock_guard lock(t.mutex);
    if (!server.empty() && !share.empty()) {
      const auto it = t.shares.find(LowerAscii(server) + "\\" + LowerAscii(share));
      if (it != t.shares.end()) return Join(it->second, rest);
    }
    // Missing parts are left out: "\\nas" gives "/net/nas". Server and share keep their case here,
    // unlike in the table key.
    std::string root = t.network_root;
    if (!server.empty()) root = Join(root, server);
    if (!share.empty()) root = Join(root, share);
    return Join(root, rest);
  }
  if (p[0] == '\\') {
    std::lock_guard lock(t.mutex);
    // The leading "\" may stay in p, since NativeRest drops it.
    return Join(DriveRootLocked(t, 'C'), p);
  }
  // Relative: separators only.
  std::string out;
  out.reserve(p.size());
  // ".." is not resolved: "..\a.tif" becomes "../a.tif".
  for (const char c : p) {
    if (IsSeparator(c)) {
      if (out.empty() || out.back() != '/') out += '/';
    } else {
      out += c;
    }
  }
  return out;
}

bool SetDriveRoot(char drive, const std::string& folder) {
  if (!IsAsciiLetter(drive)) return false;
  if (!folder.empty() && folder[0] != '/') return false;
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  // An empty entry is stored as it is and read as "/" by DriveRootLocked.
  t.drives[static_cast<size_t>(Lower(drive) - 'a')] =
      folder.empty() ? folder : WithoutTrailingSlash(folder);
  return true;
}

std::string GetDriveRoot(char drive) {
  if (!IsAsciiLetter(drive)) return {};
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  return DriveRootLocked(t, drive);
}

bool SetShareRoot(std::string_view server, std::string_view share, const std::string& folder) {
  if (server.empty() || share.empty()) return false;
  if (!folder.empty() && folder[0] != '/') return false;
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  // Must be built just as in MapStoredPath, or the entry is not found: "SERVER" and "Daten" give
  // "server\daten".
  const std::string key = LowerAscii(server) + "\\" + LowerAscii(share);
  if (folder.empty())
    t.shares.erase(key);
  else
    t.shares[key] = WithoutTrailingSlash(folder);
  return true;
}

bool SetNetworkRoot(const std::string& folder) {
  if (!folder.empty() && folder[0] != '/') return false;
  Tables& t = TheTables();
  std::lock_guard lock(t.mutex);
  // Stays non-empty, as Join requires.
  t.network_root = folder.empty() ? std::string("/net") : WithoutTrailingSlash(folder);
  return true;
}
