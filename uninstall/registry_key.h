// The key object of the install-script statements: a root and a current
// key path. Every operation opens the key it needs and closes it again;
// nothing stays open between calls.
#pragma once

#include <QString>

#include "platform/registry/registry.h"

namespace uninst {

// The root for its exact, case-sensitive name: HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT or HKEY_USERS. Null for any other
// text (HKEY_CURRENT_CONFIG and HKEY_DYN_DATA included): those have no
// place in the key store, and guessing a root could change the wrong one.
HKEY RootKeyFromName(const QString& name);

// A key path without the "\" at its ends; empty when nothing else is left.
QString TrimKeyPath(const QString& path);

class CRegistryKey {
 public:
  // Accepts the four roots above; any other key is refused and the root
  // stays.
  bool SetRootKey(HKEY key);
  HKEY GetRootKey() const { return m_hRootKey; }
  const QString& GetCurrentPath() const { return m_strCurrentPath; }

  // The path opens with full access below the key (the root when null).
  bool KeyExists(const QString& path, HKEY key = nullptr) const;
  // Empty path: the current path becomes empty. Otherwise the key is made
  // (create) or opened; on success it becomes the current path.
  bool OpenKey(const QString& path, bool create);
  // Deletes the key below the root with all its sub-keys and values; true
  // when it is gone (a missing key too). Refuses an empty path, which
  // would name the root itself.
  bool DeleteKey(const QString& path);
  // Deletes the named value of the current path (never split at "\").
  bool DeleteValue(const QString& name);
  // True when the named value of the current path exists.
  bool ValueExists(const QString& name) const;
  // The value's type, 0 when the key or value is missing.
  DWORD GetValueType(const QString& name) const;
  // A string value, else the default.
  QString ReadString(const QString& name, const QString& default_value) const;
  // Only values of fewer than 255 characters are written, as REG_SZ.
  bool WriteString(const QString& name, const QString& value);

  // The store's code of the last call that failed inside.
  LONG GetLastResult() const { return m_lLastResult; }

 private:
  HKEY m_hRootKey = HKEY_CURRENT_USER;
  QString m_strCurrentPath;
  mutable LONG m_lLastResult = ERROR_SUCCESS;
};

}  // namespace uninst
