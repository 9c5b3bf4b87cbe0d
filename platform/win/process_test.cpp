/*
 * Starts real children, nearly all of them /bin/sh scripts, and judges the process functions by
 * what those children leave behind: exit codes, files in a temporary folder and entries in /proc.
 * The fixture gives each test its own folder, and a script writes its findings there for the test
 * to read back. Two things are shared across the whole test process: the opener set with
 * SetShellOpenProgram, which TearDown resets, and the set of child processes, which the zombie
 * count looks at as a whole. The command line splitter needs none of this and is tested without
 * the fixture.
 */
#include "platform/win/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"
#include "platform/win/tick_count.h"
#include "platform/win/win_error.h"

namespace {

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    dir_ = tmp_.Path();  // links resolved: children report their folder that way
  }
  // Also runs after a failed ASSERT, so an opener script in this test's folder is not left set for
  // the next test.
  void TearDown() override { SetShellOpenProgram(""); }

  std::string Path(const std::string& name) const { return tmp_.File(name); }

  // Waits up to five seconds for a file that a child writes.
  static bool WaitForFile(const std::string& path, std::string& text) {
    for (int i = 0; i < 500; ++i) {
      // The first successful read ends the wait, even if the child is still writing. A child must
      // therefore write under another name and rename the finished file to this one.
      if (ReadWholeFile(path, text)) return true;
      Sleep(10);
    }
    return false;
  }

  test_support::CTempFolder tmp_{"process_test"};
  std::string dir_;
};

// Children of this process that have ended and were not collected.
int ZombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string stat;
    // A process may end between the listing and this read; its entry is then skipped.
    if (!ReadWholeFile(std::string("/proc/") + entry->d_name + "/stat", stat)) continue;
    // The line reads "pid (name) state parent ...", and the name may itself hold blanks and
    // parentheses, so only the last one closes it. In "712 (a) b) Z 700" it stands at 9, the state
    // at 11 and the parent at 13.
    const auto paren = stat.rfind(')');
    // Keeps both reads below inside the string; the parent may start at its terminator at the
    // latest.
    if (paren == std::string::npos || paren + 4 > stat.size()) continue;
    const char state = stat[paren + 2];
    const long parent = std::strtol(stat.c_str() + paren + 4, nullptr, 10);
    if (parent == self && state == 'Z') ++zombies;
  }
  closedir(proc);
  return zombies;
}

// Polls because a child may end, or be collected, only after the call that abandoned it has
// returned.
bool NoZombiesWithin5Seconds() {
  for (int i = 0; i < 500; ++i) {
    if (ZombieChildren() == 0) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

TEST_F(ProcessTest, ReportsTheExitCode) {
  struct Case {
    const char* script;
    DWORD code;
    // The code alone cannot tell: a script that runs "exit 137" gives the same number as signal 9,
    // 128 + 9.
    bool signalled;
  };
  const Case cases[] = {{"exit 0", 0, false},
                        {"exit 3", 3, false},
                        {"exit 255", 255, false},
                        {"kill -9 $$", 128 + 9, true}};
  for (const Case& c : cases) {
    CChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", c.script})) << child.ErrorText();
    EXPECT_EQ(child.Wait(), WAIT_OBJECT_0);
    EXPECT_EQ(child.ExitCode(), c.code) << c.script;
    EXPECT_EQ(child.EndedBySignal(), c.signalled) << c.script;
    EXPECT_TRUE(child.HasEnded());
  }
  DWORD code = 0;
  ASSERT_TRUE(RunProgramAndWait({"/bin/sh", "-c", "exit 42"}, {}, &code));
  EXPECT_EQ(code, 42u);
}

// No shell stands between the caller and the program: each argument
// arrives as it was given, blanks, quotes and patterns included.
TEST_F(ProcessTest, ArgumentsArriveUnchanged) {
  const std::vector<std::string> args = {"a b", "$HOME", "\"q\"", "*", "; rm -rf x", "", "Müller"};
  // After -c and the script, sh takes the next argument as $0 and the rest as "$@". The output
  // path travels as $0 and so stays out of the arguments under test. printf repeats its format for
  // each one, so even the empty argument leaves a line.
  std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s\\n' \"$@\" > \"$0\"",
                                   Path("args.txt")};
  argv.insert(argv.end(), args.begin(), args.end());
  DWORD code = 1;
  ASSERT_TRUE(RunProgramAndWait(argv, {}, &code));
  EXPECT_EQ(code, 0u);
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Path("args.txt"), text));
  std::string expected;
  for (const std::string& a : args) expected += a + "\n";
  EXPECT_EQ(text, expected);
}

TEST_F(ProcessTest, RunsInTheWorkingFolder) {
  ProcessOptions options;
  options.working_folder = dir_;
  ASSERT_TRUE(RunProgramAndWait({"/bin/sh", "-c", "pwd > ort.txt"}, options));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(Path("ort.txt"), text));
  EXPECT_EQ(text, dir_ + "\n");
}

TEST_F(ProcessTest, ProgramsThatCannotStartFailClearly) {
  // The new file gets mode 0644, so it exists but has no execute bit: access denied, not file not
  // found.
  ASSERT_TRUE(WriteFileAtomically(Path("nicht-ausfuehrbar"), "#!/bin/sh\nexit 0\n"));
  struct Case {
    std::vector<std::string> argv;
    std::string folder;
    DWORD error;
  };
  const Case cases[] = {
      {{"/nonexistent/programm", "x"}, "", ERROR_FILE_NOT_FOUND},
      {{"/bin/sh", "-c", "exit 0"}, "/nonexistent/ordner", ERROR_DIRECTORY},
      {{Path("nicht-ausfuehrbar")}, "", ERROR_ACCESS_DENIED},
      {{dir_}, "", ERROR_ACCESS_DENIED},
      {{"sh", "-c", "exit 0"}, "", ERROR_INVALID_PARAMETER},      // bare name, no search asked for
      {{"bin/sh", "-c", "exit 0"}, "", ERROR_INVALID_PARAMETER},  // relative path
      {{}, "", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    CChildProcess child;
    ProcessOptions options;
    options.working_folder = c.folder;
    // Cleared so that the code of the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(child.Start(c.argv, options));
    EXPECT_EQ(GetLastError(), c.error) << (c.argv.empty() ? "(none)" : c.argv[0]);
    EXPECT_FALSE(child.ErrorText().empty());
    EXPECT_FALSE(child.IsStarted());
    EXPECT_EQ(child.Wait(0), WAIT_FAILED);
  }
  EXPECT_FALSE(RunProgramAndWait({"/nonexistent/programm"}));
  EXPECT_FALSE(StartProgram({"/nonexistent/programm"}));
}

TEST_F(ProcessTest, ABareNameIsSearchedOnlyWhenAskedFor) {
  ProcessOptions options;
  options.search_path = true;
  DWORD code = 0;
  ASSERT_TRUE(RunProgramAndWait({"sh", "-c", "exit 5"}, options, &code));
  EXPECT_EQ(code, 5u);
  // A failed search reports the same error as an absolute path that does not exist.
  EXPECT_FALSE(RunProgramAndWait({"no-such-program-anywhere"}, options));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  const std::string sh = FindProgramInPath("sh");
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(sh[0], '/');
  EXPECT_EQ(FindProgramInPath("bin/sh"), "") << "only bare names are searched";
}

TEST_F(ProcessTest, WaitWithATimeoutAndTerminate) {
  CChildProcess child;
  // exec: the program killed is the sleeper itself, no grandchild outlives it.
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "exec sleep 30"}));
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(child.Wait(100), WAIT_TIMEOUT);
  const ULONGLONG waited = GetTickCount64() - start;
  // The lower bound shows that the wait really lasted its 100 ms; the upper one leaves room for a
  // busy machine yet stays far below the sleeper's 30 seconds.
  EXPECT_GE(waited, 100u);
  EXPECT_LT(waited, 5000u);
  EXPECT_EQ(child.ExitCode(), STILL_ACTIVE);
  EXPECT_FALSE(child.HasEnded());
  EXPECT_TRUE(child.Terminate());
  EXPECT_EQ(child.Wait(5000), WAIT_OBJECT_0);
  EXPECT_TRUE(child.EndedBySignal());
  EXPECT_EQ(child.ExitCode(), 128u + 9u);
  EXPECT_FALSE(child.Terminate()) << "it has ended already";
}

// The child gets stdin, stdout and stderr and no other file of the caller.
TEST_F(ProcessTest, OpenFilesAreNotInherited) {
  const int fd = open(Path("offen.txt").c_str(), O_CREAT | O_WRONLY, 0644);  // no O_CLOEXEC
  // Descriptors 0 to 2 are the ones a child is meant to have, so the check needs a higher one.
  ASSERT_GE(fd, 3);
  // Exit 1 means the file was inherited. The look at descriptor 2 shows that the /proc folder can
  // be read at all; otherwise the first test would find nothing for the wrong reason.
  const std::string script = "[ -e /proc/$$/fd/" + std::to_string(fd) +
                             " ] && exit 1; [ -e /proc/$$/fd/2 ] || exit 2; exit 0";
  DWORD code = 9;
  ASSERT_TRUE(RunProgramAndWait({"/bin/sh", "-c", script}, {}, &code));
  // Closed only after the child has ended, since a descriptor closed earlier could not be
  // inherited anyway.
  close(fd);
  EXPECT_EQ(code, 0u);
}

TEST_F(ProcessTest, ChildrenNotWaitedForLeaveNoZombies) {
  {
    // Destroyed at the end of this scope without a Wait, the first of three ways to abandon a
    // child; StartProgram and Detach follow.
    CChildProcess child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", "exit 0"}));
  }
  ASSERT_TRUE(StartProgram({"/bin/sh", "-c", "exit 1"}));
  CChildProcess detached;
  ASSERT_TRUE(detached.Start({"/bin/sh", "-c", "exit 2"}));
  detached.Detach();
  EXPECT_FALSE(detached.IsStarted());
  // The detached object is still alive here, so its destructor cannot be what collects the child.
  EXPECT_TRUE(NoZombiesWithin5Seconds());
}

TEST_F(ProcessTest, MovedProcessesKeepTheirChild) {
  CChildProcess a;
  ASSERT_TRUE(a.Start({"/bin/sh", "-c", "exit 6"}));
  CChildProcess b = std::move(a);
  EXPECT_FALSE(a.IsStarted());
  EXPECT_EQ(b.Wait(), WAIT_OBJECT_0);
  EXPECT_EQ(b.ExitCode(), 6u);
}

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  };
  // The literals double each backslash. The row with a\"b has one before the quote, 2n+1 with n =
  // 0, which gives a plain quote. The row with a\\"b c" has two, n = 1: one backslash stays and
  // the quote opens a group that keeps the blank.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"prog a  b\tc", {"prog", "a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" -a", {"C:\\Program Files\\x.exe", "-a"}},
      {"C:\\Programme\\x.exe \"zwei Worte\" drei", {"C:\\Programme\\x.exe", "zwei Worte", "drei"}},
      // The program part knows no escapes: a backslash before its closing quote stays.
      {"\"C:\\a\\\" b", {"C:\\a\\", "b"}},
      {"p a\\\\b", {"p", "a\\\\b"}},                // backslashes not before a quote are literal
      {"p a\\\"b", {"p", "a\"b"}},                  // 2n+1 backslashes: n and a quote
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},          // 2n backslashes: n, the quote groups
      {"p \"a \"\"b\"\" c\"", {"p", "a \"b\" c"}},  // "" inside quotes
      {"p \"\" x", {"p", "", "x"}},                 // an empty argument
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \"offen", {"p", "offen"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST_F(ProcessTest, ShellOpenHandsTheFileToTheOpener) {
  const std::string out = Path("geoeffnet.txt");
  const std::string opener = Path("opener.sh");
  // Writes the argument count and the first argument, then renames the result into place, so
  // WaitForFile never sees half of it. A count of 1 shows that the name was not split at its
  // blanks.
  ASSERT_TRUE(WriteFileAtomically(opener, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + out +
                                              ".tmp' && mv '" + out + ".tmp' '" + out + "'\n"));
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  SetShellOpenProgram(opener);

  // A name with blanks, quotes and a leading dash arrives as one absolute path.
  const std::string name = "-Rechnung \"3\" März.pdf";
  ASSERT_TRUE(WriteFileAtomically(Path(name), "%PDF"));
  // The current folder belongs to the whole process; it is changed just for the call and put back
  // before any check can leave the test.
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const intptr_t result = ShellOpen(name);
  std::filesystem::current_path(cwd);
  // As with ShellExecute in Windows, values above 32 mean success and the SE_ERR codes lie at or
  // below it.
  EXPECT_GT(result, 32);
  std::string text;
  ASSERT_TRUE(WaitForFile(out, text));
  EXPECT_EQ(text, "1\n" + Path(name) + "\n");

  // A web address goes as it is.
  std::filesystem::remove(out);
  // With the first result removed, the wait below can end only on what this call writes.
  EXPECT_GT(ShellOpen("https://example.invalid/a?b=c d"), 32);
  ASSERT_TRUE(WaitForFile(out, text));
  EXPECT_EQ(text, "1\nhttps://example.invalid/a?b=c d\n");
  EXPECT_TRUE(NoZombiesWithin5Seconds());
}

TEST_F(ProcessTest, ShellOpenReportsWhatIsMissing) {
  // An opener that exists, so the next failures come from the file: a missing name in a present
  // folder gives FNF, a missing folder PNF.
  SetShellOpenProgram("/bin/true");
  EXPECT_EQ(ShellOpen(Path("fehlt.pdf")), SE_ERR_FNF);
  EXPECT_EQ(ShellOpen(Path("fehlt/a.pdf")), SE_ERR_PNF);
  EXPECT_EQ(ShellOpen(""), SE_ERR_FNF);
  ASSERT_TRUE(WriteFileAtomically(Path("da.pdf"), "x"));
  // Now the file exists and the opener does not, which is reported as a missing association.
  SetShellOpenProgram("/nonexistent/xdg-open");
  EXPECT_EQ(ShellOpen(Path("da.pdf")), SE_ERR_NOASSOC);
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
}
