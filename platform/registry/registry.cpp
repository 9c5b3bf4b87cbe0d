/*
 * Implements the Windows registry calls over four root stores and a table of open handles. A
 * handle is a number that maps to a root, a folded path and the granted rights; it holds no
 * pointer into a tree. Most calls check their arguments, take the one process-wide lock, resolve
 * the handle, refresh the root and look the key up by path. Changes go through the root's Change,
 * where the key is looked up again before it is edited. Deleting a key marks the open handles on
 * it and below it, so later use reports ERROR_KEY_DELETED.
 */
#include "platform/registry/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry/key_tree.h"
#include "platform/registry/root_store.h"

namespace {

constexpr uintptr_t kPredefinedBase = 0x80000000u;
constexpr int kRootCount = 4;                              // HKEY_CLASSES_ROOT .. HKEY_USERS
constexpr uintptr_t kPredefinedEnd = kPredefinedBase + 7;  // up to HKEY_DYN_DATA

// Generic rights as a caller may pass them in samDesired.
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;

// One open handle. The key is named by path because tree nodes move when vectors change, and a
// pointer would then dangle.
struct OpenKey {
  int root = 0;
  std::vector<std::string> path;  // folded names below the root
  REGSAM access = 0;
  // Once set it stays set, even when a key of the same path is created again; the handle can then
  // only be closed.
  bool deleted = false;
};

// All state of the registry, guarded by mutex. The folder is worked out on first need, and
// folder_known tells whether the roots have it.
struct Registry {
  std::mutex mutex;
  bool folder_known = false;
  std::string folder;
  CRootStore roots[kRootCount] = {CRootStore("HKEY_CLASSES_ROOT"), CRootStore("HKEY_CURRENT_USER"),
                                  CRootStore("HKEY_LOCAL_MACHINE"), CRootStore("HKEY_USERS")};
  std::unordered_map<uintptr_t, OpenKey> handles;
  uintptr_t next_handle = 0x1000;
};

// Never destroyed: settings may still be written while the program's own
// globals are torn down.
Registry& State() {
  static Registry* registry = new Registry;
  return *registry;
}

std::string TrimFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Takes XDG_CONFIG_HOME, else .config in the home folder from HOME, else from the user database.
// Only absolute paths count. An empty result means no home folder was found. HOME=/home/u gives
// /home/u/.config/mero/registry.
std::string DefaultFolder() {
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home;
    const char* env_home = std::getenv("HOME");
    if (env_home && env_home[0] == '/') {
      home = env_home;
    } else {
      struct passwd pw;
      struct passwd* found = nullptr;
      std::vector<char> buf(16384);
      if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
          found->pw_dir && found->pw_dir[0] == '/') {
        home = found->pw_dir;
      }
    }
    if (home.empty()) return std::string();
    base = TrimFolder(home) + "/.config";
  }
  base = TrimFolder(base);
  if (base == "/") base.clear();
  return base + "/mero/registry";
}

// Hands the folder to the roots once; RegSetStoreFolder with null makes the next call work it out
// anew, so a changed environment counts only then.
void EnsureFolder(Registry& r) {
  if (r.folder_known) return;
  r.folder = DefaultFolder();
  for (CRootStore& root : r.roots) root.SetFolder(r.folder);
  r.folder_known = true;
}

REGSAM EffectiveAccess(REGSAM sam) {
  REGSAM access = sam & KEY_ALL_ACCESS;
  if (sam & (MAXIMUM_ALLOWED | kGenericAll)) access |= KEY_ALL_ACCESS;
  if (sam & (kGenericRead | kGenericExecute)) access |= KEY_READ;
  if (sam & kGenericWrite) access |= KEY_WRITE;
  return access;
}

struct PathPart {
  std::string name;
  std::string fold;
};

// A sub-key path: names separated by "\"; one trailing "\" is allowed, a
// leading one or an empty name is not.
LONG ParseSubKey(const char* text, std::vector<PathPart>* parts) {
  parts->clear();
  // No path means the key of the handle itself, returned as an empty list.
  if (!text || !*text) return ERROR_SUCCESS;
  std::string_view path(text);
  if (path.front() == '\\') return ERROR_BAD_PATHNAME;
  // A lone "\" was already refused above, so something is left after the cut. "Software\Mero\"
  // yields Software and Mero.
  if (path.back() == '\\') path.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    const size_t sep = path.find('\\', start);
    const std::string_view name =
        path.substr(start, sep == std::string_view::npos ? sep : sep - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (Utf8CharCount(name) > REG_MAX_KEY_NAME) return ERROR_INVALID_PARAMETER;
    parts->push_back({std::string(name), FoldName(name)});
    if (parts->size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return ERROR_SUCCESS;
}

std::vector<std::string> Folds(const std::vector<PathPart>& parts) {
  std::vector<std::string> folds;
  folds.reserve(parts.size());
  for (const PathPart& p : parts) folds.push_back(p.fold);
  return folds;
}

// A null name becomes the empty name, which is the key's default value. The limit counts
// characters, not bytes.
LONG CheckValueName(const char* name, std::string* out) {
  *out = name ? name : "";
  return Utf8CharCount(*out) > REG_MAX_VALUE_NAME ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// What a handle stands for.
struct Target {
  int root = 0;
  std::vector<std::string> path;
  REGSAM access = 0;
  // Points into the handles table; unordered_map keeps element addresses until an erase, and the
  // lock keeps other threads from erasing.
  OpenKey* open = nullptr;  // null for a predefined root
};

LONG ResolveHandle(Registry& r, HKEY key, Target* t) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (v >= kPredefinedBase && v < kPredefinedEnd) {
    if (v >= kPredefinedBase + kRootCount) return ERROR_INVALID_HANDLE;
    t->root = static_cast<int>(v - kPredefinedBase);
    t->path.clear();
    t->access = KEY_ALL_ACCESS;
    t->open = nullptr;
    return ERROR_SUCCESS;
  }
  auto it = r.handles.find(v);
  if (it == r.handles.end()) return ERROR_INVALID_HANDLE;
  if (it->second.deleted) return ERROR_KEY_DELETED;
  t->root = it->second.root;
  t->path = it->second.path;
  t->access = it->second.access;
  t->open = &it->second;
  return ERROR_SUCCESS;
}

// The key of the handle in the current tree. A key that is gone (deleted
// by another process) makes the handle a deleted one.
LONG Lookup(Registry& r, const Target& t, const RegKey** key) {
  // The refresh comes before the search, and the pointer handed out must not be used after the
  // tree is refreshed or changed again.
  const LONG rc = r.roots[t.root].Refresh();
  if (rc != ERROR_SUCCESS) return rc;
  *key = r.roots[t.root].Tree().Find(t.path);
  if (!*key) {
    if (t.open) t.open->deleted = true;
    return ERROR_KEY_DELETED;
  }
  return ERROR_SUCCESS;
}

LONG Changed(const Target& t, LONG rc) {
  if (rc == ERROR_KEY_DELETED && t.open) t.open->deleted = true;
  return rc;
}

// What a handle stands for, with the store's folder known. Called with the
// lock held, as all below.
LONG ResolveTarget(Registry& r, HKEY key, Target* t) {
  EnsureFolder(r);
  return ResolveHandle(r, key, t);
}

// The key a handle names in the current tree, for an operation that needs
// the access rights given (0: none).
LONG FindKey(Registry& r, HKEY key, REGSAM needed, Target* t, const RegKey** found) {
  const LONG rc = ResolveTarget(r, key, t);
  if (rc != ERROR_SUCCESS) return rc;
  if ((t->access & needed) != needed) return ERROR_ACCESS_DENIED;
  return Lookup(r, *t, found);
}

// Changes the handle's key in the store: change(key, &changed) says what it
// did. A key that is gone meanwhile makes the handle a deleted one.
template <typename Change>
LONG ChangeKey(Registry& r, const Target& t, Change change) {
  return Changed(t, r.roots[t.root].Change([&](RegKey& tree, bool* changed) -> LONG {
    // Found anew in the tree that Change passes in; a pointer from Lookup is not reused.
    RegKey* key = tree.Find(t.path);
    if (!key) return ERROR_KEY_DELETED;
    return change(*key, changed);
  }));
}

HKEY NewHandle(Registry& r, int root, std::vector<std::string> path, REGSAM access) {
  // Values start at 0x1000 and rise by 8. They are not given out again after a close, so a stale
  // handle is found to be invalid rather than naming another key.
  uintptr_t v = r.next_handle;
  r.next_handle += 8;
  // After 0x7FFFFFF8 the counter would reach 0x80000000, the first predefined root, and jumps to
  // 0x100000000 instead.
  if constexpr (sizeof(uintptr_t) > 4) {
    // Keep clear of the predefined values.
    if (r.next_handle >= kPredefinedBase && r.next_handle < 0x100000000u) {
      r.next_handle = static_cast<uintptr_t>(0x100000000u);
    }
  }
  OpenKey& open = r.handles[v];
  open.root = root;
  open.path = std::move(path);
  open.access = access;
  return reinterpret_cast<HKEY>(v);
}

// Compares whole names, so A\BC is not below A\B. A path is its own prefix, and the empty prefix
// fits every path.
bool HasPrefix(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  if (path.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i]) return false;
  }
  return true;
}

// Open handles of a deleted key (include_self) and of the keys below it.
void MarkDeleted(Registry& r, int root, const std::vector<std::string>& path, bool include_self) {
  for (auto& [value, open] : r.handles) {
    if (open.root != root || !HasPrefix(open.path, path)) continue;
    if (!include_self && open.path.size() == path.size()) continue;
    open.deleted = true;
  }
}

std::vector<std::string> Join(const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
  std::vector<std::string> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The key of the handle with the access needed, handed to use under the
// registry's lock; the error of a handle that does not give it.
template <typename Use>
LONG WithKey(HKEY handle, REGSAM needed, Use&& use) {
  Registry& r = State();
  // The mutex is not recursive: use runs with it held and must not call the public functions. The
  // key pointer serves only inside use, up to the first change.
  std::lock_guard<std::mutex> guard(r.mutex);
  Target t;
  const RegKey* key;
  const LONG rc = FindKey(r, handle, needed, &t, &key);
  if (rc != ERROR_SUCCESS) return rc;
  return use(r, t, key);
}

// The key below the handle that a deletion names (its folded path in
// *full); never a whole root.
LONG DeletionTarget(Registry& r, HKEY key, const std::vector<PathPart>& parts, Target* t,
                    std::vector<std::string>* full) {
  const LONG rc = ResolveTarget(r, key, t);
  if (rc != ERROR_SUCCESS) return rc;
  *full = Join(t->path, Folds(parts));
  // An empty path is a root itself, and refusing it here lets DeleteSubKey rely on a last name.
  return full->empty() ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

void CopyName(const std::string& name, char* buffer) {
  std::memcpy(buffer, name.data(), name.size());
  buffer[name.size()] = '\0';
}

}  // namespace

// Opens the key, creating each missing level of the path on the way. An existing key is opened
// without a write. The options, class and security arguments are ignored.
LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD /*Reserved*/, char* /*lpClass*/,
                    DWORD /*dwOptions*/, REGSAM samDesired, void* /*lpSecurityAttributes*/,
                    PHKEY phkResult, DWORD* lpdwDisposition) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  std::vector<PathPart> parts;
  LONG rc = ParseSubKey(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  Target t;
  rc = ResolveTarget(r, hKey, &t);
  if (rc != ERROR_SUCCESS) return rc;
  const std::vector<std::string> rel = Folds(parts);
  std::vector<std::string> full = Join(t.path, rel);
  // ParseSubKey limits only the relative path; with the handle's own depth added the sum can still
  // be too large: 300 levels plus 300 make 600, above 512.
  if (full.size() > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  const RegKey* base;
  rc = Lookup(r, t, &base);
  if (rc != ERROR_SUCCESS) return rc;
  bool created = false;
  if (!base->Find(rel)) {
    if (!(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    rc = ChangeKey(r, t, [&](RegKey& key, bool* changed) -> LONG {
      RegKey* k = &key;
      // With only Software present, Software\Firma\App passes over the first level and makes the
      // other two.
      for (const PathPart& part : parts) {
        bool made = false;
        k = &k->AddSubKey(part.name, part.fold, &made);
        if (made) *changed = true;
      }
      // True when at least one level was made here.
      created = *changed;
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return rc;
  }
  *phkResult = NewHandle(r, t.root, std::move(full), EffectiveAccess(samDesired));
  if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Opens an existing key; nothing is created. The rights asked for are only recorded in the new
// handle and tested by later calls. An empty path gives a second, independent handle to the same
// key.
LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                  PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::vector<PathPart> parts;
  LONG rc = ParseSubKey(lpSubKey, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  return WithKey(hKey, 0, [&](Registry& r, const Target& t, const RegKey* base) -> LONG {
    const std::vector<std::string> rel = Folds(parts);
    // A missing sub-key is ERROR_FILE_NOT_FOUND, whereas a handle whose own key is gone fails
    // earlier with ERROR_KEY_DELETED.
    if (!base->Find(rel)) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(r, t.root, Join(t.path, rel), EffectiveAccess(samDesired));
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hKey) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(hKey);
  if (v >= kPredefinedBase && v < kPredefinedEnd) {
    return v < kPredefinedBase + kRootCount ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  }
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  // A handle marked deleted is still in the table and closes normally.
  return r.handles.erase(v) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Reads a value, or only its type and size when lpData is null.
LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* /*lpReserved*/, DWORD* lpType,
                     BYTE* lpData, DWORD* lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  std::string name;
  LONG rc = CheckValueName(lpValueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  return WithKey(hKey, KEY_QUERY_VALUE, [&](Registry&, const Target&, const RegKey* key) -> LONG {
    const RegValue* value = key->FindValue(FoldName(name));
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = value->type;
    const DWORD size = static_cast<DWORD>(value->data.size());
    if (lpcbData) {
      if (lpData) {
        // A four-byte value read into a two-byte buffer copies nothing, sets the size to 4 and
        // returns ERROR_MORE_DATA. The type has been set by then.
        if (*lpcbData < size) {
          *lpcbData = size;
          return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, value->data.data(), size);
      }
      *lpcbData = size;
    }
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD /*Reserved*/, DWORD dwType,
                   const BYTE* lpData, DWORD cbData) {
  if (!lpData && cbData > 0) return ERROR_INVALID_PARAMETER;
  std::string name;
  LONG rc = CheckValueName(lpValueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  const std::string fold = FoldName(name);
  // A view of the caller's bytes, valid for this call; storing copies them. Null data with size 0
  // becomes an empty value.
  const std::string_view data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
  return WithKey(hKey, KEY_SET_VALUE, [&](Registry& r, const Target& t, const RegKey* key) -> LONG {
    // Storing what is already there costs no write.
    if (const RegValue* old = key->FindValue(fold);
        old && old->type == dwType && old->data == data) {
      return ERROR_SUCCESS;
    }
    return ChangeKey(r, t, [&](RegKey& k, bool* changed) -> LONG {
      *changed = k.SetValue(name, fold, dwType, data);
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteValue(HKEY hKey, const char* lpValueName) {
  std::string name;
  LONG rc = CheckValueName(lpValueName, &name);
  if (rc != ERROR_SUCCESS) return rc;
  const std::string fold = FoldName(name);
  return WithKey(hKey, KEY_SET_VALUE, [&](Registry& r, const Target& t, const RegKey* key) -> LONG {
    if (!key->FindValue(fold)) return ERROR_FILE_NOT_FOUND;
    return ChangeKey(r, t, [&](RegKey& k, bool* changed) -> LONG {
      // Tested again because the tree inside Change may no longer be the one searched above.
      if (!k.RemoveValue(fold)) return ERROR_FILE_NOT_FOUND;
      *changed = true;
      return ERROR_SUCCESS;
    });
  });
}

namespace {

// The deletion of the subkey: with all below it when whole_tree (an empty
// subkey then empties the key itself), else only a key without subkeys.
LONG DeleteSubKey(HKEY key, const char* sub_key, bool whole_tree) {
  std::vector<PathPart> parts;
  LONG rc = ParseSubKey(sub_key, &parts);
  if (rc != ERROR_SUCCESS) return rc;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  Target t;
  std::vector<std::string> full;
  rc = DeletionTarget(r, key, parts, &t, &full);
  if (rc != ERROR_SUCCESS) return rc;
  constexpr REGSAM kNeeded = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;
  // Only a tree deletion tests the handle's rights; the plain one goes by whether the key has
  // sub-keys.
  if (whole_tree && (t.access & kNeeded) != kNeeded) return ERROR_ACCESS_DENIED;
  const RegKey* base;
  rc = Lookup(r, t, &base);
  if (rc != ERROR_SUCCESS) return rc;
  if (whole_tree && parts.empty()) {
    // The key's contents; the key itself stays.
    rc = ChangeKey(r, t, [&](RegKey& k, bool* changed) -> LONG {
      *changed = !k.values.empty() || !k.subkeys.empty();
      k.values.clear();
      k.subkeys.clear();
      return ERROR_SUCCESS;
    });
    // Handles to the key itself stay usable; only those below it are marked.
    if (rc == ERROR_SUCCESS) MarkDeleted(r, t.root, full, false);
    return rc;
  }
  const RegKey* target = base->Find(Folds(parts));
  if (!target) return ERROR_FILE_NOT_FOUND;
  if (!whole_tree && !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
  // The full path holds at least one name here, so end() - 1 is valid. Removal works on the
  // parent, as that owns the sub-key.
  const std::vector<std::string> parent(full.begin(), full.end() - 1);
  rc = r.roots[t.root].Change([&](RegKey& tree, bool* changed) -> LONG {
    RegKey* p = tree.Find(parent);
    const RegKey* victim = p ? p->FindSubKey(full.back()) : nullptr;
    if (!victim) return ERROR_FILE_NOT_FOUND;
    if (!whole_tree && !victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
    p->RemoveSubKey(full.back());
    *changed = true;
    return ERROR_SUCCESS;
  });
  if (rc == ERROR_SUCCESS) MarkDeleted(r, t.root, full, true);
  return rc;
}

}  // namespace

// A null path is refused, but an empty one names the handle's own key, which is deleted if it has
// no sub-keys.
LONG RegDeleteKey(HKEY hKey, const char* lpSubKey) {
  if (!lpSubKey) return ERROR_INVALID_PARAMETER;
  return DeleteSubKey(hKey, lpSubKey, false);
}

// Null or empty clears the handle's key and keeps it; a path removes that key too.
LONG RegDeleteTree(HKEY hKey, const char* lpSubKey) {
  return DeleteSubKey(hKey, lpSubKey, true);
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                  DWORD* /*lpReserved*/, DWORD* lpType, BYTE* lpData, DWORD* lpcbData) {
  if (!lpValueName || !lpcchValueName) return ERROR_INVALID_PARAMETER;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_QUERY_VALUE, [&](Registry&, const Target&, const RegKey* key) -> LONG {
    // Indexes follow creation order, and removing a value moves the later ones down, so a loop
    // that deletes must not advance its index.
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = key->values[dwIndex];
    // The equal case fails as well, since the final zero needs a byte: Port takes a buffer of 5.
    // Sizes are left untouched.
    if (*lpcchValueName <= v.name.size()) return ERROR_MORE_DATA;
    bool more = false;
    const DWORD size = static_cast<DWORD>(v.data.size());
    if (lpcbData) {
      if (lpData) {
        if (*lpcbData < size) {
          // The name and type are still delivered when just the data does not fit; the size tells
          // what is needed.
          more = true;
        } else {
          std::memcpy(lpData, v.data.data(), size);
        }
      }
      *lpcbData = size;
    }
    CopyName(v.name, lpValueName);
    *lpcchValueName = static_cast<DWORD>(v.name.size());
    if (lpType) *lpType = v.type;
    return more ? ERROR_MORE_DATA : ERROR_SUCCESS;
  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* /*lpReserved*/,
                  char* lpClass, DWORD* lpcchClass, void* /*lpftLastWriteTime*/) {
  if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
  return WithKey(hKey, KEY_ENUMERATE_SUB_KEYS,
                 [&](Registry&, const Target&, const RegKey* key) -> LONG {
                   // Sub-keys come in order of their folded names, so creating or deleting one
                   // during the enumeration can shift the indexes.
                   if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
                   const RegKey& sub = key->subkeys[dwIndex];
                   if (*lpcchName <= sub.name.size()) return ERROR_MORE_DATA;
                   CopyName(sub.name, lpName);
                   *lpcchName = static_cast<DWORD>(sub.name.size());
                   if (lpClass && lpcchClass) {
                     if (*lpcchClass > 0) lpClass[0] = '\0';
                     *lpcchClass = 0;
                   }
                   return ERROR_SUCCESS;
                 });
}

LONG RegQueryInfoKey(HKEY hKey, char* lpClass, DWORD* lpcchClass, DWORD* /*lpReserved*/,
                     DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen,
                     DWORD* lpcValues, DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                     DWORD* lpcbSecurityDescriptor, void* /*lpftLastWriteTime*/) {
  return WithKey(hKey, KEY_QUERY_VALUE, [&](Registry&, const Target&, const RegKey* key) -> LONG {
    // Lengths are in bytes without the final zero, so a name buffer for RegEnumKeyEx or
    // RegEnumValue needs one more. Menüleiste counts 11.
    size_t max_sub = 0, max_name = 0, max_data = 0;
    for (const RegKey& sub : key->subkeys) max_sub = std::max(max_sub, sub.name.size());
    for (const RegValue& v : key->values) {
      max_name = std::max(max_name, v.name.size());
      max_data = std::max(max_data, v.data.size());
    }
    if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = static_cast<DWORD>(max_sub);
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = static_cast<DWORD>(max_name);
    if (lpcbMaxValueLen) *lpcbMaxValueLen = static_cast<DWORD>(max_data);
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    return ERROR_SUCCESS;
  });
}

// Only checks the handle; it neither refreshes nor writes a root.
LONG RegFlushKey(HKEY hKey) {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  Target t;
  return ResolveHandle(r, hKey, &t);
}

CRegistryBatch::CRegistryBatch() {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  // The folder is set before the batches begin, so that EnsureFolder in a later call does not call
  // SetFolder in the middle of one.
  EnsureFolder(r);
  for (CRootStore& root : r.roots) root.BeginBatch();
}

CRegistryBatch::~CRegistryBatch() {
  // The result is lost here; call Close directly to learn of a failure.
  Close();
}

LONG CRegistryBatch::Close() {
  if (closed_) return ERROR_SUCCESS;
  closed_ = true;
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  LONG result = ERROR_SUCCESS;
  for (CRootStore& root : r.roots) {
    const LONG rc = root.EndBatch();
    // The loop goes on after a failure so each root's batch is ended; of several errors the last
    // one is returned.
    if (rc != ERROR_SUCCESS) result = rc;
  }
  return result;
}

void RegSetStoreFolder(const char* folder) {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  // Open handles name keys in the old folder and become invalid; next_handle goes on, so their
  // values do not come back.
  r.handles.clear();
  // Null returns to the default folder, worked out at the next need.
  r.folder_known = folder != nullptr;
  r.folder = folder ? TrimFolder(folder) : std::string();
  for (CRootStore& root : r.roots) root.SetFolder(r.folder);
}

std::string RegGetStoreFolder() {
  Registry& r = State();
  std::lock_guard<std::mutex> guard(r.mutex);
  EnsureFolder(r);
  return r.folder;
}
