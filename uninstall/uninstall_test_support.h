// What the uninstaller's tests share: a private home with its XDG folders
// and key store per test, files and key-store snapshots.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "uninstall/install_script.h"

namespace uninst::test {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.toUtf8().constData(), 1);
  }
  // Null: the variable is removed meanwhile.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      ::setenv(m_name, m_old->c_str(), 1);
    else
      ::unsetenv(m_name);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

// A fresh home folder below $TMPDIR with XDG_CONFIG_HOME and XDG_DATA_HOME
// in it and the key store in $XDG_CONFIG_HOME/mero/registry.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/uninstall-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_base = QString::fromStdString(pattern);
    m_home = m_base + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(m_home));
    m_env_home.emplace("HOME", m_home);
    m_env_config.emplace("XDG_CONFIG_HOME", m_home + QStringLiteral("/.config"));
    m_env_data.emplace("XDG_DATA_HOME", m_home + QStringLiteral("/.local/share"));
    m_env_cache.emplace("XDG_CACHE_HOME", m_home + QStringLiteral("/.cache"));
    RegSetStoreFolder(nullptr);  // looked up again below the new home
  }

  void TearDown() override {
    RegSetStoreFolder(nullptr);
    m_env_cache.reset();
    m_env_data.reset();
    m_env_config.reset();
    m_env_home.reset();
    // Read-only files left by a test must not stop the clean-up.
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(m_base.toStdString(), ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_base.toStdString(), ignored);
  }

  QString Home() const { return m_home; }
  QString Base() const { return m_base; }
  QString Desktop() const { return m_home + QStringLiteral("/Desktop"); }
  QString Applications() const { return m_home + QStringLiteral("/.local/share/applications"); }
  QString Autostart() const { return m_home + QStringLiteral("/.config/autostart"); }

  // Small file helpers, also for tests without a home of their own.
 public:
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
  }
  static QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
  }
  static bool Exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
  }

  // Every file and folder below the folder with the files' contents.
  static std::map<QString, QByteArray> FolderSnapshot(const QString& folder) {
    std::map<QString, QByteArray> result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QFileInfo info(path);
      result[path.mid(folder.size())] = info.isDir() ? QByteArray("<folder>") : ReadFile(path);
    }
    return result;
  }

 protected:
  std::optional<ScopedEnv> m_env_home, m_env_config, m_env_data, m_env_cache;

 private:
  QString m_base;
  QString m_home;
};

// Every key and value of the four roots, one line each.
inline void DumpKey(HKEY key, const std::string& name, std::string& out) {
  for (DWORD i = 0;; ++i) {
    char value_name[16384];
    DWORD name_size = sizeof(value_name);
    DWORD type = 0;
    BYTE data[4096];
    DWORD data_size = sizeof(data);
    if (RegEnumValue(key, i, value_name, &name_size, nullptr, &type, data, &data_size) !=
        ERROR_SUCCESS)
      break;
    out += name + " [" + value_name + "] " + std::to_string(type) + " " +
           std::string(reinterpret_cast<char*>(data), data_size) + "\n";
  }
  for (DWORD i = 0;; ++i) {
    char sub[256];
    DWORD sub_size = sizeof(sub);
    if (RegEnumKeyEx(key, i, sub, &sub_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY child = nullptr;
    if (RegOpenKeyEx(key, sub, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    out += name + "\\" + sub + "\n";
    DumpKey(child, name + "\\" + sub, out);
    RegCloseKey(child);
  }
}

inline std::string KeyStoreSnapshot() {
  std::string out;
  const std::pair<HKEY, const char*> roots[] = {{HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                                                {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                                                {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                                                {HKEY_USERS, "HKEY_USERS"}};
  for (const auto& [root, name] : roots) DumpKey(root, name, out);
  return out;
}

inline LONG SetString(HKEY root, const char* path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                           &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc;
}

// The text of a string value; nullopt when the key or value is missing.
inline std::optional<std::string> GetString(HKEY root, const char* path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char buffer[1024];
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  const LONG rc =
      RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return std::nullopt;
  std::string text(buffer, size);
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

inline bool KeyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// A script text as the parser holds a loaded file: each line ends in CR LF.
inline QString ScriptText(const QString& lines) {
  QString text = lines;
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return text + QStringLiteral("\r\n");
}

}  // namespace uninst::test
