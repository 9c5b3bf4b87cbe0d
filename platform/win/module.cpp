/*
 * Loads shared libraries and finds their functions behind Win32-style calls, and tells where
 * modules and the program lie on disk. Handles given out by LoadLibrary are counted in one table,
 * and the calls that take a handle check it there before passing it to the loader. Failures of
 * loading and lookup set the last error and mostly leave a text as well, which GetModuleErrorText
 * returns to the same thread.
 */
#include "platform/win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/win/win_error.h"

namespace {

thread_local std::string t_module_error;

// Handles that LoadLibrary gave out, with the number of loads each still
// holds, so that a wrong handle is refused instead of reaching dlsym.
struct ModuleTable {
  std::mutex mutex;
  // The loader gives the same handle for a library that is loaded twice, so the entry then stands
  // at 2 and goes only with the second FreeLibrary.
  std::unordered_map<void*, unsigned> loads;
};

ModuleTable& Modules() {
  // Allocated and never destroyed, so the table can still be used while static objects are torn
  // down.
  static ModuleTable* table = new ModuleTable;
  return *table;
}

std::string AbsoluteOf(const char* name) {
  if (!name || !*name) return {};
  if (name[0] == '/') return name;
  char resolved[PATH_MAX];
  // A relative name is resolved against the current folder at the time of the call; one that
  // cannot be resolved gives an empty string.
  if (realpath(name, resolved)) return resolved;
  return {};
}

}  // namespace

HMODULE LoadLibrary(const std::string& path) {
  t_module_error.clear();
  // A bare name would make dlopen search the system's library folders, so the path must say
  // exactly which file is meant.
  if (path.empty() || path[0] != '/') {
    t_module_error = "Bibliotheken werden nur über einen absoluten Pfad geladen: \"" + path + "\"";
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    t_module_error = "Bibliothek nicht gefunden: \"" + path + "\"";
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    t_module_error = "Keine Bibliothek: \"" + path + "\"";
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // RTLD_NOW makes unresolved functions fail here and not at a later call; RTLD_LOCAL keeps the
  // library's symbols out of the lookup for others. The table's mutex is not held yet, because the
  // library's initializers run inside this call and may load modules themselves.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    t_module_error = why ? why : "Bibliothek kann nicht geladen werden";
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  ++table.loads[handle];
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  t_module_error.clear();
  void* handle = static_cast<void*>(module);
  // Held across dlsym so that another thread cannot unload the library in
  // between (dlclose runs outside it, see FreeLibrary).
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  if (!handle || table.loads.count(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!name || !*name) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  // Clears an error left from earlier, so that the text read after a failed dlsym belongs to this
  // lookup.
  dlerror();
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    const char* why = dlerror();
    t_module_error = why ? why : std::string("Funktion nicht gefunden: ") + name;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  void* handle = static_cast<void*>(module);
  {
    ModuleTable& table = Modules();
    std::lock_guard lock(table.mutex);
    const auto it = table.loads.find(handle);
    if (!handle || it == table.loads.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // After the last load is given back, the handle is refused at once, even before dlclose has
    // run.
    if (--it->second == 0) table.loads.erase(it);
  }
  // Called once for each counted load, with the mutex released, since the library's own cleanup
  // code may call back into these functions.
  dlclose(handle);
  return TRUE;
}

std::string GetModuleErrorText() {
  return t_module_error;
}

std::string GetModulePath(HMODULE module) {
  void* handle = static_cast<void*>(module);
  ModuleTable& table = Modules();
  std::lock_guard lock(table.mutex);
  if (!handle || table.loads.count(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return {};
  }
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
  return AbsoluteOf(map->l_name);
}

std::string GetProgramPath() {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error, so a completely filled buffer counts as too
    // small: a path of 256 bytes is read again with 512.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // A program whose file was removed while it runs (the uninstaller removes
  // its own folder) is shown with this mark; the path itself is still the
  // one it was started from.
  constexpr std::string_view kDeleted = " (deleted)";
  // The mark is cut only when no file of that full name exists, so a program really named this way
  // keeps its name.
  if (buffer.size() > kDeleted.size() && buffer.ends_with(kDeleted) &&
      access(buffer.c_str(), F_OK) != 0)
    buffer.resize(buffer.size() - kDeleted.size());
  return buffer;
}

std::string GetProgramFolder() {
  std::string path = GetProgramPath();
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  // For "/tool" the folder is the root itself, where cutting at the slash would leave nothing;
  // "/opt/app/tool" gives "/opt/app".
  if (slash == 0) return "/";
  path.resize(slash);
  return path;
}

std::string GetModulePathOfAddress(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  // Asks the loader directly and not the table, so it also works for modules that did not come
  // through LoadLibrary.
  if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return {};
  // The program itself has an empty name in the loader's list.
  if (!map || !map->l_name || !*map->l_name) return GetProgramPath();
  return AbsoluteOf(map->l_name);
}
