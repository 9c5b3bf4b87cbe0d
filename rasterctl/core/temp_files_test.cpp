/*
 * Checks that two temporary files get different names in the private folder and that this folder
 * is open to its owner alone.
 */
#include "rasterctl/core/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST_F(RasterFilesTest, TempFilesLiveInThePrivateFolder) {
  std::string a, b, folder;
  ASSERT_TRUE(TempFileName(a));
  ASSERT_TRUE(TempFileName(b));
  ASSERT_TRUE(GetTempFolder(folder));
  EXPECT_NE(a, b);
  // rfind with position 0 tests whether the name starts with the folder and prefix.
  EXPECT_EQ(a.rfind(folder + "zev", 0), 0u);
  EXPECT_TRUE(fs::exists(a));
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove(a);
  fs::remove(b);
}

}  // namespace
