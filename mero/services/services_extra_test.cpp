/*
 * Checks the helpers and the process runner against real files, environment variables and child
 * processes. File and process tests work inside a TestFolder, and the programs touch and false
 * must be found through PATH. Table-driven cases cover the month count and the text comparison.
 */
#include "mero/services/services_extra.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "mero/services/file_test_support.h"
#include "platform/win/win_error.h"

TEST(ServicesExtraTest, SafeCountAndGetOrCreateArray) {
  EXPECT_EQ(SafeCount(static_cast<const CObArray*>(nullptr)), 0);
  EXPECT_EQ(SafeCount(static_cast<const CStringArray*>(nullptr)), 0);
  CObArray* array = nullptr;
  CObArray* created = GetOrCreateArray(&array);
  // Asserted, not just expected, because the lines below dereference the pointer.
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created, array);
  created->Add(nullptr);
  EXPECT_EQ(GetOrCreateArray(&array), created);  // created once only
  EXPECT_EQ(SafeCount(array), 1);
  // GetOrCreateArray leaves ownership with the caller, so the test deletes the array itself.
  delete array;
  EXPECT_EQ(GetOrCreateArray(nullptr), nullptr);
}

// Third case by hand: 12 * 3 + 2 - 11 = 27, and day 10 adds nothing.
TEST(ServicesExtraTest, MonthsBetweenCountsEveryYear) {
  struct Case {
    int y1, m1, d1, y2, m2, d2, months;
  } cases[] = {
      {2020, 3, 1, 2020, 5, 1, 2},
      {2020, 11, 10, 2021, 2, 10, 3},
      {2020, 11, 10, 2023, 2, 10, 27},  // more than a year, second month smaller
      {2020, 2, 10, 2023, 5, 10, 39},
      {2020, 1, 14, 2020, 2, 16, 2},  // second half of the month counts
      {2020, 1, 15, 2020, 2, 16, 1},
      {2020, 1, 14, 2020, 2, 15, 1},
      {2023, 5, 1, 2020, 5, 1, -36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    EXPECT_EQ(MonthsBetween(COleDateTime(c.y1, c.m1, c.d1, 0, 0, 0),
                            COleDateTime(c.y2, c.m2, c.d2, 0, 0, 0)),
              c.months);
  }
  // Only the first date is invalid here; the status check must return 0 before any date part is
  // used.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_EQ(MonthsBetween(invalid, COleDateTime(2020, 1, 1, 0, 0, 0)), 0);
}

TEST(ServicesExtraTest, ReadTextLinesKeepsQuotedLineFeeds) {
  TestFolder folder;
  // Three line feeds but three lines, not four: the one between the quotes does not split.
  WriteBytes(folder / "lines.txt", "eins\n\"zwei\nhalb\"\ndrei");
  CStringArray lines;
  ASSERT_TRUE(ReadTextLines(folder.Q("lines.txt"), lines));
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("eins"));
  EXPECT_EQ(lines[1], QStringLiteral("zwei\nhalb"));  // the quotes go
  EXPECT_EQ(lines[2], QStringLiteral("drei"));
  // lines still holds the three texts from the first read, so the size of 0 shows that a failed
  // read empties it.
  EXPECT_FALSE(ReadTextLines(folder.Q("missing.txt"), lines));
  EXPECT_EQ(lines.GetSize(), 0);
}

TEST(ServicesExtraTest, EnvironmentAndSystemFolders) {
  // The final 1 lets setenv overwrite a value already present in the environment.
  ASSERT_EQ(setenv("MERO_EXTRA_TEST", "Wert mit Leerzeichen", 1), 0);
  EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("MERO_EXTRA_TEST")),
            QStringLiteral("Wert mit Leerzeichen"));
  unsetenv("MERO_EXTRA_TEST");
  EXPECT_TRUE(GetEnvironmentVariable(QStringLiteral("MERO_EXTRA_TEST")).isEmpty());
  EXPECT_TRUE(GetEnvironmentVariable(QString()).isEmpty());
  EXPECT_EQ(GetWindowsFolder(), QStringLiteral("/usr"));
  EXPECT_EQ(GetSystemFolder(), QStringLiteral("/usr/bin"));
}

TEST(ServicesExtraTest, ProcessRunnerPassesArgumentsWithoutShell) {
  TestFolder folder;
  // A shell would end the command at the semicolon and then create "injected" in the working
  // folder, which is why Start gets this folder. Passed as one argument, the whole text is a
  // single file name.
  const std::string target = folder / "out; touch injected";
  CProcessRunner runner;
  ASSERT_TRUE(runner.Start({"touch", target}, folder.Q()));
  ASSERT_TRUE(runner.WaitForEnd());
  EXPECT_EQ(runner.GetExitCode(), 0u);
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));

  // The same runner is used again: a successful Start replaces the ended child, so the exit code
  // now belongs to the second program.
  ASSERT_TRUE(runner.Start({"false"}));
  ASSERT_TRUE(runner.WaitForEnd());
  EXPECT_EQ(runner.GetExitCode(), 1u);
  EXPECT_FALSE(runner.IsRunning());
}

TEST(ServicesExtraTest, ProcessRunnerReportsErrors) {
  TestFolder folder;
  CProcessRunner runner;
  EXPECT_FALSE(runner.WaitForEnd());  // nothing started
  // The path contains a slash, so PATH is not searched and the missing file itself causes the
  // error.
  EXPECT_FALSE(runner.Start({folder / "no-such-program"}));
  EXPECT_EQ(runner.GetLastErrorCode(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(runner.OpenFile(folder.Q(), QStringLiteral("missing.txt")));
}

// The pair "B" and "a" shows the folding: unfolded, 66 < 97 would put "B" first; folded, 66 > 65
// puts it last.
TEST(ServicesExtraTest, CompareListItemTextsIgnoresAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"abc", "ABC", 0}, {"abc", "abd", -1}, {"B", "a", 1},
               {"ab", "abc", -1}, {"", "", 0},        {"Zeta", "alpha", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const int r = CompareListItemTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    // Reduces the result to -1, 0 or 1, since the header promises only its sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}
