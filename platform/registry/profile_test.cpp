/*
 * Exercises the profile functions against a real key store, set up by the RegistryTest fixture.
 * Each test starts with fixed names for registry key and application, and several tests open the
 * section through the registry calls as well, to check the stored type and bytes and not just what
 * the profile functions read back. The names are process-wide, so the fixture clears them after
 * each test.
 */
#include "platform/registry/profile.h"

#include <filesystem>

#include "platform/registry/registry.h"
#include "platform/registry/registry_test_support.h"

namespace {

// Set-up and tear-down mirror each other: the base class comes first on the way in and last on the
// way out.
class ProfileTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    SetRegistryKey("Mero 1.9");
    SetProfileApplication("Mero");
  }
  void TearDown() override {
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    RegistryTest::TearDown();
  }

  // Null when the section is absent. The path is spelled out here instead of taken from
  // GetProfileKeyPath, so a wrong path there shows up; it fits only while the names from SetUp are
  // in force. The caller closes the handle.
  HKEY OpenSection(const char* section) {
    HKEY key = nullptr;
    const std::string path = std::string("Software\\Mero 1.9\\Mero\\") + section;
    RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    return key;
  }
};

TEST_F(ProfileTest, TheApplicationKeyIsBuiltFromBothNames) {
  EXPECT_EQ(GetProfileKeyPath(), "Software\\Mero 1.9\\Mero");
  SetRegistryKey("");
  EXPECT_EQ(GetProfileKeyPath(), "Software\\Mero");
  // Null clears the application name, and program_invocation_short_name takes its place; the
  // expected text therefore depends on the test program's file name.
  SetProfileApplication(nullptr);
  EXPECT_EQ(GetProfileKeyPath(), "Software\\platform_registry_test");  // the program's name
  SetRegistryKey("Firma");
  EXPECT_EQ(GetProfileKeyPath(), "Software\\Firma\\platform_registry_test");
}

TEST_F(ProfileTest, IntegersAreDwordsOfTheSection) {
  EXPECT_EQ(GetProfileInt("COptions", "Port", -99), -99);
  EXPECT_TRUE(WriteProfileInt("COptions", "Port", 55));
  EXPECT_TRUE(WriteProfileInt("MainFrame", "ptMinPositionx", -1));
  // Section and entry are found whatever their case.
  EXPECT_EQ(GetProfileInt("coptions", "PORT", -99), 55);
  // -1 is stored as 0xFFFFFFFF and must come back signed.
  EXPECT_EQ(GetProfileInt("MainFrame", "ptMinPositionx", 0), -1);

  HKEY key = OpenSection("COptions");
  ASSERT_NE(key, nullptr);
  std::string data;
  DWORD type = 0;
  ASSERT_EQ(GetValue(key, "Port", &data, &type), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(data, std::string("\x37\0\0\0", 4));
  // A text of digits is no integer.
  SetText(key, "Text", "12");
  EXPECT_EQ(GetProfileInt("COptions", "Text", -99), -99);
  RegCloseKey(key);
  EXPECT_EQ(GetProfileInt(nullptr, "Port", 7), 7);
  EXPECT_EQ(GetProfileInt("COptions", nullptr, 7), 7);
}

TEST_F(ProfileTest, SectionsWithBackslashesAreSubKeys) {
  EXPECT_TRUE(WriteProfileString("Settings\\BCGToolBar-59392", "Name", "Standard"));
  HKEY settings = OpenSection("Settings");
  ASSERT_NE(settings, nullptr);
  HKEY bar = nullptr;
  // Opening the second level from the first proves that the backslash made two keys, not one name.
  ASSERT_EQ(RegOpenKeyEx(settings, "BCGToolBar-59392", 0, KEY_READ, &bar), ERROR_SUCCESS);
  EXPECT_EQ(GetText(bar, "Name"), "Standard");
  RegCloseKey(bar);
  RegCloseKey(settings);
}

TEST_F(ProfileTest, TextsAreStringValues) {
  EXPECT_EQ(GetProfileString("COptions", "Wahrung", "-99"), "-99");
  EXPECT_EQ(GetProfileString("COptions", "Wahrung"), "");
  EXPECT_TRUE(WriteProfileString("COptions", "Wahrung", "Euro"));
  EXPECT_TRUE(WriteProfileString("Settings\\BCGToolBar-1500", "Name", "Menüleiste"));
  EXPECT_TRUE(WriteProfileString("COptions", "Bearbeiter", ""));
  EXPECT_EQ(GetProfileString("COptions", "Wahrung", "-99"), "Euro");
  EXPECT_EQ(GetProfileString("Settings\\BCGToolBar-1500", "Name", "-99"), "Menüleiste");
  // An empty text that is stored differs from a missing entry, so the default is not used.
  EXPECT_EQ(GetProfileString("COptions", "Bearbeiter", "-99"), "");

  HKEY key = OpenSection("COptions");
  ASSERT_NE(key, nullptr);
  SetText(key, "Pfad", "%HOME%\\x", REG_EXPAND_SZ);
  SetDword(key, "Zahl", 5);
  // Five bytes, a zero and six more make 12, so the zero lies inside the data.
  const std::string with_zero("vorne\0hinten", 12);
  RegSetValueEx(key, "Null", 0, REG_SZ, reinterpret_cast<const BYTE*>(with_zero.data()), 12);
  RegCloseKey(key);
  EXPECT_EQ(GetProfileString("COptions", "Pfad", "-99"), "%HOME%\\x");  // not expanded
  EXPECT_EQ(GetProfileString("COptions", "Zahl", "-99"), "-99");
  EXPECT_EQ(GetProfileString("COptions", "Null", "-99"), "vorne");
}

TEST_F(ProfileTest, BinaryValuesComeBackWhole) {
  std::vector<BYTE> data;
  EXPECT_FALSE(GetProfileBinary("Settings\\BCGToolBar-1500", "Buttons", &data));
  std::vector<BYTE> buttons(6232);
  // The cast wraps at 256, so i = 37 gives 259 - 256 = 3; the pattern runs through every byte
  // value, zero included.
  for (size_t i = 0; i < buttons.size(); ++i) buttons[i] = static_cast<BYTE>(i * 7);
  EXPECT_TRUE(
      WriteProfileBinary("Settings\\BCGToolBar-1500", "Buttons", buttons.data(), buttons.size()));
  EXPECT_TRUE(GetProfileBinary("Settings\\BCGToolBar-1500", "Buttons", &data));
  EXPECT_EQ(data, buttons);
  EXPECT_TRUE(WriteProfileBinary("Settings", "Leer", nullptr, 0));
  // A stored value of no bytes counts as found.
  EXPECT_TRUE(GetProfileBinary("Settings", "Leer", &data));
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(WriteProfileBinary("Settings", "Kaputt", nullptr, 4));

  WriteProfileInt("Settings", "Zahl", 1);
  // Filled beforehand to show that a failed read empties it.
  data.assign(3, 0);
  EXPECT_FALSE(GetProfileBinary("Settings", "Zahl", &data));
  EXPECT_TRUE(data.empty());
}

TEST_F(ProfileTest, NullValueDeletesTheEntryAndNullEntryTheSection) {
  WriteProfileString("COptions", "a", "1");
  WriteProfileString("COptions", "b", "2");
  WriteProfileString("Settings", "X", "80");
  WriteProfileString("Settings\\WindowPlacement", "Flags", "0");

  EXPECT_TRUE(WriteProfileString("COptions", "a", nullptr));
  EXPECT_EQ(GetProfileString("COptions", "a", "weg"), "weg");
  EXPECT_EQ(GetProfileString("COptions", "b", "weg"), "2");
  EXPECT_TRUE(WriteProfileString("COptions", "a", nullptr));  // already gone

  EXPECT_TRUE(WriteProfileString("Settings", nullptr, nullptr));
  EXPECT_EQ(GetProfileString("Settings", "X", "weg"), "weg");
  // The sub-section went with its parent.
  EXPECT_EQ(GetProfileString("Settings\\WindowPlacement", "Flags", "weg"), "weg");
  EXPECT_EQ(OpenSection("Settings"), nullptr);
  EXPECT_EQ(GetProfileString("COptions", "b", "weg"), "2");

  // Deleting in a section that is not there creates nothing.
  EXPECT_TRUE(DeleteProfileEntry("Fehlt", "x"));
  EXPECT_TRUE(DeleteProfileSection("Fehlt"));
  EXPECT_EQ(OpenSection("Fehlt"), nullptr);

  // The application's whole key is not deleted this way.
  EXPECT_FALSE(DeleteProfileSection(""));
  // With a null entry this is the same refusal, reached through WriteProfileString.
  EXPECT_FALSE(WriteProfileString("", nullptr, nullptr));
  EXPECT_EQ(GetProfileString("COptions", "b", "weg"), "2");
}

TEST_F(ProfileTest, ReadingCreatesNothing) {
  EXPECT_EQ(GetProfileInt("COptions", "Sprache", -99), -99);
  EXPECT_EQ(GetProfileString("COptions", "Sprache", "-99"), "-99");
  std::vector<BYTE> data;
  EXPECT_FALSE(GetProfileBinary("COptions", "Sprache", &data));
  // A read must not even create folder_ on disk.
  EXPECT_FALSE(std::filesystem::exists(folder_));
}

}  // namespace
