/*
 * Checks WriteTiffPage from three sides: the pixels as libtiff and its command-line tools read
 * them, the exact byte offsets inside a page, and the status returned on failure. Generated rows
 * go through the writer into a byte vector, which is examined directly or saved to a temporary
 * folder for the outside readers. A parameterized suite covers the compression words and the row
 * formats they fall back on. The separate tests cover byte order, the strip memory limit,
 * block-wise output of uncompressed rows, the matrix entry and the naming of copies.
 */
#include "rasterctl/writers/tiff_page_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/save_test_support.h"

namespace {

using namespace save_test;

// ---------------------------------------------------------------------------
// The page writer

struct TPageCase {
  const char* Name;
  int32_t BitCount;
  bool Palette;  // 8-bit palette rows (else grey)
  int32_t Word;  // requested compression word
  // Heights over 512 test the strip split: 513 PackBits rows give one strip of 512 rows and one of
  // a single row, while 600 G4 rows stay in one strip.
  int32_t Height;
  // what the file must say
  uint16_t Compression, Photometric, Bits;
  // Follows from the adjusted word, not the requested one: the full height for G4, the default of
  // 16 for LZW, otherwise 512 or the height if that is smaller.
  uint32_t RowsPerStrip;
};

// googletest finds this overload by argument lookup and shows the case name on a failure instead
// of a dump of the struct's bytes.
void PrintTo(const TPageCase& c, std::ostream* os) {
  *os << c.Name;
}

class TiffPageTest : public ::testing::TestWithParam<TPageCase> {};

TEST_P(TiffPageTest, PeersReadTheSamePixels) {
  const TPageCase& c = GetParam();
  test_support::CTempFolder tmp("rasave");
  ASSERT_TRUE(tmp.IsValid());
  // A width of 75 leaves an unfinished last byte in packed rows: 75 bits take 10 bytes with 5 bits
  // over, and 75 nibbles take 38 bytes with half a byte over.
  TRows rows = MakeRows(75, c.Height, c.BitCount, 7);
  std::vector<RGBQUAD> pal = TestPalette();
  TTiffPageFormat f;
  f.Compression = c.Word;
  f.Dpi = 300;
  // The writer treats 8-bit rows as palette rows exactly when Grey8 is false, and then refuses a
  // null Palette, so the two fields have to be set together.
  f.Grey8 = c.BitCount == 8 && !c.Palette;
  f.Palette = c.Palette ? pal.data() : nullptr;
  std::vector<uint8_t> file;
  ASSERT_EQ(WriteFile(rows, f, file), 1);
  const std::string path = tmp.File(std::string(c.Name) + ".tif");
  WriteBytes(path, file);

  TFileTags tags;
  // kSaveLzw4 is the one word whose rows pass through BytesToNibblesQuantized, so its check gets a
  // different last argument from the others.
  const bool quantized = c.Word == kSaveLzw4;
  CheckWithLibtiff(path, rows, tags, c.Palette ? &pal : nullptr, quantized ? 1 : 0);
  EXPECT_EQ(tags.Width, 75u);
  EXPECT_EQ(tags.Height, static_cast<uint32_t>(c.Height));
  EXPECT_EQ(tags.Compression, c.Compression);
  EXPECT_EQ(tags.Photometric, c.Photometric);
  EXPECT_EQ(tags.Bits, c.Bits);
  EXPECT_EQ(tags.Samples, c.BitCount == 24 ? 3 : 1);
  EXPECT_EQ(tags.RowsPerStrip, c.RowsPerStrip);
  // Rounds up so that a short last strip counts: 40 rows at 16 per strip give 55 / 16 = 3 strips.
  EXPECT_EQ(tags.Strips, (c.Height + c.RowsPerStrip - 1) / c.RowsPerStrip);
  EXPECT_EQ(tags.HasColorMap, c.Palette);
  EXPECT_FLOAT_EQ(tags.XRes, 300.0f);

  // The libtiff checks above have run by now, so a machine without the tools loses only the peer
  // comparison.
  if (!RequireTools({"tiffinfo", "tiffcmp"})) return;
  EXPECT_EQ(TiffInfoComplaints(path, tmp.File("err.txt")), "");
  if (c.Bits == 4) return;  // tiffcmp compares only equal sample sizes
  const std::string ref = tmp.File("ref.tif");
  WriteReference(ref, rows, c.Photometric, c.Palette ? &pal : nullptr);
  // With -t tiffcmp ignores differences in the directory tags, so the reference need not share the
  // compression or strip layout; exit code 0 means that the image data agree.
  EXPECT_EQ(RunPeerTool("tiffcmp", {"-t", ref, path}, tmp.File("cmp.txt")), 0)
      << ReadText(tmp.File("cmp.txt"));
}

// After the height come the expected Compression, Photometric, Bits and RowsPerStrip.
// grey_packbit16 keeps its word, so it is stored with 4 bits under tag 32773. pal_packbit16 asks
// for the same word, but palette rows turn it into plain PackBits with 8 bits and photometric 3.
const TPageCase kPageCases[] = {
    // bilevel: every word; the CCITT ones white-is-zero
    {"bw_none", 1, false, 1, 37, 1, 1, 1, 37},
    {"bw_huffman", 1, false, 2, 37, 2, 0, 1, 37},
    {"bw_g4", 1, false, 4, 600, 4, 0, 1, 600},
    {"bw_lzw", 1, false, 5, 37, 5, 1, 1, 16},
    {"bw_packbits", 1, false, 32773, 513, 32773, 1, 1, 512},
    {"bw_packbit16", 1, false, kSavePackBits16, 20, 32773, 1, 1, 20},
    {"bw_lzw16", 1, false, kSaveLzw16, 20, 5, 1, 1, 16},
    // 8-bit grey
    {"grey_none", 8, false, 1, 21, 1, 1, 8, 21},
    {"grey_lzw", 8, false, 5, 40, 5, 1, 8, 16},
    {"grey_packbits", 8, false, 32773, 513, 32773, 1, 8, 512},
    {"grey_g4", 8, false, 4, 21, 32773, 1, 8, 21},
    {"grey_packbit16", 8, false, kSavePackBits16, 21, 32773, 1, 4, 21},
    {"grey_lzw16", 8, false, kSaveLzw16, 40, 5, 1, 4, 16},
    {"grey_lzw4", 8, false, kSaveLzw4, 40, 5, 1, 4, 16},
    // 8-bit palette: the grey words fall back
    {"pal_none", 8, true, 1, 21, 1, 3, 8, 21},
    {"pal_huffman", 8, true, 2, 21, 32773, 3, 8, 21},
    {"pal_lzw", 8, true, 5, 21, 5, 3, 8, 16},
    {"pal_lzw16", 8, true, kSaveLzw16, 21, 5, 3, 8, 16},
    {"pal_packbit16", 8, true, kSavePackBits16, 21, 32773, 3, 8, 21},
    // 24-bit
    {"rgb_none", 24, false, 1, 21, 1, 2, 8, 21},
    {"rgb_lzw", 24, false, 5, 40, 5, 2, 8, 16},
    {"rgb_packbits", 24, false, 32773, 21, 32773, 2, 8, 21},
    {"rgb_g4", 24, false, 4, 21, 32773, 2, 8, 21},
};

// googletest needs these names to be unique and made of letters, digits and underscores; the test
// also uses them as file names.
INSTANTIATE_TEST_SUITE_P(Words, TiffPageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffPage, LayoutFollowsTheDirectory) {
  // 24-bit, 2 strips: directory at 8, resolutions, strip lists, strips, then
  // the 8, 8, 8 array.
  TRows rows = MakeRows(9, 513, 24, 3);
  // With neither palette nor matrix the directory has its base 12 entries, on which the fixed
  // offsets below depend.
  TTiffPageFormat f;
  f.Compression = kCompNone;
  f.Dpi = 200;
  std::vector<uint8_t> file;
  ASSERT_EQ(WriteFile(rows, f, file), 1);
  ASSERT_EQ(Get(file, 4, 4), 8u);
  ASSERT_EQ(Get(file, 8, 2), 12u);
  // The directory starts at 8 with a 2-byte count and 12 entries of 12 bytes, which puts the link
  // field at 154.
  const size_t link = 8 + 2 + 12 * 12;
  EXPECT_EQ(Get(file, link, 4), 0u);
  // ImageWidth first, ResolutionUnit last
  EXPECT_EQ(Get(file, 10, 2), 256u);
  EXPECT_EQ(Get(file, 10 + 11 * 12, 2), 296u);
  // XResolution (200, 1) right after the link
  EXPECT_EQ(Get(file, 10 + 9 * 12 + 8, 4), link + 4);
  EXPECT_EQ(Get(file, link + 4, 4), 200u);
  EXPECT_EQ(Get(file, link + 8, 4), 1u);
  // Two 8-byte rationals follow the 4-byte link, so the offsets list starts at 154 + 4 + 16 = 174,
  // the counts list at 182 and the first strip at 190.
  const size_t offsets = link + 4 + 16;
  EXPECT_EQ(Get(file, 10 + 5 * 12 + 4, 4), 2u);       // StripOffsets count
  EXPECT_EQ(Get(file, 10 + 5 * 12 + 8, 4), offsets);  // its list
  EXPECT_EQ(Get(file, offsets, 4), offsets + 16);     // first strip after both lists
  EXPECT_EQ(Get(file, offsets + 8, 4), 512u * 27);    // first strip's byte count
  EXPECT_EQ(Get(file, offsets + 12, 4), 27u);
  // A row takes 9 * 3 = 27 bytes, so 513 rows fill 13851 bytes and the BitsPerSample array lies at
  // 190 + 13851 = 14041.
  const size_t bps = offsets + 16 + 513 * 27;
  EXPECT_EQ(Get(file, 10 + 2 * 12 + 8, 4), bps);
  EXPECT_EQ(file.size(), bps + 6);
  EXPECT_EQ(Get(file, bps + 4, 2), 8u);
}

TEST(TiffPage, MotorolaOrderIsReadByLibtiff) {
  test_support::CTempFolder tmp("rasave");
  std::vector<RGBQUAD> pal = TestPalette();
  // At 530 rows the LZW pages have 34 strips, so their offset and count lists are tested in
  // Motorola order too; the G4 page has one strip and keeps both values in the entries.
  for (int bits : {1, 8, 24}) {
    TRows rows = MakeRows(33, 530, bits, 11);
    TTiffPageFormat f;
    f.Compression = bits == 1 ? kCompG4 : kCompLzw;
    // Set for every depth, but the writer uses it only for 8-bit rows without Grey8, hence the
    // ColorMap expected for 8 bits alone.
    f.Palette = pal.data();
    f.Dpi = 150;
    std::vector<uint8_t> file;
    ASSERT_EQ(WriteFile(rows, f, file, true), 1);
    EXPECT_EQ(file[0], 'M');
    const std::string path = tmp.File("mm" + std::to_string(bits) + ".tif");
    WriteBytes(path, file);
    TFileTags tags;
    CheckWithLibtiff(path, rows, tags, bits == 8 ? &pal : nullptr);
    EXPECT_EQ(tags.HasColorMap, bits == 8);
    EXPECT_FLOAT_EQ(tags.XRes, 150.0f);
    if (RequireTools({"tiffinfo"})) {
      EXPECT_EQ(TiffInfoComplaints(path, tmp.File("err.txt")), "");
    }
  }
}

TEST(TiffPage, LargeStripsWaitInATemporaryFile) {
  test_support::CTempFolder tmp("rasave");
  // The limit matters only to the two coded words: uncompressed rows go straight to the output
  // after the directory and never enter the spool.
  for (int32_t word : {kCompNone, kCompLzw, kCompPackBits}) {
    TRows rows = MakeRows(120, 700, 24, 9);
    TVectorOutput out;
    // WriteTiffPage writes no file header. These 8 bytes must be there first, so that position 8
    // matches the real place of the directory and the stored offsets hold.
    out.Bytes.resize(8);
    TiffHeaderBytes(out.Bytes.data(), false);
    TTiffPageFormat f;
    f.Width = rows.Width;
    f.Height = rows.Height;
    f.BitCount = 24;
    f.Compression = word;
    f.StripMemoryLimit = 5000;  // spill after a few rows
    ASSERT_EQ(WriteTiffPage(f, rows, out, 8, false, nullptr), 1);
    const std::string path = tmp.File("spilled" + std::to_string(word) + ".tif");
    WriteBytes(path, out.Bytes);
    TFileTags tags;
    CheckWithLibtiff(path, rows, tags);
    EXPECT_EQ(tags.Compression, word);
  }
}

// Records the size of every write, so that a test can see how the rows went
// out.
struct TCountingOutput : TVectorOutput {
  std::vector<size_t> Sizes;
  bool Write(const void* data, size_t count) override {
    // Recorded before the write itself, one element per call, so element 0 is the directory.
    Sizes.push_back(count);
    return TVectorOutput::Write(data, count);
  }
};

TEST(TiffPage, UncompressedRowsGoOutInBlocks) {
  test_support::CTempFolder tmp("rasave");
  for (int bits : {1, 8, 24}) {
    // More than two megabytes of rows: many blocks and a short last one.
    const int32_t w = bits == 1 ? 9000 : 1500;
    TRows rows = MakeRows(w, bits == 24 ? 700 : 1700, bits, 21);
    TCountingOutput out;
    out.Bytes.resize(8);
    TiffHeaderBytes(out.Bytes.data(), false);
    TTiffPageFormat f;
    f.Width = rows.Width;
    f.Height = rows.Height;
    f.BitCount = bits;
    f.Grey8 = bits == 8;
    f.Compression = kCompNone;
    ASSERT_EQ(WriteTiffPage(f, rows, out, 8, false, nullptr), 1);
    // The directory, the rows in blocks of kPlainBlockBytes, the 8, 8, 8
    // array.
    const size_t row_bytes = static_cast<size_t>((int64_t{w} * bits + 7) / 8);
    const size_t all = row_bytes * static_cast<size_t>(rows.Height);
    ASSERT_GE(out.Sizes.size(), 3u);
    // 24-bit pages end with one more write for the BitsPerSample array. Their 700 rows go out 14
    // at a time in 50 writes, so there are 52 in total and the last row write has index 50.
    const size_t last_row_write = out.Sizes.size() - (bits == 24 ? 2 : 1);
    size_t sum = 0;
    for (size_t i = 1; i <= last_row_write; ++i) {
      sum += out.Sizes[i];
      if (i < last_row_write) {
        // A block takes as many whole rows as fit, so less than one row stays free: 1125-byte rows
        // go 58 to a block, 65250 of 65536 bytes. The last block may be shorter and is exempt.
        EXPECT_GT(out.Sizes[i], kPlainBlockBytes - row_bytes) << bits;
        EXPECT_LE(out.Sizes[i], kPlainBlockBytes) << bits;
      }
    }
    EXPECT_EQ(sum, all) << bits;
    const std::string path = tmp.File("large" + std::to_string(bits) + ".tif");
    WriteBytes(path, out.Bytes);
    TFileTags tags;
    CheckWithLibtiff(path, rows, tags);
    EXPECT_EQ(tags.Compression, 1);
    // Strips and output blocks are independent: a block of 58 rows may run across the border
    // between two 512-row strips.
    EXPECT_EQ(tags.RowsPerStrip, 512u);
  }
}

TEST(TiffPage, UncompressedPageStopsAtAMissingRowOrAFullDisk) {
  TRows rows = MakeRows(9000, 2400, 1, 4);  // 2.7 MB of rows
  TTiffPageFormat f;
  f.Width = rows.Width;
  f.Height = rows.Height;
  f.BitCount = 1;
  f.Compression = kCompNone;
  {
    // Uncompressed rows are read after the directory has gone out, so this failure leaves a
    // partial page: 18 blocks of 58 rows are written before row 1100 is asked for.
    rows.MissingRow = 1100;
    TVectorOutput out;
    EXPECT_EQ(WriteTiffPage(f, rows, out, 8, false, nullptr), kRasterSaveFailed);
    // Both blocks share the rows, so the gap is closed again to leave the full output as the only
    // cause of failure.
    rows.MissingRow = -1;
  }
  {
    TVectorOutput out;
    out.FailAfter = 1500000;  // in the middle of the rows
    EXPECT_EQ(WriteTiffPage(f, rows, out, 8, false, nullptr), kRasterDiskFull);
  }
}

TEST(TiffPage, GeoMatrixIsTheLastEntry) {
  TRows rows = MakeRows(16, 4, 8, 1);
  std::vector<RGBQUAD> pal = TestPalette();
  double matrix[17];
  for (int i = 0; i < 17; ++i) matrix[i] = i * 1.5;
  for (bool palette : {false, true}) {
    TTiffPageFormat f;
    f.Compression = kCompNone;
    f.Grey8 = !palette;
    f.Palette = palette ? pal.data() : nullptr;
    f.GeoMatrix = matrix;
    std::vector<uint8_t> file;
    ASSERT_EQ(WriteFile(rows, f, file), 1);
    const uint32_t n = Get(file, 8, 2);
    EXPECT_EQ(n, palette ? 14u : 13u);
    // Entries are 12 bytes each, starting at 10 after the count, so the last of 13 lies at 154 and
    // the last of 14 at 166.
    const size_t last = 10 + 12 * (n - 1);
    EXPECT_EQ(Get(file, last, 2), 33920u);
    EXPECT_EQ(Get(file, last + 2, 2), 12u);
    EXPECT_EQ(Get(file, last + 4, 4), 17u);
    const size_t at = Get(file, last + 8, 4);
    ASSERT_EQ(file.size(), at + 17 * 8);  // the matrix ends the page
    double v;
    // Takes the last of the 17 values, 16 * 1.5 = 24, which shows that the whole array was
    // written.
    std::memcpy(&v, file.data() + at + 16 * 8, 8);
    EXPECT_EQ(v, 24.0);
  }
}

TEST(TiffPage, FailuresGiveTheirStatus) {
  TRows rows = MakeRows(40, 30, 1, 5);
  TTiffPageFormat f;
  f.Width = 40;
  f.Height = 30;
  f.BitCount = 1;
  f.Compression = kCompG4;
  {
    TVectorOutput out;
    // The directory of a one-strip page with its resolutions takes 166 bytes, so the limit falls
    // within the very first write.
    out.FailAfter = 100;
    EXPECT_EQ(WriteTiffPage(f, rows, out, 8, false, nullptr), kRasterDiskFull);
  }
  // Each case changes the valid page just enough to meet one refusal. Row 17 lies in the second
  // LZW strip, so it is missed while strips are still being coded, before anything is written.
  struct TBad {
    const char* What;
    int32_t BitCount, Compression, Width, MissingRow;
  } bad[] = {
      {"4 bits", 4, kCompNone, 40, -1},
      {"JPEG word", 1, kCompJpeg, 40, -1},
      {"no width", 1, kCompG4, 0, -1},
      {"missing row", 1, kCompLzw, 40, 17},
      {"8-bit palette without colours", 8, kCompNone, 40, -1},
  };
  for (const TBad& b : bad) {
    TTiffPageFormat g = f;
    g.BitCount = b.BitCount;
    g.Compression = b.Compression;
    g.Width = b.Width;
    // The row source is shared by all rounds, so this is set each time, with -1 clearing the gap
    // of an earlier case.
    rows.MissingRow = b.MissingRow;
    TVectorOutput out;
    EXPECT_EQ(WriteTiffPage(g, rows, out, 8, false, nullptr), kRasterSaveFailed) << b.What;
  }
}

TEST(TiffPage, CompressionWords) {
  // The words are plain numbers here, so the test also pins the values of the named constants.
  struct {
    int32_t Word, Bits;
    bool Grey;
    int32_t Expect;
  } cases[] = {
      {2, 1, false, 2},      {4, 1, false, 4},        {2, 8, true, 32773}, {4, 24, false, 32773},
      {-914, 8, true, -914}, {-914, 8, false, 32773}, {-916, 8, false, 5}, {-917, 24, false, 5},
      {-917, 8, true, -917}, {1, 24, false, 1},       {7, 8, true, 0},     {3, 1, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TiffSaveCompression(c.Word, c.Bits, c.Grey), c.Expect) << c.Word << "/" << c.Bits;
  EXPECT_EQ(TiffBackupName("/a/b.c/page.tif"), "/a/b.c/page.~ti");
  // The only dot is in the folder name, so nothing is cut off and the suffix is appended; page.tif
  // and page thus share one copy name.
  EXPECT_EQ(TiffBackupName("/a/b.c/page"), "/a/b.c/page.~ti");
}

// ---------------------------------------------------------------------------
// Saving rasters loaded from files

}  // namespace
