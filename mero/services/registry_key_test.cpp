#include "mero/services/registry_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/common_test_support.h"

namespace {

class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    base_ = tmp_.Path();
    RegSetStoreFolder(tmp_.File("registry").c_str());
  }
  void TearDown() override { RegSetStoreFolder(nullptr); }

  test_support::CTempFolder tmp_{"mero-key"};
  std::string base_;
};

// What the store holds at a path, read with the plain calls.
struct Stored {
  LONG rc = -1;
  DWORD type = 0;
  std::string data;
};

Stored Lookup(HKEY root, const char* path, const char* name) {
  Stored s;
  HKEY key = nullptr;
  s.rc = RegOpenKeyEx(root, path, 0, KEY_READ, &key);
  if (s.rc != ERROR_SUCCESS) return s;
  DWORD size = 0;
  s.rc = RegQueryValueEx(key, name, nullptr, &s.type, nullptr, &size);
  if (s.rc == ERROR_SUCCESS) {
    s.data.resize(size);
    s.rc =
        RegQueryValueEx(key, name, nullptr, &s.type, reinterpret_cast<BYTE*>(s.data.data()), &size);
  }
  RegCloseKey(key);
  return s;
}

bool KeyExists(HKEY root, const char* path) {
  HKEY key = nullptr;
  const bool ok = RegOpenKeyEx(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::string Sz(const char* text) {
  return std::string(text) + '\0';
}

TEST_F(RegistryKeyTest, RootKindsOpenTheApplicationKey) {
  const struct {
    int kind;
    HKEY root;
    const char* path;
  } cases[] = {
      {0, HKEY_CURRENT_USER, "Software\\Mero"},
      {1, HKEY_USERS, ".DEFAULT\\Software\\Mero"},
      {2, HKEY_LOCAL_MACHINE, "SOFTWARE\\Mero"},
      {3, HKEY_CURRENT_USER, ""},
      {-1, HKEY_CURRENT_USER, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CRegistryKey key("Mero", c.kind, 3);
    ASSERT_NE(key.GetKey(), nullptr);
    EXPECT_EQ(key.GetRootKey(), c.root);
    EXPECT_EQ(key.GetBasePath(), QString::fromUtf8(c.path));
    EXPECT_EQ(key.GetCurrentPath(), QString::fromUtf8(c.path));
    EXPECT_EQ(key.GetAccess(), 3);
    EXPECT_EQ(key.Write("Art", c.kind), ERROR_SUCCESS);
    const Stored s = Lookup(c.root, c.path, "Art");
    EXPECT_EQ(s.rc, ERROR_SUCCESS);
    EXPECT_EQ(s.type, REG_DWORD);
  }
  // Kind 3 is HKEY_CURRENT_USER itself: the value sits on the root.
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, "Art", nullptr, nullptr, nullptr, &size),
            ERROR_SUCCESS);
}

TEST_F(RegistryKeyTest, ShellFolderLookupOpensTheExistingKeyOnly) {
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  QString personal;
  {
    CRegistryKey key(shell, HKEY_CURRENT_USER);
    EXPECT_EQ(key.GetKey(), nullptr);  // nothing there yet, and nothing created
    EXPECT_EQ(key.GetRootKey(), nullptr);
    EXPECT_TRUE(key.GetBasePath().isEmpty());
    EXPECT_TRUE(key.GetCurrentPath().isEmpty());
    EXPECT_EQ(key.GetAccess(), 0);
    EXPECT_NE(key.Read("Personal", personal), ERROR_SUCCESS);
    EXPECT_NE(key.Write("x", 1), ERROR_SUCCESS);
  }
  EXPECT_TRUE(personal.isEmpty());
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Microsoft"));

  WriteCurrentUserValue(shell, "Personal", "/home/anna/Dokumente");
  for (const QString& path : {QString(shell), "\\" + QString(shell)}) {
    SCOPED_TRACE(path.toStdString());
    CRegistryKey key(path, HKEY_CURRENT_USER);
    ASSERT_NE(key.GetKey(), nullptr);
    EXPECT_EQ(key.GetBasePath(), QString(shell));
    QString text;
    EXPECT_EQ(key.Read("Personal", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "/home/anna/Dokumente");
  }
}

TEST_F(RegistryKeyTest, IntegersAreWidenedToDwordsAndCutOnReading) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Zahlen", 3);
  const struct {
    const char* name;
    LONG rc;
    DWORD stored;
  } cases[] = {
      {"char", key.Write("char", static_cast<char>(-5)), 0xFFFFFFFBu},
      {"uchar", key.Write("uchar", static_cast<unsigned char>(250)), 250u},
      {"short", key.Write("short", static_cast<short>(-30000)), static_cast<DWORD>(-30000)},
      {"ushort", key.Write("ushort", static_cast<unsigned short>(65000)), 65000u},
      {"int", key.Write("int", INT_MIN), 0x80000000u},
      {"uint", key.Write("uint", UINT_MAX), 0xFFFFFFFFu},
      {"long", key.Write("long", -7L), 0xFFFFFFF9u},
      {"long64", key.Write("long64", 0x123456789L), 0x23456789u},
      {"ulong", key.Write("ulong", 0xFFFFFFFFFFUL), 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rc, ERROR_SUCCESS) << c.name;
    const Stored s = Lookup(HKEY_CURRENT_USER, "Software\\Zahlen", c.name);
    EXPECT_EQ(s.type, REG_DWORD) << c.name;
    EXPECT_EQ(s.data, std::string(reinterpret_cast<const char*>(&c.stored), 4)) << c.name;
  }

  char ch = 0;
  unsigned char uch = 0;
  short sh = 0;
  unsigned short ush = 0;
  int i = 0;
  unsigned int ui = 0;
  long l = 0;
  unsigned long ul = 0;
  EXPECT_EQ(key.Read("char", ch), ERROR_SUCCESS);
  EXPECT_EQ(ch, -5);
  key.Read("char", uch);  // the same DWORD cut to other widths
  EXPECT_EQ(uch, 0xFB);
  key.Read("char", sh);
  EXPECT_EQ(sh, -5);
  key.Read("char", ush);
  EXPECT_EQ(ush, 0xFFFB);
  key.Read("char", ui);
  EXPECT_EQ(ui, 0xFFFFFFFBu);
  key.Read("long", l);
  EXPECT_EQ(l, -7L);  // a 64-bit long takes the signed 32-bit value
  key.Read("ulong", ul);
  EXPECT_EQ(ul, 0xFFFFFFFFUL);
  key.Read("int", i);
  EXPECT_EQ(i, INT_MIN);
}

TEST_F(RegistryKeyTest, ReadsOfTheWrongTypeLeaveTheVariable) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Typen", 3);
  key.Write("Text", QString("12"));
  key.Write("Zahl", 12);
  int number = 77;
  key.Read("Text", number);
  EXPECT_EQ(number, 77);
  QString text = "unverändert";
  key.Read("Zahl", text);
  EXPECT_EQ(text, "unverändert");
  double d = 2.5;
  key.Read("Zahl", d);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(key.Read("Fehlt", number), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key.Read("Fehlt", text), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(number, 77);
  EXPECT_EQ(text, "unverändert");
}

TEST_F(RegistryKeyTest, FloatsAndDoublesAreTextsWithADecimalPoint) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Kommazahlen", 3);
  key.Write("float", 1.5f);
  key.Write("double", 0.1);
  key.Write("negativ", -1234.5678);
  EXPECT_EQ(Lookup(HKEY_CURRENT_USER, "Software\\Kommazahlen", "float").data, Sz("1.500000"));
  EXPECT_EQ(Lookup(HKEY_CURRENT_USER, "Software\\Kommazahlen", "double").data,
            Sz("1.00000000000000006e-01"));
  double d = 0;
  EXPECT_EQ(key.Read("double", d), ERROR_SUCCESS);
  EXPECT_EQ(d, 0.1);
  key.Read("negativ", d);
  EXPECT_EQ(d, -1234.5678);
  float f = 0;
  key.Read("float", f);
  EXPECT_EQ(f, 1.5f);

  // The number the text begins with.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"3,75", 3.0},  // a comma ends the number
      {"  2.5e3 Meter", 2500.0},
      {"+7", 7.0},
      {"abc", 0.0},
      {"", 0.0},
  };
  for (const auto& c : cases) {
    key.Write("Text", QString::fromUtf8(c.text));
    d = -1;
    EXPECT_EQ(key.Read("Text", d), ERROR_SUCCESS) << c.text;
    EXPECT_EQ(d, c.value) << c.text;
  }

  // Without a stored text the variable keeps its value, even one that the
  // "%f" text would round away.
  f = 1.0e-7f;
  key.Read("Fehlt", f);
  EXPECT_EQ(f, 1.0e-7f);
}

TEST_F(RegistryKeyTest, ThreeValuesTakeCursorsOneTwoThree) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Liste", 3);
  EXPECT_FALSE(key.HasValues());
  EXPECT_FALSE(key.HasSubKeys());
  key.Write("Erster", 1);
  key.Write("Zweiter mit längerem Namen", QString("x"));
  key.Write("", QString("Standard"));

  ASSERT_TRUE(key.HasValues());
  int cursor = 1;
  EXPECT_EQ(key.GetNextValueName(cursor), "Erster");
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(key.GetNextValueName(cursor), "Zweiter mit längerem Namen");
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(key.GetNextValueName(cursor), "");  // the default value's name
  EXPECT_EQ(cursor, 0);

  for (const char* name : {"beta", "Alpha"}) {
    HKEY sub = nullptr;
    RegCreateKeyEx(key.GetKey(), name, 0, nullptr, 0, KEY_READ, nullptr, &sub, nullptr);
    RegCloseKey(sub);
  }
  ASSERT_TRUE(key.HasSubKeys());
  cursor = 1;
  EXPECT_EQ(key.GetNextSubKeyName(cursor), "Alpha");
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(key.GetNextSubKeyName(cursor), "beta");
  EXPECT_EQ(cursor, 0);
  EXPECT_EQ(key.GetNextSubKeyName(cursor), "");  // past the end
  EXPECT_EQ(cursor, 0);
}

TEST_F(RegistryKeyTest, ReadBinaryReturnsLargeValuesWhole) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Binär", 3);
  std::string big(20000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + 7);
  ASSERT_EQ(
      RegSetValueEx(key.GetKey(), "Gross", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                    static_cast<DWORD>(big.size())),
      ERROR_SUCCESS);
  key.Write("Text", QString("abc"));

  BYTE* buffer = nullptr;
  DWORD size = 0;
  ASSERT_EQ(key.ReadBinary("Gross", buffer, size), ERROR_SUCCESS);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, big.size());
  EXPECT_EQ(std::memcmp(buffer, big.data(), big.size()), 0);
  std::free(buffer);

  ASSERT_EQ(key.ReadBinary("Text", buffer, size), ERROR_SUCCESS);  // any type
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), Sz("abc"));
  std::free(buffer);

  EXPECT_EQ(key.ReadBinary("Fehlt", buffer, size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(RegistryKeyTest, SubKeyAndParentMoveTheCurrentPathOnly) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Mero", 3);
  key.OpenSubKey("Settings");
  key.OpenSubKey("Tiefer");
  EXPECT_EQ(key.GetBasePath(), "Software\\Mero");
  EXPECT_EQ(key.GetCurrentPath(), "Software\\Mero\\Settings\\Tiefer");
  key.Write("unten", 1);
  EXPECT_EQ(Lookup(HKEY_CURRENT_USER, "Software\\Mero\\Settings\\Tiefer", "unten").rc,
            ERROR_SUCCESS);
  key.OpenParent();
  EXPECT_EQ(key.GetCurrentPath(), "Software\\Mero\\Settings");
  key.OpenParent();
  key.OpenParent();  // never above the base path
  EXPECT_EQ(key.GetCurrentPath(), "Software\\Mero");
  key.Write("oben", 2);
  EXPECT_EQ(Lookup(HKEY_CURRENT_USER, "Software\\Mero", "oben").rc, ERROR_SUCCESS);
  EXPECT_TRUE(key.CanOpenSubKey("settings"));
  EXPECT_FALSE(key.CanOpenSubKey("Fehlt"));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Mero\\Fehlt"));

  // Below HKEY_CURRENT_USER itself the sub-key's name stands alone.
  CRegistryKey user("Mero", 3, 3);
  user.OpenSubKey("Direkt");
  EXPECT_EQ(user.GetCurrentPath(), "Direkt");
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Direkt"));

  // After opening an existing key, sub-keys are found below it.
  CRegistryKey existing("Software\\Mero", HKEY_CURRENT_USER);
  existing.OpenSubKey("Settings");
  EXPECT_EQ(existing.GetCurrentPath(), "Software\\Mero\\Settings");
  existing.OpenParent();
  EXPECT_EQ(existing.GetCurrentPath(), "Software\\Mero");
  int probe = 0;
  existing.Read("oben", probe);
  EXPECT_EQ(probe, 2);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Mero\\Software"));
}

TEST_F(RegistryKeyTest, AFailedOpenClearsTheObjectAndLaterCallsFail) {
  CRegistryKey key(HKEY_CURRENT_USER, "\\ungültig", 3);  // a path may not begin with "\\"
  EXPECT_EQ(key.GetKey(), nullptr);
  EXPECT_EQ(key.GetRootKey(), nullptr);
  EXPECT_TRUE(key.GetBasePath().isEmpty());
  EXPECT_EQ(key.GetAccess(), 0);
  int number = 5;
  QString text = "bleibt";
  EXPECT_EQ(key.Read("x", number), ERROR_INVALID_HANDLE);
  EXPECT_EQ(key.Read("x", text), ERROR_INVALID_HANDLE);
  EXPECT_EQ(number, 5);
  EXPECT_EQ(text, "bleibt");
  EXPECT_EQ(key.Write("x", 1), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(key.ValueExists("x"));
  EXPECT_EQ(key.GetValueType("x"), 0);
  EXPECT_FALSE(key.HasValues());
  int cursor = 1;
  EXPECT_EQ(key.GetNextValueName(cursor), "");
  EXPECT_EQ(cursor, 0);

  CRegistryKey missing("Software\\Fehlt", HKEY_CURRENT_USER);
  EXPECT_FALSE(missing.OpenExisting("Software\\Fehlt"));
}

TEST_F(RegistryKeyTest, AccessDecidesWhatTheKeyMayDo) {
  {
    CRegistryKey seed(HKEY_CURRENT_USER, "Software\\Recht", 3);
    seed.Write("Wert", 1);
  }
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Recht", 1);
  EXPECT_EQ(key.Write("Wert", 2), ERROR_ACCESS_DENIED);
  int value = 0;
  EXPECT_EQ(key.Read("Wert", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 1);
  key.SetAccess(2);
  EXPECT_EQ(key.GetAccess(), 2);
  EXPECT_EQ(key.Write("Wert", 3), ERROR_SUCCESS);
  EXPECT_EQ(key.Read("Wert", value), ERROR_ACCESS_DENIED);
  key.SetAccess(3);
  EXPECT_EQ(key.Read("Wert", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 3);

  key.Reopen(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mero");
  EXPECT_EQ(key.GetRootKey(), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(key.GetAccess(), 3);
  key.ReopenForApplication("Mero", 1);
  EXPECT_EQ(key.GetRootKey(), HKEY_USERS);
  EXPECT_EQ(key.GetBasePath(), ".DEFAULT\\Software\\Mero");
}

TEST_F(RegistryKeyTest, ValueExistsAndItsType) {
  CRegistryKey key(HKEY_CURRENT_USER, "Software\\Arten", 3);
  key.Write("Zahl", 1);
  key.Write("Text", QString("a"));
  EXPECT_TRUE(key.ValueExists("zahl"));
  EXPECT_FALSE(key.ValueExists("Fehlt"));
  EXPECT_EQ(key.GetValueType("Zahl"), static_cast<int>(REG_DWORD));
  EXPECT_EQ(key.GetValueType("Text"), static_cast<int>(REG_SZ));
  EXPECT_EQ(key.GetValueType("Fehlt"), 0);
}

TEST_F(RegistryKeyTest, TheProjectFileTypeIsRegistered) {
  WriteClassesRootValue(".qrf", "", "qrfFile");
  WriteClassesRootValue("qrfFile", "", "Mero-Dokumentenmanagement-qrf-Projekt");
  WriteClassesRootValue("qrfFile\\shell\\open\\command", "", "/opt/mero/mero \"%1\"");
  EXPECT_EQ(Lookup(HKEY_CLASSES_ROOT, ".qrf", "").data, Sz("qrfFile"));
  EXPECT_EQ(Lookup(HKEY_CLASSES_ROOT, "qrfFile", nullptr).data,
            Sz("Mero-Dokumentenmanagement-qrf-Projekt"));
  const Stored command = Lookup(HKEY_CLASSES_ROOT, "qrfFile\\shell\\open\\command", "");
  EXPECT_EQ(command.type, REG_SZ);
  EXPECT_EQ(command.data, Sz("/opt/mero/mero \"%1\""));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, ".qrf"));
}

}  // namespace
