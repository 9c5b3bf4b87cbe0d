/*
 * Builds small archives with libzip, extracts them with UnzipArchive and checks both the files
 * that should appear and the places that must stay empty. MakeArchive stores names just as given,
 * which lets the tests use paths that climb out of the target, absolute paths and symbolic links.
 * The path rules are also tested alone in a table, and the last test runs a folder of sample
 * archives through the fuzz entry.
 */
#include "mero/services/unzip_archive.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>

#include "mero/services/file_test_support.h"
#include "mero/services/zip_test_support.h"
#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

namespace {

// The data of a link entry is the path it points to.
struct Entry {
  std::string name;
  std::string data;
  bool folder = false;
  bool link = false;
};

// Writes an archive with exactly the stored names given (names that the
// zip tool would refuse to store included).
void MakeArchive(const std::string& path, const std::vector<Entry>& entries) {
  int error = 0;
  // ZIP_TRUNCATE discards an archive already at the path, so the result holds just the entries
  // given.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const Entry& e : entries) {
    zip_int64_t index;
    if (e.folder) {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The 0 tells libzip not to free the buffer. It is not copied either and is read only in
      // zip_close, so the entries must stay alive and unchanged until then.
      zip_source_t* source = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    ASSERT_GE(index, 0) << e.name;
    // An entry becomes a link only through its Unix mode in the high 16 bits: 0120777 is the link
    // type 0120000 with the permissions 0777.
    if (e.link) {
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(0120777) << 16);
    }
  }
  // libzip writes the file only here, so a missing source or a full disk would show up at this
  // call.
  ASSERT_EQ(zip_close(archive), 0);
}

using zip_test::UnzipListing;

class UnzipArchiveTest : public zip_test::ZipTest {};

TEST_F(UnzipArchiveTest, ListsTheEntriesAsUnzipDoes) {
  const std::string zip = dir_ / "data.zip";
  MakeArchive(zip, {{"a.txt", "A"},
                    {"Ordner/", "", true},
                    {"Ordner/b.txt", "BB"},
                    {"Ordner/Unter/c.txt", "CCC"},
                    {"leer.txt", ""}});
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(QString::fromStdString(zip), dir_.Q("out")));
  std::set<std::string> ours;
  for (const QString& n : archive.GetNames()) ours.insert(n.toStdString());
  // Sets are compared because the order does not matter here. The size check below catches a name
  // listed twice, which a set would hide.
  EXPECT_EQ(ours, UnzipListing(zip));
  EXPECT_EQ(archive.GetNames().size(), 5);
}

TEST_F(UnzipArchiveTest, ExtractsFilesAndFoldersByTheDirectoryMark) {
  const std::string zip = dir_ / "data.zip";
  // "Ordner/Unter" has no entry of its own, so it has to be made from the path of c.txt.
  MakeArchive(
      zip,
      {{"a.txt", "A"}, {"Ordner/", "", true}, {"Ordner/Unter/c.txt", "CCC"}, {"leer.txt", ""}});
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(QString::fromStdString(zip), dir_.Q("out")));
  ASSERT_TRUE(archive.ExtractAll()) << archive.GetErrorText().toStdString();
  EXPECT_EQ(ReadBytes(dir_ / "out/a.txt"), "A");
  EXPECT_EQ(ReadBytes(dir_ / "out/Ordner/Unter/c.txt"), "CCC");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "out/Ordner"));
  // An empty file stays a file.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "out/leer.txt"));
  EXPECT_EQ(ReadBytes(dir_ / "out/leer.txt"), "");
}

TEST_F(UnzipArchiveTest, EntriesThatLeaveTheTargetFolderAreRefused) {
  const std::string zip = dir_ / "evil.zip";
  // Each entry but the last breaks one rule: climbing out directly, an absolute path, climbing out
  // after a harmless folder, climbing with a backslash, a drive, a link. The good one comes last,
  // so finding it shows that the refusals did not stop the run.
  const std::vector<Entry> entries = {
      {"../evil1.txt", "x"},  {"/tmp-evil-absolute.txt", "x"}, {"ok/../../evil2.txt", "x"},
      {"..\\evil3.txt", "x"}, {"C:/evil4.txt", "x"},           {"link", "..", false, true},
      {"good.txt", "good"},
  };
  MakeArchive(zip, entries);
  UnzipArchive archive;
  // The target lies two levels down, so a path that climbed out would still land below the test's
  // folder, where it can be looked for: "../evil1.txt" would become out/evil1.txt.
  ASSERT_TRUE(archive.Open(QString::fromStdString(zip), dir_.Q("out/in")));
  EXPECT_FALSE(archive.ExtractAll());
  EXPECT_EQ(ReadBytes(dir_ / "out/in/good.txt"), "good");
  for (const char* name :
       {"out/evil1.txt", "evil2.txt", "out/evil2.txt", "out/evil3.txt", "out/in/link"}) {
    EXPECT_FALSE(Exists(dir_ / name)) << name;
  }
  EXPECT_FALSE(Exists("/tmp-evil-absolute.txt"));
  EXPECT_FALSE(archive.GetErrorText().isEmpty());
}

TEST_F(UnzipArchiveTest, NeverWritesThroughALinkInTheTarget) {
  std::filesystem::create_directories(dir_ / "out");
  std::filesystem::create_directories(dir_ / "elsewhere");
  // Two links for two checks: out/sub stands where a folder is needed and is met while the folders
  // are made, and out/file.txt stands where the file itself goes. The latter points to a file that
  // does not exist, so following it would create target.txt.
  ASSERT_EQ(::symlink((dir_ / "elsewhere").c_str(), (dir_ / "out/sub").c_str()), 0);
  ASSERT_EQ(::symlink((dir_ / "elsewhere/target.txt").c_str(), (dir_ / "out/file.txt").c_str()), 0);
  const std::string zip = dir_ / "data.zip";
  MakeArchive(zip, {{"sub/x.txt", "x"}, {"file.txt", "y"}});
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(QString::fromStdString(zip), dir_.Q("out")));
  EXPECT_FALSE(archive.ExtractAll());
  EXPECT_FALSE(Exists(dir_ / "elsewhere/x.txt"));
  EXPECT_FALSE(Exists(dir_ / "elsewhere/target.txt"));
}

TEST_F(UnzipArchiveTest, ExtractFileFindsNamesWithoutRegardToCase) {
  const std::string zip = dir_ / "data.zip";
  MakeArchive(zip, {{"Ordner/Brief.TXT", "B"}});
  UnzipArchive archive;
  ASSERT_TRUE(archive.Open(QString::fromStdString(zip), dir_.Q("out")));
  ASSERT_TRUE(archive.ExtractFile("ordner/brief.txt", QString()));
  // The file appears under its stored spelling, not the one asked for.
  EXPECT_EQ(ReadBytes(dir_ / "out/Ordner/Brief.TXT"), "B");
  ASSERT_TRUE(archive.ExtractFile("ORDNER/BRIEF.TXT", "neu.txt"));
  // The new name replaces only the last part; the stored folder stays.
  EXPECT_EQ(ReadBytes(dir_ / "out/Ordner/neu.txt"), "B");
  // The entry is found, but the new name is refused because it is not a plain file name.
  EXPECT_FALSE(archive.ExtractFile("ORDNER/BRIEF.TXT", "../raus.txt"));
  EXPECT_FALSE(archive.ExtractFile("fehlt.txt", QString()));
}

TEST_F(UnzipArchiveTest, MissingOrDamagedArchives) {
  UnzipArchive archive;
  EXPECT_FALSE(archive.Open(dir_.Q("none.zip"), dir_.Q("out")));
  // A missing file ends Open before any names are read.
  EXPECT_TRUE(archive.GetNames().isEmpty());
  // The text starts with the letters of a zip signature but has no directory that libzip could
  // read, so this failure leaves an error text, unlike the missing file.
  WriteBytes(dir_ / "bad.zip", "PK not really a zip archive");
  EXPECT_FALSE(archive.Open(dir_.Q("bad.zip"), dir_.Q("out")));
  EXPECT_FALSE(archive.GetErrorText().isEmpty());
  // The failed Open left no archive behind, so there is nothing to extract and the result is
  // FALSE.
  EXPECT_FALSE(archive.ExtractAll());
}

TEST(UnzipPathTest, SafeRelativePath) {
  // An empty expected value means refused or naming nothing. "a/../x" is refused although it would
  // stay inside, and "c:x" although no separator follows the drive.
  struct Case {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"./a//b/", "a/b"},
      {"a\\b.txt", "a/b.txt"},
      {"../x", ""},
      {"a/../x", ""},
      {"/etc/x", ""},
      {"c:x", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnzipArchive::SafeRelativePath(c.stored), c.expected) << c.stored;
  }
}

// The corpus of the fuzz entry (archives made by zip and by Python's
// zipfile: folders, stored and deflated entries, a link, names that try to
// leave the folder) through the entry, which checks that nothing lands
// outside the target folder.
extern "C" int unzip_archive_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(UnzipCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  // A sample need not be a readable archive: the entry checks the folder after a failed Open as
  // well.
  test_support::RunFuzzCorpus(test_support::FolderCorpus("zip"), unzip_archive_fuzz_FuzzOne);
}

}  // namespace
