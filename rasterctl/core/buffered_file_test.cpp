#include "rasterctl/core/buffered_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win/common_test_support.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

// A file whose byte at offset i is i mod 251, so a pointer shows where it is.
int MakePatternFile(const std::string& path, int64_t size) {
  std::string data(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i) data[i] = static_cast<char>(i % 251);
  std::ofstream(path, std::ios::binary) << data;
  return open(path.c_str(), O_RDONLY);
}

TEST_F(RasterFilesTest, SmallFileIsServedFromTheFirstLoad) {
  int fd = MakePatternFile(Path("small"), 5000);
  TReadFileBuf buf(fd);
  EXPECT_EQ(buf.BufferSize(), 5000 + 100000);
  const uint8_t* p = nullptr;
  EXPECT_FALSE(buf.Position(fd, p, 0));
  EXPECT_FALSE(buf.Position(fd, p, 4999));
  EXPECT_EQ(*p, 4999 % 251);
  EXPECT_EQ(p[1], 0);  // beyond the end: zero, never outside the buffer
  // An offset far beyond a small file moves the window instead of pointing
  // past the buffer.
  EXPECT_TRUE(buf.Position(fd, p, 500000));
  EXPECT_EQ(p[99999], 0);
  close(fd);
}

TEST_F(RasterFilesTest, WindowMovesForwardInStepsAndBackInReserves) {
  int fd = MakePatternFile(Path("large"), 5000000);
  TReadFileBuf buf(fd);
  EXPECT_EQ(buf.BufferSize(), 2000000);
  const uint8_t* p = nullptr;
  EXPECT_FALSE(buf.Position(fd, p, 0));
  EXPECT_EQ(buf.WindowStart(), 0);
  EXPECT_TRUE(buf.Position(fd, p, 1900000));
  EXPECT_EQ(buf.WindowStart(), 1900000);
  EXPECT_FALSE(buf.Position(fd, p, 1900000 + 950000));
  EXPECT_EQ(*p, (1900000 + 950000) % 251);
  // Slightly before the window: back by the reserve, not to the offset.
  EXPECT_TRUE(buf.Position(fd, p, 1850000));
  EXPECT_EQ(buf.WindowStart(), 1800000);
  EXPECT_EQ(*p, 1850000 % 251);
  // Far back: straight to the offset.
  EXPECT_TRUE(buf.Position(fd, p, 10));
  EXPECT_EQ(buf.WindowStart(), 10);
  EXPECT_FALSE(buf.Advance(fd, p, 5));
  EXPECT_EQ(*p, 15);
  close(fd);
}

TEST_F(RasterFilesTest, WriteBufferTakesRowsWiderThanItself) {
  CSafeFileWriter file;
  ASSERT_TRUE(file.Open(Path("out.bin")));
  TWriteFileBuf buf(Path("out.bin"));
  std::string small(1000, 'a');
  std::string wide(384000, 'b');  // one 24-bit row of 128000 pixels
  EXPECT_EQ(buf.Write(file, small.data(), small.size()), 0);
  EXPECT_EQ(buf.Write(file, wide.data(), wide.size()), 1);
  EXPECT_EQ(buf.Used(), 0);
  EXPECT_EQ(buf.Write(file, small.data(), small.size()), 0);
  std::string fill(99000, 'c');
  EXPECT_EQ(buf.Write(file, fill.data(), fill.size()), 1);  // 1000 + 99000 reaches the capacity
  EXPECT_EQ(buf.Flush(file), 1);
  EXPECT_EQ(buf.Flush(file), 1);
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read("out.bin"), small + wide + small + fill);
}

TEST_F(RasterFilesTest, FailedSaveLeavesTheOldFile) {
  Write("page.tif", "old contents");
  EXPECT_EQ(CheckTargetFile(Path("page.tif"), 100), 1);
  EXPECT_EQ(Read("page.tif"), "old contents");  // the check does not empty it
  {
    CSafeFileWriter file;
    ASSERT_TRUE(file.Open(Path("page.tif")));
    TWriteFileBuf buf(Path("page.tif"));
    buf.Write(file, "new", 3);
    buf.Flush(file);
    // The writer goes without Commit: the save failed half way.
  }
  EXPECT_EQ(Read("page.tif"), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(RasterFilesTest, CheckTargetFileReportsFullDiskAndWriteProtection) {
  EXPECT_EQ(CheckTargetFile(Path("x.tif"), int64_t{1} << 62), kRasterDiskFull);
  EXPECT_EQ(CheckTargetFile(Path("missing/x.tif"), 10, true), kRasterWriteProtected);
  EXPECT_EQ(CheckTargetFile("/proc/x.tif", 0, true),
            kRasterWriteProtected);  // no file can be made there, not even by root
  fs::create_directory(Path("ro"));
  chmod(Path("ro").c_str(), 0500);
  {
    const test_support::TFileModesBind modes;  // root too is refused here
    ASSERT_TRUE(modes.Binds());
    EXPECT_EQ(CheckTargetFile(Path("ro/x.tif"), 10, true), kRasterWriteProtected);
  }
  chmod(Path("ro").c_str(), 0700);
}

TEST_F(RasterFilesTest, FileHeadReadsTheFirstBytesOfPlainFilesOnly) {
  uint8_t head[4] = {};
  TFileHead facts;
  EXPECT_EQ(ReadFileHead(Path("missing"), head, sizeof head, facts), kRasterFileNotFound);
  EXPECT_EQ(ReadFileHead(dir, head, sizeof head, facts), 1);
  EXPECT_FALSE(facts.Regular);
  EXPECT_EQ(facts.Got, 0u);
  EXPECT_EQ(ReadFileHead(Write("short", std::string("II*")), head, sizeof head, facts), 1);
  EXPECT_TRUE(facts.Regular);
  EXPECT_EQ(facts.Size, 3);
  EXPECT_EQ(facts.Got, 3u);
  EXPECT_EQ(std::string(head, head + 3), "II*");
  EXPECT_GT(facts.Modified, 0);
}

}  // namespace
