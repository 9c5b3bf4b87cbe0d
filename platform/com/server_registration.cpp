/*
 * Writes, removes and looks up the class entries through which a host finds an in-process server.
 * Registering and unregistering each run inside one registry batch and fold the result of every
 * step, and of closing the batch, into a single HRESULT. The lookup reads back the same
 * InprocServer32 default value that registering wrote.
 */
#include "platform/com/server_registration.h"

#include "platform/registry/registry.h"

namespace {

// Sets the REG_SZ value (null or empty name: the default value) of the key
// below HKEY_CLASSES_ROOT, creating the key.
bool SetText(const std::string& key, const char* name, const std::string& text) {
  HKEY handle = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The stored size includes the terminating null, so "1.0" takes four bytes.
  const LONG result =
      RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>(text.size() + 1));
  RegCloseKey(handle);
  return result == ERROR_SUCCESS;
}

// A missing key counts as removed, which lets a first registration and a repeated unregistration
// succeed.
bool RemoveTree(const std::string& key) {
  const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

std::string ClassKey(const CLSID& clsid) {
  return "CLSID\\" + GuidToString(clsid);
}

}  // namespace

HRESULT RegisterInprocServer(const TInprocServerEntry& e) {
  // Checked before the store is touched, so a refused path leaves an earlier registration in
  // place.
  if (e.Path.empty() || e.Path.front() != '/') return SELFREG_E_CLASS;
  const std::string cls = ClassKey(e.Clsid);
  const std::string lib = "TypeLib\\" + GuidToString(e.TypeLib);
  CRegistryBatch batch;
  // Clears the class key first, so no value of an earlier registration survives. The ProgID and
  // type library keys are only overwritten.
  bool ok = RemoveTree(cls);
  // From here on, the first failure skips the remaining writes.
  ok = ok && SetText(cls, nullptr, e.Name);
  ok = ok && SetText(cls + "\\InprocServer32", nullptr, e.Path);
  ok = ok && SetText(cls + "\\InprocServer32", "ThreadingModel", e.ThreadingModel);
  ok = ok && SetText(cls + "\\ProgID", nullptr, e.ProgId);
  ok = ok && SetText(cls + "\\Control", nullptr, "");
  ok = ok && SetText(cls + "\\MiscStatus", nullptr, std::to_string(e.MiscStatus));
  // For the library /opt/a.so and bitmap 1 this gives "/opt/a.so,1".
  ok = ok &&
       SetText(cls + "\\ToolboxBitmap32", nullptr, e.Path + "," + std::to_string(e.ToolboxBitmap));
  ok = ok && SetText(cls + "\\TypeLib", nullptr, GuidToString(e.TypeLib));
  ok = ok && SetText(cls + "\\Version", nullptr, e.Version);
  ok = ok && SetText(e.ProgId, nullptr, e.Name);
  ok = ok && SetText(e.ProgId + "\\CLSID", nullptr, GuidToString(e.Clsid));
  ok = ok && SetText(lib + "\\" + e.Version, nullptr, e.TypeLibName);
  ok = ok && SetText(lib + "\\" + e.Version + "\\0\\win32", nullptr, e.Path);
  if (batch.Close() != ERROR_SUCCESS) ok = false;
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterInprocServer(const CLSID& clsid, const std::string& progId, const GUID& typeLib) {
  CRegistryBatch batch;
  bool ok = RemoveTree(ClassKey(clsid));
  // An empty ProgID names no key of its own below the root, so it is skipped. With the call on the
  // left of "&&", each removal is tried even when an earlier one failed.
  if (!progId.empty()) ok = RemoveTree(progId) && ok;
  ok = RemoveTree("TypeLib\\" + GuidToString(typeLib)) && ok;
  if (batch.Close() != ERROR_SUCCESS) ok = false;
  return ok ? S_OK : SELFREG_E_CLASS;
}

std::string FindInprocServer(const CLSID& clsid) {
  HKEY handle = nullptr;
  const std::string key = ClassKey(clsid) + "\\InprocServer32";
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) {
    return {};
  }
  DWORD type = 0;
  DWORD size = 0;
  std::string path;
  // The first query passes no buffer and only learns type and size; the second fetches the text. A
  // value of another type leaves the path empty, as if the class were not registered.
  if (RegQueryValueEx(handle, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size > 0) {
    path.resize(size);
    if (RegQueryValueEx(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()),
                        &size) != ERROR_SUCCESS) {
      path.clear();
    }
    // The size counted the terminating null, so the string is cut at the first null to give a
    // usable path.
    path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  }
  RegCloseKey(handle);
  return path;
}
