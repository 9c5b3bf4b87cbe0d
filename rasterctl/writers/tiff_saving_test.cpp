#include "rasterctl/writers/tiff_saving.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/save_outputs.h"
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

// The strips of a page file: each strip's bytes as they lie in the file.
std::vector<std::vector<uint8_t>> RawStrips(const std::string& path) {
  std::vector<std::vector<uint8_t>> strips;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return strips;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
    std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(tif, s)));
    TIFFReadRawStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size()));
    strips.push_back(std::move(strip));
  }
  TIFFClose(tif);
  return strips;
}

// A saved LZW page carries the strips libtiff writes for the same rows,
// byte for byte: the coder, the rows turned into the file's order and the
// strips laid out after the directory give what they gave before they were
// made faster.
TEST_F(RasterSaveTest, LzwPagesCarryLibtiffsStrips) {
  struct {
    const char* Name;
    int32_t Bits;
    bool Palette;
    int Photometric;
  } cases[] = {
      {"grey", 8, false, PHOTOMETRIC_MINISBLACK},
      {"palette", 8, true, PHOTOMETRIC_PALETTE},
      {"rgb", 24, false, PHOTOMETRIC_RGB},
      {"bilevel", 1, false, PHOTOMETRIC_MINISBLACK},
  };
  std::vector<RGBQUAD> pal = TestPalette();
  for (const auto& c : cases) {
    // Strips long enough for the coder to clear its table on the way.
    const TRows rows = MakeRows(c.Bits == 1 ? 3000 : 700, 90, c.Bits, 8);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string ours = File(std::string("lzw_") + c.Name + ".tif");
    ASSERT_EQ(SaveAs(*r, ours, kSignatureTiff, kCompLzw, nullptr, nullptr), 1) << c.Name;
    const std::string theirs = File(std::string("libtiff_") + c.Name + ".tif");
    {
      TIFF* tif = TIFFOpen(theirs.c_str(), "w");
      ASSERT_NE(tif, nullptr);
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rows.Width);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows.Height);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.Bits == 1 ? 1 : 8);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.Bits == 24 ? 3 : 1);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.Photometric);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
      for (int32_t y = 0; y < rows.Height; ++y) {
        std::vector<uint8_t> line = ExpectedScanline(rows, y, c.Photometric, c.Bits == 1 ? 1 : 8);
        ASSERT_EQ(TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)), 1);
      }
      TIFFClose(tif);
    }
    const auto our_strips = RawStrips(ours), their_strips = RawStrips(theirs);
    ASSERT_EQ(our_strips.size(), 6u) << c.Name;
    ASSERT_EQ(our_strips.size(), their_strips.size()) << c.Name;
    for (size_t s = 0; s < our_strips.size(); ++s)
      EXPECT_EQ(our_strips[s], their_strips[s]) << c.Name << " strip " << s;
    CheckPage(ours, 0, rows, 5);
  }
}

// An A4 page at 300 dpi saved uncompressed (rows in many blocks, strips of
// 512 rows across them) reads with libtiff as the raster's pixels.
TEST_F(RasterSaveTest, UncompressedA4PageReadsAsItsPixels) {
  for (int32_t bits : {1, 8}) {
    const TRows rows = MakeRows(2480, 3508, bits, 12);
    auto r = RasterOf(engine_, rows, bits == 8, nullptr);
    const std::string path = File("a4_" + std::to_string(bits) + ".tif");
    ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, kCompNone, nullptr, nullptr), 1);
    CheckPage(path, 0, rows, 1);
    ExpectTiffInfoClean(path);
  }
}

// A bilevel page loaded within the memory limit keeps its packed rows; it
// saves in every compression the bytes the page saves when its rows were
// coded at the load, and its rows stay packed (a save reads them where they
// lie).
TEST_F(RasterSaveTest, PackedBilevelRowsSaveAsTheirCodedPage) {
  struct {
    int32_t Word;
    uint16_t Compression;
  } saves[] = {
      {kCompNone, 1}, {kCompG4, 4}, {kCompHuffman, 2}, {kCompPackBits, 32773}, {kCompLzw, 5}};
  for (const int32_t width : {101, 2480}) {
    for (const uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
      const TRows rows = MakeRows(width, 70, 1, static_cast<uint32_t>(width + photometric));
      const std::string source = File("source.tif");
      WriteReference(source, rows, photometric, nullptr);
      engine_.RasterSettings.MaxColorMB = 128;
      auto packed = TCRaster::CreateFromFile(engine_, source);
      ASSERT_EQ(packed->ReadImage(), 1);
      engine_.RasterSettings.MaxColorMB = -1;
      auto coded = TCRaster::CreateFromFile(engine_, source);
      ASSERT_EQ(coded->ReadImage(), 1);
      ASSERT_EQ(packed->GetRowCompression(0), kCompNone);
      ASSERT_EQ(coded->GetRowCompression(0), kCompBitRuns);
      for (const auto& save : saves) {
        const std::string name = std::to_string(width) + "_" + std::to_string(photometric) + "_" +
                                 std::to_string(save.Compression);
        const std::string ours = File(name + "_packed.tif"), theirs = File(name + "_coded.tif");
        ASSERT_EQ(SaveAs(*packed, ours, kSignatureTiff, save.Word, nullptr, nullptr), 1) << name;
        ASSERT_EQ(SaveAs(*coded, theirs, kSignatureTiff, save.Word, nullptr, nullptr), 1) << name;
        EXPECT_EQ(ReadBytes(ours), ReadBytes(theirs)) << name;
        CheckPage(ours, 0, rows, save.Compression);
      }
      for (int32_t y = 0; y < packed->Count(); ++y)
        ASSERT_EQ(packed->GetRowCompression(y), kCompNone) << "row " << y;
    }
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

TEST_F(RasterSaveTest, PageCopiesNeverFollowAPlantedLink) {
  // Another user's link at the copy's name, pointing at a file of ours.
  const std::string victim = File("privat.dat");
  WriteBytes(victim, std::vector<uint8_t>(300, 0x5A));
  std::vector<TRows> pages = {MakeRows(40, 20, 1, 1), MakeRows(41, 21, 1, 2)};
  const std::string path = File("akte.tif");
  WriteLibtiffPages(path, pages, false, COMPRESSION_CCITTFAX4);
  std::filesystem::create_symlink(victim, TiffBackupName(path));

  TRows fresh = MakeRows(50, 25, 1, 9);
  auto r = RasterOf(engine_, fresh, false, nullptr);
  r->SetFileName(path);
  r->FInfo->FImageNumber = 1;
  ASSERT_EQ(ReplaceTiffPage(*r, path, kCompG4, nullptr), 1);
  pages[1] = fresh;
  TRows added = MakeRows(30, 15, 1, 4);
  auto a = RasterOf(engine_, added, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  ASSERT_EQ(AppendTiffPage(*a, path, kCompG4, nullptr, true), 1);
  State().TiffTargetPage = kTiffNewFile;
  pages.push_back(added);

  ASSERT_EQ(TiffPages(path), 3);
  for (int i = 0; i < 3; ++i) CheckPage(path, i, pages[static_cast<size_t>(i)], 4);
  ExpectTiffInfoClean(path);
  EXPECT_EQ(ReadBytes(victim), std::vector<uint8_t>(300, 0x5A));
  EXPECT_TRUE(std::filesystem::is_symlink(TiffBackupName(path)));
  EXPECT_FALSE(std::filesystem::exists(File("akte.1.~ti"))) << "the copy under a free name is gone";
}

// Copies that killed writers left under the numbered names go with the
// next page write, as the copy under the name itself does; a copy another
// process still holds stays.
TEST_F(RasterSaveTest, LeftoverPageCopiesGoWithTheNextPageWrite) {
  std::vector<TRows> pages = {MakeRows(40, 20, 1, 1), MakeRows(41, 21, 1, 2)};
  const std::string path = File("akte.tif");
  WriteLibtiffPages(path, pages, false, COMPRESSION_CCITTFAX4);
  for (const char* name : {"akte.~ti", "akte.1.~ti", "akte.2.~ti", "akte.17.~ti"}) {
    WriteBytes(File(name), std::vector<uint8_t>(10, 1));
    const timespec old[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, File(name).c_str(), old, 0), 0);
  }
  // Held by a writer that is still at work.
  std::string held;
  const int busy = CreateFileBeside(TiffBackupName(path), &held);
  ASSERT_GE(busy, 0);
  const timespec old[2] = {{1, 0}, {1, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, held.c_str(), old, 0), 0);
  WriteBytes(File("akte.x.~ti"), std::vector<uint8_t>(10, 1));  // not a copy's name

  TRows fresh = MakeRows(50, 25, 1, 9);
  auto r = RasterOf(engine_, fresh, false, nullptr);
  r->SetFileName(path);
  r->FInfo->FImageNumber = 1;
  ASSERT_EQ(ReplaceTiffPage(*r, path, kCompG4, nullptr), 1);
  close(busy);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".~ti") left.insert(entry.path().filename().string());
  EXPECT_EQ(left,
            (std::set<std::string>{std::filesystem::path(held).filename().string(), "akte.x.~ti"}));
}

// An append with its copy that fails on a full disk leaves the file as it
// was, and the copy goes with the failure instead of waiting for the next
// write.
TEST_F(RasterSaveTest, AFailedAppendOnAFullDiskLeavesNoCopy) {
  std::vector<TRows> pages = {MakeRows(200, 60, 8, 1), MakeRows(210, 40, 8, 2)};
  const std::string path = File("voll.tif");
  WritePages(path, pages, kCompNone);
  const std::vector<uint8_t> before = ReadBytes(path);
  TRows big = MakeRows(300, 300, 24, 3);
  auto r = RasterOf(engine_, big, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  {
    TFileSizeLimit limit(before.size() + 5000);
    EXPECT_EQ(AppendTiffPage(*r, path, kCompNone, nullptr, true), kRasterDiskFull);
  }
  State().TiffTargetPage = kTiffNewFile;
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(TiffBackupName(path)));
  EXPECT_FALSE(std::filesystem::exists(File("voll.1.~ti")));
}

// Runs work in two processes at once; true when both ended with exit code 0.
template <class Work>
bool InTwoProcesses(Work work) {
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    if (children[i] == 0) _exit(work(i) ? 0 : 1);
  }
  bool ok = true;
  for (pid_t child : children) {
    int status = 0;
    ok &= child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
          WEXITSTATUS(status) == 0;
  }
  return ok;
}

TEST_F(RasterSaveTest, TwoProcessesAppendingToOneFileLoseNoPage) {
  const std::string path = File("zwei.tif");
  const TRows first = MakeRows(40, 20, 1, 1);
  WriteLibtiffPages(path, {first}, false, COMPRESSION_CCITTFAX4);
  constexpr int kPages = 8;
  ASSERT_TRUE(InTwoProcesses([&](int who) {
    for (int i = 0; i < kPages; ++i) {
      auto r = RasterOf(engine_, MakeRows(30 + who, 10 + i, 1, static_cast<uint32_t>(i)), false,
                        nullptr);
      State().TiffTargetPage = kTiffAppendPage;
      if (AppendTiffPage(*r, path, kCompG4, nullptr, true) != 1) return false;
    }
    return true;
  }));
  ASSERT_EQ(TiffPages(path), 1 + 2 * kPages);
  ExpectTiffInfoClean(path);
  CheckPage(path, 0, first, 4);
  int widths[2] = {0, 0};
  for (int page = 1; page <= 2 * kPages; ++page) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    ASSERT_EQ(TIFFSetDirectory(tif, static_cast<tdir_t>(page)), 1);
    uint32_t w = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFClose(tif);
    ASSERT_TRUE(w == 30 || w == 31) << page;
    ++widths[w - 30];
  }
  EXPECT_EQ(widths[0], kPages);
  EXPECT_EQ(widths[1], kPages);
}

TEST_F(RasterSaveTest, TwoProcessesReplacingPagesOfOneFileKeepBothChanges) {
  const std::string path = File("seiten.tif");
  std::vector<TRows> pages = {MakeRows(40, 20, 1, 1), MakeRows(41, 21, 1, 2),
                              MakeRows(42, 22, 1, 3)};
  WriteLibtiffPages(path, pages, false, COMPRESSION_CCITTFAX4);
  constexpr int kRounds = 5;
  auto fresh = [](int who, int round) {
    return MakeRows(50 + who, 25 + round, 1, static_cast<uint32_t>(10 * who + round));
  };
  ASSERT_TRUE(InTwoProcesses([&](int who) {
    for (int round = 0; round < kRounds; ++round) {
      auto r = RasterOf(engine_, fresh(who, round), false, nullptr);
      r->SetFileName(path);
      r->FInfo->FImageNumber = who;
      if (ReplaceTiffPage(*r, path, kCompG4, nullptr) != 1) return false;
    }
    return true;
  }));
  ASSERT_EQ(TiffPages(path), 3);
  ExpectTiffInfoClean(path);
  CheckPage(path, 0, fresh(0, kRounds - 1), 4);
  CheckPage(path, 1, fresh(1, kRounds - 1), 4);
  CheckPage(path, 2, pages[2], 4);
}

TEST_F(RasterSaveTest, AWriterThatKeepsTheFileLockedIsReported) {
  const std::string path = File("gesperrt.tif");
  WriteLibtiffPages(path, {MakeRows(40, 20, 1, 1)}, false, COMPRESSION_CCITTFAX4);
  CFileWriteLock other;
  ASSERT_TRUE(other.Lock(path));
  // Within the same process a second open file description waits just as
  // another process would.
  CFileWriteLock second;
  EXPECT_FALSE(second.Lock(path, 50));
  EXPECT_EQ(second.Error(),
            "Die Datei \"" + path + "\" wird gerade von einem anderen Programm geschrieben.");
  EXPECT_EQ(RasterErrorText(kRasterFileInUse),
            "Die Datei wird gerade von einem anderen Programm geschrieben");
  other.Unlock();
  EXPECT_TRUE(second.Lock(path, 50));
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

// A file of empty directories (an entry count and a next-directory field
// each) at the offsets, linked in that order, in a file of size bytes. The
// directories are written from the last to the first and the header last,
// so that where they overlap the links of the earlier ones stand.
std::vector<uint8_t> DirectoryChain(size_t size, const std::vector<uint32_t>& offsets,
                                    bool big_endian) {
  std::vector<uint8_t> f(size, 0);
  auto put = [&](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes && at + static_cast<size_t>(i) < size; ++i)
      f[at + static_cast<size_t>(i)] =
          static_cast<uint8_t>(value >> (8 * (big_endian ? bytes - 1 - i : i)));
  };
  for (size_t i = offsets.size(); i-- > 0;) {
    put(offsets[i], 0, 2);
    put(offsets[i] + 2, i + 1 < offsets.size() ? offsets[i + 1] : 0, 4);
  }
  const uint8_t order = big_endian ? 'M' : 'I';
  f[0] = f[1] = order;
  put(2, 42, 2);
  put(4, offsets[0], 4);
  return f;
}

// A child appends a page and is killed once the page is on the disk and
// before the link to it is written: its last progress step, which comes
// then, tells the test through a pipe and waits to be killed. The file is
// left with the page at its end and nothing referring to it. The next
// append cuts those bytes off: the file ends up as an append done in one go
// would have left it.
TEST_F(RasterSaveTest, AppendAfterAKilledAppendLeavesNoDeadBytes) {
  struct {
    const char* Name;
    bool Libtiff, BigEndian;
  } cases[] = {
      {"eigene.tif", false, false},
      {"libtiff.tif", true, false},
      {"motorola.tif", true, true},
  };
  std::vector<TRows> pages = {MakeRows(90, 40, 1, 1), MakeRows(70, 30, 1, 2)};
  const TRows added = MakeRows(64, 50, 8, 3);  // several LZW strips
  for (const auto& c : cases) {
    const std::string path = File(c.Name), reference = File(std::string("ref_") + c.Name);
    if (c.Libtiff)
      WriteLibtiffPages(path, pages, c.BigEndian, COMPRESSION_CCITTFAX4);
    else
      WritePages(path, pages, kCompG4);
    const std::vector<uint8_t> before = ReadBytes(path);
    WriteBytes(reference, before);
    auto append = [&](const std::string& target, const TRasterProgress& progress) {
      auto r = RasterOf(engine_, added, true, nullptr);
      State().TiffTargetPage = kTiffAppendPage;
      const int32_t result = AppendTiffPage(*r, target, kCompLzw, nullptr, false, progress);
      State().TiffTargetPage = kTiffNewFile;
      return result;
    };
    ASSERT_EQ(append(reference, {}), 1) << c.Name;

    int written[2], hold[2];
    ASSERT_EQ(pipe(written), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(written[0]);
      close(hold[1]);
      append(path, [&](int32_t, int32_t, int32_t phase) {
        if (phase == 2) {
          const char done = 1;
          char never;
          if (write(written[1], &done, 1) == 1) (void)!read(hold[0], &never, 1);
        }
        return true;
      });
      _exit(0);
    }
    close(written[1]);
    close(hold[0]);
    char done = 0;
    const bool reported = read(written[0], &done, 1) == 1;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(written[0]);
    close(hold[1]);
    ASSERT_TRUE(reported) << c.Name;
    ASSERT_TRUE(WIFSIGNALED(status)) << c.Name;
    ASSERT_GT(ReadBytes(path).size(), before.size() + 500) << c.Name << ": the page is there";
    ASSERT_EQ(TiffPages(path), 2) << c.Name << ": and not linked in";

    ASSERT_EQ(append(path, {}), 1) << c.Name;
    EXPECT_EQ(ReadBytes(path), ReadBytes(reference)) << c.Name;
    EXPECT_EQ(TiffPages(path), 3) << c.Name;
    CheckPage(path, 0, pages[0], 4);
    CheckPage(path, 1, pages[1], 4);
    CheckPage(path, 2, added, 5);
    ExpectTiffInfoClean(path);
  }
}

// A one-page file made by hand: a 16 x 4 bilevel page, uncompressed, with
// one more tag of the given type and count whose value lies after the strip
// (for a LONG of count 1: the offset of `blob` bytes there), then `dead`
// bytes that nothing refers to. *end receives the end of the referenced
// bytes.
std::vector<uint8_t> PageWithTag(uint16_t tag, uint16_t type, uint32_t count, size_t blob,
                                 size_t dead, size_t* end) {
  constexpr uint32_t kEntries = 10;
  const uint32_t strip = 8 + 2 + 12 * kEntries + 4, value = strip + 8;
  std::vector<uint8_t> f(value + blob + dead, 0xEE);
  auto put16 = [&](size_t at, uint32_t v) { PutU16(&f[at], v); };
  auto put32 = [&](size_t at, uint32_t v) { PutU32(&f[at], v); };
  f[0] = f[1] = 'I';
  put16(2, 42);
  put32(4, 8);
  put16(8, kEntries);
  std::vector<std::array<uint32_t, 4>> entries = {
      {256, 4, 1, 16},    {257, 4, 1, 4}, {258, 3, 1, 1}, {259, 3, 1, 1}, {262, 3, 1, 1},
      {273, 4, 1, strip}, {277, 3, 1, 1}, {278, 4, 1, 4}, {279, 4, 1, 8}, {tag, type, count, value},
  };
  std::sort(entries.begin(), entries.end());
  for (uint32_t i = 0; i < kEntries; ++i) {
    const size_t at = 10 + 12 * i;
    put16(at, entries[i][0]);
    put16(at + 2, entries[i][1]);
    put32(at + 4, entries[i][2]);
    put32(at + 8, entries[i][3]);
  }
  put32(10 + 12 * kEntries, 0);
  for (uint32_t i = 0; i < 8; ++i) f[strip + i] = static_cast<uint8_t>(0x0F << (i & 4));
  for (size_t i = 0; i < blob; ++i) f[value + i] = static_cast<uint8_t>('a' + i % 26);
  if (type == 2 && blob > 0) f[value + blob - 1] = 0;  // a text ends in a zero byte
  *end = value + blob;
  return f;
}

// Bytes after what the directories refer to are cut off before a page is
// appended only when every tag's data can be located; a tag that may point
// at bytes of its own (a private tag, the EXIF directory, SubIFDs) leaves
// the file as it is, and so does the padding byte after an odd end.
TEST_F(RasterSaveTest, AppendCutsOnlyBytesKnownToBeDead) {
  struct {
    const char* Name;
    uint16_t Tag, Type;
    uint32_t Count;
    size_t Blob, Dead;
    bool Cut;
  } cases[] = {
      {"description at the end", 270, 2, 64, 64, 100, true},
      {"odd description, dead bytes", 270, 2, 63, 63, 100, true},
      {"odd description, padding", 270, 2, 63, 63, 1, false},
      {"private tag", 65000, 4, 1, 64, 100, false},
      {"EXIF directory", 34665, 4, 1, 64, 100, false},
      {"SubIFDs", 330, 4, 1, 64, 100, false},
  };
  const TRows added = MakeRows(20, 6, 1, 5);
  for (const auto& c : cases) {
    const std::string path = File("hand.tif");
    size_t end = 0;
    const std::vector<uint8_t> before = PageWithTag(c.Tag, c.Type, c.Count, c.Blob, c.Dead, &end);
    WriteBytes(path, before);
    auto r = RasterOf(engine_, added, false, nullptr);
    State().TiffTargetPage = kTiffAppendPage;
    ASSERT_EQ(AppendTiffPage(*r, path, kCompG4, nullptr, false), 1) << c.Name;
    State().TiffTargetPage = kTiffNewFile;
    std::vector<uint8_t> after = ReadBytes(path);
    const size_t kept = c.Cut ? end : before.size();
    ASSERT_GT(after.size(), kept) << c.Name;
    // All that was kept is as it was, but for the link to the new page.
    const size_t link = 10 + 12 * 10;
    EXPECT_EQ(Get(after, link, 4), kept) << c.Name;
    PutU32(&after[link], 0);
    EXPECT_TRUE(
        std::equal(before.begin(), before.begin() + static_cast<ptrdiff_t>(kept), after.begin()))
        << c.Name;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr) << c.Name;
    ASSERT_EQ(TIFFSetDirectory(tif, 1), 1) << c.Name;
    EXPECT_EQ(TIFFCurrentDirOffset(tif), kept) << c.Name << ": the new page starts there";
    TIFFClose(tif);
    CheckPage(path, 1, added, 4);
  }
}

// A directory chain whose directories overlap the header, each other or the
// end of the file is damaged: appending to it would write the new page's
// link into another directory or the header. Both page operations refuse it
// and leave the file as it was.
TEST_F(RasterSaveTest, PageOperationsRefuseOverlappingDirectories) {
  struct {
    const char* Name;
    std::vector<uint32_t> Offsets;
    bool BigEndian;
  } cases[] = {
      {"second directory in the header", {8, 5}, false},
      {"second directory in the header, Motorola order", {8, 5}, true},
      {"second directory inside the first", {8, 12}, false},
      {"second directory past the end", {8, 196}, false},
      {"third directory inside the second", {8, 20, 24}, false},
      {"a later directory before an earlier one", {40, 8, 36}, false},
  };
  TRows rows = MakeRows(16, 8, 1, 1);
  auto r = RasterOf(engine_, rows, false, nullptr);
  for (const auto& c : cases) {
    const std::string path = File("chain.tif");
    WriteBytes(path, DirectoryChain(200, c.Offsets, c.BigEndian));
    const std::vector<uint8_t> before = ReadBytes(path);
    ASSERT_EQ(TiffImageCount(engine_, path), static_cast<int32_t>(c.Offsets.size())) << c.Name;
    State().TiffTargetPage = kTiffAppendPage;
    EXPECT_EQ(AppendTiffPage(*r, path, kCompG4, nullptr, true), kRasterUnusualTiff) << c.Name;
    EXPECT_EQ(ReadBytes(path), before) << c.Name;
    r->SetFileName(path);
    r->FInfo->FImageNumber = 0;
    State().TiffTargetPage = 0;
    EXPECT_EQ(ReplaceTiffPage(*r, path, kCompG4, nullptr), kRasterUnusualTiff) << c.Name;
    EXPECT_EQ(ReadBytes(path), before) << c.Name;
    EXPECT_FALSE(std::filesystem::exists(TiffBackupName(path))) << c.Name;
  }
  State().TiffTargetPage = kTiffNewFile;
  EXPECT_EQ(RasterErrorText(kRasterUnusualTiff), "Unübliches TIFF-Format");

  // The same directories apart: the page is appended.
  const std::string sound = File("sound.tif");
  WriteBytes(sound, DirectoryChain(200, {8, 20, 40}, false));
  r->SetFileName(File("elsewhere.tif"));
  State().TiffTargetPage = kTiffAppendPage;
  EXPECT_EQ(AppendTiffPage(*r, sound, kCompG4, nullptr, true), 1);
  State().TiffTargetPage = kTiffNewFile;
  EXPECT_EQ(TiffImageCount(engine_, sound), 4);
}

// The file that fuzzing found: a page whose directory's link points to
// offset 5, so that the second (empty) directory's next-directory field
// lies on the header's first-directory field. The append used to write the
// new page's position there and report success, leaving a file whose
// header points past its end.
TEST_F(RasterSaveTest, AppendRefusesTheDirectoryInTheHeader) {
  const std::string path = File("header_directory.tif");
  const std::vector<uint8_t> input = test_support::ReadBinaryFile(
      raster_test::CorpusFolder("tiff_pages", __FILE__) / "fuzz_directory_in_header");
  ASSERT_EQ(input.size(), 740u);
  WriteBytes(path, input);
  ASSERT_EQ(TiffImageCount(engine_, path), 2);
  TRows rows = MakeRows(24, 8, 1, 1);
  auto r = RasterOf(engine_, rows, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  EXPECT_EQ(AppendTiffPage(*r, path, kCompG4, nullptr, true), kRasterUnusualTiff);
  State().TiffTargetPage = kTiffNewFile;
  EXPECT_EQ(ReadBytes(path), input);
  EXPECT_EQ(TiffImageCount(engine_, path), 2);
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

// A placement of 0.25 world units per pixel with column 0 at x 12.5 and row
// 0 at y -3.75 (values that tiffdump prints exactly).
class TFixedPlacement final : public IPixelToWorld {
 public:
  double PixelToWorldLength(double length) const override { return 0.25 * length; }
  double PixelToWorldX(double px) const override { return 12.5 + 0.25 * px; }
  double PixelToWorldY(double py) const override { return -3.75 - 0.25 * py; }
};

// The directories of a file as tiffdump lists them: the entry lines of each.
std::vector<std::vector<std::string>> TiffDumpEntries(const std::string& path,
                                                      const std::string& scratch) {
  std::vector<std::vector<std::string>> dirs;
  if (RunPeerTool("tiffdump", {path}, scratch) != 0) return dirs;
  std::istringstream in(ReadText(scratch));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Directory ", 0) == 0)
      dirs.emplace_back();
    else if (!dirs.empty() && !line.empty() && line.back() == '>')
      dirs.back().push_back(line);  // "Name (tag) TYPE (code) count<values>"
  }
  return dirs;
}

// The values of the matrix tag in a directory's entries (empty without it).
std::vector<double> GeoMatrixValues(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    if (e.rfind("33920 (0x8480) DOUBLE (12) 17<", 0) != 0) continue;
    std::istringstream values(e.substr(e.find('<') + 1));
    std::vector<double> out;
    for (double v; values >> v;) out.push_back(v);
    return out;
  }
  return {};
}

const std::vector<double> kFixedMatrix = {250, 0,   0, 12500,  // s, 0, 0, X0
                                          0,   250, 0, -3750,  // 0, s, 0, Y0
                                          0,   0,   1, 0,      // the z row
                                          0,   0,   0, 1,      // the w row
                                          0};

TEST_F(RasterSaveTest, GeoTiffMatrixOnNewAppendedAndReplacedPages) {
  if (!RequireTools({"tiffdump"})) return;
  const TFixedPlacement geo;
  engine_.RasterSettings.WriteGeoTiff = true;
  enum { kNew, kAppend, kReplace };
  struct {
    const char* Name;
    int32_t Bits;
    bool Palette;
    int Mode;
    int32_t Word;
    uint16_t Compression;
    size_t Entries;
    char Order;
  } cases[] = {
      {"grey", 8, false, kNew, kCompLzw, 5, 13, 'I'},
      {"palette", 8, true, kNew, kCompPackBits, 32773, 14, 'I'},
      {"rgb", 24, false, kNew, kCompNone, 1, 13, 'I'},
      {"bilevel", 1, false, kNew, kCompG4, 4, 13, 'I'},
      {"append_mm", 24, false, kAppend, kCompPackBits, 32773, 13, 'M'},
      {"append_mm_palette", 8, true, kAppend, kCompLzw, 5, 14, 'M'},
      {"replace_mm", 1, false, kReplace, kCompG4, 4, 13, 'I'},
  };
  std::vector<RGBQUAD> pal = TestPalette();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = File(std::string(c.Name) + ".tif");
    TRows rows = MakeRows(37, 21, c.Bits, 3);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    std::vector<TRows> others = {MakeRows(20, 10, 8, 1), MakeRows(22, 12, 8, 2)};
    size_t page = 0;
    if (c.Mode != kNew) WriteLibtiffPages(path, others, true, COMPRESSION_LZW);
    if (c.Mode == kAppend) {
      State().TiffTargetPage = kTiffAppendPage;
      page = 2;
    } else if (c.Mode == kReplace) {
      r->SetFileName(path);
      r->FInfo->FImageNumber = 1;
      State().TiffTargetPage = 1;
      page = 1;
    }
    ASSERT_EQ(SaveAs(*r, path, kSignatureTiff, c.Word, nullptr, &geo), 1);
    State().TiffTargetPage = kTiffNewFile;
    EXPECT_EQ(ReadBytes(path)[0], c.Order);
    const auto dirs = TiffDumpEntries(path, File("dump.txt"));
    ASSERT_EQ(dirs.size(), c.Mode == kNew ? 1u : 2u + (c.Mode == kAppend ? 1u : 0u));
    EXPECT_EQ(dirs[page].size(), c.Entries);
    EXPECT_EQ(dirs[page].back().substr(0, 5), "33920");  // the last entry
    EXPECT_EQ(GeoMatrixValues(dirs[page]), kFixedMatrix);
    for (size_t i = 0; i < dirs.size(); ++i) {
      if (i == page) continue;
      EXPECT_TRUE(GeoMatrixValues(dirs[i]).empty()) << "page " << i;
    }
    CheckPage(path, static_cast<int>(page), rows, c.Compression);
    if (RequireTools({"tiffinfo"})) {
      // libtiff has no name for the tag and says so; nothing else.
      const std::string warning =
          "TIFFReadDirectory: Warning, Unknown field with tag 33920 (0x8480) encountered.\n";
      std::string complaints = TiffInfoComplaints(path, File("err.txt"));
      for (size_t at; (at = complaints.find(warning)) != std::string::npos;)
        complaints.erase(at, warning.size());
      EXPECT_EQ(complaints, "");
    }
  }
}

// With the option off or without a georeference the page is as before.
TEST_F(RasterSaveTest, NoGeoTiffMatrixWithoutOptionOrGeoreference) {
  const TFixedPlacement geo;
  TRows rows = MakeRows(37, 21, 8, 3);
  auto r = RasterOf(engine_, rows, true, nullptr);
  ASSERT_EQ(SaveAs(*r, File("plain.tif"), kSignatureTiff, kCompLzw, nullptr, nullptr), 1);
  ASSERT_EQ(SaveAs(*r, File("off.tif"), kSignatureTiff, kCompLzw, nullptr, &geo), 1);
  engine_.RasterSettings.WriteGeoTiff = true;
  ASSERT_EQ(SaveAs(*r, File("none.tif"), kSignatureTiff, kCompLzw, nullptr, nullptr), 1);
  const std::vector<uint8_t> plain = ReadBytes(File("plain.tif"));
  EXPECT_EQ(ReadBytes(File("off.tif")), plain);
  EXPECT_EQ(ReadBytes(File("none.tif")), plain);
  ASSERT_GT(plain.size(), 10u);
  EXPECT_EQ(Get(plain, 8, 2), 12u);  // the entry count
  if (RequireTools({"tiffdump"})) {
    const auto dirs = TiffDumpEntries(File("plain.tif"), File("dump.txt"));
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].size(), 12u);
    EXPECT_TRUE(GeoMatrixValues(dirs[0]).empty());
  }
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
