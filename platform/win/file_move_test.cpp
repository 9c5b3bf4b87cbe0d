#include "platform/win/file_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/file_copy_test_support.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/file_system_test_support.h"
#include "platform/win/safe_file.h"

namespace {

using test_support::Content;
using test_support::Exists;
using test_support::PieceContent;
using test_support::WriteAged;

class FileMoveTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.IsValid()); }
  std::string Path(const std::string& name) const { return folder.File(name); }
  // The place of the target: beside the source, or on the other file
  // system (empty when there is none).
  std::string Target(bool other_file_system, const std::string& name) const {
    if (!other_file_system) return Path("ziel/" + name);
    return other.IsValid() ? other.File(name) : std::string();
  }

  test_support::CTempFolder folder{"mero-move"};
  test_support::COtherFileSystemFolder other{folder.Path()};
  bool made_ = mkdir(folder.File("ziel").c_str(), 0755) == 0;
};

// A file of more than one piece arrives whole with its mode and times and
// leaves its old name, within a file system and across.
TEST_F(FileMoveTest, TheFileArrivesWholeAndLeavesItsSource) {
  for (const bool across : {false, true}) {
    const std::string target = Target(across, "seite.tif");
    if (target.empty()) continue;
    const std::string source = Path("seite.tif");
    const std::string content = PieceContent((3u << 20) + 29);
    WriteAged(source, content, 0640);
    struct stat before;
    ASSERT_EQ(stat(source.c_str(), &before), 0);
    std::string error;
    ASSERT_EQ(MoveFileSafely(source, target, {}, &error), 0) << across << ": " << error;
    EXPECT_FALSE(Exists(source)) << across;
    EXPECT_EQ(Content(target), content) << across;
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u) << across;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << across;
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << across;
  }
  if (!other.IsValid()) GTEST_SKIP() << "the move across file systems: " << other.Why();
}

// Whatever stands at the target (a file, a link that leads nowhere, a
// folder) stays, and so does the source; replace lets a file or link go,
// never a folder.
TEST_F(FileMoveTest, WhatStandsAtTheTargetStaysUnlessReplaceIsAsked) {
  for (const bool across : {false, true}) {
    if (Target(across, "x").empty()) continue;
    const std::string source = Path("neu.tif");
    const std::string content = PieceContent((1u << 20) + 7);
    struct Case {
      const char* name;
      bool replaceable;
    };
    for (const Case& c : {Case{"datei", true}, Case{"verweis", true}, Case{"ordner", false}}) {
      const std::string target = Target(across, c.name);
      WriteAged(source, content, 0644);
      if (std::string(c.name) == "datei") {
        ASSERT_TRUE(WriteFileAtomically(target, "alt"));
      }
      if (std::string(c.name) == "verweis") {
        ASSERT_EQ(symlink(Path("nirgends").c_str(), target.c_str()), 0);
      }
      if (std::string(c.name) == "ordner") {
        ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
      }
      std::string error;
      EXPECT_EQ(MoveFileSafely(source, target, {}, &error), EEXIST) << across << c.name;
      EXPECT_NE(error.find("besteht bereits"), std::string::npos) << error;
      EXPECT_EQ(Content(source), content) << across << c.name;
      if (std::string(c.name) == "datei") {
        EXPECT_EQ(Content(target), "alt");
      }
      EXPECT_FALSE(Exists(Path("nirgends")));

      CFileMoveOptions replace;
      replace.replace = true;
      const int result = MoveFileSafely(source, target, replace, &error);
      if (c.replaceable) {
        EXPECT_EQ(result, 0) << across << c.name << ": " << error;
        EXPECT_FALSE(Exists(source));
        EXPECT_EQ(Content(target), content) << across << c.name;
        EXPECT_FALSE(Exists(Path("nirgends")));
        unlink(target.c_str());
      } else {
        EXPECT_EQ(result, EEXIST) << across << c.name;
        EXPECT_EQ(Content(source), content);
        rmdir(target.c_str());
      }
    }
  }
  if (!other.IsValid()) GTEST_SKIP() << "the moves across file systems: " << other.Why();
}

// A folder or a link moves within its file system; across it stays with a
// reason, as does a missing file.
TEST_F(FileMoveTest, FoldersAndLinksMoveOnlyWithinTheirFileSystem) {
  ASSERT_EQ(mkdir(Path("akten").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("akten/a.tif"), "a"));
  ASSERT_EQ(symlink("akten/a.tif", Path("verweis").c_str()), 0);
  EXPECT_EQ(MoveFileSafely(Path("akten"), Path("ziel/akten")), 0);
  EXPECT_EQ(Content(Path("ziel/akten/a.tif")), "a");
  EXPECT_EQ(MoveFileSafely(Path("verweis"), Path("ziel/verweis")), 0);
  struct stat st;
  EXPECT_TRUE(lstat(Path("ziel/verweis").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  std::string error;
  EXPECT_EQ(MoveFileSafely(Path("fehlt.tif"), Path("ziel/fehlt.tif"), {}, &error), ENOENT);
  EXPECT_NE(error.find(Path("fehlt.tif")), std::string::npos) << error;
  if (!other.IsValid()) GTEST_SKIP() << "the moves across file systems: " << other.Why();
  for (const char* name : {"ziel/akten", "ziel/verweis"}) {
    EXPECT_EQ(MoveFileSafely(Path(name), other.File("x"), {}, &error), EXDEV) << name;
    EXPECT_NE(error.find("anderes Dateisystem"), std::string::npos) << error;
    EXPECT_TRUE(Exists(Path(name)));
    EXPECT_FALSE(Exists(other.File("x")));
  }
}

// Across file systems a source that cannot be removed stays, and its copy
// goes again: the file is not left twice.
TEST_F(FileMoveTest, ASourceThatCannotGoKeepsTheFileOnce) {
  if (!other.IsValid()) GTEST_SKIP() << other.Why();
  ASSERT_EQ(mkdir(Path("fest").c_str(), 0755), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("fest/a.tif"), "seite"));
  ASSERT_EQ(chmod(Path("fest").c_str(), 0555), 0);
  std::string error;
  int result = 0;
  {
    const test_support::TFileModesBind bind;
    ASSERT_TRUE(bind.Binds());
    result = MoveFileSafely(Path("fest/a.tif"), other.File("a.tif"), {}, &error);
  }
  chmod(Path("fest").c_str(), 0755);
  EXPECT_EQ(result, EACCES);
  EXPECT_NE(error.find("kann nicht entfernt werden"), std::string::npos) << error;
  EXPECT_EQ(Content(Path("fest/a.tif")), "seite");
  EXPECT_FALSE(Exists(other.File("a.tif")));
}

// A move killed at any moment leaves the whole file under one of its names
// at least, and nothing partial under either.
TEST_F(FileMoveTest, AKilledMoveLosesNothing) {
  const std::string content = PieceContent((5u << 20) + 3);
  std::mt19937 random(20261217);
  for (const bool across : {false, true}) {
    const std::string there = Target(across, "seite.tif");
    if (there.empty()) continue;
    const std::string here = Path("seite.tif");
    for (int round = 0; round < 10; ++round) {
      unlink(there.c_str());
      WriteAged(here, content, 0644);
      const int pieces = static_cast<int>(random() % 12);
      const test_support::CPieceReportingChild child([&](const auto& report) {
        CFileMoveOptions options;
        options.progress = [&](std::int64_t, std::int64_t) { return report(); };
        for (;;) {
          if (MoveFileSafely(here, there, options) == 0) report();
          if (MoveFileSafely(there, here, options) == 0) report();
        }
      });
      ASSERT_TRUE(child.WaitForPieces(pieces));
      child.Kill();
      const bool at_here = Exists(here);
      const bool at_there = Exists(there);
      EXPECT_TRUE(at_here || at_there) << across << " round " << round;
      if (at_here) {
        EXPECT_EQ(Content(here), content) << across << " round " << round;
      }
      if (at_there) {
        EXPECT_EQ(Content(there), content) << across << " round " << round;
      }
    }
  }
  if (!other.IsValid()) GTEST_SKIP() << "the kills across file systems: " << other.Why();
}

}  // namespace
