/*
 * Reads and writes application settings as registry values below HKEY_CURRENT_USER. Each call
 * builds the section's path from the two process-wide names, opens or creates that key, does one
 * operation and closes it again, so no handle outlives a call. The typed functions go through
 * ReadValue and WriteValue and check or convert the type and bytes; the deleting ones open or
 * remove keys themselves. The names' mutex is held only while the names are read or set, not
 * during registry calls.
 */
#include "platform/registry/profile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/registry/registry.h"

namespace {

struct ProfileNames {
  std::mutex mutex;
  std::string registry_key;
  std::string application;
};

ProfileNames& Names() {
  static ProfileNames* names = new ProfileNames;  // usable until the very end
  return *names;
}

// The section's key path below HKEY_CURRENT_USER; false for a null section.
bool SectionPath(const char* section, std::string* path) {
  if (!section) return false;
  *path = GetProfileKeyPath();
  // An empty section means the application's own key, so no separator is added.
  if (*section) {
    *path += '\\';
    *path += section;
  }
  return true;
}

// Opens the section for reading; null when it is not there.
HKEY OpenSection(const char* section) {
  std::string path;
  if (!SectionPath(section, &path)) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

bool WriteValue(const char* section, const char* entry, DWORD type, const void* data, size_t size) {
  std::string path;
  // The size limit guards the cast to DWORD below, which would otherwise cut a larger size short.
  if (!entry || !SectionPath(section, &path) || size > 0xFFFFFFFFu) return false;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG rc =
      RegSetValueEx(key, entry, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Type and bytes of an entry; false when there is none.
bool ReadValue(const char* section, const char* entry, DWORD* type, std::string* data) {
  if (!entry) return false;
  HKEY key = OpenSection(section);
  if (!key) return false;
  LONG rc;
  DWORD size = 0;
  do {
    // The size asked first may grow before the read; ask again then.
    rc = RegQueryValueEx(key, entry, nullptr, type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    data->resize(size);
    // On ERROR_MORE_DATA the loop starts over with a new size query. A value of zero bytes still
    // gets a non-null buffer, since std::string::data never returns null.
    rc = RegQueryValueEx(key, entry, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &size);
  } while (rc == ERROR_MORE_DATA);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  // The value may have shrunk between the two calls, so size now holds what was really copied.
  data->resize(size);
  return true;
}

}  // namespace

void SetRegistryKey(const char* registry_key) {
  ProfileNames& n = Names();
  std::lock_guard<std::mutex> guard(n.mutex);
  n.registry_key = registry_key ? registry_key : "";
}

void SetProfileApplication(const char* application) {
  ProfileNames& n = Names();
  std::lock_guard<std::mutex> guard(n.mutex);
  n.application = application ? application : "";
}

std::string GetProfileKeyPath() {
  ProfileNames& n = Names();
  std::lock_guard<std::mutex> guard(n.mutex);
  std::string path = "Software";
  if (!n.registry_key.empty()) path += "\\" + n.registry_key;
  path += '\\';
  // With registry key "Firma" and application "App" the result is Software\Firma\App.
  path += n.application.empty() ? program_invocation_short_name : n.application;
  return path;
}

int GetProfileInt(const char* section, const char* entry, int default_value) {
  DWORD type = 0;
  std::string data;
  // The size check keeps the four-byte copy below within data, as a REG_DWORD can be stored with
  // any length.
  if (!ReadValue(section, entry, &type, &data) || type != REG_DWORD || data.size() != 4) {
    return default_value;
  }
  DWORD value;
  std::memcpy(&value, data.data(), 4);
  return static_cast<int>(value);
}

std::string GetProfileString(const char* section, const char* entry, const char* default_value) {
  DWORD type = 0;
  std::string data;
  if (!ReadValue(section, entry, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return default_value ? default_value : "";
  }
  const size_t zero = data.find('\0');
  // Cutting at the first zero drops the stored terminator and whatever follows it; text stored
  // without one is returned whole.
  if (zero != std::string::npos) data.resize(zero);
  return data;
}

bool GetProfileBinary(const char* section, const char* entry, std::vector<BYTE>* data) {
  data->clear();
  DWORD type = 0;
  std::string bytes;
  if (!ReadValue(section, entry, &type, &bytes) || type != REG_BINARY) return false;
  data->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteProfileInt(const char* section, const char* entry, int value) {
  const DWORD v = static_cast<DWORD>(value);
  return WriteValue(section, entry, REG_DWORD, &v, sizeof v);
}

bool WriteProfileString(const char* section, const char* entry, const char* value) {
  if (!entry) return DeleteProfileSection(section);
  if (!value) return DeleteProfileEntry(section, entry);
  // The terminating zero is stored with the text, so "Euro" takes five bytes.
  return WriteValue(section, entry, REG_SZ, value, std::strlen(value) + 1);
}

bool WriteProfileBinary(const char* section, const char* entry, const void* data, size_t size) {
  if (!data && size > 0) return false;
  return WriteValue(section, entry, REG_BINARY, data, size);
}

bool DeleteProfileEntry(const char* section, const char* entry) {
  // The check comes first so that SectionPath cannot fail and its result needs no test.
  if (!section || !entry) return false;
  std::string path;
  SectionPath(section, &path);
  HKEY key = nullptr;
  LONG rc = RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &key);
  // Opening rather than creating keeps a missing section missing; nothing to delete counts as
  // success.
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  rc = RegDeleteValue(key, entry);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

bool DeleteProfileSection(const char* section) {
  if (!section || !*section) return false;
  std::string path;
  SectionPath(section, &path);
  const LONG rc = RegDeleteTree(HKEY_CURRENT_USER, path.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}
