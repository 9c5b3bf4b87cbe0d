#include "rasterctl/raster/undo_list.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/shell_folders.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

class UndoListTest : public TEngineFolderTest {
 protected:
  // A raw 8-bit raster whose rows are 976 bytes: each saved row is a record
  // of 1000 bytes.
  std::unique_ptr<TCRaster> Grey(int32_t height, uint8_t fill = 7) {
    engine_.RasterSettings.Pack8BitRows = false;
    auto r = TCRaster::CreateBlank(engine_, 976, height, 8, 0, fill, true);
    EXPECT_EQ(r->FStatus, 2);
    return r;
  }
  static void SetRow(TCRaster& r, int32_t y, uint8_t value) {
    std::fill_n(r.FRowBuffer.begin(), r.GetRowBytes(), value);
    r.StoreRow(y);
  }
  static TRect Rows(int32_t first, int32_t last) { return TRect{0, first, 10, last}; }
  // The names of the files in the private temporary folder.
  static std::vector<std::string> TempFiles() {
    std::vector<std::string> names;
    const std::string folder = GetPrivateTempFolder();
    if (DIR* d = opendir(folder.c_str())) {
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.emplace_back(e->d_name);
      closedir(d);
    }
    return names;
  }
};

// The 17th step frees the oldest; the last caption is the 17th's.
TEST_F(UndoListTest, SeventeenthStepDropsTheOldest) {
  auto r = Grey(4);
  TFuncList undo(true);
  for (int i = 1; i <= 17; ++i)
    ASSERT_GT(undo.Push(*r, nullptr, i, "Schritt " + std::to_string(i), i % 2 == 0), 0);
  EXPECT_EQ(undo.Count(), 16);
  EXPECT_EQ(undo.GetLastCaption(), "Schritt 17");
  EXPECT_EQ(undo.GetLastRaster(), r.get());
  undo.SetLastCaption("anders");
  EXPECT_EQ(undo.GetLastCaption(), "anders");
  for (int i = 0; i < 15; ++i) undo.DropLast();
  EXPECT_EQ(undo.Last()->OperationCode, 2);  // step 1 went
  undo.Clear();
  EXPECT_EQ(undo.GetLastCaption(), "");
  EXPECT_EQ(undo.GetLastRaster(), nullptr);
  EXPECT_EQ(undo.Undo(), 0);
}

// A step of a 10-row rectangle of a 1000-row raster saves only those rows;
// undoing it leaves every other row as it is now.
TEST_F(UndoListTest, RectangleStepSavesItsRowsOnly) {
  engine_.RasterSettings.MaxColorMB = 128;
  auto r = TCRaster::CreateBlank(engine_, 40, 1000, 8, 0, 1, true);
  TFuncList undo(true);
  const TRect rect{3, 500, 20, 509};
  ASSERT_EQ(undo.Push(*r, &rect, 0, "", true), 2);
  EXPECT_EQ(undo.Last()->FirstRow, 500);
  EXPECT_EQ(undo.Last()->LastRow, 509);
  EXPECT_EQ(undo.MemoryUsed(), 10 * (TFuncList::kRecordHead + r->GetRow(0)->Length));
  for (int32_t y = 0; y < 1000; ++y) {
    std::fill_n(r->FRowBuffer.begin(), r->GetRowBytes(), uint8_t{9});
    r->StoreRow(y);
  }
  ASSERT_EQ(undo.Undo(), 1);
  for (int32_t y = 0; y < 1000; ++y) ASSERT_EQ(r->GetRowData(y)[0], y >= 500 && y <= 509 ? 1 : 9);
}

// With 900,000 bytes in memory steps, a step of 100,000 bytes goes to a
// temporary file (Size >= 1,000,000 - 900,000) and does not count toward
// the memory used; one of 99,000 stays in memory.
TEST_F(UndoListTest, StepBeyondTheBudgetGoesToAFile) {
  auto r = Grey(1000);
  TFuncList undo(true);
  const TRect big = Rows(0, 899), hundred = Rows(0, 99), less = Rows(0, 98);
  ASSERT_EQ(undo.Push(*r, &big, 0, "", true), 2);
  EXPECT_EQ(undo.Last()->Size, 900000);
  EXPECT_EQ(undo.MemoryUsed(), 900000);
  ASSERT_EQ(undo.Push(*r, &hundred, 0, "", true), 3);
  EXPECT_EQ(undo.Last()->Size, 100000);
  EXPECT_TRUE(undo.Last()->InFile);
  EXPECT_EQ(undo.MemoryUsed(), 900000);
  undo.DropLast();
  ASSERT_EQ(undo.Push(*r, &less, 0, "", true), 2);
  EXPECT_EQ(undo.MemoryUsed(), 999000);
}

// A step in a file lies in the private temporary folder (0700), is made
// 0600 and has no name there: nothing is left behind, not even after a
// crash; its rows come back from it.
TEST_F(UndoListTest, FileStepLeavesNothingInTheFolder) {
  auto r = Grey(1500, 3);
  const std::vector<std::string> before = TempFiles();
  TFuncList undo(true);
  ASSERT_EQ(undo.Push(*r, nullptr, 0, "", true), 3);
  const int fd = undo.Last()->File;
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  EXPECT_EQ(st.st_size, undo.Last()->Size);
  struct stat folder {};
  ASSERT_EQ(stat(GetPrivateTempFolder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(TempFiles(), before);
  for (int32_t y = 0; y < 1500; y += 7) SetRow(*r, y, 200);
  ASSERT_EQ(undo.Undo(), 1);
  for (int32_t y = 0; y < 1500; ++y) ASSERT_EQ(r->GetRowData(y)[975], 3) << y;
  EXPECT_EQ(TempFiles(), before);
}

// A step whose file lost bytes is not restored: Undo answers 0 and the
// raster stays as it is now.
TEST_F(UndoListTest, DamagedFileStepRestoresNothing) {
  auto r = Grey(1500, 3);
  TFuncList undo(true);
  ASSERT_EQ(undo.Push(*r, nullptr, 0, "", true), 3);
  ASSERT_EQ(ftruncate(undo.Last()->File, undo.Last()->Size / 2), 0);
  SetRow(*r, 0, 200);
  EXPECT_EQ(undo.Undo(), 0);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(r->GetRowData(0)[0], 200);
  EXPECT_EQ(r->GetRowData(1)[0], 3);
}

// A step keeps the header, palette, status, format word and resolution:
// undoing a change of size and palette gives all of them back.
TEST_F(UndoListTest, RestoreGivesBackSizePaletteAndResolution) {
  auto r = Grey(30, 5);
  r->FInfo->SetDpi(300);
  r->GetPalette()[5] = RGBQUAD{1, 2, 3, 0};
  TFuncList undo(true);
  ASSERT_GT(undo.Push(*r, nullptr, 0, "", true), 0);
  auto other = TCRaster::CreateBlank(engine_, 11, 12, 8, 600, 9);
  ASSERT_EQ(ReplaceRasterContent(*r, *other), 1);
  r->FInfo->SetDpi(600);
  r->GetPalette()[5] = RGBQUAD{9, 9, 9, 0};
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(r->GetWidth(), 976);
  EXPECT_EQ(r->GetHeight(), 30);
  EXPECT_EQ(r->GetDpi(), 300);
  EXPECT_EQ(r->GetPalette()[5].rgbGreen, 2);
  EXPECT_EQ(r->GetRowData(29)[975], 5);
  EXPECT_EQ(r->FStatus, 2);
  EXPECT_EQ(r->FBounds.right, 975);
}

// FinishRasterOp: success marks the raster changed; a failure restores
// (RestoreOnFailure) or only drops the step.
TEST_F(UndoListTest, FinishRasterOpRestoresOrDrops) {
  auto r = Grey(3, 4);
  TFuncList undo(true);
  ASSERT_GT(undo.Push(*r, nullptr, 0, "", true), 0);
  SetRow(*r, 1, 99);
  FinishRasterOp(*r, 0, false, &undo);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(r->GetRowData(1)[0], 99);
  EXPECT_FALSE(r->FModified);
  ASSERT_GT(undo.Push(*r, nullptr, 0, "", true), 0);
  SetRow(*r, 1, 98);
  FinishRasterOp(*r, kRasterCancelled, true, &undo);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(r->GetRowData(1)[0], 99);
  FinishRasterOp(*r, 1, true, &undo);
  EXPECT_TRUE(r->FModified);
}

// The raster's own list: a step saved, undone, combined; replacing the
// content clears it; an editor list made with the flag clears the raster's
// own list when it restores.
TEST_F(UndoListTest, TheRastersOwnList) {
  auto r = Grey(5, 1);
  ASSERT_GT(r->SaveUndoAll(), 0);
  SetRow(*r, 2, 50);
  EXPECT_EQ(r->Undo(), 1);
  EXPECT_EQ(r->GetRowData(2)[0], 1);
  ASSERT_GT(r->SaveUndoRect(nullptr, "intern"), 0);
  TFuncList editor(true);
  ASSERT_GT(editor.Push(*r, nullptr, 0, "", true), 0);
  ASSERT_EQ(editor.Undo(), 1);
  EXPECT_EQ(r->FUndo->Count(), 0);
  ASSERT_GT(r->SaveUndoAll(), 0);
  TFuncList keeping(false);
  ASSERT_GT(keeping.Push(*r, nullptr, 0, "", true), 0);
  ASSERT_EQ(keeping.Undo(), 1);
  EXPECT_EQ(r->FUndo->Count(), 1);
  auto other = TCRaster::CreateBlank(engine_, 4, 4, 8, 0, 0);
  ASSERT_EQ(ReplaceRasterContent(*r, *other), 1);
  EXPECT_EQ(r->FUndo->Count(), 0);
  EXPECT_EQ(r->ClearUndo(), 1);
}

// A raster whose rows live in its row file is saved by the rows'
// descriptors only (a record head each), and restored to them.
TEST_F(UndoListTest, RowFileRasterIsSavedByDescriptors) {
  auto source = Grey(50, 7);
  for (int32_t y = 0; y < 50; ++y) SetRow(*source, y, static_cast<uint8_t>(y));
  // A BMP of the rows, read back with no memory for grey rows.
  std::string name = File("rows.bmp");
  {
    std::vector<uint8_t> bmp(54 + 1024 + 976 * 50, 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 976;
    h.biHeight = 50;
    h.biPlanes = 1;
    h.biBitCount = 8;
    bmp[0] = 'B';
    bmp[1] = 'M';
    const uint32_t size = static_cast<uint32_t>(bmp.size()), offset = 54 + 1024;
    std::memcpy(&bmp[2], &size, 4);
    std::memcpy(&bmp[10], &offset, 4);
    std::memcpy(&bmp[14], &h, 40);
    for (int i = 0; i < 256; ++i)
      bmp[54 + 4 * i] = bmp[55 + 4 * i] = bmp[56 + 4 * i] = static_cast<uint8_t>(i);
    for (int32_t y = 0; y < 50; ++y)
      std::fill_n(bmp.begin() + offset + 976 * (49 - y), 976, static_cast<uint8_t>(y));
    Write("rows.bmp", bmp);
  }
  engine_.RasterSettings.MaxColorMB = -1;
  auto r = TCRaster::CreateFromFile(engine_, name);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(r->FStatus, 3);
  engine_.RasterSettings.MaxColorMB = 128;
  TFuncList undo(true);
  ASSERT_EQ(undo.Push(*r, nullptr, 0, "", true), 2);
  EXPECT_EQ(undo.Last()->Size, 50 * TFuncList::kRecordHead);
  auto blank = TCRaster::CreateBlank(engine_, 976, 50, 8, 0, 255, true);
  ASSERT_EQ(ReplaceRasterContent(*r, *blank), 1);
  EXPECT_EQ(r->FStatus, 2);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(r->FStatus, 3);
  for (int32_t y = 0; y < 50; ++y) ASSERT_EQ(r->GetRowData(y)[100], y);
}

}  // namespace
