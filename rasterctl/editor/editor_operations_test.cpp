/*
 * Runs the editor of EditorFixture through storing, vector, flip, invert, turn and zoom operations
 * and checks what they leave behind. A test usually opens a page made by MakePage or GreyPage,
 * calls one editor method, and then looks at the return value and at the file, raster, vector list
 * or undo list it changed. Stored files are judged from outside the editor, by the TIFF tag
 * libtiff reads back or by their plain bytes. Where a call is expected to fail, the engine's
 * LastMessageText must hold a message as well.
 */
#include <tiffio.h>

#include <QScrollBar>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

namespace fs = std::filesystem;

// The compression of a TIFF's first page, or 0 when it is no TIFF.
int TiffCompression(const std::string& file) {
  TIFF* t = TIFFOpen(file.c_str(), "r");
  if (!t) return 0;
  // TIFFGetField is variadic and writes this tag through a uint16_t pointer, so the variable must
  // have exactly this type.
  uint16_t compression = 0;
  TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(t);
  return compression;
}

std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A grey page with a pattern, for the JPEG sizes.
std::unique_ptr<TCRaster> GreyPage(int32_t width, int32_t height) {
  auto raster = TCRaster::CreateBlank(RasterEngine(), width, height, 8, 300, 200, true);
  raster->OpenRowCacheDefault();
  // The grey value runs with the position and wraps at 256: x = 20, y = 14 gives 140 + 182 = 322,
  // stored as 66. The many small edges give the JPEG coder detail to lose, so that quality shows
  // in the file size.
  for (int32_t y = 0; y < height; y += 7)
    for (int32_t x = 0; x < width; x += 5)
      raster->FillRect({x, y, x + 2, y + 3}, static_cast<uint8_t>((x * 7 + y * 13) & 0xFF));
  // All fills lie between opening and flushing the row cache, so the caller gets the raster with
  // the flush already done.
  raster->FlushRowCache();
  return raster;
}

class EditorOperationsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The process id keeps test processes running side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("editor_operations_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    EditorFixture::TearDown();
    // Removed only after the base fixture has shut down, and after each test, so no test finds
    // files of an earlier one.
    fs::remove_all(folder);
  }
  std::string File(const std::string& name) const { return (folder / name).string(); }
  fs::path folder;
};

TEST_F(EditorOperationsTest, StoreRasterChoosesFormatAndCompression) {
  Open(MakePage(300, 200));
  struct TCase {
    // The numbers are the TIFF tag values: 1 none, 2 CCITT Huffman, 4 CCITT G4, 5 LZW, 32773
    // PackBits. Upper and lower case are mixed in extensions and compression names on purpose. The
    // unknown extension of g.xyz still gives a TIFF, but with PackBits although LZW is asked for.
    const char* name;
    const char* compression;
    int tiff_compression;
  };
  for (const TCase& c :
       {TCase{"a.TIF", "LZW", 5}, TCase{"b.tif", "g4", 4}, TCase{"c.tif", "Huffman", 2},
        TCase{"d.tif", "packbit", 32773}, TCase{"e.tif", "uncompressed", 1}, TCase{"f.tif", "", 4},
        TCase{"g.xyz", "lzw", 32773}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(editor->StoreRaster(File(c.name), c.compression), 1);
    EXPECT_EQ(TiffCompression(File(c.name)), c.tiff_compression);
  }
  EXPECT_EQ(editor->StoreRaster(File("h.bmp"), ""), 1);
  EXPECT_EQ(FileBytes(File("h.bmp")).substr(0, 2), "BM");
}

// G4 codes only black and white pixels, so an 8-bit raster cannot take it; the call still succeeds
// and writes PackBits.
TEST_F(EditorOperationsTest, StoreRasterOfAGreyRasterKeepsPackBitsForG4) {
  Open(GreyPage(120, 80));
  EXPECT_EQ(editor->StoreRaster(File("grey.tif"), "g4"), 1);
  EXPECT_EQ(TiffCompression(File("grey.tif")), 32773);
}

TEST_F(EditorOperationsTest, JpegQualityHoldsForTheOneCall) {
  Open(GreyPage(400, 300));
  // 60 differs from every quality expected below, so a result that fell back on the setting would
  // show.
  RasterEngine().RasterSettings.JpegQuality = 60;
  // These are ASSERTs because FileBytes gives an empty string for a file that cannot be opened,
  // and two missing files would compare equal.
  ASSERT_EQ(editor->StoreRaster(File("q150.jpg"), "150"), 1);
  ASSERT_EQ(editor->StoreRaster(File("q100.jpg"), "100"), 1);
  ASSERT_EQ(editor->StoreRaster(File("qtext.jpg"), "gut"), 1);
  ASSERT_EQ(editor->StoreRaster(File("q75.jpg"), "75"), 1);
  ASSERT_EQ(editor->StoreRaster(File("q1.jpg"), "-3"), 1);
  // 150 is limited to 100, and a text that is no number counts as 75.
  EXPECT_EQ(FileBytes(File("q150.jpg")), FileBytes(File("q100.jpg")));
  EXPECT_EQ(FileBytes(File("qtext.jpg")), FileBytes(File("q75.jpg")));
  // File size stands in for quality: the same page must shrink from 100 to 75 and again for -3.
  EXPECT_GT(fs::file_size(File("q100.jpg")), fs::file_size(File("q75.jpg")));
  EXPECT_GT(fs::file_size(File("q75.jpg")), fs::file_size(File("q1.jpg")));
  // The setting itself is left as it was.
  EXPECT_EQ(RasterEngine().RasterSettings.JpegQuality, 60);
}

TEST_F(EditorOperationsTest, StoreRasterRefusesAnotherMultiPageFile) {
  const std::string other = File("other.tif");
  {
    TIFF* t = TIFFOpen(other.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (int page = 0; page < 2; ++page) {
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16u);
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16u);
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      // 16 pixels of 1 bit each fill 2 bytes.
      uint8_t row[2] = {0, 0};
      for (uint32_t y = 0; y < 16; ++y) TIFFWriteScanline(t, row, y);
      // Ends the current page and begins the next; two rounds make the two-page file.
      TIFFWriteDirectory(t);
    }
    TIFFClose(t);
  }
  // Taken after TIFFClose has written everything out, so the later comparison proves the refused
  // call did not touch the file.
  const std::string before = FileBytes(other);
  Open(MakePage(300, 200));
  EXPECT_EQ(editor->StoreRaster(other, "g4"), kRasterSaveFailed);
  EXPECT_EQ(FileBytes(other), before);
  EXPECT_FALSE(RasterEngine().LastMessageText.empty());
}

TEST_F(EditorOperationsTest, StoreJpgGrayReadsItsOwnRaster) {
  Open(MakePage(300, 200));
  ASSERT_EQ(editor->StoreRaster(File("page.tif"), "g4"), 1);
  EXPECT_EQ(editor->StoreJPGGray(File("page.tif"), File("page.jpg"), 100), 1);
  EXPECT_TRUE(fs::exists(File("page.jpg")));
  EXPECT_EQ(editor->RasterWidth(), 300);  // the editor's raster is untouched
  // Emptied so that the last check can only see a message from the call on the missing file.
  RasterEngine().LastMessageText.clear();
  EXPECT_LT(editor->StoreJPGGray(File("missing.tif"), File("x.jpg"), 100), 1);
  EXPECT_FALSE(RasterEngine().LastMessageText.empty());
}

TEST_F(EditorOperationsTest, VectorRectAddsFourSidesOfWidthOne) {
  Open(MakePage(300, 200));
  editor->VectorRect(10, 10, 20, 30, 3, 2, 55, "Raum");
  TVecList& list = *editor->OverlayVectors;
  ASSERT_EQ(list.Count(), 4);
  // The first four arguments act as two corners, (10, 10) and (20, 30): the sides are 30 - 10 = 20
  // and 20 - 10 = 10 in turn.
  const double lengths[] = {20, 10, 20, 10};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(list.GetVec(i)->Length(), lengths[i]);
    EXPECT_DOUBLE_EQ(list.GetVec(i)->Width, 1.0);
    EXPECT_EQ(list.GetVec(i)->Chain, 55);
    EXPECT_EQ(list.GetVec(i)->Text, "Raum");
  }
  editor->VectorClear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(EditorOperationsTest, DigitisedPoints) {
  Open(MakePage(300, 200));
  // Starts at 5 so that the zeros below prove the call writes them for an index without a point.
  double x = 5, y = 5;
  editor->DigiGetPoint(0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(editor->DigiCount(), 0);
  TVecList& digi = *editor->DigiVectors;
  digi.AddVec(TVec::CreateLine(1, 10, 10, 50, 10, 1));
  digi.AddVec(TVec::CreateLine(1, 50, 10, 50, 40, 1));
  // Two joined lines have three points: both starts and the last end.
  EXPECT_EQ(editor->DigiCount(), 3);  // an open chain: its points
  editor->DigiGetPoint(1, x, y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 10);
  editor->DigiGetPoint(2, x, y);  // the end of the last element
  EXPECT_EQ(y, 40);
  editor->DigiGetPoint(3, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  editor->DigiGetPoint(-1, x, y);
  EXPECT_EQ(x, 0);
  // The third line ends at (10, 10), where the first begins, so its end adds no new point.
  digi.AddVec(TVec::CreateLine(1, 50, 40, 10, 10, 1));
  EXPECT_EQ(editor->DigiCount(), 3);  // closed: the last point repeats the first
  editor->DigiClear();
  EXPECT_EQ(editor->DigiCount(), 0);
}

// The flip mirrors top to bottom: x stays and row y goes to 2999 - y, so row 700 lands on 2299.
// The scroll position has to follow for the same part to stay in the middle; 2 rows are allowed
// for rounding.
TEST_F(EditorOperationsTest, FlipHorzKeepsTheSamePartInView) {
  Open(MakePage(2000, 3000));
  editor->ZoomAt(0, 0, 1.0);
  editor->Scroller->SetPositions(500, 600);
  const QPoint middle(editor->ClientWidth() / 2, editor->ClientHeight() / 2);
  const POINT before = RasterAt(middle);
  EXPECT_EQ(editor->FlipHorz(), 1);
  const POINT after = RasterAt(middle);
  EXPECT_EQ(after.x, before.x);
  EXPECT_NEAR(after.y, 3000 - 1 - before.y, 2);
  EXPECT_EQ(editor->UndoList->Count(), 1);
  EXPECT_EQ(editor->Rotate180(), 1);
  EXPECT_EQ(editor->UndoList->Count(), 2);
}

TEST_F(EditorOperationsTest, InvertAndQuarterTurn) {
  Open(MakePage(300, 200));
  const int64_t black = raster->CountBlackPixels();
  EXPECT_EQ(editor->Invert(), 1);
  // Inverting swaps the two colours, so black before and after add up to all 60000 pixels.
  EXPECT_EQ(raster->CountBlackPixels(), int64_t{300} * 200 - black);
  EXPECT_EQ(editor->Rotate_90(1), 1);
  EXPECT_EQ(editor->RasterWidth(), 200);
  EXPECT_EQ(editor->RasterHeight(), 300);
  EXPECT_EQ(editor->windowTitle().toStdString(), "unbenannt - 200 x 300 x 2");
}

TEST_F(EditorOperationsTest, RotateAutoOnAGreyRasterOnlyTellsTheUser) {
  Open(GreyPage(60, 40));
  // The result is 1 although nothing is turned; only the message tells the difference.
  EXPECT_EQ(editor->RotateAuto(), 1);
  EXPECT_EQ(RasterEngine().LastMessageText, "Funktion nur für Schwarz-Weiß-Bilder implementiert");
}

// Each click replaces the mode before it without a cancel in between. The zoom window has two
// steps: 4 once chosen, 5 after the mouse press that starts its band.
TEST_F(EditorOperationsTest, ZoomStatusAndTextPickStatus) {
  Open(MakePage(600, 400));
  EXPECT_EQ(editor->ZoomStatus(), 0);
  editor->ZoomPlus1Click();
  EXPECT_EQ(editor->ZoomStatus(), 1);
  editor->ZoomMinus1Click();
  EXPECT_EQ(editor->ZoomStatus(), 2);
  editor->ZoomFenster1Click();
  EXPECT_EQ(editor->ZoomStatus(), 4);
  Press(QPoint(50, 50));
  EXPECT_EQ(editor->ZoomStatus(), 5);
  editor->ZoomAbbrechen1Click();
  EXPECT_EQ(editor->ZoomStatus(), 0);
}

TEST_F(EditorOperationsTest, RasterFacts) {
  auto page = MakePage(320, 240, 200);
  Open(std::move(page));
  EXPECT_EQ(editor->RasterWidth(), 320);
  EXPECT_EQ(editor->RasterHeight(), 240);
  EXPECT_EQ(editor->RasterDPI(), 200);
  EXPECT_EQ(editor->RasterBitCount(), 1);
  EXPECT_GT(editor->RasterSizeQM(false, 300), 0.0);
  EXPECT_EQ(editor->RasterCompressionText(), "");  // a raster of no file
}

}  // namespace
