/*
 * Runs ZipFolder and ZipFolderTree on real files in a test folder and checks what ends up on disk.
 * Archives are mostly judged by the unzip tool, through UnzipListing for the names and UnzipTest
 * for the contents, so a mistake in the writing code is not hidden by reading with the same code.
 * Other tests compare raw bytes, to show that an old file survived or that an exact empty archive
 * was written. One test unpacks with UnzipArchive to close the circle.
 */
#include "mero/services/zip_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "mero/services/file_test_support.h"
#include "mero/services/unzip_archive.h"
#include "mero/services/zip_test_support.h"

namespace {

using zip_test::UnzipListing;
using zip_test::UnzipTest;

// Adds nothing to ZipTest; it gives the tests below their own suite name.
class ZipFolderTest : public zip_test::ZipTest {};

// The file ".hidden" is expected because the folder is listed with QDir::Hidden; without that flag
// Qt leaves out dot files.
TEST_F(ZipFolderTest, AddFolderFilesTakesTheFilesButNotTheSubFolders) {
  WriteBytes(dir_ / "in/a.txt", "A");
  WriteBytes(dir_ / "in/b.dat", std::string(100000, 'b'));
  WriteBytes(dir_ / "in/.hidden", "h");
  WriteBytes(dir_ / "in/sub/c.txt", "C");
  const std::string zip = dir_ / "out.zip";
  {
    ZipFolder folder;
    ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
    EXPECT_TRUE(folder.AddFolderFiles(dir_.Q("in"), false));
    EXPECT_TRUE(folder.Close()) << folder.GetErrorText().toStdString();
  }
  // Compared as a set, so the order of the entries is not checked here.
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"a.txt", "b.dat", ".hidden"}));
  EXPECT_EQ(UnzipTest(zip), 0);
  EXPECT_TRUE(Exists(dir_ / "in/a.txt"));
}

// The file in "sub" has to survive: it is not added, so it never gets on the delete list.
TEST_F(ZipFolderTest, DeleteFlagDeletesOnlyAfterTheArchiveIsWritten) {
  WriteBytes(dir_ / "in/a.txt", "A");
  WriteBytes(dir_ / "in/b.txt", "B");
  WriteBytes(dir_ / "in/sub/c.txt", "C");
  const std::string zip = dir_ / "out.zip";
  ZipFolder folder;
  ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
  ASSERT_TRUE(folder.AddFolderFiles(dir_.Q("in"), true));
  // Still there until the archive has been written (libzip reads them then).
  EXPECT_TRUE(Exists(dir_ / "in/a.txt"));
  ASSERT_TRUE(folder.Close());
  EXPECT_FALSE(Exists(dir_ / "in/a.txt"));
  EXPECT_FALSE(Exists(dir_ / "in/b.txt"));
  EXPECT_TRUE(Exists(dir_ / "in/sub/c.txt"));
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(ZipFolderTest, FailedWriteKeepsTheOldArchiveAndTheFiles) {
  const std::string zip = dir_ / "out.zip";
  // This text is no zip file. Create must accept it all the same, because it opens with
  // ZIP_TRUNCATE and does not read the old content.
  WriteBytes(zip, "old archive");
  WriteBytes(dir_ / "in/a.txt", "A");
  WriteBytes(dir_ / "in/b.txt", "B");
  ZipFolder folder;
  ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
  ASSERT_TRUE(folder.AddFolderFiles(dir_.Q("in"), true));
  // The file vanishes before the archive is written: the write must fail.
  ASSERT_EQ(::unlink((dir_ / "in/b.txt").c_str()), 0);
  EXPECT_FALSE(folder.Close());
  EXPECT_FALSE(folder.GetErrorText().isEmpty());
  EXPECT_EQ(ReadBytes(zip), "old archive");
  // This file could be read, yet it must stay: Close deletes nothing from its list unless the
  // whole write succeeded.
  EXPECT_TRUE(Exists(dir_ / "in/a.txt"));
  // No temporary file left beside the archive.
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
    left.insert(entry.path().filename().string());
  // The iterator does not go into sub-folders, so "in" stands for the whole input folder.
  EXPECT_EQ(left, (std::set<std::string>{"in", "out.zip"}));
}

TEST_F(ZipFolderTest, ReplacesAnExistingArchiveOrFolder) {
  WriteBytes(dir_ / "a.txt", "A");
  struct Case {
    const char* name;
    bool folder;
  } cases[] = {{"file.zip", false}, {"folder.zip", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = dir_ / c.name;
    // In the folder case the file is written below the archive's path, which makes that path a
    // folder with content. Create then has to delete it before it opens the archive.
    WriteBytes(c.folder ? zip + "/inside.txt" : zip, "old");
    ZipFolder folder;
    ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
    ASSERT_TRUE(folder.AddFile(dir_.Q("a.txt")));
    ASSERT_TRUE(folder.Close());
    EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"a.txt"}));
    EXPECT_EQ(UnzipTest(zip), 0);
  }
}

TEST_F(ZipFolderTest, AddFileStoresTheFileNameOnly) {
  WriteBytes(dir_ / "deep/er/name.txt", "N");
  const std::string zip = dir_ / "out.zip";
  ZipFolder folder;
  ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
  EXPECT_TRUE(folder.AddFile(dir_.Q("deep/er/name.txt")));
  // The same file goes in a second time under another name, which is no duplicate. The umlaut
  // checks that names are stored as UTF-8.
  EXPECT_TRUE(folder.AddFileAs(dir_.Q("deep/er/name.txt"), QStringLiteral("x/Überblick.txt")));
  ASSERT_TRUE(folder.Close());
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"name.txt", "x/Überblick.txt"}));
}

TEST_F(ZipFolderTest, ErrorsAreReported) {
  WriteBytes(dir_ / "a.txt", "A");
  const std::string zip = dir_ / "out.zip";
  ZipFolder folder;
  // AddFileAs refuses because no archive is open. The reason it leaves is cleared by the Create
  // that follows.
  EXPECT_FALSE(folder.AddFile(dir_.Q("a.txt")));  // no archive yet
  ASSERT_TRUE(folder.Create(QString::fromStdString(zip)));
  EXPECT_FALSE(folder.AddFile(dir_.Q("missing.txt")));
  EXPECT_FALSE(folder.AddFolderFiles(dir_.Q("no-folder"), false));
  ASSERT_TRUE(folder.AddFile(dir_.Q("a.txt")));
  // The name is already taken and AddFileAs does not ask libzip to overwrite, so the first entry
  // stays.
  EXPECT_FALSE(folder.AddFile(dir_.Q("a.txt")));  // same name twice
  EXPECT_FALSE(folder.GetErrorText().isEmpty());
  // Failed adds do not raise the entry count and do not spoil the archive: one entry is left and
  // is written normally.
  EXPECT_TRUE(folder.Close());
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"a.txt"}));

  // A folder that does not exist: the archive cannot be written.
  ZipFolder nowhere;
  // Either step may be the one that notices the missing folder, so the test accepts a failing
  // Create as well as a failing Close.
  if (nowhere.Create(dir_.Q("none/out.zip"))) {
    ASSERT_TRUE(nowhere.AddFile(dir_.Q("a.txt")));
    EXPECT_FALSE(nowhere.Close());
  }
  EXPECT_FALSE(Exists(dir_ / "none/out.zip"));
}

TEST_F(ZipFolderTest, ArchiveWithoutEntriesIsAnEmptyZip) {
  const std::string zip = dir_ / "empty.zip";
  WriteBytes(zip, "old");
  ASSERT_EQ(::mkdir((dir_ / "nothing").c_str(), 0755), 0);
  QString error;
  EXPECT_TRUE(ZipFolderTree(dir_.Q("nothing"), QString::fromStdString(zip), QString(), &error))
      << error.toStdString();
  // Four signature bytes and 18 zero bytes make the 22 bytes of the end record. AddFolderTree
  // succeeds without adding anything, so Close finds a count of 0 and writes this record over the
  // old file.
  EXPECT_EQ(ReadBytes(zip), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST_F(ZipFolderTest, FolderTreeKeepsPathsAndEmptyFoldersAndUnpacksAgain) {
  WriteBytes(dir_ / "tree/a.txt", "A");
  WriteBytes(dir_ / "tree/Ordner/b.txt", std::string(70000, 'x'));
  WriteBytes(dir_ / "tree/Ordner/Unter/c.txt", "");
  ASSERT_EQ(::mkdir((dir_ / "tree/leer").c_str(), 0755), 0);
  const std::string zip = dir_ / "tree.zip";
  QString error;
  ASSERT_TRUE(ZipFolderTree(dir_.Q("tree"), QString::fromStdString(zip), QString(), &error))
      << error.toStdString();
  // Three files and three folders. "leer/" has no file below it, so it can only come from its own
  // folder entry.
  EXPECT_EQ(UnzipListing(zip),
            (std::set<std::string>{"a.txt", "Ordner/", "Ordner/b.txt", "Ordner/Unter/",
                                   "Ordner/Unter/c.txt", "leer/"}));
  EXPECT_EQ(UnzipTest(zip), 0);

  // The way back: the unpacked tree must have the same contents, including the file of zero length
  // and the empty folder.
  UnzipArchive unzip;
  ASSERT_TRUE(unzip.Open(QString::fromStdString(zip), dir_.Q("back")));
  ASSERT_TRUE(unzip.ExtractAll()) << unzip.GetErrorText().toStdString();
  EXPECT_EQ(ReadBytes(dir_ / "back/a.txt"), "A");
  EXPECT_EQ(ReadBytes(dir_ / "back/Ordner/b.txt"), std::string(70000, 'x'));
  EXPECT_TRUE(Exists(dir_ / "back/Ordner/Unter/c.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "back/leer"));
}

// The old archive is there before the tree is listed, so the listing does contain "self.zip", and
// only the path comparison in AddFolderTree keeps it out.
TEST_F(ZipFolderTest, ArchiveInsideTheFolderIsNotPackedIntoItself) {
  WriteBytes(dir_ / "tree/a.txt", "A");
  const std::string zip = dir_ / "tree/self.zip";
  WriteBytes(zip, "old");
  ASSERT_TRUE(ZipFolderTree(dir_.Q("tree"), QString::fromStdString(zip)));
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"a.txt"}));
}

// Create succeeds here and only AddFolderTree fails. ZipFolderTree then discards the archive,
// which leaves the old file untouched.
TEST_F(ZipFolderTest, MissingFolderWritesNothing) {
  const std::string zip = dir_ / "out.zip";
  WriteBytes(zip, "old");
  QString error;
  EXPECT_FALSE(ZipFolderTree(dir_.Q("missing"), QString::fromStdString(zip), QString(), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadBytes(zip), "old");
}

TEST_F(ZipFolderTest, PasswordEncryptsTheFiles) {
  WriteBytes(dir_ / "tree/geheim.txt", "secret content");
  const std::string zip = dir_ / "locked.zip";
  ASSERT_TRUE(
      ZipFolderTree(dir_.Q("tree"), QString::fromStdString(zip), QStringLiteral("Kennwort")));
  // The listing needs no password, because encryption covers the contents of the files and not
  // their names.
  EXPECT_EQ(UnzipListing(zip), (std::set<std::string>{"geheim.txt"}));
  EXPECT_EQ(ReadBytes(zip).find("secret content"), std::string::npos);
  // The right password must pass and a wrong one must fail; together they show that the password
  // given is the one in use.
  EXPECT_EQ(UnzipTest(zip, "Kennwort"), 0);
  EXPECT_NE(UnzipTest(zip, "falsch"), 0);
}

}  // namespace
