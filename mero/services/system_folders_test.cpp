#include "mero/services/system_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QFileInfo>

namespace {

TEST(EnvironmentVariableTest, GivesTheValueOrNothing) {
  ASSERT_EQ(setenv("MERO_EXTRA_TEST", "Wert mit Leerzeichen", 1), 0);
  EXPECT_EQ(GetEnvironmentVariable(QStringLiteral("MERO_EXTRA_TEST")),
            QStringLiteral("Wert mit Leerzeichen"));
  unsetenv("MERO_EXTRA_TEST");
  EXPECT_TRUE(GetEnvironmentVariable(QStringLiteral("MERO_EXTRA_TEST")).isEmpty());
  EXPECT_TRUE(GetEnvironmentVariable(QString()).isEmpty());
  // "A=B" would be read as the variable "A" by the C library.
  ASSERT_EQ(setenv("MERO_EXTRA_A", "x", 1), 0);
  EXPECT_TRUE(GetEnvironmentVariable(QStringLiteral("MERO_EXTRA_A=x")).isEmpty());
  unsetenv("MERO_EXTRA_A");
}

// The system folder lies in the Windows folder and holds the system's
// programs, as the Windows folder holds the system folder there.
TEST(SystemFoldersTest, TheSystemFolderHoldsTheSystemsPrograms) {
  const QString windows = GetWindowsFolder();
  const QString system = GetSystemFolder();
  ASSERT_TRUE(QFileInfo(windows).isAbsolute());
  EXPECT_TRUE(QFileInfo(windows).isDir());
  EXPECT_TRUE(system.startsWith(windows + u'/'));
  EXPECT_TRUE(QFileInfo(QDir(system).filePath(QStringLiteral("env"))).isExecutable());
}

}  // namespace
