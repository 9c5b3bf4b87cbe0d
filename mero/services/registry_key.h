// A small wrapper around one open key of the key store: it remembers under
// which root and path the key was opened and with which access, reads and
// writes values of several types, and enumerates value and sub-key names.
// The program's own options go through the profile functions instead; this
// class serves the shell-folder lookups and the registration of the project
// file type at start-up.
//
// Access bits: 1 read, 2 write, 3 both. Opening builds the access mask from
// them: read adds KEY_READ, write adds KEY_WRITE and KEY_CREATE_LINK.
//
// No operation throws or shows a message. A failed open clears the object
// (no root, no key, empty paths, access 0); every later value operation
// then fails with the store's error code and leaves its variable as it was.
#pragma once

#include <QString>

#include "platform/registry/registry.h"
#include "platform/win/win_types.h"

class CRegistryKey {
 public:
  // Root kind 0: "Software\<application>" below HKEY_CURRENT_USER;
  // 1: ".DEFAULT\Software\<application>" below HKEY_USERS;
  // 2: "SOFTWARE\<application>" below HKEY_LOCAL_MACHINE;
  // any other: HKEY_CURRENT_USER itself. Created when absent.
  CRegistryKey(const QString& application, int root_kind, int access);
  // Opens (creating) the path below the root.
  CRegistryKey(HKEY root, const QString& path, int access);
  // Opens an existing key with access 3; creates nothing.
  CRegistryKey(const QString& path, HKEY root);
  ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Stores root, path (as base and current path) and access, then creates
  // or opens the key. A key open before is closed first.
  void Open(HKEY root, const QString& path, int access);
  // Opens an existing key below the root key with the access bits as the
  // mask (1 query-value, 2 set-value access); one leading backslash of the
  // path is dropped. False (and the object cleared) when it fails.
  bool OpenExisting(const QString& path);
  void Close();
  void ReopenForApplication(const QString& application, int root_kind);
  void Reopen(HKEY root, const QString& path);
  // Opens the base path again with the new access.
  void SetAccess(int access);
  // Opens (creating) the named sub-key of the current path; the base path
  // stays.
  void OpenSubKey(const QString& name);
  // Back to the parent of the current path, but never above the base path.
  void OpenParent();
  // True when the named sub-key of the open key opens with the object's
  // access.
  bool CanOpenSubKey(const QString& name) const;

  // Enumeration: a cursor counts from 1; 0 means the end. List all values
  // with: if (HasValues()) { int c = 1; while (c) name = GetNextValueName(c); }
  bool HasValues() const;
  QString GetNextValueName(int& cursor) const;
  bool HasSubKeys() const;
  QString GetNextSubKeyName(int& cursor) const;

  // Values of the open key; an empty name is the key's default value.
  bool ValueExists(const QString& name) const;
  // The value's registry type; 0 when it cannot be queried.
  int GetValueType(const QString& name) const;

  // Integers become a REG_DWORD of the value widened to 32 bits
  // (sign-extended for the signed types, char included; long is cut to
  // its low 32 bits). Result: the store's error code, 0 on success.
  LONG Write(const QString& name, char value);
  LONG Write(const QString& name, unsigned char value);
  LONG Write(const QString& name, short value);
  LONG Write(const QString& name, unsigned short value);
  LONG Write(const QString& name, int value);
  LONG Write(const QString& name, unsigned int value);
  LONG Write(const QString& name, long value);
  LONG Write(const QString& name, unsigned long value);
  // A REG_SZ of the text "%f" of the value, or "%.17e" for double, always
  // with "." as the decimal point.
  void Write(const QString& name, float value);
  void Write(const QString& name, double value);
  void Write(const QString& name, const QString& value);

  // An integer is read only from a REG_DWORD and receives the 32-bit value
  // cut to its own width (long: the signed 32-bit value). A text is read
  // only from a REG_SZ. A float or double is read from a REG_SZ: the number
  // its text begins with ("." as the decimal point; 0 when it begins with
  // none). In every other case the variable keeps its value. Result: the
  // store's error code of the last query made.
  LONG Read(const QString& name, char& value) const;
  LONG Read(const QString& name, unsigned char& value) const;
  LONG Read(const QString& name, short& value) const;
  LONG Read(const QString& name, unsigned short& value) const;
  LONG Read(const QString& name, int& value) const;
  LONG Read(const QString& name, unsigned int& value) const;
  LONG Read(const QString& name, long& value) const;
  LONG Read(const QString& name, unsigned long& value) const;
  LONG Read(const QString& name, float& value) const;
  LONG Read(const QString& name, double& value) const;
  LONG Read(const QString& name, QString& value) const;

  // The bytes of a value of any type, in a buffer from malloc (8192 bytes
  // first, grown to the size asked plus 4096 while it does not fit). On
  // success the caller owns the buffer and frees it with free(); on
  // failure buffer is null and size 0.
  LONG ReadBinary(const QString& name, BYTE*& buffer, DWORD& size) const;

  HKEY GetRootKey() const { return root_; }
  HKEY GetKey() const { return key_; }
  const QString& GetBasePath() const { return base_path_; }
  const QString& GetCurrentPath() const { return current_path_; }
  int GetAccess() const { return access_; }

 private:
  void OpenForApplication(const QString& application, int root_kind, int access);
  void Clear();
  REGSAM AccessMask() const;
  LONG WriteDword(const QString& name, DWORD value);
  LONG ReadDword(const QString& name, DWORD* value, bool* got) const;
  template <typename T>
  LONG ReadNumber(const QString& name, T& value) const;
  LONG ReadText(const QString& name, QString* value, bool* got) const;

  HKEY root_ = nullptr;
  QString base_path_;
  HKEY key_ = nullptr;
  QString current_path_;
  int access_ = 0;
};

// Opens (creating) the key path below HKEY_CLASSES_ROOT with access 3,
// writes the text value and closes the key.
void WriteClassesRootValue(const QString& key_path, const QString& value_name, const QString& text);
// The same below HKEY_CURRENT_USER.
void WriteCurrentUserValue(const QString& key_path, const QString& value_name, const QString& text);
