/*
 * Carries out registry operations below a chosen root, each with a handle of its own that is
 * closed on return. SetRootKey and OpenKey only set the state, root and current path; the value
 * operations look that key up anew each time, so it may have vanished in between. KeyExists and
 * DeleteKey take a path of their own and leave the current one alone. Names and text are passed to
 * the registry calls as UTF-8.
 */
#include "uninstall/registry_key.h"

#include <string>

namespace uninst {

namespace {

std::string Utf8(const QString& text) {
  return text.toStdString();
}

// Closes the key when it goes.
struct OpenedKey {
  // Starts as null, so a key that was never filled in is not closed.
  HKEY key = nullptr;
  ~OpenedKey() {
    if (key) RegCloseKey(key);
  }
};

}  // namespace

// Callers should check for null before they pass the result on: SetRootKey refuses it, but
// KeyExists takes it to mean the current root.
HKEY RootKeyFromName(const QString& name) {
  if (name == QLatin1String("HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
  if (name == QLatin1String("HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
  if (name == QLatin1String("HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
  if (name == QLatin1String("HKEY_USERS")) return HKEY_USERS;
  return nullptr;
}

QString TrimKeyPath(const QString& path) {
  qsizetype begin = 0;
  qsizetype end = path.size();
  while (begin < end && (path[begin] == u'\\' || path[begin].isSpace())) ++begin;
  while (end > begin && (path[end - 1] == u'\\' || path[end - 1].isSpace())) --end;
  return path.mid(begin, end - begin);
}

bool CRegistryKey::SetRootKey(HKEY key) {
  if (key != HKEY_CLASSES_ROOT && key != HKEY_CURRENT_USER && key != HKEY_LOCAL_MACHINE &&
      key != HKEY_USERS)
    return false;
  // The current path is kept and from now on is looked up below the new root.
  m_hRootKey = key;
  return true;
}

bool CRegistryKey::KeyExists(const QString& path, HKEY key) const {
  OpenedKey opened;
  m_lLastResult =
      RegOpenKeyEx(key ? key : m_hRootKey, Utf8(path).c_str(), 0, KEY_ALL_ACCESS, &opened.key);
  return m_lLastResult == ERROR_SUCCESS;
}

bool CRegistryKey::OpenKey(const QString& path, bool create) {
  // The value operations then work on the root itself. No registry call is made, so the last
  // result keeps its old value.
  if (path.isEmpty()) {
    m_strCurrentPath.clear();
    return true;
  }
  OpenedKey opened;
  if (create) {
    m_lLastResult =
        RegCreateKeyEx(m_hRootKey, Utf8(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_ALL_ACCESS, nullptr, &opened.key, nullptr);
  } else {
    m_lLastResult = RegOpenKeyEx(m_hRootKey, Utf8(path).c_str(), 0, KEY_ALL_ACCESS, &opened.key);
  }
  if (m_lLastResult != ERROR_SUCCESS) return false;
  // Only the path is remembered, the handle closes on return. After a failure the earlier path
  // stays current.
  m_strCurrentPath = path;
  return true;
}

bool CRegistryKey::DeleteKey(const QString& path) {
  const QString trimmed = TrimKeyPath(path);
  // Checked after trimming, since "\" or blanks alone would also name the root. The code is set by
  // hand because no registry call is made.
  if (trimmed.isEmpty()) {
    m_lLastResult = ERROR_ACCESS_DENIED;
    return false;
  }
  // The failed open leaves its code in m_lLastResult although the method returns true, so go by
  // the return value.
  if (!KeyExists(trimmed)) return true;
  m_lLastResult = RegDeleteTree(m_hRootKey, Utf8(trimmed).c_str());
  return m_lLastResult == ERROR_SUCCESS;
}

// A missing value is a failure here, unlike a missing key in DeleteKey.
bool CRegistryKey::DeleteValue(const QString& name) {
  OpenedKey opened;
  m_lLastResult =
      RegOpenKeyEx(m_hRootKey, Utf8(m_strCurrentPath).c_str(), 0, KEY_SET_VALUE, &opened.key);
  if (m_lLastResult != ERROR_SUCCESS) return false;
  m_lLastResult = RegDeleteValue(opened.key, Utf8(name).c_str());
  return m_lLastResult == ERROR_SUCCESS;
}

// 0 is also the number of REG_NONE; the last result tells such a value from a missing one.
DWORD CRegistryKey::GetValueType(const QString& name) const {
  OpenedKey opened;
  m_lLastResult =
      RegOpenKeyEx(m_hRootKey, Utf8(m_strCurrentPath).c_str(), 0, KEY_QUERY_VALUE, &opened.key);
  if (m_lLastResult != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  m_lLastResult = RegQueryValueEx(opened.key, Utf8(name).c_str(), nullptr, &type, nullptr, nullptr);
  return m_lLastResult == ERROR_SUCCESS ? type : 0;
}

// Unlike GetValueType this leaves m_lLastResult untouched, so it can be asked without losing an
// earlier code.
bool CRegistryKey::ValueExists(const QString& name) const {
  OpenedKey opened;
  if (RegOpenKeyEx(m_hRootKey, Utf8(m_strCurrentPath).c_str(), 0, KEY_QUERY_VALUE, &opened.key) !=
      ERROR_SUCCESS)
    return false;
  return RegQueryValueEx(opened.key, Utf8(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// The type is checked first, so a number or binary value gives the default instead of its bytes as
// text. Variables in a REG_EXPAND_SZ text are not expanded.
QString CRegistryKey::ReadString(const QString& name, const QString& default_value) const {
  const DWORD type = GetValueType(name);
  if (type != REG_SZ && type != REG_EXPAND_SZ) return default_value;
  OpenedKey opened;
  m_lLastResult =
      RegOpenKeyEx(m_hRootKey, Utf8(m_strCurrentPath).c_str(), 0, KEY_READ, &opened.key);
  if (m_lLastResult != ERROR_SUCCESS) return default_value;
  char buffer[255];
  // Holds the room in the buffer before the call and the length of the data after it. Data that
  // does not fit makes the query fail, which gives the default.
  DWORD size = sizeof(buffer);
  m_lLastResult = RegQueryValueEx(opened.key, Utf8(name).c_str(), nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(buffer), &size);
  if (m_lLastResult != ERROR_SUCCESS) return default_value;
  std::string text(buffer, size);
  // Stored text may or may not include its closing zero; cutting at the first one covers both, so
  // 4 bytes of "abc" and a zero give "abc".
  if (const size_t zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return QString::fromStdString(text);
}

bool CRegistryKey::WriteString(const QString& name, const QString& value) {
  // 254 characters pass, 255 are refused before the key is opened, and the old value stays.
  if (value.size() >= 255) {
    m_lLastResult = ERROR_INVALID_PARAMETER;
    return false;
  }
  OpenedKey opened;
  m_lLastResult =
      RegOpenKeyEx(m_hRootKey, Utf8(m_strCurrentPath).c_str(), 0, KEY_WRITE, &opened.key);
  if (m_lLastResult != ERROR_SUCCESS) return false;
  const std::string data = Utf8(value);
  // The closing zero is stored as well: "abc" is written as 4 bytes.
  m_lLastResult = RegSetValueEx(opened.key, Utf8(name).c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>(data.size() + 1));
  return m_lLastResult == ERROR_SUCCESS;
}

}  // namespace uninst
