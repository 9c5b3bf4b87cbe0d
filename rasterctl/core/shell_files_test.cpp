/*
 * Runs the folder probe and the shell file operations on real files in the fixture's temporary
 * folder. The steps of the second test build on the files that earlier steps left, so their order
 * matters.
 */
#include "rasterctl/core/shell_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

TEST_F(RasterFilesTest, FolderProbeLeavesNothingBehind) {
  EXPECT_EQ(CheckFolderWritable(dir), 0);
  EXPECT_EQ(CheckFolderWritable(dir + "/"), 0);
  EXPECT_FALSE(fs::exists(Path("zev.$$$")));
  EXPECT_EQ(CheckFolderWritable(""), 1);
  EXPECT_EQ(CheckFolderWritable(Path("missing")), 1);
  // Someone else's file of that name stays.
  Write("zev.$$$", "keep");
  // The probe's exclusive create fails on the existing file, and the write right of the folder
  // then decides.
  EXPECT_EQ(CheckFolderWritable(dir), 0);
  EXPECT_EQ(Read("zev.$$$"), "keep");
}

TEST_F(RasterFilesTest, MappingAndShellOperations) {
  TRasterEngine engine;
  Write("m.bin", "abc");
  int64_t size = 0;
  const uint8_t* p = MapFileReadOnly(Path("m.bin"), &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(p[2], 'c');
  UnmapFile(p);
  EXPECT_EQ(MapFileReadOnly(Path("none"), &size), nullptr);

  Write("b.txt", "b");
  // "b.txt" is taken, so the renamed file lands beside it as "b (2).txt".
  EXPECT_TRUE(ShellRenameFile(engine, Path("m.bin"), Path("b.txt")));
  EXPECT_TRUE(fs::exists(Path("b (2).txt")));
  EXPECT_EQ(Read("b.txt"), "b");
  // Starts as true so that the false below proves that the call set it: within one file system and
  // without Ctrl the file is moved.
  bool copied = true;
  fs::create_directory(Path("sub"));
  EXPECT_TRUE(ShellMoveOrCopy(engine, Path("b.txt"), Path("sub/b.txt"), copied));
  EXPECT_FALSE(copied);
  EXPECT_FALSE(fs::exists(Path("b.txt")));
  EXPECT_FALSE(ShellMoveOrCopy(engine, "", Path("x"), copied));
  // A file at the target stays.
  Write("c.txt", "neu");
  // "sub/b.txt" still stands there from the move above, so this move is refused and both files
  // keep their contents.
  EXPECT_FALSE(ShellMoveOrCopy(engine, Path("c.txt"), Path("sub/b.txt"), copied));
  EXPECT_EQ(Read("sub/b.txt"), "b");
  EXPECT_EQ(Read("c.txt"), "neu");
  EXPECT_TRUE(ShellDeleteFile(engine, Path("sub/b.txt"), false, false));
  EXPECT_FALSE(fs::exists(Path("sub/b.txt")));
}

}  // namespace
