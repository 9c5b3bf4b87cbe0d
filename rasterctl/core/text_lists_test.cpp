/*
 * Sends a two-line list through a file and back, then copies that file, and checks the status
 * codes for a missing file and a null list.
 */
#include "rasterctl/core/text_lists.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/shell_files.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST_F(RasterFilesTest, ListsAndCopies) {
  std::vector<std::string> lines = {"eins", "zwei"};
  EXPECT_EQ(SaveListToFile(Path("l.txt"), &lines), 1);
  std::vector<std::string> back;
  EXPECT_EQ(LoadLinesToList(Path("l.txt"), &back), 1);
  EXPECT_EQ(back, lines);
  // The open fails before the list is touched.
  EXPECT_EQ(LoadLinesToList(Path("none.txt"), &back), kRasterIoError);
  EXPECT_EQ(LoadLinesToList(Path("l.txt"), nullptr), kRasterInternalError);
  EXPECT_TRUE(CopyFileStream(Path("l.txt"), Path("c.txt")));
  EXPECT_EQ(Read("c.txt"), Read("l.txt"));
  EXPECT_FALSE(CopyFileStream(Path("none.txt"), Path("d.txt")));
  // A failed copy leaves no target behind.
  EXPECT_FALSE(fs::exists(Path("d.txt")));
  // Two lines of 4 letters, each with CR LF: 2 * (4 + 2) = 12 bytes.
  EXPECT_EQ(FileSizeOf(Path("c.txt")), 12);
  EXPECT_EQ(FileSizeOf(Path("none.txt")), -1);
}

}  // namespace
