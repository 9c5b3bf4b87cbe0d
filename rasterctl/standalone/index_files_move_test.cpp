// The move of the indexing's images and PDF files into the target folder
// (MoveFileNoReplace): whole, with mode and times, never over a file,
// within one file system and onto another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/file_copy_test_support.h"
#include "platform/win/file_system_test_support.h"
#include "rasterctl/standalone/index_files.h"

namespace {

using test_support::Content;
using test_support::Exists;
using test_support::PieceContent;
using test_support::SameModeAndTimes;
using test_support::WriteAged;

TEST(IndexFileMove, TheImageArrivesWholeAndNothingIsReplaced) {
  test_support::CTempFolder folder("mero-index-move");
  ASSERT_TRUE(folder.IsValid());
  const test_support::COtherFileSystemFolder other(folder.Path());
  ASSERT_EQ(mkdir(folder.File("ziel").c_str(), 0755), 0);
  for (const bool across : {false, true}) {
    if (across && !other.IsValid()) continue;
    SCOPED_TRACE(across);
    const std::string target_folder = across ? other.Path() : folder.File("ziel");
    const std::string content = PieceContent((2u << 20) + 5);
    WriteAged(folder.File("scan.tif"), content, 0640);
    WriteAged(folder.File("vorher.tif"), content, 0640);
    ASSERT_TRUE(MoveFileNoReplace(folder.File("vorher.tif"), folder.File("scan.tif.kopie")));
    EXPECT_TRUE(MoveFileNoReplace(folder.File("scan.tif"), target_folder + "/scan.tif"));
    EXPECT_FALSE(Exists(folder.File("scan.tif")));
    EXPECT_EQ(Content(target_folder + "/scan.tif"), content);
    EXPECT_TRUE(SameModeAndTimes(folder.File("scan.tif.kopie"), target_folder + "/scan.tif"));
    // A file of that name in the target folder stays, and so does the image.
    WriteAged(folder.File("scan.tif"), "zweiter Scan", 0644);
    EXPECT_FALSE(MoveFileNoReplace(folder.File("scan.tif"), target_folder + "/scan.tif"));
    EXPECT_EQ(Content(folder.File("scan.tif")), "zweiter Scan");
    EXPECT_EQ(Content(target_folder + "/scan.tif"), content);
    unlink(folder.File("scan.tif").c_str());
    unlink(folder.File("scan.tif.kopie").c_str());
  }
  if (!other.IsValid()) GTEST_SKIP() << "the move across file systems: " << other.Why();
}

}  // namespace
