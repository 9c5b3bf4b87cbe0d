/*
 * Checks switch parsing, program starts and event pumping with real child processes. A small shell
 * script records its working folder and first argument in files and ends with a known exit code,
 * so the tests can compare what reached the child with what was passed. The argument list and the
 * pump thread are state of the whole process: one test resets the list to empty, while the
 * recorded thread stays for the tests that follow.
 */
#include "mero/services/process_utils.h"

#include <gtest/gtest.h>
#include "platform/win/win_error.h"

#include <QApplication>
#include <QTimer>

#include "mero/services/file_test_support.h"
#include "platform/ui/application.h"
#include "platform/win/tick_count.h"
#include "platform/win/win_error.h"

namespace {

// The rows with "/NOUPDATE2" and "/LOGX" guard against a match on the beginning of an argument,
// the bare "LOG" against one without its leading sign.
TEST(CommandLineSwitchTest, SlashOrDashInAnyCase) {
  struct Case {
    QStringList args;
    const char* name;
    bool expected;
  } cases[] = {
      {{"/home/anna/Mein Projekt.qrf", "/noupdate"}, "NOUPDATE", true},
      {{"/NOUPDATE2"}, "NOUPDATE", false},
      {{"-LOG"}, "LOG", true},
      {{"/Log"}, "log", true},
      {{"/LOGX"}, "LOG", false},
      {{"LOG"}, "LOG", false},
      {{}, "LOG", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasCommandLineSwitch(c.args, c.name), c.expected) << c.args.join(' ').toStdString();
  }
}

TEST(CommandLineSwitchTest, ValuesAndFileArgument) {
  SetCommandLineArguments({"/home/anna/p.qrf", "-x", "Wert", "/LOG"});
  EXPECT_TRUE(HasCommandLineSwitch("log"));
  // "X" matches "-x" at index 1, so the value is the argument at index 2, "Wert", with its case
  // kept.
  EXPECT_EQ(GetCommandLineSwitchValue("X", "d"), "Wert");
  EXPECT_EQ(GetCommandLineSwitchValue("LOG", "d"), "d");  // last: no value
  QString file;
  ASSERT_TRUE(GetCommandLineFileArgument(file));
  EXPECT_EQ(file, "/home/anna/p.qrf");
  SetCommandLineArguments({"/LOG"});
  EXPECT_FALSE(GetCommandLineFileArgument(file));
  // Leaves an empty list that still counts as set: later calls get no arguments, not those of Qt.
  SetCommandLineArguments({});
}

// Gives each test a fresh folder with an executable script in it. The blank in "prog dir" makes
// every start also a check that the program's path is not split.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    // Writes its working folder and its first argument into files.
    script_ = dir_ / "prog dir/record.sh";
    // The output names are built from $0, the script's own path, so both files land beside it
    // whatever the working folder is. Exit code 7 cannot be confused with the 0 that stands for a
    // failed start.
    WriteBytes(script_, "#!/bin/sh\npwd > \"$0.pwd\"\nprintf '%s' \"$1\" > \"$0.arg\"\nexit 7\n");
    ::chmod(script_.c_str(), 0755);
  }
  TestFolder dir_;
  std::string script_;
};

TEST_F(ProgramTest, StartProcessWaitsAndGivesTheExitCode) {
  bool started = false;
  EXPECT_EQ(StartProcess({QString::fromStdString(script_), "x"}, dir_.Q(), 1, true, &started), 7u);
  EXPECT_TRUE(started);
  EXPECT_EQ(ReadBytes(script_ + ".pwd"), dir_.Path() + "\n");
  // started is still true from the first call, so the check after this one proves that a failure
  // clears it.
  EXPECT_EQ(StartProcess({dir_.Q("none")}, QString(), 1, true, &started), 0u);
  EXPECT_FALSE(started);
}

TEST_F(ProgramTest, ArgumentsAreNeverInterpretedByAShell) {
  // A shell would end the command at ";", run "touch" and replace both forms of id. The script
  // must receive the text unchanged, and "pwned" must not appear.
  const std::string tricky = "a; touch " + (dir_ / "pwned") + " $(id) `id` \"q\"";
  // Mode 1 waits for the end, so the recorded argument is complete when it is read.
  ASSERT_TRUE(
      RunProgram({QString::fromStdString(script_), QString::fromStdString(tricky)}, 1, dir_.Q()));
  EXPECT_EQ(ReadBytes(script_ + ".arg"), tricky);
  EXPECT_FALSE(Exists(dir_ / "pwned"));
}

TEST_F(ProgramTest, RunProgramWorksInTheProgramsFolderByDefault) {
  // With no folder given, the script's own folder becomes the working folder. Mode 2 waits just as
  // mode 1 does, which the read below relies on.
  ASSERT_TRUE(RunProgram({QString::fromStdString(script_), "-a"}, 2, QString()));
  EXPECT_EQ(ReadBytes(script_ + ".pwd"), dir_.Path() + "/prog dir\n");
  EXPECT_FALSE(RunProgram({}, 2, QString()));
  EXPECT_FALSE(RunProgram({dir_.Q("none")}, 2, QString()));
  EXPECT_EQ(RunProgramAndWait({QString::fromStdString(script_)}, QString()), 7u);
  // Mode 0 does not wait; a bare name is found in PATH.
  EXPECT_TRUE(RunProgram({"true"}, 0, QString()));
}

// The first half needs a process in which no pump thread has been recorded. Nothing takes the
// recording back, so a test that calls SetMessagePumpThread must not run before this one.
TEST(PumpWaitingMessagesTest, SleepsWithoutAPumpThreadAndPumpsOnIt) {
  const DWORD before = GetTickCount();
  EXPECT_FALSE(PumpWaitingMessages());  // no thread recorded yet
  EXPECT_GE(GetTickCount() - before, 100u);

  // The one application of the test program, whichever test makes it first.
  QApplication* app = ui::EnsureGuiApplication();
  ASSERT_NE(app, nullptr);
  SetMessagePumpThread();
  bool ran = false;
  // A timer of 0 ms fires only once events are handled, so ran turns true through the pumping
  // loop. The limit of 2000 ms turns a pump that does nothing into a failure, not a hang.
  QTimer::singleShot(0, app, [&ran] { ran = true; });
  const DWORD start = GetTickCount();
  while (!ran && GetTickCount() - start < 2000) PumpWaitingMessages();
  EXPECT_TRUE(ran);
  WaitPumpingMessages(20);
}

TEST(ProcessRunnerTest, PassesArgumentsWithoutShell) {
  TestFolder folder;
  // The whole text is one file name. Passed through a shell it would create "out" and "injected"
  // instead.
  const std::string target = folder / "out; touch injected";
  CProcessRunner runner;
  ASSERT_TRUE(runner.Start({QStringLiteral("touch"), QString::fromStdString(target)}, folder.Q()));
  ASSERT_TRUE(runner.WaitForEnd());
  EXPECT_EQ(runner.GetExitCode(), 0u);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));

  // Starts a second program with the same runner: the exit code must now be that of "false", 1,
  // and no longer the 0 of "touch".
  ASSERT_TRUE(runner.Start({QStringLiteral("false")}));
  ASSERT_TRUE(runner.WaitForEnd());
  EXPECT_EQ(runner.GetExitCode(), 1u);
  EXPECT_FALSE(runner.IsRunning());
}

TEST(ProcessRunnerTest, ReportsErrors) {
  TestFolder folder;
  CProcessRunner runner;
  EXPECT_FALSE(runner.WaitForEnd());  // nothing started
  // The path holds "/", so PATH is not searched and the missing file itself is the error reported.
  EXPECT_FALSE(runner.Start({folder.Q("no-such-program")}));
  EXPECT_EQ(runner.GetLastErrorCode(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(runner.OpenFile(folder.Q(), QStringLiteral("missing.txt")));
}

}  // namespace

// What a question shows of a program's arguments: the ones with blanks and
// the empty ones in quotes, so that the user sees where each begins.
TEST(ShownCommandLine, QuotesArgumentsWithBlanksAndEmptyOnes) {
  // No arguments give an empty text, whereas one empty argument shows as a pair of quotes, as at
  // the end of the next case.
  EXPECT_EQ(ShownCommandLine({}), QString());
  EXPECT_EQ(ShownCommandLine({"/usr/bin/tool", "-x", "mein Ordner/a.txt", ""}),
            QStringLiteral("/usr/bin/tool -x \"mein Ordner/a.txt\" \"\""));
}
