// The header facts behind the area and image count: the same as the file
// descriptor's for every kind of file, and read once while a file stays as
// it was.
#include "convert/image_header_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "convert/conversion_calls.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/file_info.h"

namespace {

using test_support::CTempFolder;
using test_support::RunPeerTool;

// A bilevel BMP of Width x Height white pixels at PelsPerMeter.
std::vector<uint8_t> BilevelBmp(int32_t Width, int32_t Height, int32_t PelsPerMeter) {
  // One bit per pixel, rounded up to whole 32-bit words: widths 50 and 64 both give 8 bytes, 96
  // gives 12.
  const uint32_t stride = (static_cast<uint32_t>(Width) + 31) / 32 * 4;
  // The pixels start after the file header, the info header and two palette entries of 4 bytes, at
  // offset 62.
  const uint32_t bits = 14 + 40 + 8;
  const uint32_t size = bits + stride * static_cast<uint32_t>(Height);
  // The fill already makes every pixel bit 1, which selects the white palette entry, so the rows
  // need no writing of their own.
  std::vector<uint8_t> b(size, 0xFF);
  // BMP fields are little-endian: the low byte goes first.
  auto put16 = [&](size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(6, 0);
  put32(10, bits);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(Width));
  put32(22, static_cast<uint32_t>(Height));
  put16(26, 1);
  put16(28, 1);
  put32(30, 0);
  put32(34, stride * static_cast<uint32_t>(Height));
  // The horizontal resolution lies at offset 38 and the vertical at 42; a test below patches these
  // 8 bytes in place.
  put32(38, static_cast<uint32_t>(PelsPerMeter));
  put32(42, static_cast<uint32_t>(PelsPerMeter));
  put32(46, 2);
  put32(50, 0);
  put32(54, 0);           // black
  put32(58, 0x00FFFFFF);  // white
  return b;
}

// Gives each test a folder, an engine and a clock that moves only on request. The kept facts and
// the read counter belong to the thread and outlive a test, so tests compare counter differences.
// A test that expects facts to be kept writes its file, calls LetSettle and only then asks for the
// description.
class ImageHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.IsValid());
    SetImageHeaderClock(TestClock);
    Now() = RealNow();
  }
  // The clock is shared by the whole process, so the real one is put back for whatever runs next.
  void TearDown() override { SetImageHeaderClock(nullptr); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(test_support::WriteBinaryFile(File(name), bytes));
  }
  // The facts of a file are kept only once its last change lies a moment
  // back: the test's clock stands still between its steps, and a step
  // moves it on by a moment beyond the real time.
  static timespec RealNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
  }
  // The clock is a plain function pointer and can capture nothing, hence the static time that
  // TestClock reads.
  static timespec& Now() {
    static timespec now{};
    return now;
  }
  static timespec TestClock() { return Now(); }
  static void LetSettle() {
    timespec later = RealNow();
    // One second is well beyond the 100 ms a change must lie back before the facts are kept.
    later.tv_sec += 1;
    Now() = later;
  }

  TRasterEngine engine_;
  CTempFolder dir_{"image-header-test"};
};

TEST_F(ImageHeaderTest, TheFirstImageIsDescribedAsTheFileDescriptorDescribesIt) {
  // The corpus folders are found below this directory; a path must not be built from a null
  // pointer.
  const char* source = std::getenv("MERO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path root(source);
  std::vector<std::filesystem::path> files;
  for (const char* corpus : {"rasterctl/formats/corpus/bmp", "rasterctl/formats/corpus/gif",
                             "rasterctl/formats/corpus/pcx", "rasterctl/formats/corpus/tiff",
                             "rasterctl/pdf/corpus/pdf"}) {
    // The count before each folder makes an empty corpus folder fail here instead of passing with
    // nothing compared.
    const size_t before = files.size();
    for (const auto& entry : std::filesystem::directory_iterator(root / corpus))
      if (entry.is_regular_file()) files.push_back(entry.path());
    ASSERT_GT(files.size(), before) << corpus;
  }
  for (const char* made : {"page.png", "page.jpg"}) {
    ASSERT_EQ(RunPeerTool("convert",
                          {"-size", "40x30", "xc:gray", "-density", "150", "-units",
                           "PixelsPerInch", File(made)},
                          File("tool.log")),
              0);
    files.emplace_back(File(made));
  }
  // Broken files are still plain files: the description succeeds and carries the reader's status,
  // which must equal the descriptor's.
  Write("empty.tif", {});
  Write("short.tif", {'I', 'I', 42});
  Write("text.tif", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  for (const char* name : {"empty.tif", "short.tif", "text.tif"}) files.emplace_back(File(name));

  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.string());
    TImageHeader header;
    ASSERT_TRUE(DescribeFirstImage(engine_, file.string(), header));
    const auto info = TFileInfo::CreateFromFile(engine_, file.string(), false, nullptr, 0);
    EXPECT_EQ(header.Status, info->FInfoStatus);
    EXPECT_EQ(header.ImageCount, info->FImageCount);
    // Without status 1 the size and resolutions have no meaning, so only the status and the image
    // count are compared.
    if (info->FInfoStatus != 1) continue;
    EXPECT_EQ(header.Width, info->FWidth);
    EXPECT_EQ(header.Height, info->FHeight);
    EXPECT_EQ(header.XDpi, info->FXDpi);
    EXPECT_EQ(header.YDpi, info->FYDpi);
  }
}

// An empty name, a missing file and a folder with an image extension are all refused, and both
// exports built on the description answer 0.
TEST_F(ImageHeaderTest, NoPlainFileIsDescribed) {
  std::filesystem::create_directory(File("folder.tif"));
  for (const std::string& name : {std::string(), File("missing.tif"), File("folder.tif")}) {
    TImageHeader header;
    EXPECT_FALSE(DescribeFirstImage(engine_, name, header)) << name;
    EXPECT_EQ(FileImageCount(engine_, name), 0) << name;
    EXPECT_EQ(RasterSizeQm(engine_, name, true, 200), 0.0) << name;
  }
}

TEST_F(ImageHeaderTest, TheAreaAndTheCountOfAnUnchangedFileReadItsHeadersOnce) {
  Write("page.bmp", BilevelBmp(2362, 3307, 11811));  // 20 x 28 cm at 300 dpi
  // Without this step the file would count as just changed, its facts would not be kept and every
  // call below would read again.
  LetSettle();
  const int64_t reads = ImageHeaderReads();
  // 11811 pixels per metre are those of 300 dpi, so the area is reckoned with the whole 300 and
  // not with 11811 * 0.0254 = 299.9994.
  EXPECT_NEAR(RasterSizeQm(engine_, File("page.bmp"), false, 200),
              (2362 * 0.0254 / 300) * (3307 * 0.0254 / 300), 1e-12);
  EXPECT_EQ(FileImageCount(engine_, File("page.bmp")), 1);
  EXPECT_NEAR(RasterSizeQm(engine_, File("page.bmp"), false, 200),
              (2362 * 0.0254 / 300) * (3307 * 0.0254 / 300), 1e-12);
  EXPECT_EQ(ImageHeaderReads(), reads + 1);

  // Another engine reads for itself.
  TRasterEngine other;
  // The kept facts are tied to the engine's address; both engines are alive here, so the addresses
  // differ.
  EXPECT_EQ(FileImageCount(other, File("page.bmp")), 1);
  EXPECT_EQ(ImageHeaderReads(), reads + 2);
}

// Each change gives the file other facts and must be seen, however little
// of the file's identity it changes.
TEST_F(ImageHeaderTest, AnyChangeOfTheFileIsSeen) {
  const std::string page = File("page.bmp");
  // One way to change the page, with the width and resolution that must be reported afterwards.
  struct TCase {
    const char* change;
    std::function<void()> apply;
    int32_t width;
    int32_t xDpi;
  } cases[] = {
      {"rewritten in place with another resolution, its times set back",
       [&] {
         struct stat before {};
         // Path, inode and size stay the same and the modification time is restored below; what is
         // left to betray the rewrite is the change time, which utimensat cannot set back.
         ASSERT_EQ(stat(page.c_str(), &before), 0);
         std::fstream f(page, std::ios::in | std::ios::out | std::ios::binary);
         const uint8_t dpm[4] = {0x46, 0x17, 0, 0};  // 5958 per metre: 151 dpi
         f.seekp(38);
         // The second write continues at offset 42, so both resolutions change after a single
         // seek.
         f.write(reinterpret_cast<const char*>(dpm), 4);
         f.write(reinterpret_cast<const char*>(dpm), 4);
         // Closing flushes the buffered bytes; a flush after utimensat would move the modification
         // time again.
         f.close();
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, page.c_str(), times, 0), 0);
       },
       64, 151},
      {"replaced by another file of the same size",
       [&] {
         // Both files take 62 + 8 * 16 = 190 bytes, so the size cannot tell them apart; the rename
         // brings in another inode.
         Write("other.bmp", BilevelBmp(50, 16, 3937));  // 100 dpi, rows as long
         std::filesystem::rename(File("other.bmp"), page);
       },
       50, 100},
      {"written anew with another size", [&] { Write("page.bmp", BilevelBmp(96, 16, 3937)); }, 96,
       100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    // Each case starts from the same 64-pixel page at 300 dpi, whatever the case before it left
    // behind.
    Write("page.bmp", BilevelBmp(64, 16, 11811));
    LetSettle();
    TImageHeader header;
    // This first description fills the kept facts, so the one after the change has something
    // outdated to reject.
    ASSERT_TRUE(DescribeFirstImage(engine_, page, header));
    ASSERT_EQ(header.Width, 64);
    ASSERT_EQ(header.XDpi, 300);
    c.apply();
    ASSERT_TRUE(DescribeFirstImage(engine_, page, header));
    EXPECT_EQ(header.Width, c.width);
    EXPECT_EQ(header.XDpi, c.xDpi);
  }
}

TEST_F(ImageHeaderTest, AFileOfAnotherPathIsReadForItself) {
  Write("a.bmp", BilevelBmp(64, 16, 11811));
  // Another path to the same file: a hard link has the very same identity.
  std::filesystem::create_hard_link(File("a.bmp"), File("b.bmp"));
  // The link is made before the first description because linking moves the file's change time;
  // made later, it would alter the identity and hide whether the path itself is compared.
  LetSettle();
  const int64_t reads = ImageHeaderReads();
  TImageHeader header;
  ASSERT_TRUE(DescribeFirstImage(engine_, File("a.bmp"), header));
  ASSERT_TRUE(DescribeFirstImage(engine_, File("b.bmp"), header));
  // Two reads show that the second path was not answered from the facts of the first.
  EXPECT_EQ(ImageHeaderReads(), reads + 2);
  EXPECT_EQ(header.Width, 64);
}

}  // namespace
