/*
 * Checks the TIFF directory helpers against hand-made bytes and against files written by libtiff
 * in both byte orders. The byte-level tests compare the swapping and reading helpers with values
 * worked out by hand. The file tests create pages with WritePage, load their directories with
 * ReadTiffDirectory, pass them to CopyTiffDirectory and read the result back through libtiff or
 * tiffinfo. Scanlines is the common measure for pixels, because it gives the same bytes for either
 * byte order.
 */
#include "rasterctl/formats/tiff_directory.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/tiff_test_support.h"

namespace {

using tiff_test::TQuietLibTiff;

// A page of `bits` per sample (8 or 16) and `samples` samples written by
// libtiff, with a gradient that differs in every byte.
void WritePage(TIFF* tif, int width, int height, int bits, int samples, uint16_t compression) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // Three rows per strip give the pages used here several strips, for example three for 7 rows, so
  // the copy has to relocate a list of positions and not a single one.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 100.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // With its closing zero the text takes 15 bytes, too many for the entry itself and an odd
  // number, so the copy must pad before the next out-of-line value.
  TIFFSetField(tif, TIFFTAG_SOFTWARE, "mero test page");
  const size_t row_bytes = static_cast<size_t>(width) * samples * bits / 8;
  std::vector<uint8_t> row(row_bytes);
  for (int y = 0; y < height; ++y) {
    // Neighbouring bytes differ by 7 modulo 256, so swapped or shifted bytes show up in a
    // comparison.
    for (size_t i = 0; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  // Finishes this page, so a further WritePage call on the same handle starts a new directory.
  TIFFWriteDirectory(tif);
}

// The raw sample rows of page `index` as libtiff gives them (native order).
std::vector<uint8_t> Scanlines(const std::string& path, int index) {
  // An empty result stands for a page that could not be opened or read; callers must check for it
  // before comparing two results.
  std::vector<uint8_t> out;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return out;
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(index))) {
    uint32_t h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return {};
      out.insert(out.end(), row.begin(), row.end());
    }
  }
  TIFFClose(tif);
  return out;
}

uint32_t FirstIfd(const std::string& path) {
  const std::vector<uint8_t> b = test_support::ReadBinaryFile(path);
  // Bytes 4 to 7 of the header hold the offset of the first directory, in the byte order named by
  // the first letter. The file must have at least these 8 bytes.
  return b[0] == 'I'
             ? uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24
             : uint32_t(b[7]) | uint32_t(b[6]) << 8 | uint32_t(b[5]) << 16 | uint32_t(b[4]) << 24;
}

class TiffDirTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with paths in a
  // folder that was not created.
  void SetUp() override { ASSERT_TRUE(folder_.IsValid()); }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  // An empty little-endian TIFF whose first directory is to come at offset 8.
  std::string EmptyTarget(const std::string& name) {
    const std::string path = Path(name);
    // The file ends after these 8 bytes, so a copy to position 0, meaning the end, puts the
    // directory exactly where the header points.
    const std::vector<uint8_t> header = {'I', 'I', 42, 0, 8, 0, 0, 0};
    EXPECT_TRUE(test_support::WriteBinaryFile(path, header));
    return path;
  }
  test_support::CTempFolder folder_{"mero-tiffdir"};
  TQuietLibTiff quiet_;
};

// ---------------------------------------------------------------------------

TEST_F(TiffDirTest, SwapTiffEntryTurnsBigEndianEntriesRound) {
  // Entries as a little-endian machine reads the 12 bytes of a big-endian
  // file, and what they mean.
  auto raw = [](std::vector<uint8_t> bytes) {
    TTagEntry e;
    // Copying 12 bytes relies on TTagEntry having the layout of a file entry, as ReadTiffDirectory
    // does too.
    std::memcpy(&e, bytes.data(), 12);
    return e;
  };
  // The cases cover the ways Value can be used: one or two shorts in the field, a 32-bit value,
  // four bytes that keep their order, and offsets. Three SHORTs take 6 bytes and no longer fit, so
  // their Value is swapped as a 32-bit offset.
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
    TTagEntry Expected;
  } cases[] = {
      {"one SHORT", {0x01, 0x00, 0x00, 0x03, 0, 0, 0, 1, 0x12, 0x34, 0, 0}, {256, 3, 1, 0x1234}},
      {"two SHORTs",
       {0x01, 0x02, 0x00, 0x03, 0, 0, 0, 2, 0x00, 0x08, 0x00, 0x10},
       {258, 3, 2, 0x00100008}},
      {"one LONG",
       {0x01, 0x11, 0x00, 0x04, 0, 0, 0, 1, 0x01, 0x02, 0x03, 0x04},
       {273, 4, 1, 0x01020304}},
      {"offset of three SHORTs",
       {0x01, 0x02, 0x00, 0x03, 0, 0, 0, 3, 0, 0, 0x01, 0x00},
       {258, 3, 3, 0x100}},
      {"four BYTEs",
       {0x01, 0x50, 0x00, 0x01, 0, 0, 0, 4, 'a', 'b', 'c', 'd'},
       {336, 1, 4, uint32_t('a') | uint32_t('b') << 8 | uint32_t('c') << 16 | uint32_t('d') << 24}},
      {"RATIONAL offset",
       {0x01, 0x1A, 0x00, 0x05, 0, 0, 0, 1, 0, 0, 0x02, 0x00},
       {282, 5, 1, 0x200}},
  };
  for (const TCase& c : cases) {
    TTagEntry e = raw(c.Bytes);
    SwapTiffEntry(e);
    EXPECT_EQ(e.Tag, c.Expected.Tag) << c.Name;
    EXPECT_EQ(e.Type, c.Expected.Type) << c.Name;
    EXPECT_EQ(e.Count, c.Expected.Count) << c.Name;
    EXPECT_EQ(e.Value, c.Expected.Value) << c.Name;
  }
}

TEST_F(TiffDirTest, ReadTiffValueAndFieldFollowTheByteOrder) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  struct TCase {
    bool BigEndian;
    int Size, Type;
    uint32_t Expected;
  } cases[] = {
      {false, 2, 3, 0x3412},    {true, 2, 3, 0x1234}, {false, 4, 4, 0x78563412},
      {true, 4, 4, 0x12345678}, {true, 4, 3, 0x1234}, {true, 4, 5, 0x12345678},
      {true, 4, 1, 0x78563412},  // other types stay as read
  };
  for (const TCase& c : cases) {
    TTiffSource src{bytes, sizeof bytes, 0};
    uint32_t v = 0;
    EXPECT_TRUE(ReadTiffValue(src, c.BigEndian, &v, c.Size, c.Type));
    EXPECT_EQ(v, c.Expected) << c.BigEndian << " " << c.Size << " " << c.Type;
    // The position moves by the size asked for, even where a SHORT in a 4-byte field uses just two
    // of the bytes.
    EXPECT_EQ(src.Pos, c.Size);
  }
  TTiffSource src{bytes, sizeof bytes, 0};
  uint8_t field[8];
  // A SHORT read into 8 bytes has its two bytes reversed at the front, and the rest of the field
  // must be zero.
  EXPECT_TRUE(ReadTiffField(src, field, 8, 3, true));
  EXPECT_EQ(field[0], 0x34);
  EXPECT_EQ(field[1], 0x12);
  EXPECT_EQ(field[2], 0);
  // Past the end: zeros and false, never bytes beyond the data.
  TTiffSource end{bytes, sizeof bytes, 6};
  // Starting from all ones shows that the missing bytes are really cleared: two bytes, DE F0,
  // remain at position 6, so the result is 0x0000F0DE.
  uint32_t v = 0xFFFFFFFF;
  EXPECT_FALSE(ReadTiffValue(end, false, &v, 4, 4));
  EXPECT_EQ(v, 0xF0DEu);
}

TEST_F(TiffDirTest, SwapTiffValuesReversesEachValue) {
  uint8_t shorts[] = {1, 2, 3, 4};
  SwapTiffValues(shorts, 2, 3);
  EXPECT_EQ(std::vector<uint8_t>(shorts, shorts + 4), (std::vector<uint8_t>{2, 1, 4, 3}));
  // This is 300/1, as 1 * 256 + 44 is 300. Each half is reversed on its own; reversing the 8 bytes
  // as a whole would exchange numerator and denominator.
  uint8_t rational[] = {0, 0, 1, 44, 0, 0, 0, 1};
  SwapTiffValues(rational, 1, 5);
  EXPECT_EQ(std::vector<uint8_t>(rational, rational + 8),
            (std::vector<uint8_t>{44, 1, 0, 0, 1, 0, 0, 0}));
  uint8_t ascii[] = {'a', 'b'};
  SwapTiffValues(ascii, 2, 2);
  EXPECT_EQ(ascii[0], 'a');
}

TEST_F(TiffDirTest, ReadTiffDirectoryGivesTheSameEntriesInBothByteOrders) {
  const std::string ii = Path("ii.tif"), mm = Path("mm.tif");
  for (const std::string& path : {ii, mm}) {
    // The mode letters l and b make libtiff write little-endian or big-endian files whatever the
    // machine, so both orders are tested everywhere.
    TIFF* tif = TIFFOpen(path.c_str(), path == ii ? "wl" : "wb");
    ASSERT_TRUE(tif);
    WritePage(tif, 10, 7, 8, 3, COMPRESSION_NONE);
    TIFFClose(tif);
  }
  TTags a, b;
  ASSERT_EQ(ReadTiffDirectory(ii, FirstIfd(ii), false, a), 1);
  ASSERT_EQ(ReadTiffDirectory(mm, FirstIfd(mm), true, b), 1);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 8u);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Tag, b[i].Tag);
    EXPECT_EQ(a[i].Type, b[i].Type) << a[i].Tag;
    EXPECT_EQ(a[i].Count, b[i].Count) << a[i].Tag;
    // Values in the field agree; offsets may differ.
    if (TiffTypeSize(a[i].Type) * a[i].Count <= 4 && a[i].Tag != 273) {
      // Tag 273 is left out above because its values are file positions even when they fit in the
      // field, and the two files need not place their strips alike.
      EXPECT_EQ(a[i].Value, b[i].Value) << a[i].Tag;
    }
  }
  EXPECT_EQ(a[0].Tag, 256);
  EXPECT_EQ(a[0].Value, 10u);
  TTags none;
  EXPECT_EQ(ReadTiffDirectory(Path("missing.tif"), 8, false, none), kRasterInternalError);
  // Offset 1 << 30 lies far past the end of this small file, so the entry count cannot be read.
  // That is reported differently from a file that does not open.
  EXPECT_EQ(ReadTiffDirectory(ii, 1 << 30, false, none), kRasterUnusualTiff);
  EXPECT_TRUE(none.empty());
}

TEST_F(TiffDirTest, CopyTiffDirectoryMakesReadablePagesFromEitherByteOrder) {
  // Big-endian cases keep to what can be converted: 8-bit samples under any of these compressions,
  // 16-bit ones uncompressed. Little-endian 16-bit data may be compressed, since its samples need
  // no reversal.
  struct TCase {
    const char* Name;
    bool BigEndian;
    int Bits, Samples;
    uint16_t Compression;
  } cases[] = {
      {"II grey LZW", false, 8, 1, COMPRESSION_LZW},
      {"MM grey LZW", true, 8, 1, COMPRESSION_LZW},
      {"MM RGB none", true, 8, 3, COMPRESSION_NONE},
      {"MM 16-bit none", true, 16, 1, COMPRESSION_NONE},
      {"II 16-bit deflate", false, 16, 1, COMPRESSION_ADOBE_DEFLATE},
  };
  for (const TCase& c : cases) {
    const std::string source = Path("source.tif");
    TIFF* tif = TIFFOpen(source.c_str(), c.BigEndian ? "wb" : "wl");
    ASSERT_TRUE(tif);
    WritePage(tif, 13, 8, c.Bits, c.Samples, c.Compression);
    // A second page of another size, depth and compression shows that nothing carries over from
    // the first copy.
    WritePage(tif, 5, 4, 8, 1, COMPRESSION_PACKBITS);
    TIFFClose(tif);

    // Both pages, one after the other, into a new little-endian file.
    const std::string target = EmptyTarget("target.tif");
    TIFF* in = TIFFOpen(source.c_str(), "r");
    ASSERT_TRUE(in);
    // The header leads to the first directory only, so libtiff is asked for both offsets while it
    // follows the chain.
    const uint32_t first = static_cast<uint32_t>(TIFFCurrentDirOffset(in));
    TIFFReadDirectory(in);
    const uint32_t second = static_cast<uint32_t>(TIFFCurrentDirOffset(in));
    TIFFClose(in);
    TTags tags;
    ASSERT_EQ(ReadTiffDirectory(source, first, c.BigEndian, tags), 1);
    // With more_follow set, this call already writes the link to a directory that does not exist
    // yet. The next copy must append at position 0 before anything else is added to the target, or
    // the link would point elsewhere.
    ASSERT_EQ(CopyTiffDirectory(source, target, 0, c.BigEndian, tags, true), 1) << c.Name;
    ASSERT_EQ(ReadTiffDirectory(source, second, c.BigEndian, tags), 1);
    ASSERT_EQ(CopyTiffDirectory(source, target, 0, c.BigEndian, tags, false), 1) << c.Name;

    TIFF* out = TIFFOpen(target.c_str(), "r");
    ASSERT_TRUE(out) << c.Name;
    // Two directories means that the first link was followed and that the second page ended the
    // chain with zero.
    EXPECT_EQ(TIFFNumberOfDirectories(out), 2) << c.Name;
    char* software = nullptr;
    ASSERT_TRUE(TIFFGetField(out, TIFFTAG_SOFTWARE, &software));
    EXPECT_STREQ(software, "mero test page");
    float xres = 0;
    ASSERT_TRUE(TIFFGetField(out, TIFFTAG_XRESOLUTION, &xres));
    EXPECT_EQ(xres, 200.0f);
    TIFFClose(out);
    for (int page = 0; page < 2; ++page) {
      const std::vector<uint8_t> expected = Scanlines(source, page);
      // Without this check, two failed reads would both be empty and compare as equal.
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(Scanlines(target, page), expected) << c.Name << " page " << page;
    }
  }
}

TEST_F(TiffDirTest, CopyTiffDirectoryRefusesWhatItCannotCopy) {
  // Big-endian 16-bit samples inside LZW code cannot be turned round
  // without decoding: the directory is written, the pixels are not.
  const std::string source = Path("be16.tif");
  TIFF* tif = TIFFOpen(source.c_str(), "wb");
  ASSERT_TRUE(tif);
  WritePage(tif, 6, 6, 16, 1, COMPRESSION_LZW);
  TIFFClose(tif);
  TTags tags;
  ASSERT_EQ(ReadTiffDirectory(source, FirstIfd(source), true, tags), 1);
  const std::string target = EmptyTarget("t16.tif");
  EXPECT_EQ(CopyTiffDirectory(source, target, 0, true, tags, false), kRasterSaveFailed);
  // The file has to be longer than its 8-byte header, the entry count and the 12-byte entries,
  // which shows that the directory was written although the call failed.
  EXPECT_GT(test_support::ReadBinaryFile(target).size(), 8u + 2 + 12 * tags.size());

  // The target is opened without being created, so a missing one is an error and not a new file.
  EXPECT_EQ(CopyTiffDirectory(source, Path("no-target.tif"), 0, true, tags, false),
            kRasterSaveFailed);
  EXPECT_EQ(CopyTiffDirectory(Path("no-source.tif"), EmptyTarget("t2.tif"), 0, true, tags, false),
            kRasterSaveFailed);
  // Values said to lie beyond the source file are not copied from there.
  TTags bad = tags;
  for (TTagEntry& e : bad)
    if (e.Tag == 273) e.Value = 1u << 30;
  // Passing false for the byte order avoids the rule that refused big-endian 16-bit LZW above.
  EXPECT_EQ(CopyTiffDirectory(source, EmptyTarget("t3.tif"), 0, false, bad, false),
            kRasterSaveFailed);
}

TEST_F(TiffDirTest, CopiedPagesPassTiffinfo) {
  ASSERT_TRUE(test_support::RequireTools({"tiffinfo"}));
  const std::string source = Path("src.tif");
  TIFF* tif = TIFFOpen(source.c_str(), "wb");
  ASSERT_TRUE(tif);
  WritePage(tif, 9, 9, 8, 3, COMPRESSION_LZW);
  TIFFClose(tif);
  TTags tags;
  ASSERT_EQ(ReadTiffDirectory(source, FirstIfd(source), true, tags), 1);
  const std::string target = EmptyTarget("info.tif");
  ASSERT_EQ(CopyTiffDirectory(source, target, 0, true, tags, false), 1);
  const std::string log = Path("tiffinfo.txt");
  // The -D option makes tiffinfo read and decompress the image data as well, so misplaced strips
  // are noticed and not just bad tags.
  ASSERT_EQ(test_support::RunPeerTool("tiffinfo", "libtiff-tools", {"-D", target}, log), 0);
  const std::vector<uint8_t> text = test_support::ReadBinaryFile(log);
  const std::string s(text.begin(), text.end());
  // The log is searched too, because a zero exit status alone does not rule out warnings about the
  // file.
  EXPECT_EQ(s.find("Warning"), std::string::npos) << s;
  EXPECT_EQ(s.find("Error"), std::string::npos) << s;
}

}  // namespace
