#include "mero/services/registry_key.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include <QByteArray>

namespace {

QByteArray Utf8(const QString& text) {
  return text.toUtf8();
}

// "%f" and "%.17e" as the C library prints them in the "C" locale, whatever
// locale the process runs in.
QString FormatNumber(double value, std::chars_format format, int precision) {
  char buf[400];  // "%f" of the largest double has 309 digits before the point
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  if (ec != std::errc()) return QString();
  return QString::fromLatin1(buf, static_cast<int>(end - buf));
}

// The number that the text begins with, as atof reads it in the "C"
// locale: leading blanks skipped, 0 when there is no number.
double LeadingNumber(const QString& text) {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  const QByteArray bytes = text.toUtf8();
  if (c_locale) return strtod_l(bytes.constData(), nullptr, c_locale);
  // Without a locale object: the same rules by hand.
  const char* p = bytes.constData();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+') ++p;
  double value = 0;
  std::from_chars(p, bytes.constData() + bytes.size(), value);
  return value;
}

}  // namespace

CRegistryKey::CRegistryKey(const QString& application, int root_kind, int access) {
  OpenForApplication(application, root_kind, access);
}

CRegistryKey::CRegistryKey(HKEY root, const QString& path, int access) {
  Open(root, path, access);
}

CRegistryKey::CRegistryKey(const QString& path, HKEY root) : root_(root), access_(3) {
  OpenExisting(path);
}

CRegistryKey::~CRegistryKey() {
  Close();
}

void CRegistryKey::OpenForApplication(const QString& application, int root_kind, int access) {
  switch (root_kind) {
    case 0:
      Open(HKEY_CURRENT_USER, "Software\\" + application, access);
      break;
    case 1:
      Open(HKEY_USERS, ".DEFAULT\\Software\\" + application, access);
      break;
    case 2:
      Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\" + application, access);
      break;
    default:
      Open(HKEY_CURRENT_USER, QString(), access);
      break;
  }
}

void CRegistryKey::Clear() {
  root_ = nullptr;
  key_ = nullptr;
  base_path_.clear();
  current_path_.clear();
  access_ = 0;
}

REGSAM CRegistryKey::AccessMask() const {
  REGSAM mask = 0;
  if (access_ & 1) mask |= KEY_READ;
  if (access_ & 2) mask |= KEY_WRITE | KEY_CREATE_LINK;
  return mask;
}

void CRegistryKey::Open(HKEY root, const QString& path, int access) {
  Close();
  root_ = root;
  base_path_ = path;
  current_path_ = path;
  access_ = access;
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, Utf8(path).constData(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     AccessMask(), nullptr, &key, nullptr) != ERROR_SUCCESS) {
    Clear();
    return;
  }
  key_ = key;
}

bool CRegistryKey::OpenExisting(const QString& path) {
  Close();
  QString relative = path;
  if (relative.startsWith(QLatin1Char('\\'))) relative.remove(0, 1);
  base_path_ = relative;
  current_path_ = relative;
  HKEY key = nullptr;
  if (RegOpenKeyEx(root_, Utf8(relative).constData(), 0, static_cast<REGSAM>(access_), &key) !=
      ERROR_SUCCESS) {
    Clear();
    return false;
  }
  // The root stays the key the path was opened under, so that sub-key,
  // parent and reopen calls keep working on paths below it (and closing
  // the key leaves no closed handle behind as the root).
  key_ = key;
  return true;
}

void CRegistryKey::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

void CRegistryKey::ReopenForApplication(const QString& application, int root_kind) {
  Close();
  OpenForApplication(application, root_kind, access_);
}

void CRegistryKey::Reopen(HKEY root, const QString& path) {
  Close();
  Open(root, path, access_);
}

void CRegistryKey::SetAccess(int access) {
  Close();
  Open(root_, base_path_, access);
}

void CRegistryKey::OpenSubKey(const QString& name) {
  const QString base = base_path_;
  // Below the root itself (empty path) the name stands alone: a leading
  // backslash would make the path invalid.
  const QString path = current_path_.isEmpty() ? name : current_path_ + QLatin1Char('\\') + name;
  Open(root_, path, access_);
  if (key_) base_path_ = base;
}

void CRegistryKey::OpenParent() {
  if (current_path_ == base_path_) return;
  const QString base = base_path_;
  const int cut = current_path_.lastIndexOf(QLatin1Char('\\'));
  Open(root_, cut < 0 ? QString() : current_path_.left(cut), access_);
  if (key_) base_path_ = base;
}

bool CRegistryKey::CanOpenSubKey(const QString& name) const {
  HKEY trial = nullptr;
  if (RegOpenKeyEx(key_, Utf8(name).constData(), 0, AccessMask(), &trial) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(trial);
  return true;
}

bool CRegistryKey::HasValues() const {
  DWORD values = 0;
  return RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         values > 0;
}

bool CRegistryKey::HasSubKeys() const {
  DWORD subkeys = 0;
  return RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
         subkeys > 0;
}

QString CRegistryKey::GetNextValueName(int& cursor) const {
  DWORD count = 0, longest = 0;
  if (cursor < 1 || RegQueryInfoKey(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &count, &longest, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    cursor = 0;
    return QString();
  }
  std::string name(longest + 1, '\0');
  DWORD length = longest + 1;
  if (RegEnumValue(key_, static_cast<DWORD>(cursor - 1), name.data(), &length, nullptr, nullptr,
                   nullptr, nullptr) != ERROR_SUCCESS) {
    cursor = 0;
    return QString();
  }
  cursor = static_cast<DWORD>(cursor) < count ? cursor + 1 : 0;
  return QString::fromUtf8(name.data(), static_cast<int>(length));
}

QString CRegistryKey::GetNextSubKeyName(int& cursor) const {
  DWORD count = 0, longest = 0;
  if (cursor < 1 || RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &count, &longest, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    cursor = 0;
    return QString();
  }
  std::string name(longest + 1, '\0');
  DWORD length = longest + 1;
  if (RegEnumKeyEx(key_, static_cast<DWORD>(cursor - 1), name.data(), &length, nullptr, nullptr,
                   nullptr, nullptr) != ERROR_SUCCESS) {
    cursor = 0;
    return QString();
  }
  cursor = static_cast<DWORD>(cursor) < count ? cursor + 1 : 0;
  return QString::fromUtf8(name.data(), static_cast<int>(length));
}

bool CRegistryKey::ValueExists(const QString& name) const {
  return RegQueryValueEx(key_, Utf8(name).constData(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

int CRegistryKey::GetValueType(const QString& name) const {
  DWORD type = 0;
  if (RegQueryValueEx(key_, Utf8(name).constData(), nullptr, &type, nullptr, nullptr) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return static_cast<int>(type);
}

LONG CRegistryKey::WriteDword(const QString& name, DWORD value) {
  return RegSetValueEx(key_, Utf8(name).constData(), 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG CRegistryKey::Write(const QString& name, char value) {
  return WriteDword(name,
                    static_cast<DWORD>(static_cast<int32_t>(static_cast<signed char>(value))));
}
LONG CRegistryKey::Write(const QString& name, unsigned char value) {
  return WriteDword(name, value);
}
LONG CRegistryKey::Write(const QString& name, short value) {
  return WriteDword(name, static_cast<DWORD>(static_cast<int32_t>(value)));
}
LONG CRegistryKey::Write(const QString& name, unsigned short value) {
  return WriteDword(name, value);
}
LONG CRegistryKey::Write(const QString& name, int value) {
  return WriteDword(name, static_cast<DWORD>(value));
}
LONG CRegistryKey::Write(const QString& name, unsigned int value) {
  return WriteDword(name, value);
}
LONG CRegistryKey::Write(const QString& name, long value) {
  return WriteDword(name, static_cast<DWORD>(value));
}
LONG CRegistryKey::Write(const QString& name, unsigned long value) {
  return WriteDword(name, static_cast<DWORD>(value));
}

void CRegistryKey::Write(const QString& name, float value) {
  Write(name, FormatNumber(static_cast<double>(value), std::chars_format::fixed, 6));
}

void CRegistryKey::Write(const QString& name, double value) {
  Write(name, FormatNumber(value, std::chars_format::scientific, 17));
}

void CRegistryKey::Write(const QString& name, const QString& value) {
  const QByteArray text = Utf8(value);
  RegSetValueEx(key_, Utf8(name).constData(), 0, REG_SZ,
                reinterpret_cast<const BYTE*>(text.constData()),
                static_cast<DWORD>(text.size() + 1));  // with the terminating zero
}

LONG CRegistryKey::ReadDword(const QString& name, DWORD* value, bool* got) const {
  *got = false;
  const QByteArray n = Utf8(name);
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueEx(key_, n.constData(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return rc;
  DWORD v = 0;
  size = sizeof v;
  rc = RegQueryValueEx(key_, n.constData(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof v) {
    *value = v;
    *got = true;
  }
  return rc;
}

LONG CRegistryKey::ReadText(const QString& name, QString* value, bool* got) const {
  *got = false;
  const QByteArray n = Utf8(name);
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueEx(key_, n.constData(), nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return rc;
  std::string data;
  do {
    data.resize(size);
    rc = RegQueryValueEx(key_, n.constData(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                         &size);
  } while (rc == ERROR_MORE_DATA);  // grown since the size was asked
  if (rc != ERROR_SUCCESS || type != REG_SZ) return rc;
  data.resize(size);
  const size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  *value = QString::fromUtf8(data.data(), static_cast<int>(data.size()));
  *got = true;
  return rc;
}

template <typename T>
LONG CRegistryKey::ReadNumber(const QString& name, T& value) const {
  DWORD v = 0;
  bool got = false;
  const LONG rc = ReadDword(name, &v, &got);
  if (got) {
    // Cut to the variable's width; a 64-bit long takes the signed value.
    if constexpr (std::is_same_v<T, long>) {
      value = static_cast<int32_t>(v);
    } else {
      value = static_cast<T>(v);
    }
  }
  return rc;
}

LONG CRegistryKey::Read(const QString& name, char& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, unsigned char& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, short& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, unsigned short& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, int& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, unsigned int& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, long& value) const {
  return ReadNumber(name, value);
}
LONG CRegistryKey::Read(const QString& name, unsigned long& value) const {
  return ReadNumber(name, value);
}

LONG CRegistryKey::Read(const QString& name, QString& value) const {
  bool got = false;
  return ReadText(name, &value, &got);
}

LONG CRegistryKey::Read(const QString& name, double& value) const {
  QString text = FormatNumber(value, std::chars_format::scientific, 17);
  bool got = false;
  const LONG rc = ReadText(name, &text, &got);
  // Without a stored text the variable stays as it was: going through its
  // own text would round it.
  if (got) value = LeadingNumber(text);
  return rc;
}

LONG CRegistryKey::Read(const QString& name, float& value) const {
  QString text = FormatNumber(static_cast<double>(value), std::chars_format::fixed, 6);
  bool got = false;
  const LONG rc = ReadText(name, &text, &got);
  if (got) value = static_cast<float>(LeadingNumber(text));
  return rc;
}

LONG CRegistryKey::ReadBinary(const QString& name, BYTE*& buffer, DWORD& size) const {
  buffer = nullptr;
  size = 0;
  const QByteArray n = Utf8(name);
  DWORD capacity = 8192;
  BYTE* data = static_cast<BYTE*>(std::malloc(capacity));
  if (!data) return ERROR_NOT_ENOUGH_MEMORY;
  for (;;) {
    DWORD got = capacity;
    const LONG rc = RegQueryValueEx(key_, n.constData(), nullptr, nullptr, data, &got);
    if (rc == ERROR_MORE_DATA) {
      if (got > 0xFFFFFFFFu - 4096) {
        std::free(data);
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      capacity = got + 4096;
      BYTE* bigger = static_cast<BYTE*>(std::realloc(data, capacity));
      if (!bigger) {
        std::free(data);
        return ERROR_NOT_ENOUGH_MEMORY;
      }
      data = bigger;
      continue;
    }
    if (rc != ERROR_SUCCESS) {
      std::free(data);
      return rc;
    }
    buffer = data;
    size = got;
    return ERROR_SUCCESS;
  }
}

void WriteClassesRootValue(const QString& key_path, const QString& value_name,
                           const QString& text) {
  CRegistryKey key(HKEY_CLASSES_ROOT, key_path, 3);
  key.Write(value_name, text);
}

void WriteCurrentUserValue(const QString& key_path, const QString& value_name,
                           const QString& text) {
  CRegistryKey key(HKEY_CURRENT_USER, key_path, 3);
  key.Write(value_name, text);
}
