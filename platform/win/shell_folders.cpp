/*
 * Turns Windows folder names into XDG paths and hands out the temporary folders. GetShellFolder
 * finds the name in a table whose entries run either BaseFolder, which reads an environment
 * variable, or UserDirOr, which parses user-dirs.dirs through UserDir. Both fall back to a folder
 * below GetHomeFolder when they get no usable path. The private temporary folder is kept between
 * calls: its path and the pid that made it are guarded by g_temp_mutex, which GetPrivateTempFolder
 * and the exit handler share.
 */
#include "platform/win/shell_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/win/module.h"
#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// An XDG base folder: the variable when it holds an absolute path (the
// XDG rules say relative values are ignored), else the default below home.
std::string BaseFolder(const char* variable, const char* below_home) {
  const char* value = std::getenv(variable);
  // An empty variable counts as unset, since its first character is the terminating zero.
  if (value && value[0] == '/') return WithoutTrailingSlash(value);
  return GetHomeFolder() + "/" + below_home;
}

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The value of XDG_<key>_DIR in user-dirs.dirs; empty when absent or not
// in one of the two forms that the file allows ("$HOME/..." or "/...").
std::string UserDir(std::string_view key) {
  std::string text;
  if (!ReadWholeFile(BaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", text)) return {};
  const std::string name = "XDG_" + std::string(key) + "_DIR";
  std::string found;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    // The size test comes before the index, so a line that ends right after the name is not read
    // past its end. The "=" must follow the name directly, as in the shell.
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != '=') continue;
    line.remove_prefix(name.size() + 1);
    if (line.size() < 2 || line.front() != '"') continue;
    // The quoted value, with the backslash escapes of the shell.
    std::string value;
    bool closed = false;
    // Starts behind the opening quote. The backslash branch comes first and takes the next
    // character as text, so an escaped quote does not end the value.
    for (size_t i = 1; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (c == '"') {
        closed = true;
        break;
      } else {
        value += c;
      }
    }
    // A path cannot hold a zero byte: such a line is no valid one.
    if (!closed || value.find('\0') != std::string::npos) continue;
    if (value == "$HOME") {
      found = GetHomeFolder();
    } else if (value.starts_with("$HOME/")) {
      // "$HOME" has five characters, so substr(5) keeps the slash: "$HOME/Dokumente/" becomes home
      // + "/Dokumente/", and the return drops the last slash.
      found = GetHomeFolder() + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    } else {
      continue;
    }
    // The last valid line wins, as when the shell reads the file.
  }
  return found.empty() ? found : WithoutTrailingSlash(found);
}

std::string UserDirOr(std::string_view key, const char* default_below_home) {
  std::string dir = UserDir(key);
  if (!dir.empty()) return dir;
  return GetHomeFolder() + "/" + default_below_home;
}

std::mutex g_temp_mutex;
std::string g_private_temp;
// The pid that made g_private_temp. Fork copies both variables, so a child sees a pid that is not
// its own and knows the folder is not its own either.
pid_t g_private_temp_owner = 0;

// Runs through atexit. rmdir refuses a folder that still has entries, which is how files left
// behind keep it alive.
void RemovePrivateTempIfEmpty() {
  std::lock_guard lock(g_temp_mutex);
  // A child made by fork runs exit handlers too; the folder is the parent's.
  if (!g_private_temp.empty() && g_private_temp_owner == getpid()) rmdir(g_private_temp.c_str());
}

}  // namespace

std::string GetHomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return WithoutTrailingSlash(home);
  std::string buffer(16384, '\0');
  passwd entry{};
  passwd* result = nullptr;
  // A return of 0 with a null result means that the user has no entry, so both are tested. pw_dir
  // points into buffer, which must live until the path is copied.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir && result->pw_dir[0] == '/')
    return WithoutTrailingSlash(result->pw_dir);
  return "/";
}

std::string GetShellFolder(std::string_view name) {
  struct Entry {
    const char* name;
    std::string (*folder)();
  };
  // The folder is worked out after the name has matched, so asking for "Cache" does not read
  // user-dirs.dirs.
  static const Entry kFolders[] = {
      {"Personal", [] { return UserDirOr("DOCUMENTS", "Documents"); }},
      {"Desktop", [] { return UserDirOr("DESKTOP", "Desktop"); }},
      {"My Pictures", [] { return UserDirOr("PICTURES", "Pictures"); }},
      {"My Music", [] { return UserDirOr("MUSIC", "Music"); }},
      {"My Video", [] { return UserDirOr("VIDEOS", "Videos"); }},
      {"Templates", [] { return UserDirOr("TEMPLATES", "Templates"); }},
      {"AppData", [] { return BaseFolder("XDG_DATA_HOME", ".local/share"); }},
      {"Local AppData", [] { return BaseFolder("XDG_DATA_HOME", ".local/share"); }},
      {"Start Menu", [] { return BaseFolder("XDG_DATA_HOME", ".local/share") + "/applications"; }},
      {"Programs", [] { return BaseFolder("XDG_DATA_HOME", ".local/share") + "/applications"; }},
      {"Startup", [] { return BaseFolder("XDG_CONFIG_HOME", ".config") + "/autostart"; }},
      {"Fonts", [] { return BaseFolder("XDG_DATA_HOME", ".local/share") + "/fonts"; }},
      {"Cache", [] { return BaseFolder("XDG_CACHE_HOME", ".cache"); }},
  };
  for (const Entry& entry : kFolders)
    if (EqualAsciiNoCase(name, entry.name)) return entry.folder();
  return {};
}

std::string GetTempPath() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && tmp[0] == '/') return WithoutTrailingSlash(tmp);
  return "/tmp";
}

std::string GetPrivateTempFolder() {
  // Held until the folder is stored, so two threads that make the first call together get the same
  // folder.
  std::lock_guard lock(g_temp_mutex);
  if (!g_private_temp.empty() && g_private_temp_owner == getpid()) return g_private_temp;
  std::string program = GetProgramPath();
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole name.
  program = program.substr(program.find_last_of('/') + 1);
  if (program.empty()) program = "program";
  std::string pattern = GetTempPath() + "/" + program + "-XXXXXX";
  // mkdtemp writes the final name over the six X in place. On failure the globals stay as they
  // were.
  if (!mkdtemp(pattern.data())) {
    SetLastError(ErrnoToWinError(errno));
    return {};
  }
  // Guarded by g_temp_mutex. A forked child inherits the flag together with the registered
  // handler, so its own folder needs no second registration.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(RemovePrivateTempIfEmpty);
  }
  g_private_temp = pattern;
  g_private_temp_owner = getpid();
  return g_private_temp;
}

// The size test keeps the root: "///" ends as "/". An empty path stays empty.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}
