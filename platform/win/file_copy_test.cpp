#include "platform/win/file_copy.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/file_copy_test_support.h"
#include "platform/win/file_system_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "platform/win/safe_file.h"

namespace {

using test_support::Content;
using test_support::Exists;
using test_support::PieceContent;
using test_support::SameModeAndTimes;
using test_support::WriteAged;

class FileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.IsValid()); }
  std::string Path(const std::string& name) const { return folder.File(name); }

  test_support::CTempFolder folder{"mero-copy"};
};

// A copy is the whole file, over more than one piece, with the source's
// permission bits and times, on this file system and on another.
TEST_F(FileCopyTest, TheCopyIsWholeWithModeAndTimes) {
  const test_support::COtherFileSystemFolder other(folder.Path());
  struct Case {
    const char* name;
    size_t size;
    bool other_file_system;
  };
  const Case cases[] = {{"leer", 0, false},
                        {"klein", 5, false},
                        {"gross", 0, true},
                        {"gross", (3u << 20) + 17, false},
                        {"gross", (3u << 20) + 17, true}};
  for (const Case& c : cases) {
    if (c.other_file_system && !other.IsValid()) continue;
    const std::string source = Path(c.name);
    const std::string target =
        c.other_file_system ? other.File(c.name) : Path(std::string(c.name) + ".kopie");
    const std::string content = PieceContent(c.size);
    WriteAged(source, content, 0640);
    std::string error;
    ASSERT_EQ(CopyFileSafely(source, target, {}, &error), 0) << c.name << ": " << error;
    EXPECT_EQ(Content(target), content) << c.name;
    EXPECT_TRUE(SameModeAndTimes(source, target)) << c.name;
    EXPECT_EQ(Content(source), content) << c.name;
  }
  if (!other.IsValid()) GTEST_SKIP() << "the copies across file systems: " << other.Why();
}

// Without replace a file (or a link, even one that leads nowhere) at the
// target stays as it is; with it the file is replaced.
TEST_F(FileCopyTest, WhatStandsAtTheTargetIsReplacedOnlyWhenAsked) {
  const std::string source = Path("neu.tif");
  WriteAged(source, PieceContent((1u << 20) + 3), 0644);
  ASSERT_TRUE(WriteFileAtomically(Path("alt.tif"), "alt"));
  ASSERT_EQ(symlink(Path("nirgends").c_str(), Path("verweis.tif").c_str()), 0);
  CFileCopyOptions once;
  once.replace = false;
  std::string error;
  EXPECT_EQ(CopyFileSafely(source, Path("alt.tif"), once, &error), EEXIST);
  EXPECT_NE(error.find("besteht bereits"), std::string::npos) << error;
  EXPECT_EQ(Content(Path("alt.tif")), "alt");
  EXPECT_EQ(CopyFileSafely(source, Path("verweis.tif"), once), EEXIST);
  EXPECT_FALSE(Exists(Path("nirgends")));
  EXPECT_EQ(CopyFileSafely(source, Path("alt.tif")), 0);
  EXPECT_EQ(Content(Path("alt.tif")), Content(source));
}

// A source that shrinks or grows while it is read gives no copy: what the
// target would hold is not the file.
TEST_F(FileCopyTest, ASourceChangedDuringTheCopyLeavesNoCopy) {
  struct Case {
    const char* what;
    off_t new_size;
  };
  const Case cases[] = {{"shrunk", 1 << 20}, {"grown", (4 << 20) + 1}};
  for (const Case& c : cases) {
    const std::string source = Path("quelle.tif");
    WriteAged(source, PieceContent(3u << 20), 0644);
    CFileCopyOptions options;
    options.progress = [&](std::int64_t done, std::int64_t) {
      if (done == std::int64_t{1} << 20) {
        EXPECT_EQ(truncate(source.c_str(), c.new_size), 0);
      }
      return true;
    };
    std::string error;
    EXPECT_EQ(CopyFileSafely(source, Path("ziel.tif"), options, &error), EIO) << c.what;
    EXPECT_NE(error.find("unvollständig"), std::string::npos) << error;
    EXPECT_FALSE(Exists(Path("ziel.tif"))) << c.what;
  }
}

// A fifo or a folder at the source is refused at once with what stands
// there, never waited on.
TEST_F(FileCopyTest, OnlyARegularFileIsCopied) {
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir(Path("ordner").c_str(), 0755), 0);
  struct Case {
    const char* name;
    const char* kind;
  };
  for (const Case& c : {Case{"pipe", "benannte Pipe"}, Case{"ordner", "Ordner"}}) {
    std::string error;
    EXPECT_NE(CopyFileSafely(Path(c.name), Path("ziel"), {}, &error), 0) << c.name;
    EXPECT_NE(error.find(c.kind), std::string::npos) << error;
    EXPECT_NE(error.find(Path(c.name)), std::string::npos) << error;
    EXPECT_FALSE(Exists(Path("ziel")));
  }
  std::string error;
  EXPECT_EQ(CopyFileSafely(Path("fehlt"), Path("ziel"), {}, &error), ENOENT);
  EXPECT_NE(error.find(Path("fehlt")), std::string::npos) << error;
}

// In a folder that others may write to, another user's link at the source
// is not followed (it could lead to a private file of this user); this
// user's own link is.
TEST_F(FileCopyTest, AnotherUsersLinkAtTheSourceIsNotFollowed) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
  for (const mode_t mode : {mode_t{01777}, mode_t{0777}}) {
    const std::string shared =
        test_support::MakeSharedFolder(folder.Path(), "geteilt" + std::to_string(mode), mode);
    ASSERT_FALSE(shared.empty());
    const std::string victim = Path("wichtig.txt");
    ASSERT_TRUE(WriteFileAtomically(victim, "geheim"));
    chmod(victim.c_str(), 0600);
    const std::string planted = shared + "/MERO00000002.TXT";
    ASSERT_TRUE(test_support::RunAsOtherUser(
        [&] { return symlink(victim.c_str(), planted.c_str()) == 0; }));
    std::string error;
    EXPECT_EQ(CopyFileSafely(planted, Path("text.txt"), {}, &error), EACCES) << mode;
    EXPECT_NE(error.find("anderen Benutzers"), std::string::npos) << error;
    EXPECT_FALSE(Exists(Path("text.txt")));
    const std::string own = shared + "/eigen.txt";
    ASSERT_EQ(symlink(victim.c_str(), own.c_str()), 0);
    EXPECT_EQ(CopyFileSafely(own, Path("text.txt")), 0);
    EXPECT_EQ(Content(Path("text.txt")), "geheim");
    unlink(Path("text.txt").c_str());
  }
}

// A copy killed at any moment leaves the old target or the whole new one.
TEST_F(FileCopyTest, AKilledCopyLeavesTheOldOrTheWholeNewFile) {
  const std::string source = Path("quelle.tif");
  const std::string content = PieceContent((5u << 20) + 11);
  WriteAged(source, content, 0644);
  std::mt19937 random(20261218);
  for (int round = 0; round < 12; ++round) {
    ASSERT_TRUE(WriteFileAtomically(Path("ziel.tif"), "alt"));
    const int pieces = static_cast<int>(random() % 7);
    const test_support::CPieceReportingChild child([&](const auto& report) {
      CFileCopyOptions options;
      options.progress = [&](std::int64_t, std::int64_t) { return report(); };
      for (;;) CopyFileSafely(source, Path("ziel.tif"), options);
    });
    ASSERT_TRUE(child.WaitForPieces(pieces));
    child.Kill();
    const std::string text = Content(Path("ziel.tif"));
    EXPECT_TRUE(text == "alt" || text == content) << "round " << round << ": " << text.size();
  }
}

// The copy into an open file is whole and refuses a fifo as well.
TEST_F(FileCopyTest, TheCopyIntoAnOpenFileIsWhole) {
  const std::string content = PieceContent((2u << 20) + 5);
  WriteAged(Path("seiten.tif"), content, 0644);
  const int fd = open(Path("kopie").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(CopyFileSafelyInto(Path("seiten.tif"), fd), 0);
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  std::string error;
  EXPECT_NE(CopyFileSafelyInto(Path("pipe"), fd, &error), 0);
  EXPECT_NE(error.find("benannte Pipe"), std::string::npos) << error;
  close(fd);
  EXPECT_EQ(Content(Path("kopie")), content);
}

}  // namespace
