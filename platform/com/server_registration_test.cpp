/*
 * Checks the GUID text form, the registration functions and regsvr32, the last both as a real
 * child process and as a direct call. The fixture gives each test an empty key store, which this
 * process and the programs it starts share, so a test can let a child register the server and then
 * look the class up here. The paths of regsvr32 and of the test libraries come from environment
 * variables, which must be set for the run.
 */
#include "platform/com/server_registration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/com_test_support.h"
#include "platform/com/regsvr32.h"
#include "platform/registry/registry.h"
#include "platform/win/process.h"

namespace {

// A key store of its own in a temporary XDG_CONFIG_HOME, which the
// programs and libraries started from the test see too.
class ComRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/mero-com-XXXXXX";
    // mkdtemp replaces the X's in pattern itself, so the folder's name is read from there
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    old_config_ = old ? old : "";
    // Child processes find the store through this variable, while this process is pointed to its
    // folder directly by the next call.
    setenv("XDG_CONFIG_HOME", base_.c_str(), 1);
    RegSetStoreFolder((base_ + "/mero/registry").c_str());
  }
  void TearDown() override {
    RegSetStoreFolder(nullptr);
    // A variable that was unset before comes back as an empty one, which the XDG rules treat as
    // unset.
    setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(base_, ignored);
  }

  static std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }
  // Runs the real program; its exit code.
  static int Regsvr32(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{Env("MERO_REGSVR32")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // No exit code of regsvr32 is 99, so a run that never delivered a code can't pass for an
    // expected one.
    DWORD code = 99;
    EXPECT_TRUE(RunProgramAndWait(argv, {}, &code));
    return static_cast<int>(code);
  }
  static std::string Text(const std::string& key, const char* name = nullptr) {
    HKEY handle = nullptr;
    // "-" marks a missing key or value and so differs from a value that exists but is empty.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != 0) return "-";
    char data[512] = {};
    // Holds back one byte of the zeroed buffer, so the text is terminated in any case.
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    const LONG r =
        RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    return r == 0 ? std::string(data) : "-";
  }

  std::string base_;
  std::string old_config_;
};

TEST(GuidText, RoundTripsAndRefusesMalformedText) {
  const GUID g = kTestServerClsid;
  EXPECT_EQ(GuidToString(g), "{0BADC0DE-0001-0002-0304-05060708090A}");
  EXPECT_EQ(GuidFromString("{0badc0de-0001-0002-0304-05060708090a}"), g);
  // In turn: empty, no braces, one digit short, a wrong separator at position 9, and a character
  // that is no hex digit. Only the last two have the full 38 characters and get past the length
  // check.
  for (const char* bad :
       {"", "0BADC0DE-0001-0002-0304-05060708090A", "{0BADC0DE-0001-0002-0304-05060708090}",
        "{0BADC0DE+0001-0002-0304-05060708090A}", "{0BADC0DE-0001-0002-0304-05060708090G}"}) {
    EXPECT_FALSE(GuidFromString(bad).has_value()) << bad;
  }
}

TEST_F(ComRegistrationTest, RegistersTheClassWhereTheHostLooksAndRemovesItAgain) {
  TInprocServerEntry e;
  e.Clsid = kTestServerClsid;
  e.Name = "Testserver";
  e.ProgId = "ComTest.Server";
  e.Path = "/opt/mero/bin/server.so";
  e.MiscStatus = 0x12000;
  e.TypeLib = kTestServerLibid;
  e.TypeLibName = "Testserver Bibliothek";
  // Shows that the store starts without the class, so the later result comes from this
  // registration.
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "");
  ASSERT_EQ(RegisterInprocServer(e), S_OK);
  const std::string cls = "CLSID\\" + GuidToString(kTestServerClsid);
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "/opt/mero/bin/server.so");
  EXPECT_EQ(Text(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // The flags are stored as decimal text: 0x12000 is 65536 + 8192 = 73728.
  EXPECT_EQ(Text(cls + "\\MiscStatus"), "73728");
  EXPECT_EQ(Text("ComTest.Server\\CLSID"), GuidToString(kTestServerClsid));
  // The "1.0" in the key is the entry's default Version, which this test does not set.
  EXPECT_EQ(Text("TypeLib\\" + GuidToString(kTestServerLibid) + "\\1.0\\0\\win32"), e.Path);

  ASSERT_EQ(UnregisterInprocServer(kTestServerClsid, "ComTest.Server", kTestServerLibid), S_OK);
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "");
  EXPECT_EQ(Text("ComTest.Server"), "-");
  // Unregistering what is not there is no failure.
  EXPECT_EQ(UnregisterInprocServer(kTestServerClsid, "ComTest.Server", kTestServerLibid), S_OK);
}

TEST_F(ComRegistrationTest, RefusesARelativeLibraryPath) {
  TInprocServerEntry e;
  e.Clsid = kTestServerClsid;
  // Not starting with "/", the path is refused before anything is written, so the lookup below
  // finds nothing.
  e.Path = "server.so";
  EXPECT_EQ(RegisterInprocServer(e), SELFREG_E_CLASS);
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "");
}

TEST_F(ComRegistrationTest, Regsvr32RegistersAndUnregistersALibrary) {
  const std::string server = Env("MERO_COM_TEST_SERVER");
  ASSERT_EQ(Regsvr32({"/s", server}), kRegsvr32Done);
  // The server registers the path of its own loaded module, so the environment variable must hold
  // that same absolute path.
  EXPECT_EQ(FindInprocServer(kTestServerClsid), server);
  // Also covers the other switch character and an upper-case letter.
  ASSERT_EQ(Regsvr32({"-U", "/s", server}), kRegsvr32Done);
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "");
}

TEST_F(ComRegistrationTest, Regsvr32TellsEachFailureByItsExitCode) {
  const std::string server = Env("MERO_COM_TEST_SERVER");
  // The three argument errors are no file, an unknown switch and a second file; in each case no
  // library is loaded.
  EXPECT_EQ(Regsvr32({}), kRegsvr32BadArguments);
  EXPECT_EQ(Regsvr32({"/x", server}), kRegsvr32BadArguments);
  EXPECT_EQ(Regsvr32({server, server}), kRegsvr32BadArguments);
  EXPECT_EQ(Regsvr32({"/s", base_ + "/missing.so"}), kRegsvr32LoadFailed);
  EXPECT_EQ(Regsvr32({"/s", Env("MERO_COM_TEST_SERVER_BARE")}), kRegsvr32NoEntryPoint);
  // Set before the child starts, which inherits it; the test server then returns its error before
  // it writes an entry, as the lookup at the end confirms.
  setenv("MERO_COM_TEST_SERVER_FAIL", "1", 1);
  EXPECT_EQ(Regsvr32({"/s", server}), kRegsvr32CallFailed);
  unsetenv("MERO_COM_TEST_SERVER_FAIL");
  EXPECT_EQ(FindInprocServer(kTestServerClsid), "");
}

// Calls the function directly because the Regsvr32 helper returns only the exit code. It needs no
// fixture, since the library does not exist and no registration code runs.
TEST(Regsvr32Messages, SayWhatHappenedUnlessSilent) {
  std::string message;
  EXPECT_EQ(RunRegsvr32({"/s", "/tmp/mero-no-such-library.so"}, &message), kRegsvr32LoadFailed);
  EXPECT_EQ(message, "");
  EXPECT_EQ(RunRegsvr32({"/tmp/mero-no-such-library.so"}, &message), kRegsvr32LoadFailed);
  EXPECT_NE(message.find("mero-no-such-library.so"), std::string::npos);
  EXPECT_NE(message.find("konnte nicht geladen werden"), std::string::npos);
}

}  // namespace
