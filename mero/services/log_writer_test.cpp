/*
 * Checks the format of the lines, the switch and the recovery after a failed write. The fixture
 * points XDG_DATA_HOME at a temporary folder, so the log goes there and not to the user's own
 * data, and restores the variable and the switched-off state afterwards.
 */
#include "mero/services/log_writer.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <filesystem>

#include "mero/services/file_test_support.h"

namespace {

class LogWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    const char* old = getenv("XDG_DATA_HOME");
    // Copied at once, because the setenv below may invalidate the pointer from getenv. had_ tells
    // an unset variable from an empty one.
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("XDG_DATA_HOME", dir_.Path().c_str(), 1);
    SetLoggingEnabled(true);
  }
  void TearDown() override {
    SetLoggingEnabled(false);
    if (had_) {
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  TestFolder dir_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(LogWriterTest, FirstLineOfADayHasTheDateLaterLinesTheTime) {
  const QDateTime t1(QDate(2026, 12, 13), QTime(9, 5, 7));
  const QDateTime t2(QDate(2026, 12, 13), QTime(9, 6, 8));
  ASSERT_TRUE(WriteLogAt("Start program", t1));
  ASSERT_TRUE(WriteLogAt("zwei\r\nZeilen\tund Tab", t2));
  EXPECT_EQ(GetLogFilePath(QDate(2026, 12, 13)), dir_.Q("Lumo/log2026_12_13.txt"));
  const std::string expected =
      (QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat) + " 09:05:07 Start program\n")
          .toStdString() +
      "09:06:08 zwei\\r\\nZeilen\\tund Tab\n";
  EXPECT_EQ(ReadBytes(dir_ / "Lumo/log2026_12_13.txt"), expected);
}

// The folder must not appear either, since the switch is checked before anything is created.
TEST_F(LogWriterTest, NothingWhileOff) {
  SetLoggingEnabled(false);
  EXPECT_FALSE(WriteLog("x"));
  EXPECT_FALSE(Exists(dir_ / "Lumo"));
}

TEST_F(LogWriterTest, ALineThatCannotBeWrittenIsDroppedAndTheNextOneWorks) {
  // A plain file named like the folder keeps the day's file from being opened.
  WriteBytes(dir_ / "Lumo", "a file where the folder should be");
  const QDateTime t(QDate(2026, 1, 2), QTime(10, 0, 0));
  EXPECT_FALSE(WriteLogAt("lost", t));
  std::filesystem::remove(dir_ / "Lumo");
  // The lock was given back: the next line is written.
  ASSERT_TRUE(WriteLogAt("kept", t));
  EXPECT_NE(ReadBytes(dir_ / "Lumo/log2026_01_02.txt").find("kept\n"), std::string::npos);
}

}  // namespace
