#include "rasterctl/raster/RA_Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/raster/RA_Context.h"

namespace {

namespace fs = std::filesystem;

class RasterFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    dir = tmp_.Path();
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& data) const {
    std::ofstream(Path(name), std::ios::binary) << data;
  }
  std::string Read(const std::string& name) const {
    std::string s;
    ReadWholeFile(Path(name), s);
    return s;
  }
  test_support::CTempFolder tmp_{"rafiles"};
  std::string dir;
};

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
  EXPECT_EQ(CheckTargetFile(Path("x.tif"), int64_t{1} << 62), -22);
  EXPECT_EQ(CheckTargetFile(Path("missing/x.tif"), 10), -23);
  EXPECT_EQ(CheckTargetFile("/proc/x.tif", 0), -23);  // no file can be made there, not even by root
  if (geteuid() != 0) {
    fs::create_directory(Path("ro"));
    chmod(Path("ro").c_str(), 0500);
    EXPECT_EQ(CheckTargetFile(Path("ro/x.tif"), 10), -23);
    chmod(Path("ro").c_str(), 0700);
  }
}

TEST_F(RasterFilesTest, TempFilesLiveInThePrivateFolder) {
  std::string a, b, folder;
  ASSERT_TRUE(TempFileName(a));
  ASSERT_TRUE(TempFileName(b));
  ASSERT_TRUE(GetTempFolder(folder));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(folder + "zev", 0), 0u);
  EXPECT_TRUE(fs::exists(a));
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  fs::remove(a);
  fs::remove(b);
}

TEST_F(RasterFilesTest, FolderProbeLeavesNothingBehind) {
  EXPECT_EQ(CheckFolderWritable(dir), 0);
  EXPECT_EQ(CheckFolderWritable(dir + "/"), 0);
  EXPECT_FALSE(fs::exists(Path("zev.$$$")));
  EXPECT_EQ(CheckFolderWritable(""), 1);
  EXPECT_EQ(CheckFolderWritable(Path("missing")), 1);
  // Someone else's file of that name stays.
  Write("zev.$$$", "keep");
  EXPECT_EQ(CheckFolderWritable(dir), 0);
  EXPECT_EQ(Read("zev.$$$"), "keep");
}

TEST_F(RasterFilesTest, NameHelpers) {
  EXPECT_EQ(TrimFileNameTail("scan_0003.tif", '_', 0), "scan.tif");
  EXPECT_EQ(TrimFileNameTail("scan0003.tif", '\0', 4), "scan.tif");
  EXPECT_EQ(TrimFileNameTail("plain.tif", '_', 0), "plain.tif");
  EXPECT_EQ(TrimFileNameTail("ab.tif", '\0', 9), "a.tif");
  EXPECT_EQ(StripLast4("a.tif"), "a");
  EXPECT_EQ(StripLast4(".tif"), "");
  EXPECT_TRUE(IsRasterExtension(".TIF"));
  EXPECT_FALSE(IsRasterExtension(".txt"));
  EXPECT_TRUE(ProposeTifForExtension(".Pdf"));
  EXPECT_FALSE(ProposeTifForExtension(".tif"));
  EXPECT_EQ(ExtractFolder("/a/b/c.tif"), "/a/b");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
}

TEST_F(RasterFilesTest, PdfCompanion) {
  Write("plan.pdf.tif", "t");
  EXPECT_FALSE(IsPdfCompanionTif(Path("plan.pdf.tif")));
  EXPECT_TRUE(PdfCompanionTifExists(Path("plan.pdf")));
  EXPECT_FALSE(PdfCompanionTifExists(Path("plan.tif")));
  Write("plan.pdf", "p");
  EXPECT_TRUE(IsPdfCompanionTif(Path("plan.pdf.tif")));
}

TEST_F(RasterFilesTest, ListsAndCopies) {
  std::vector<std::string> lines = {"eins", "zwei"};
  EXPECT_EQ(SaveListToFile(Path("l.txt"), &lines), 1);
  std::vector<std::string> back;
  EXPECT_EQ(LoadLinesToList(Path("l.txt"), &back), 1);
  EXPECT_EQ(back, lines);
  EXPECT_EQ(LoadLinesToList(Path("none.txt"), &back), -2);
  EXPECT_EQ(LoadLinesToList(Path("l.txt"), nullptr), -40);
  EXPECT_TRUE(CopyFileStream(Path("l.txt"), Path("c.txt")));
  EXPECT_EQ(Read("c.txt"), Read("l.txt"));
  EXPECT_FALSE(CopyFileStream(Path("none.txt"), Path("d.txt")));
  EXPECT_FALSE(fs::exists(Path("d.txt")));
  EXPECT_EQ(FileSizeOf(Path("c.txt")), 12);
  EXPECT_EQ(FileSizeOf(Path("none.txt")), -1);
}

TEST_F(RasterFilesTest, MappingAndShellOperations) {
  TRasterEngine engine;
  Write("m.bin", "abc");
  int64_t size = 0;
  const uint8_t* p = MapFileReadOnly(engine, Path("m.bin"), &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(p[2], 'c');
  UnmapFile(engine, p);
  EXPECT_EQ(MapFileReadOnly(engine, Path("none"), &size), nullptr);

  Write("b.txt", "b");
  EXPECT_TRUE(ShellRenameFile(engine, Path("m.bin"), Path("b.txt")));
  EXPECT_TRUE(fs::exists(Path("b (2).txt")));
  EXPECT_EQ(Read("b.txt"), "b");
  bool copied = true;
  fs::create_directory(Path("sub"));
  EXPECT_TRUE(ShellMoveOrCopy(engine, Path("b.txt"), Path("sub/b.txt"), copied));
  EXPECT_FALSE(copied);
  EXPECT_FALSE(fs::exists(Path("b.txt")));
  EXPECT_FALSE(ShellMoveOrCopy(engine, "", Path("x"), copied));
  EXPECT_TRUE(ShellDeleteFile(engine, Path("sub/b.txt"), false, false));
  EXPECT_FALSE(fs::exists(Path("sub/b.txt")));
}

}  // namespace
