/*
 * Checks single steps of the TIFF scanner on small files built in memory, without a mapped file or
 * a whole scan. Directory tests pass their bytes through ReadScanDirectory into a TDirValues. The
 * others set those values by hand, or hand over one entry, and call the step directly. Expected
 * results include the defaults that a missing tag leaves behind.
 */
#include "rasterctl/formats/tiff_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A little-endian file of a header, a directory at offset 8 and extra bytes
// after it; entries are tag, type, count and value.
struct TEntryBytes {
  uint16_t Tag, Type;
  uint32_t Count, Value;
};

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// The stated count is written as given, whatever the number of entries, so a directory can claim
// more than it holds. The extra values start at 8 + 2 + 12 * entries + 4.
std::vector<uint8_t> DirectoryFile(const std::vector<TEntryBytes>& entries, uint16_t stated,
                                   const std::vector<uint16_t>& extra = {}) {
  std::vector<uint8_t> out = {'I', 'I', 42, 0};
  Put32(out, 8);
  Put16(out, stated);
  for (const TEntryBytes& e : entries) {
    Put16(out, e.Tag);
    Put16(out, e.Type);
    Put32(out, e.Count);
    Put32(out, e.Value);
  }
  Put32(out, 0);
  for (uint16_t v : extra) Put16(out, v);
  return out;
}

// The source points into the vector's bytes, so the vector must outlive it and must not be resized
// meanwhile.
TTiffSource SourceOf(const std::vector<uint8_t>& file) {
  return TTiffSource{file.data(), static_cast<int64_t>(file.size()), 0};
}

TEST(TiffScanSteps, TagWrittenTwiceKeepsItsFirstValueAndShortIgnoresPadding) {
  // The SHORT keeps only its low half, 5; the later LONG 9 for the same tag is skipped but still
  // counts as an entry.
  const auto file = DirectoryFile({{256, 3, 1, 0xABCD0005u}, {256, 4, 1, 9}, {257, 4, 1, 7}}, 3);
  TTiffSource src = SourceOf(file);
  TDirValues d;
  uint16_t entries = 0;
  EXPECT_TRUE(ReadScanDirectory(src, false, 8, d, entries));
  EXPECT_EQ(entries, 3);
  EXPECT_EQ(d.Width, 5u);
  EXPECT_EQ(d.Height, 7u);
  // Left at the link to the next directory.
  EXPECT_EQ(src.Pos, 8 + 2 + 3 * 12);
}

TEST(TiffScanSteps, DirectoryPastTheEndKeepsTheEntriesWithinTheFile) {
  auto file = DirectoryFile({{256, 4, 1, 11}}, 4);
  // The cut at 22 bytes also drops the link, so reading the second of the four stated entries
  // fails.
  file.resize(8 + 2 + 12);
  TTiffSource src = SourceOf(file);
  TDirValues d;
  uint16_t entries = 0;
  EXPECT_FALSE(ReadScanDirectory(src, false, 8, d, entries));
  EXPECT_EQ(d.Width, 11u);
  EXPECT_EQ(d.Height, 16u);  // the default of a missing tag
}

TEST(TiffScanSteps, BitsPerSampleAreTheCommonValueOrZero) {
  // The array of three values lies after the directory (offset 8 + 2 + 4).
  const uint32_t at = 14;
  struct TCase {
    uint32_t Count, Value;
    std::vector<uint16_t> Array;
    uint32_t Bits;
    bool Damaged;
  } cases[] = {
      {1, 8, {}, 8, false},
      {2, 8u | 8u << 16, {}, 8, false},
      {2, 8u | 16u << 16, {}, 0, false},
      {3, at, {8, 8, 8}, 8, false},
      {3, at, {8, 8, 4}, 0, false},
      {3, at, {8}, 0, true},  // the array runs past the end of the file
  };
  // In the last case the file is 16 bytes long, while three SHORTs at 14 would end at 20.
  for (const TCase& c : cases) {
    const auto file = DirectoryFile({}, 0, c.Array);
    TTiffSource src = SourceOf(file);
    TDirValues d;
    d.BitsCount = c.Count;
    d.BitsValue = c.Value;
    bool damaged = false;
    EXPECT_EQ(ScanBitsPerSample(src, false, d, damaged), c.Bits) << c.Count << " " << c.Value;
    EXPECT_EQ(damaged, c.Damaged) << c.Count << " " << c.Value;
  }
}

TEST(TiffScanSteps, RowsPerStripFollowFromTheStripsWhenMissing) {
  TDirValues d;
  d.Height = 10;
  d.Offsets = {true, 4, 3, 0};
  TRasterInfo info;
  EXPECT_EQ(DescribeScanStrips(d, info), 3);
  // Height 10 over 3 - 1 strips gives 5, as the last strip may be short.
  EXPECT_EQ(info.FTif.FRowsPerStrip, 5);
  d.RowsPerStrip = 4;
  d.Offsets = {};
  EXPECT_EQ(DescribeScanStrips(d, info), 1);
  EXPECT_EQ(info.FTif.FRowsPerStrip, 4);
}

TEST(TiffScanSteps, TilesTakeThePlaceOfStripsOnlyForJpeg) {
  TDirValues d;
  d.TileOffsets = {true, 4, 6, 100};
  d.TileCounts = {true, 4, 6, 200};
  EXPECT_FALSE(TakeTilesAsStrips(d));
  EXPECT_FALSE(d.Offsets.Have);
  d.Compression = kCompJpeg;
  EXPECT_TRUE(TakeTilesAsStrips(d));
  EXPECT_EQ(d.Offsets.Value, 100u);
  EXPECT_EQ(d.Counts.Value, 200u);
}

}  // namespace

namespace {

TEST(TiffScanSteps, SampleFormatsAtAnOffsetMustLieWithinTheFile) {
  // Three formats at offset 14, after an empty directory.
  const auto file = DirectoryFile({}, 0, {3, 3, 3});
  TTiffSource src = SourceOf(file);
  TDirValues d;
  // The stored count of 3, not the entry's own count of 1, sends the step to the offset.
  EXPECT_TRUE(TakeScanTag(src, false, TTagEntry{339, 3, 1, 14}, 3, d));
  EXPECT_EQ(d.SampleFormat, 3);
  EXPECT_FALSE(TakeScanTag(src, false, TTagEntry{339, 3, 1, 4000}, 3, d));
  // Up to two lie in the field.
  EXPECT_TRUE(TakeScanTag(src, false, TTagEntry{339, 3, 1, 0x00020002u}, 2, d));
  EXPECT_EQ(d.SampleFormat, 2);
}

}  // namespace
