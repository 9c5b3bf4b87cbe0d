/*
 * Tests how CDib loads, stores, converts and saves packed bitmaps, that is a header, a colour
 * table and rows kept bottom-up and padded to four bytes. Packed builds input blocks in memory
 * with a chosen header, and ToGlobal puts them into a global block where a test needs one. Files
 * are checked against ImageMagick in both directions, so a mistake shared by the reader and the
 * writer of CDib would still show. The last test feeds damaged corpus files to the fuzz entry,
 * which aborts on an inconsistent bitmap.
 */
#include "mero/services/dib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mero/services/file_test_support.h"
#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"

extern "C" int dib_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

// A packed bitmap as it comes from outside: header, colour_entries
// entries, then the given number of row bytes.
std::vector<BYTE> Packed(LONG width, LONG height, WORD bits, size_t colour_entries,
                         size_t row_bytes, DWORD compression = BI_RGB, DWORD clr_used = 0,
                         DWORD header_size = 40) {
  // The row bytes count 0, 1, 2 and so on, so a value read back tells where in the block it was
  // stored. The header and table start out as zero.
  std::vector<BYTE> data(header_size + 4 * colour_entries + row_bytes, 0);
  BITMAPINFOHEADER h{};
  h.biSize = header_size;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biClrUsed = clr_used;
  // The whole 40-byte structure is copied even when header_size is smaller, so the entries and
  // rows must then leave enough room, as they do in the 12-byte case.
  std::memcpy(data.data(), &h, sizeof h);
  for (size_t i = 0; i < row_bytes; ++i)
    data[header_size + 4 * colour_entries + i] = static_cast<BYTE>(i);
  return data;
}

// The caller owns the block and must release it with GlobalFree.
HGLOBAL ToGlobal(const std::vector<BYTE>& data) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, data.size());
  std::memcpy(GlobalLock(block), data.data(), data.size());
  GlobalUnlock(block);
  return block;
}

TEST(DibTest, OneBitRowsArePaddedToFourBytes) {
  // 33 pixels of one bit need 5 bytes, padded to 8, so two rows take 16 bytes and the second
  // starts with the value 8.
  const auto data = Packed(33, 2, 1, 2, 2 * 8);
  HGLOBAL block = ToGlobal(data);
  CDib dib(block);
  ASSERT_TRUE(dib.IsValid());
  EXPECT_EQ(dib.RowLength(), 8);
  EXPECT_EQ(dib.Height(), 2);
  // Row 0 is the top row: the second row in the block.
  EXPECT_EQ(dib.Row(0)[0], 8);
  EXPECT_EQ(dib.Row(1)[0], 0);
  GlobalFree(block);
}

TEST(DibTest, AShortBlockLoadsTheRowsItHolds) {
  // 8 bits, 10 wide (row 12 bytes), 4 rows announced, 3.5 present.
  const auto data = Packed(10, 4, 8, 256, 3 * 12 + 6);
  CDib dib;
  ASSERT_TRUE(dib.LoadFromPacked(data.data(), data.size()));
  EXPECT_EQ(dib.Height(), 3);
  HGLOBAL out = dib.CopyToGlobal();
  ASSERT_NE(out, nullptr);
  BITMAPINFOHEADER h;
  std::memcpy(&h, GlobalLock(out), sizeof h);
  GlobalUnlock(out);
  // The header must follow the shortened height, or a reader of the copy would look for a fourth
  // row behind its end.
  EXPECT_EQ(h.biHeight, 3);
  EXPECT_EQ(h.biSizeImage, 36u);
  EXPECT_EQ(GlobalSize(out), 40u + 1024u + 36u);
  GlobalFree(out);

  const auto full = Packed(10, 4, 8, 256, 4 * 12);
  // Loading into a bitmap in use replaces its content, and the height goes up to 4 again.
  ASSERT_TRUE(dib.LoadFromPacked(full.data(), full.size()));
  EXPECT_EQ(dib.Height(), 4);
}

TEST(DibTest, HeadersFromOutsideAreChecked) {
  // Most of the refused cases differ from a loadable bitmap in one header field or in missing
  // data. The accepted ones cover padding (3 pixels of 24 bits are 9 bytes, padded to 12) and a
  // 124-byte header, behind which the colour table starts.
  struct Case {
    const char* what;
    std::vector<BYTE> data;
    bool loads;
  } cases[] = {
      {"16 bits", Packed(4, 4, 16, 0, 4 * 8), false},
      {"32 bits", Packed(4, 4, 32, 0, 4 * 16), false},
      {"run-length", Packed(4, 4, 8, 256, 64, BI_RLE8), false},
      {"zero width", Packed(0, 4, 8, 256, 64), false},
      {"negative width", Packed(-4, 4, 8, 256, 64), false},
      {"zero height", Packed(4, 0, 8, 256, 64), false},
      {"top-down", Packed(4, -4, 8, 256, 64), false},
      {"bit count 2", Packed(4, 4, 2, 4, 16), false},
      {"header too small", Packed(4, 4, 8, 256, 64, BI_RGB, 0, 12), false},
      {"row longer than 32 bits", Packed(0x7FFFFFFF, 1, 24, 0, 64), false},
      {"huge height, no rows", Packed(4, 0x7FFFFFFF, 8, 256, 0), false},
      {"table cut short", Packed(4, 4, 8, 100, 0), false},
      {"24 bits", Packed(3, 2, 24, 0, 2 * 12), true},
      {"4 bits", Packed(3, 2, 4, 16, 2 * 4), true},
      {"larger header", Packed(4, 1, 8, 256, 4, BI_RGB, 0, 124), true},
  };
  for (const Case& c : cases) {
    CDib dib;
    // Comparing with FALSE turns the BOOL into a bool that can be set against the expected value.
    EXPECT_EQ(dib.LoadFromPacked(c.data.data(), c.data.size()) != FALSE, c.loads) << c.what;
    EXPECT_EQ(dib.IsValid(), c.loads) << c.what;
  }
  CDib dib;
  EXPECT_FALSE(dib.LoadFromPacked(nullptr, 0));
  EXPECT_FALSE(dib.LoadFromGlobal(nullptr));
}

TEST(DibTest, ASmallerColourTableLocatesTheRowsRight) {
  // 8 bits with only 2 colours stored (biClrUsed = 2).
  auto data = Packed(4, 1, 8, 2, 4, BI_RGB, 2);
  data[40 + 4] = 0xFF;  // colour 1: blue 255
  CDib dib;
  ASSERT_TRUE(dib.LoadFromPacked(data.data(), data.size()));
  EXPECT_EQ(dib.Row(0)[1], 1);
  EXPECT_EQ(dib.GetPaletteColour(1), RGB(0, 0, 255));
  EXPECT_EQ(dib.GetPaletteColour(2), 0u);
  // The loaded bitmap has the full table of 256 entries, for which biClrUsed is 0; the entries
  // that were not stored read as black. Its size is thus 40 + 1024 + 4.
  EXPECT_EQ(dib.Header()->biClrUsed, 0u);
  EXPECT_EQ(dib.PackedSize(), 40u + 1024u + 4u);
}

TEST(DibTest, CopyToGlobalOfA256ColourBitmap) {
  CDib dib;
  ASSERT_TRUE(dib.Create(10, 10, 8));
  EXPECT_EQ(dib.PackedSize(), 40u + 1024u + 10u * 12u);
  HGLOBAL block = dib.CopyToGlobal();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 40u + 1024u + 120u);
  CDib back(block);
  EXPECT_EQ(back.Width(), 10);
  EXPECT_EQ(back.Height(), 10);
  GlobalFree(block);
  EXPECT_FALSE(dib.Create(0, 1, 8));
  EXPECT_FALSE(dib.Create(1, 1, 16));
}

TEST(DibTest, PixelsCopiesAndTrueColour) {
  CDib dib;
  ASSERT_TRUE(dib.Create(2, 2, 8));
  RGBQUAD palette[256] = {};
  // In the order blue, green, red: this entry is RGB(10, 20, 30).
  palette[7] = RGBQUAD{30, 20, 10, 0};
  dib.SetPalette(palette);
  dib.SetPixel8(1, 0, 7);
  BYTE v = 99;
  EXPECT_TRUE(dib.GetPixel8(1, 0, &v));
  EXPECT_EQ(v, 7);
  v = 99;
  // A position outside fails and leaves the caller's value alone.
  EXPECT_FALSE(dib.GetPixel8(5, 0, &v));
  EXPECT_EQ(v, 99);
  CDib copy(dib);
  EXPECT_EQ(std::memcmp(copy.PackedData(), dib.PackedData(), dib.PackedSize()), 0);
  CDib rgb;
  ASSERT_TRUE(dib.ToTrueColor(rgb));
  EXPECT_EQ(rgb.GetPixel24(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(rgb.GetPixel24(9, 9), 0u);
  // The four pixels hold 0, 7, 0, 0, which makes two different values.
  EXPECT_EQ(dib.CountValues(), 2);
  dib.ReplaceValue(7, 3);
  EXPECT_EQ(dib.Row(0)[1], 3);
}

TEST(DibTest, StretchRepeatsAndDropsPixels) {
  CDib source;
  ASSERT_TRUE(source.Create(3, 1, 8));
  source.Row(0)[0] = 1;
  source.Row(0)[1] = 2;
  source.Row(0)[2] = 3;
  CDib wide;
  ASSERT_TRUE(wide.Create(7, 2, 8));
  // The expected values fit the source index (x + 1) * 3 / 7, capped at the last pixel: 0, 0, 1,
  // 1, 2, 2, 2. For two pixels, (x + 1) * 3 / 2 gives 1 and then 2, so the first source pixel is
  // dropped.
  wide.StretchFrom(RECT{0, 0, 7, 2}, source, RECT{0, 0, 3, 1});
  std::vector<BYTE> row(wide.Row(1), wide.Row(1) + 7);
  EXPECT_EQ(row, (std::vector<BYTE>{1, 1, 2, 2, 3, 3, 3}));
  CDib narrow;
  ASSERT_TRUE(narrow.Create(2, 1, 8));
  narrow.StretchFrom(RECT{0, 0, 2, 1}, source, RECT{0, 0, 3, 1});
  EXPECT_EQ(narrow.Row(0)[0], 2);
  EXPECT_EQ(narrow.Row(0)[1], 3);
}

TEST(DibTest, ConvertMatchesTheNearestColour) {
  CDib rgb;
  ASSERT_TRUE(rgb.Create(2, 1, 24));
  rgb.SetPixel24(0, 0, RGB(250, 5, 5));
  rgb.SetPixel24(1, 0, RGB(5, 5, 240));
  CDib eight;
  ASSERT_TRUE(eight.Create(2, 1, 8));
  RGBQUAD palette[256] = {};
  palette[1] = RGBQUAD{0, 0, 255, 0};  // red
  palette[2] = RGBQUAD{255, 0, 0, 0};  // blue
  // The palette must be set before the conversion, which picks its indices from it. Unset entries
  // are black and lie further from both test colours.
  eight.SetPalette(palette);
  ASSERT_TRUE(eight.ConvertFrom(rgb));
  EXPECT_EQ(eight.Row(0)[0], 1);
  EXPECT_EQ(eight.Row(0)[1], 2);
}

TEST(DibTest, GammaTable) {
  CDib dib;
  ASSERT_TRUE(dib.Create(1, 1, 8));
  dib.SetGamma(2.0f, true);
  EXPECT_EQ(dib.GetPreviousGamma(), 1.0f);
  std::vector<BYTE> triples(256 * 3, 0);
  // The triples are red, green, blue, so entry 1 starts at index 3. 128 gives about 64.25, and
  // 64.75 with the added half is cut to 64.
  triples[3] = 128;  // entry 1, red
  dib.SetPaletteFromRGB(triples.data());
  EXPECT_EQ(GetRValue(dib.GetPaletteColour(1)), 64);  // (128/255)^2 * 255 + 0.5
}

// The BMP files written are read back by ImageMagick's identify.
std::string Identify(const std::string& path) {
  if (!HaveTool("identify")) {
    // A missing tool is a failure, not a skip. FAIL cannot be used here because the function
    // returns a value.
    ADD_FAILURE()
        << "identify is not installed (Debian package imagemagick, see tools/packages.txt)";
    return std::string();
  }
  int status = 0;
  const std::string out = RunTool({"identify", "-format", "%m %w %h %z", path}, &status, true);
  EXPECT_EQ(status, 0) << out;
  return out;
}

TEST(DibTest, WrittenBmpFilesAreReadByIdentify) {
  TestFolder dir;
  struct Case {
    int width, height, bits;
  } cases[] = {{33, 5, 1}, {7, 3, 4}, {10, 10, 8}, {5, 4, 24}};
  for (const Case& c : cases) {
    CDib dib;
    ASSERT_TRUE(dib.Create(c.width, c.height, c.bits));
    dib.Fill(RGB(0x80, 0x40, 0x20));
    const std::string path = dir / ("b" + std::to_string(c.bits) + ".bmp");
    ASSERT_TRUE(dib.SaveBmpFile(QString::fromStdString(path)));
    const std::string out = Identify(path);
    // The format name may carry a version suffix such as BMP3, so just its beginning is compared.
    EXPECT_EQ(out.substr(0, out.find(' ')).rfind("BMP", 0), 0u) << out;
    // The spaces around the numbers keep a width of 5 from matching inside 15.
    EXPECT_NE(out.find(" " + std::to_string(c.width) + " " + std::to_string(c.height) + " "),
              std::string::npos)
        << out;
    // The depth counts bits per channel, so a 24-bit file reports 8, while palette files report
    // their index size.
    const std::string depth = std::to_string(c.bits == 24 ? 8 : c.bits);
    EXPECT_EQ(out.substr(out.rfind(' ') + 1), depth) << out;
    CDib back;
    ASSERT_TRUE(back.LoadBmpFile(QString::fromStdString(path)));
    // Equal sizes are required first, since memcmp would otherwise read past the shorter block.
    ASSERT_EQ(back.PackedSize(), dib.PackedSize());
    EXPECT_EQ(std::memcmp(back.PackedData(), dib.PackedData(), dib.PackedSize()), 0);
  }
  CDib dib;
  ASSERT_TRUE(dib.Create(1, 1, 8));
  EXPECT_FALSE(dib.SaveBmpFile(dir.Q("stopped.bmp"), true));
  // The folders of the path do not exist, so saving must fail.
  EXPECT_FALSE(dib.SaveBmpFile(dir.Q("no/folder/x.bmp")));
}

TEST(DibTest, LoadsBmpFilesOfImageMagick) {
  TestFolder dir;
  if (!HaveTool("convert")) {
    FAIL() << "convert is not installed (Debian package imagemagick, see tools/packages.txt)";
  }
  for (const char* format : {"BMP3", "BMP"}) {  // 40-byte and larger headers
    const std::string path = dir / (std::string(format) + ".bmp");
    int status = 0;
    // Without the type TrueColor an image of one colour could be written with a palette instead of
    // 24 bits.
    RunTool({"convert", "-size", "6x4", "xc:rgb(200,100,50)", "-type", "TrueColor",
             std::string(format) + ":" + path},
            &status, true);
    ASSERT_EQ(status, 0) << format;
    CDib dib;
    ASSERT_TRUE(dib.LoadBmpFile(QString::fromStdString(path))) << format;
    EXPECT_EQ(dib.Width(), 6);
    EXPECT_EQ(dib.Height(), 4);
    EXPECT_EQ(dib.BitCount(), 24);
    EXPECT_EQ(dib.GetPixel24(5, 3), RGB(200, 100, 50)) << format;
  }
  // The signature is right but no valid header follows.
  WriteBytes(dir / "bad.bmp", "BM not really");
  CDib dib;
  EXPECT_FALSE(dib.LoadBmpFile(dir.Q("bad.bmp")));
  EXPECT_FALSE(dib.LoadBmpFile(dir.Q("missing.bmp")));
}

// The fuzz entry over the corpus, every cut-off length of each file and
// each byte of the headers changed: it traps on an inconsistent bitmap,
// and the sanitizers on any read outside the data.
TEST(DibTest, CorpusRunsThroughTheFuzzEntry) {
  const std::filesystem::path corpus = test_support::FolderCorpus("bmp");
  const std::vector<test_support::CorpusFile> files = test_support::ReadCorpusFolder(corpus);
  // An empty corpus would let the test pass without running anything.
  ASSERT_FALSE(files.empty()) << corpus;
  for (const test_support::CorpusFile& file : files) {
    const QByteArray bytes(reinterpret_cast<const char*>(file.data.data()),
                           static_cast<qsizetype>(file.data.size()));
    for (qsizetype length = 0; length <= bytes.size(); ++length) {
      const QByteArray cut = bytes.left(length);  // a copy of its own, so reads past it are seen
      dib_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(cut.constData()),
                       static_cast<size_t>(cut.size()));
    }
    // The file header of 14 bytes and the 40-byte info header end at 54, so 60 also reaches a few
    // bytes behind them.
    for (qsizetype at = 0; at < std::min<qsizetype>(bytes.size(), 60); ++at) {
      // In the top byte of a 32-bit field, 0x7F makes a huge positive number, and 0x80 and 0xFF
      // make negative ones.
      for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
        QByteArray changed = bytes;
        changed[at] = static_cast<char>(value);
        dib_fuzz_FuzzOne(reinterpret_cast<const uint8_t*>(changed.constData()),
                         static_cast<size_t>(changed.size()));
      }
    }
  }
}

}  // namespace
