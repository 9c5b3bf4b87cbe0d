#include "uninstall/script_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "uninstall/uninstall_test_support.h"

namespace uninst {
namespace {

class ScriptFoldersTest : public test::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    m_base = QFileInfo(Base()).canonicalFilePath();
    WriteFile(Base() + QStringLiteral("/p/datei.txt"), "d");
    ASSERT_EQ(::symlink(Home().toUtf8().constData(), (Base() + QStringLiteral("/p/h")).toUtf8()),
              0);
  }

  QString m_base;
};

struct ResolveCase {
  const char* path;  // below the base folder, or relative to it
  bool keep_last_name;
  const char* resolved;  // below the base folder
  int error;
};

TEST_F(ScriptFoldersTest, ResolvesTheLinksOfTheFoldersOnTheWay) {
  const ResolveCase cases[] = {
      // The link at the end is the link itself, unless the whole is asked for.
      {"/p/h", true, "/p/h", 0},
      {"/p/h/", true, "/p/h", 0},
      {"/p/h", false, "/home", 0},
      // ".." is taken after the link before it, as the system walks the path.
      {"/p/h/../p/datei.txt", true, "/p/datei.txt", 0},
      {"/p/h/x/..", true, "/home", ENOENT},
      {"/p/h/.", true, "/home", 0},
      {"/p/./h//x", true, "/home/x", 0},
      // Below a missing folder the names are taken as written.
      {"/p/fehlt/../datei.txt", true, "/p/datei.txt", ENOENT},
      {"/p/datei.txt/x", true, "/p/datei.txt/x", ENOTDIR},
      // Relative paths start at the current folder.
      {"p/h/x", true, "/home/x", 0},
  };
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Base()));
  for (const ResolveCase& c : cases) {
    const QString path = QString::fromUtf8(c.path);
    const ResolvedPath resolved =
        ResolvePathFolders(path.startsWith(u'/') ? Base() + path : path, c.keep_last_name);
    EXPECT_EQ(resolved.path.toStdString(), (m_base + QLatin1String(c.resolved)).toStdString())
        << c.path;
    EXPECT_EQ(resolved.error, c.error) << c.path;
  }
  QDir::setCurrent(before);
  EXPECT_EQ(ResolvePathFolders(QStringLiteral("//"), true).path, QStringLiteral("/"));
  EXPECT_TRUE(ResolvePathFolders(QString(), true).path.isEmpty());
  EXPECT_EQ(CanonicalPath(Base() + QStringLiteral("/p/h/")), m_base + QStringLiteral("/home"));
}

TEST_F(ScriptFoldersTest, BelowComparesWholeNames) {
  EXPECT_TRUE(IsBelow(QStringLiteral("/a/b/c"), QStringLiteral("/a/b")));
  EXPECT_TRUE(IsBelow(QStringLiteral("/a"), QStringLiteral("/")));
  EXPECT_FALSE(IsBelow(QStringLiteral("/a/bc"), QStringLiteral("/a/b")));
  EXPECT_FALSE(IsBelow(QStringLiteral("/a/b"), QStringLiteral("/a/b")));
  EXPECT_TRUE(IsSameOrBelow(QStringLiteral("/a/b"), QStringLiteral("/a/b")));
  EXPECT_FALSE(IsSameOrBelow(QString(), QString()));
}

// The script folders are the variables' folders below the home folder.
TEST_F(ScriptFoldersTest, ScriptTargetFoldersLieBelowTheHome) {
  const QString home = QFileInfo(Home()).canonicalFilePath();
  EXPECT_EQ(ScriptTargetFolders(),
            QStringList({home + QStringLiteral("/Desktop"),
                         home + QStringLiteral("/.local/share/applications"),
                         home + QStringLiteral("/.config/autostart"),
                         home + QStringLiteral("/.config"), home + QStringLiteral("/.local/lib")}));
  WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME\"\n");
  EXPECT_FALSE(ScriptTargetFolders().contains(home));
}

}  // namespace
}  // namespace uninst
