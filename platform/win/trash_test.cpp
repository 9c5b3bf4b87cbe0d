/*
 * Runs MoveFileToTrash on real files in a temporary folder and checks three things: what arrives
 * under "files" and "info", what is left at the source, and which last error a refused move sets.
 * The fixture points XDG_DATA_HOME into that folder before each of its tests and puts the old
 * value back afterwards, so the user's own trash stays out of it. The percent-encoding of paths is
 * checked apart, without the fixture.
 */
#include "platform/win/trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/file_system_test_support.h"
#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"

namespace {

// A private data home, so the trash lies inside the test's folder.
class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.IsValid());
    const char* old = std::getenv("XDG_DATA_HOME");
    hadOld = old != nullptr;
    // The text is copied because setenv may invalidate the pointer from getenv. hadOld keeps a
    // variable that was set but empty apart from one that was not set.
    if (old) oldValue = old;
    setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
    // MoveFileToTrash itself makes only the trash folder and its two subfolders, so their parent
    // is made here.
    mkdir(folder.File("data").c_str(), 0700);
  }
  void TearDown() override {
    if (hadOld) {
      setenv("XDG_DATA_HOME", oldValue.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

  std::string Trash(const std::string& relative) const {
    return folder.File("data/Trash/" + relative);
  }
  static std::string Read(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
  }
  // lstat also finds a link whose target is missing, which stat would report as absent.
  static bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }
  // The record without its DeletionDate line, which is checked apart.
  static std::string RecordWithoutDate(const std::string& record) {
    // The time of the move cannot be known beforehand; with its line cut out, the rest of the
    // record can be compared exactly.
    const size_t date = record.find("DeletionDate=");
    if (date == std::string::npos) return record;
    const size_t end = record.find('\n', date);
    return record.substr(0, date) + record.substr(end + 1);
  }

  test_support::CTempFolder folder{"mero-trash"};
  bool hadOld = false;
  std::string oldValue;
};

TEST_F(TrashTest, AFileMovesIntoFilesWithItsRecordInInfo) {
  const std::string file = folder.File("Scan 0001.TIF");
  ASSERT_TRUE(WriteFileAtomically(file, "seite"));
  std::string trashedAs;
  ASSERT_TRUE(MoveFileToTrash(file, &trashedAs));
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(trashedAs, Trash("files/Scan 0001.TIF"));
  EXPECT_EQ(Read(trashedAs), "seite");
  const std::string record = Read(Trash("info/Scan 0001.TIF.trashinfo"));
  EXPECT_EQ(RecordWithoutDate(record), "[Trash Info]\nPath=" + TrashInfoPathValue(file) + "\n");
  // The blank of the name is written as %20 in the record.
  EXPECT_NE(record.find("Scan%200001.TIF"), std::string::npos);
  // The date as the desktop writes it: YYYY-MM-DDThh:mm:ss.
  const size_t date = record.find("DeletionDate=");
  ASSERT_NE(date, std::string::npos);
  // 13 is the length of "DeletionDate=" and 19 that of the form above, in which index 4 is the
  // first dash, 10 the T and 13 the first colon.
  const std::string value = record.substr(date + 13, 19);
  EXPECT_EQ(value.size(), 19u);
  EXPECT_EQ(value[4], '-');
  EXPECT_EQ(value[10], 'T');
  EXPECT_EQ(value[13], ':');
}

TEST_F(TrashTest, ATakenNameGetsTheNextFreeOne) {
  // Each move frees the source path, so the same name can be written again; the second and third
  // round find one and two names taken.
  for (const char* text : {"eins", "zwei", "drei"}) {
    ASSERT_TRUE(WriteFileAtomically(folder.File("a.tif"), text));
    ASSERT_TRUE(MoveFileToTrash(folder.File("a.tif")));
  }
  EXPECT_EQ(Read(Trash("files/a.tif")), "eins");
  EXPECT_EQ(Read(Trash("files/a (2).tif")), "zwei");
  EXPECT_EQ(Read(Trash("files/a (3).tif")), "drei");
  EXPECT_TRUE(Exists(Trash("info/a (3).tif.trashinfo")));
  // A file left in "files" without its record keeps its name, too.
  ASSERT_TRUE(WriteFileAtomically(Trash("files/b"), "alt"));
  ASSERT_TRUE(WriteFileAtomically(folder.File("b"), "neu"));
  ASSERT_TRUE(MoveFileToTrash(folder.File("b")));
  EXPECT_EQ(Read(Trash("files/b")), "alt");
  EXPECT_EQ(Read(Trash("files/b (2)")), "neu");
  // The record for "b" was created first and withdrawn when "files/b" turned out to exist, so none
  // may be left that would describe the old file wrongly.
  EXPECT_FALSE(Exists(Trash("info/b.trashinfo")));
}

TEST_F(TrashTest, AFileOfAnotherFileSystemIsCopiedThenRemoved) {
  const test_support::COtherFileSystemFolder other(folder.File("data"));
  if (!other.IsValid()) GTEST_SKIP() << other.Why();
  const std::string file = other.File("scan.tif");
  ASSERT_TRUE(WriteFileAtomically(file, std::string(200000, 'x')));
  // Set explicitly, so that the check below shows the source's mode on the copy whatever the umask
  // made of the new file.
  chmod(file.c_str(), 0640);
  std::string trashedAs;
  ASSERT_TRUE(MoveFileToTrash(file, &trashedAs)) << GetLastError();
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(Read(trashedAs), std::string(200000, 'x'));
  struct stat copied;
  ASSERT_EQ(stat(trashedAs.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_mode & 0777, 0640u);
  // The path is searched for unencoded, which works only while it consists of bytes that
  // TrashInfoPathValue keeps.
  EXPECT_NE(Read(Trash("info/scan.tif.trashinfo")).find("Path=" + file), std::string::npos);
}

TEST_F(TrashTest, WhatCannotBeMovedStaysAndLeavesNoRecord) {
  EXPECT_FALSE(MoveFileToTrash(folder.File("fehlt.tif")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(mkdir(folder.File("ordner").c_str(), 0700), 0);
  // The type check refuses a folder before a record is made.
  EXPECT_FALSE(MoveFileToTrash(folder.File("ordner")));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(Exists(folder.File("ordner")));
  // A file in a folder the user may not change cannot leave it (also when
  // the tests run as root, who is bound by the modes here).
  ASSERT_EQ(mkdir(folder.File("fest").c_str(), 0700), 0);
  ASSERT_TRUE(WriteFileAtomically(folder.File("fest/a.tif"), "x"));
  // Mode 0500 still lets lstat find the file but forbids removing its entry. The move therefore
  // fails only after the record was made, and the last check proves that the record was taken
  // back.
  chmod(folder.File("fest").c_str(), 0500);
  {
    const test_support::TFileModesBind modes;
    ASSERT_TRUE(modes.Binds());
    EXPECT_FALSE(MoveFileToTrash(folder.File("fest/a.tif")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // With write permission back, the folder's contents can be deleted again.
  chmod(folder.File("fest").c_str(), 0700);
  EXPECT_TRUE(Exists(folder.File("fest/a.tif")));
  EXPECT_FALSE(Exists(Trash("info/a.tif.trashinfo")));
}

TEST(TrashInfoPath, OnlyUnreservedBytesStayAsTheyAre) {
  EXPECT_EQ(TrashInfoPathValue("/home/u/a-b_c.d~e"), "/home/u/a-b_c.d~e");
  // "Ä" is two bytes in UTF-8, C3 and 84, and each is escaped by itself. The percent sign becomes
  // %25, so that a reader does not take it for the start of an escape.
  EXPECT_EQ(TrashInfoPathValue("/home/u/Ärger 100%.tif"), "/home/u/%C3%84rger%20100%25.tif");
}

}  // namespace
