/*
 * Checks the folder lookup against a home folder made for each test, so the results do not depend
 * on the user's real settings. ShellFoldersTest points HOME at a temporary folder and clears the
 * XDG base variables through ScopedEnv, which restores them afterwards. Tests then write a
 * user-dirs.dirs file or set variables and compare the paths returned. The tests of the private
 * temporary folder work on process-wide state instead, and one forks children to watch what
 * happens at exit.
 */
#include "platform/win/shell_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/safe_file.h"

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    // An entry without a value stands for a variable that was unset, which is not the same as one
    // set to an empty string.
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Saves the value on the first call for a name and not again. A second Set in the same test
  // would otherwise record the test's own value and restore that. A null value unsets the
  // variable.
  void Set(const std::string& name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Members are destroyed in reverse order, so env_ puts HOME back before tmp_, the folder it points
// to, is destroyed.
class ShellFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
    // home_.
    ASSERT_TRUE(tmp_.IsValid());
    home_ = tmp_.Path();
    env_.Set("HOME", home_.c_str());
    // With these unset the defaults below home_ apply, whatever the calling session has set.
    env_.Set("XDG_CONFIG_HOME", nullptr);
    env_.Set("XDG_DATA_HOME", nullptr);
    env_.Set("XDG_CACHE_HOME", nullptr);
  }

  // ASSERT_TRUE needs a function that returns void. A failure here leaves this helper but not the
  // test that called it.
  void WriteUserDirs(const std::string& text) {
    fs::create_directories(home_ + "/.config");
    ASSERT_TRUE(WriteFileAtomically(home_ + "/.config/user-dirs.dirs", text));
  }

  test_support::CTempFolder tmp_{"shell_folders_test"};
  std::string home_;
  ScopedEnv env_;
};

}  // namespace

// The home folder is new and has no .config/user-dirs.dirs, so UserDir returns an empty string and
// the defaults come through.
TEST_F(ShellFoldersTest, DefaultsWithoutUserDirs) {
  const std::map<std::string, std::string> expected = {
      {"Personal", home_ + "/Documents"},
      {"Desktop", home_ + "/Desktop"},
      {"My Pictures", home_ + "/Pictures"},
      {"Templates", home_ + "/Templates"},
      {"AppData", home_ + "/.local/share"},
      {"Local AppData", home_ + "/.local/share"},
      {"Start Menu", home_ + "/.local/share/applications"},
      {"Programs", home_ + "/.local/share/applications"},
      {"Startup", home_ + "/.config/autostart"},
      {"Fonts", home_ + "/.local/share/fonts"},
      {"Cache", home_ + "/.cache"},
  };
  for (const auto& [name, folder] : expected) EXPECT_EQ(GetShellFolder(name), folder) << name;
  EXPECT_EQ(GetShellFolder("Gibt es nicht"), "");
  EXPECT_EQ(GetShellFolder(""), "");
}

TEST_F(ShellFoldersTest, NamesIgnoreCase) {
  EXPECT_EQ(GetShellFolder("personal"), home_ + "/Documents");
  EXPECT_EQ(GetShellFolder("APPDATA"), home_ + "/.local/share");
  EXPECT_EQ(GetShellFolder("start menu"), home_ + "/.local/share/applications");
}

TEST_F(ShellFoldersTest, BaseFoldersFollowTheXdgVariables) {
  // The trailing slash is deliberate: it must be gone before "/applications" is added, or the path
  // would hold a double slash. setenv copies the text, so the temporary string may end with the
  // statement.
  env_.Set("XDG_DATA_HOME", (home_ + "/daten/").c_str());
  env_.Set("XDG_CONFIG_HOME", (home_ + "/konfig").c_str());
  env_.Set("XDG_CACHE_HOME", "relativ/cache");  // relative values are ignored
  EXPECT_EQ(GetShellFolder("AppData"), home_ + "/daten");
  EXPECT_EQ(GetShellFolder("Programs"), home_ + "/daten/applications");
  EXPECT_EQ(GetShellFolder("Startup"), home_ + "/konfig/autostart");
  EXPECT_EQ(GetShellFolder("Cache"), home_ + "/.cache");
  env_.Set("XDG_DATA_HOME", "nicht/absolut");
  EXPECT_EQ(GetShellFolder("AppData"), home_ + "/.local/share");
}

// Covers one rule of the parser per line. The indented line must still count, and the commented
// one at the end must not replace "Schreibtisch", although a later valid line would.
TEST_F(ShellFoldersTest, UserDirsFileIsRead) {
  WriteUserDirs(
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "  XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n"
      "XDG_PICTURES_DIR=\"Bilder\"\n"                      // neither $HOME/ nor absolute: ignored
      "XDG_MUSIC_DIR=\"$HOME\"\n"                          // the home folder itself
      "XDG_TEMPLATES_DIR=\"/srv/vorlagen \\\"neu\\\"\"\n"  // absolute, with escaped quotes
      "XDG_VIDEOS_DIR=\"$HOME/Videos-unterminated\n"       // no closing quote: ignored
      "#XDG_DESKTOP_DIR=\"$HOME/Auskommentiert\"\n");
  EXPECT_EQ(GetShellFolder("Desktop"), home_ + "/Schreibtisch");
  EXPECT_EQ(GetShellFolder("Personal"), home_ + "/Dokumente");
  // A refused line acts like a missing one, so the default below home is expected and not an empty
  // result.
  EXPECT_EQ(GetShellFolder("My Pictures"), home_ + "/Pictures");
  EXPECT_EQ(GetShellFolder("My Music"), home_);
  EXPECT_EQ(GetShellFolder("Templates"), "/srv/vorlagen \"neu\"");
  EXPECT_EQ(GetShellFolder("My Video"), home_ + "/Videos");
}

// No path holds a zero byte: a value with one is no valid line, and the
// line before it stays.
TEST_F(ShellFoldersTest, UserDirWithAZeroByteIsIgnored) {
  // An array, because building a string from a plain pointer would stop at the zero byte. The "r"
  // after \0 is no octal digit, so the escape ends there. sizeof counts the terminating zero as
  // well, hence the - 1.
  const char text[] = "XDG_DESKTOP_DIR=\"$HOME/Tisch\"\nXDG_DESKTOP_DIR=\"/s\0rv\"\n";
  WriteUserDirs(std::string(text, sizeof text - 1));
  EXPECT_EQ(GetShellFolder("Desktop"), home_ + "/Tisch");
}

// Nothing is written to .config here, so reading the wrong place would give home_ + "/Documents".
TEST_F(ShellFoldersTest, UserDirsFileFollowsXdgConfigHome) {
  fs::create_directories(home_ + "/anders");
  ASSERT_TRUE(
      WriteFileAtomically(home_ + "/anders/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Akten\"\n"));
  env_.Set("XDG_CONFIG_HOME", (home_ + "/anders").c_str());
  EXPECT_EQ(GetShellFolder("Personal"), home_ + "/Akten");
}

TEST_F(ShellFoldersTest, TempPath) {
  struct Case {
    // Null unsets TMPDIR, while "" sets it to an empty value; both must lead to "/tmp".
    const char* tmpdir;
    std::string expected;
  };
  const Case cases[] = {{nullptr, "/tmp"},
                        {"", "/tmp"},
                        {"relativ", "/tmp"},
                        {"/var/tmp/", "/var/tmp"},
                        {"/srv/temp", "/srv/temp"}};
  for (const Case& c : cases) {
    env_.Set("TMPDIR", c.tmpdir);
    EXPECT_EQ(GetTempPath(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST_F(ShellFoldersTest, PrivateTempFolderIsMadeOnceWithMode0700) {
  const std::string folder = GetPrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(GetPrivateTempFolder(), folder);
  // rfind with position 0 tests for a prefix. It expects the test program to be called
  // platform_win_test and TMPDIR to be the same as when the folder was made.
  EXPECT_EQ(folder.rfind(GetTempPath() + "/platform_win_test-", 0), 0u) << folder;
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask strips the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// At exit the folder goes when it is empty and stays when files are left in
// it; a forked child never removes its parent's folder.
TEST_F(ShellFoldersTest, PrivateTempFolderAtExit) {
  // Made before the fork, so the children inherit the stored path, the pid of the parent and the
  // exit handler.
  const std::string parents = GetPrivateTempFolder();
  ASSERT_FALSE(parents.empty());
  // Set after the parent's folder exists, so that what the children make lands in home_, where it
  // can be counted.
  env_.Set("TMPDIR", home_.c_str());
  // The empty case must run first: the second child's folder stays in home_ and would spoil a
  // count of 0.
  for (const bool leave_a_file : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const std::string folder = GetPrivateTempFolder();
      // _exit skips the exit handlers, and the codes 3 and 4 tell which step failed.
      if (folder.empty() || folder == parents) _exit(3);
      if (leave_a_file && !WriteFileAtomically(folder + "/rest.txt", "x")) _exit(4);
      // std::exit runs the handler under test but does not destroy the fixture, so the child
      // leaves tmp_ to the parent.
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(home_)) {
      if (!entry.path().filename().string().starts_with("platform_win_test-")) continue;
      ++folders;
      EXPECT_TRUE(leave_a_file) << "an empty folder is removed";
      EXPECT_TRUE(fs::exists(entry.path() / "rest.txt"));
    }
    EXPECT_EQ(folders, leave_a_file ? 1 : 0);
  }
  // Both children ended with the parent's path inherited; the pid check must have kept them from
  // removing it.
  EXPECT_TRUE(fs::is_directory(parents)) << "the parent's folder stays";
}

// The corpus of the fuzz entry (files written by xdg-user-dirs-update, and
// one in German with escapes) through the entry, which checks every folder.
extern "C" int shell_folders_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(ShellFoldersCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("user_dirs"), shell_folders_fuzz_FuzzOne);
}
