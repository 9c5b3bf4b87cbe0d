#include "rasterctl/writers/tiff_saving.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/save_test_support.h"

using namespace save_test;
namespace {

TEST_F(RasterSaveTest, TiffThroughSaveAsMatchesTheRaster) {
  struct {
    const char* Name;
    int32_t Bits;
    bool Palette;
    int32_t Word;
    uint16_t Compression;
  } cases[] = {
      {"g4", 1, false, 4, 4},       {"huffman", 1, false, 2, 2},
      {"grey_lzw", 8, false, 5, 5}, {"pal_huffman", 8, true, 2, 32773},
      {"rgb_lzw", 24, false, 5, 5}, {"rgb_packbits", 24, false, 32773, 32773},
  };
  std::vector<RGBQUAD> pal = TestPalette();
  for (const auto& c : cases) {
    TRows rows = MakeRows(101, 67, c.Bits, 4);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path = File(std::string(c.Name) + ".tif");
    int steps = 0, phases = 0;
    TRasterProgress progress = [&](int32_t, int32_t, int32_t phase) {
      phase == 1 ? ++steps : ++phases;
      return true;  // a stop request: the writers go on
    };
    ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, c.Word, nullptr, nullptr, progress), 1) << c.Name;
    EXPECT_EQ(steps, 67) << c.Name;
    EXPECT_EQ(phases, 2) << c.Name;
    CheckPage(path, 0, rows, c.Compression);
    ExpectTiffInfoClean(path);
  }
}

TEST_F(RasterSaveTest, AppendBuildsAMultiPageFile) {
  std::vector<TRows> pages = {MakeRows(80, 50, 1, 1), MakeRows(33, 20, 1, 2),
                              MakeRows(120, 31, 1, 3)};
  const std::string path = File("multi.tif");
  WritePages(path, pages, kCompG4);
  EXPECT_EQ(TiffPages(path), 3);
  for (int i = 0; i < 3; ++i) CheckPage(path, i, pages[static_cast<size_t>(i)], 4);
  ExpectTiffInfoClean(path);
  // the backup of each append is gone
  EXPECT_FALSE(std::filesystem::exists(File("multi.~ti")));

  // Batch style: a new file, then pages appended at the link the previous
  // write left, without looking at the file again.
  const std::string batch = File("batch.tif");
  auto first = RasterOf(engine_, pages[0], false, nullptr);
  ASSERT_EQ(WriteTiff(*first, batch, kCompLzw, nullptr), 1);
  State().TiffTargetPage = kTiffNewFile;
  for (size_t i = 1; i < 3; ++i) {
    auto r = RasterOf(engine_, pages[i], false, nullptr);
    ASSERT_EQ(AppendTiffPage(*r, batch, kCompLzw, nullptr, false), 1);
  }
  EXPECT_EQ(TiffPages(batch), 3);
  CheckPage(batch, 2, pages[2], 5);
  ExpectTiffInfoClean(batch);
  WriteLibtiffPages(File("reference.tif"), pages, false, COMPRESSION_NONE);
  ExpectSameAsReference(File("reference.tif"), batch);
  EXPECT_FALSE(State().TiffAppend);
}

TEST_F(RasterSaveTest, AppendToMotorolaFileKeepsItsOrder) {
  std::vector<TRows> pages = {MakeRows(40, 20, 8, 5), MakeRows(30, 12, 8, 6)};
  const std::string path = File("mm.tif");
  WriteLibtiffPages(path, pages, true, COMPRESSION_LZW);
  TRows added = MakeRows(50, 25, 24, 7);
  auto r = RasterOf(engine_, added, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, kCompPackBits, nullptr, nullptr), 1);
  EXPECT_EQ(ReadBytes(path)[0], 'M');
  EXPECT_EQ(TiffPages(path), 3);
  CheckPage(path, 0, pages[0], 5);
  CheckPage(path, 1, pages[1], 5);
  CheckPage(path, 2, added, 32773);
  ExpectTiffInfoClean(path);
  pages.push_back(added);
  WriteLibtiffPages(File("reference.tif"), pages, false, COMPRESSION_NONE);
  ExpectSameAsReference(File("reference.tif"), path);
  EXPECT_FALSE(State().TiffBigEndian);
}

TEST_F(RasterSaveTest, ReplaceKeepsTheOtherPagesInOrder) {
  for (bool big_endian : {false, true}) {
    std::vector<TRows> pages = {MakeRows(40, 20, 1, 1), MakeRows(41, 21, 1, 2),
                                MakeRows(42, 22, 1, 3)};
    const std::string path = File(big_endian ? "rep_mm.tif" : "rep_ii.tif");
    WriteLibtiffPages(path, pages, big_endian, COMPRESSION_CCITTFAX4);
    for (int own : {0, 1, 2}) {
      TRows fresh = MakeRows(60 + own, 30, 1, 10 + static_cast<uint32_t>(own));
      auto r = RasterOf(engine_, fresh, false, nullptr);
      r->SetFileName(path);
      r->FInfo->FImageNumber = own;
      State().TiffTargetPage = TargetPageIndex(*r, path);
      ASSERT_EQ(State().TiffTargetPage, own);
      ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, kCompG4, nullptr, nullptr), 1) << own;
      pages[static_cast<size_t>(own)] = fresh;
      ASSERT_EQ(TiffPages(path), 3);
      for (int i = 0; i < 3; ++i) CheckPage(path, i, pages[static_cast<size_t>(i)], 4);
      ExpectTiffInfoClean(path);
      EXPECT_FALSE(std::filesystem::exists(TiffBackupName(path)));
    }
    EXPECT_EQ(ReadBytes(path)[0], 'I');  // the rewritten file is in Intel order
  }
  State().TiffTargetPage = kTiffNewFile;
}

TEST_F(RasterSaveTest, TargetPageIndexByFile) {
  std::vector<TRows> one = {MakeRows(16, 8, 1, 1)};
  std::vector<TRows> three = {MakeRows(16, 8, 1, 1), MakeRows(16, 8, 1, 2), MakeRows(16, 8, 1, 3)};
  WriteLibtiffPages(File("one.tif"), one, false, COMPRESSION_NONE);
  WriteLibtiffPages(File("own.tif"), three, false, COMPRESSION_NONE);
  WriteLibtiffPages(File("other.tif"), three, false, COMPRESSION_NONE);
  auto r = RasterOf(engine_, one[0], false, nullptr);
  ASSERT_EQ(SaveAs(*r, File("page.bmp"), kSignatureBmp, 0, nullptr, nullptr), 1);
  r->SetFileName(File("own.tif"));
  r->FInfo->FImageNumber = 1;
  EXPECT_EQ(TargetPageIndex(*r, File("missing.tif")), kTiffNewFile);
  EXPECT_EQ(TargetPageIndex(*r, File("one.tif")), kTiffNewFile);
  EXPECT_EQ(TargetPageIndex(*r, File("page.bmp")), kTiffNewFile);
  EXPECT_EQ(TargetPageIndex(*r, File("own.tif")), 1);
  EXPECT_EQ(TargetPageIndex(*r, File("other.tif")), kTiffAppendPage);
  r->FInfo->FImageNumber = 5;  // not a page of the file
  EXPECT_EQ(TargetPageIndex(*r, File("own.tif")), kTiffAppendPage);
}

TEST_F(RasterSaveTest, PageOperationsRefuseWhatTheyCannotDo) {
  TRows rows = MakeRows(16, 8, 1, 1);
  auto r = RasterOf(engine_, rows, false, nullptr);
  ASSERT_EQ(SaveAs(*r, File("x.bmp"), kSignatureBmp, 0, nullptr, nullptr), 1);
  State().TiffTargetPage = kTiffAppendPage;
  EXPECT_EQ(AppendTiffPage(*r, File("missing.tif"), kCompG4, nullptr, true), kRasterSaveFailed);
  EXPECT_EQ(AppendTiffPage(*r, File("x.bmp"), kCompG4, nullptr, true), kRasterSaveFailed);
  EXPECT_EQ(ReplaceTiffPage(*r, File("x.bmp"), kCompG4, nullptr), kRasterSaveFailed);
  State().TiffTargetPage = kTiffNewFile;
  State().TiffLinkPos = 0;  // no previous write to append after
  std::vector<TRows> one = {rows};
  WriteLibtiffPages(File("one.tif"), one, false, COMPRESSION_NONE);
  EXPECT_EQ(AppendTiffPage(*r, File("one.tif"), kCompG4, nullptr, false), kRasterSaveFailed);
  // a link left by a write to a longer file lies beyond this one
  const std::vector<uint8_t> before = ReadBytes(File("one.tif"));
  State().TiffLinkPos = 1 << 20;
  EXPECT_EQ(AppendTiffPage(*r, File("one.tif"), kCompG4, nullptr, false), kRasterSaveFailed);
  EXPECT_EQ(ReadBytes(File("one.tif")), before);
  EXPECT_EQ(SaveAs(*r, "", kSignatureTiff, kCompG4, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(SaveAs(*r, File("x.gif"), kSignatureGif, 0, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(SaveAs(*r, File("x.tif"), kSignatureTiff, kCompJpeg, nullptr, nullptr),
            kRasterSaveFailed);
  EXPECT_FALSE(std::filesystem::exists(File("x.tif")));
}

TEST_F(RasterSaveTest, FailedAppendLeavesThePagesBefore) {
  std::vector<TRows> pages = {MakeRows(200, 60, 8, 1), MakeRows(210, 40, 8, 2)};
  const std::string path = File("full.tif");
  WritePages(path, pages, kCompNone);
  const std::vector<uint8_t> before = ReadBytes(path);
  TRows big = MakeRows(300, 300, 24, 3);
  auto r = RasterOf(engine_, big, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  {
    TFileSizeLimit limit(before.size() + 5000);
    EXPECT_EQ(AppendTiffPage(*r, path, kCompNone, nullptr, false), kRasterDiskFull);
  }
  State().TiffTargetPage = kTiffNewFile;
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(TiffPages(path), 2);
  ExpectTiffInfoClean(path);
}

TEST_F(RasterSaveTest, LoadedPageIsReplacedInItsFile) {
  // The editor's road: page 1 of a 3-page file is loaded, changed and saved
  // back onto its own file.
  std::vector<TRows> pages = {MakeRows(70, 30, 1, 1), MakeRows(71, 31, 1, 2),
                              MakeRows(72, 32, 1, 3)};
  const std::string path = File("edit.tif");
  WritePages(path, pages, kCompG4);
  auto r = TCRaster::CreateFromFile(engine_, path, false, false, 24, 1);
  ASSERT_EQ(r->FStatus, 1);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(r->GetWidth(), 71);
  // blacken row 0 of the page
  std::vector<uint8_t> black(static_cast<size_t>(r->GetRowBytes()), 0);
  r->StoreRowFrom(black.data(), r->GetRowBytes(), 0, 0, kCompNone);
  std::memset(pages[1].Bits.data(), 0, pages[1].Stride);
  State().TiffTargetPage = TargetPageIndex(*r, path);
  EXPECT_EQ(State().TiffTargetPage, 1);
  ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, kCompLzw, nullptr, nullptr), 1);
  State().TiffTargetPage = kTiffNewFile;
  ASSERT_EQ(TiffPages(path), 3);
  CheckPage(path, 0, pages[0], 4);
  CheckPage(path, 1, pages[1], 5);
  CheckPage(path, 2, pages[2], 4);
  ExpectTiffInfoClean(path);
}

TEST_F(RasterSaveTest, OwnOutputLoadsWithTheSamePixels) {
  struct {
    int32_t Bits, Word;
  } cases[] = {{1, kCompG4},         {1, kCompHuffman}, {1, kCompPackBits}, {8, kCompLzw},
               {8, kSavePackBits16}, {24, kCompLzw},    {24, kCompNone}};
  for (const auto& c : cases) {
    TRows rows = MakeRows(90, 600, c.Bits, 8);
    auto r = RasterOf(engine_, rows, c.Bits == 8, nullptr, 200);
    const std::string path =
        File("own" + std::to_string(c.Bits) + "_" + std::to_string(c.Word) + ".tif");
    ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, c.Word, nullptr, nullptr), 1);
    auto back = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(back->FStatus, 1) << path;
    ASSERT_EQ(back->ReadImage(), 1) << path;
    EXPECT_EQ(back->GetDpi(), 200);
    ASSERT_EQ(back->GetBitCount(), c.Bits);
    const size_t bytes = static_cast<size_t>((90 * c.Bits + 7) / 8);
    for (int32_t y = 0; y < 600; ++y) {
      std::vector<uint8_t> want(rows.At(y), rows.At(y) + bytes);
      if (c.Word == kSavePackBits16)
        for (auto& v : want) v = static_cast<uint8_t>((v >> 4) * 17);  // 16 levels
      const uint8_t* got = back->GetRowData(y);
      std::vector<uint8_t> have(got, got + bytes);
      if (c.Word == kSavePackBits16)  // 4-bit samples come as indices of a 16-level ramp
        for (auto& v : have) v = back->GetPalette()[v].rgbRed;
      MaskPad(want, 90 * c.Bits);
      MaskPad(have, 90 * c.Bits);
      ASSERT_EQ(have, want) << path << " row " << y;
    }
  }
}

TEST_F(RasterSaveTest, RowFileRasterLeavesItsOwnFileAlone) {
  // A grey page beyond the memory limit reads its rows on demand from the
  // engine's row file; saving onto the file it came from is refused.
  TRows rows = MakeRows(64, 48, 8, 4);
  const std::string path = File("grey.tif");
  std::vector<TRows> one = {rows};
  WriteLibtiffPages(path, one, false, COMPRESSION_LZW);
  const std::vector<uint8_t> before = ReadBytes(path);
  engine_.RasterSettings.MaxColorMB = -1;
  auto r = TCRaster::CreateFromFile(engine_, path);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(r->FStatus, 3);
  EXPECT_EQ(SaveAs(*r, path, kSignatureTiff, kCompPackBits, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(SaveAs(*r, path, kSignatureBmp, 0, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(ReadBytes(path), before);
  // elsewhere it is written row by row from the row file
  const std::string copy = File("copy.tif");
  ASSERT_EQ(SaveAs(*r, copy, kSignatureTiff, kCompPackBits, nullptr, nullptr), 1);
  CheckPage(copy, 0, rows, 32773);
}

// The corpus of the fuzz entry (multi-page files written by ImageMagick and
// tiffcp: both byte orders, Group 4, LZW, plain strips) through the entry,
// which appends a page to each and replaces its first.
extern "C" int tiff_saving_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(TiffSavingCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("tiff_pages", __FILE__),
                         tiff_saving_fuzz_FuzzOne);
}

}  // namespace
