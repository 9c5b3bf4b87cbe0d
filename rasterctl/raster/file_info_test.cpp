/*
 * Checks how a raster descriptor gets its facts: from the first bytes of a file, from a TIFF, from
 * a DIB in global memory, or from plain dimensions for a blank image. The fixture writes small
 * files into a temporary folder and supplies the engine that the descriptors and page counts need;
 * the tests then compare public fields with values worked out by hand. Setter tests follow one
 * descriptor through successive changes, so their order matters. The last test sends a folder of
 * stored DIBs through the fuzz entry.
 */
#include "rasterctl/raster/file_info.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/dib_test_support.h"

namespace {

class FileInfoTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes into a folder that
  // was not created.
  void SetUp() override { ASSERT_TRUE(dir_.IsValid()); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.File(name);
    // EXPECT rather than ASSERT, because the fatal macros compile only in functions returning
    // void.
    EXPECT_TRUE(test_support::WriteBinaryFile(path, bytes));
    return path;
  }
  // The facts of a file as the descriptor reads them (without the reader).
  std::unique_ptr<TFileInfo> Facts(const std::string& path) {
    auto info = std::make_unique<TFileInfo>(engine_);
    info->FName = path;
    // Called directly instead of through CreateFromFile, so the status seen is the one the first
    // bytes alone lead to.
    info->ReadFileFacts();
    return info;
  }
  // A bilevel TIFF of `pages` pages, 8 x 4 pixels, x and y dpi.
  std::string Tiff(const std::string& name, int pages, float x_dpi = 300, float y_dpi = 300) {
    const std::string path = dir_.File(name);
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    for (int p = 0; p < pages; ++p) {
      // The tags are set again for each page, since TIFFWriteDirectory closes the current
      // directory and starts a new one.
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
      // Equal to the page height, so each page is a single strip.
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, x_dpi);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, y_dpi);
      // One byte holds a whole 8-pixel row; with min-is-white, 0x0F is four white pixels followed
      // by four black ones.
      uint8_t row = 0x0F;
      for (uint32_t y = 0; y < 4; ++y) TIFFWriteScanline(tif, &row, y, 0);
      TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return path;
  }
  test_support::CTempFolder dir_;
  TRasterEngine engine_;
};

// Fills up to 64 bytes with zeros, so each header has the same known file size and the bytes after
// the signature are defined.
std::vector<uint8_t> Padded(std::vector<uint8_t> head) {
  head.resize(64, 0);
  return head;
}

}  // namespace

TEST_F(FileInfoTest, FormatLabelsFromTheFirstBytes) {
  // The word is normally the first two bytes read low byte first: 'G' 0x47, 'I' 0x49 give 0x4947.
  // TIFF gives its magic number instead, read in the file's own byte order, so "MM" 0 42 yields 42
  // but "MM" 42 0 yields 0x2A00. PCX gives 10 alone, and its second byte becomes the version in
  // decimal, 0x33 being 51. A label does not imply success: "GIF Version 88a" is labelled and
  // still has the unknown-format status.
  struct Case {
    std::vector<uint8_t> head;
    std::string label;
    uint16_t word;
    int32_t status;
  };
  const Case cases[] = {
      {{'I', 'I', 42, 0}, "TIFF", 42, 1},
      {{'M', 'M', 0, 42}, "TIFF", 42, 1},
      {{'M', 'M', 42, 0}, "", 0x2A00, kRasterUnknownFormat},
      {{'G', 'I', 'F', '8', '9', 'a'}, "GIF Version 89a", 0x4947, 1},
      {{'G', 'I', 'F', '8', '7', 'a'}, "GIF Version 87a", 0x4947, 1},
      {{'G', 'I', 'F', '8', '8', 'a'}, "GIF Version 88a", 0x4947, kRasterUnknownFormat},
      {{'B', 'M'}, "BMP", 0x4D42, 1},
      {{'%', 'P', 'D', 'F'}, "PDF", 0x5025, 1},
      {{'%', 'P', 'S', '!'}, "PDF", 0x5025, kRasterUnknownFormat},
      {{0x89, 'P', 'N', 'G'}, "PING", 0x5089, 1},
      {{0xFF, 0xD8, 0xFF}, "JPEG", 0xD8FF, 1},
      {{0x0A, 5, 1}, "PCX Version 5", 10, 1},
      {{0x0A, 0x33}, "PCX Version 51", 10, 1},
      {{0x97, 0x4A, 'B', '2'}, "", 0x4A97, kRasterUnknownFormat},  // JBIG2: no label
      {{'x', 'y'}, "", 0x7978, kRasterUnknownFormat},
  };
  for (const Case& c : cases) {
    auto info = Facts(Write("f.bin", Padded(c.head)));
    EXPECT_EQ(info->FFormatLabel, c.label);
    EXPECT_EQ(info->FFormatWord, c.word) << c.label;
    EXPECT_EQ(info->FInfoStatus, c.status) << c.label;
    EXPECT_EQ(info->FSize, 64);
  }
}

TEST_F(FileInfoTest, FileFactsOfMissingAndEmptyFiles) {
  auto missing = Facts(dir_.File("none.tif"));
  EXPECT_EQ(missing->FInfoStatus, kRasterFileNotFound);
  auto empty = Facts(Write("empty.tif", {}));
  EXPECT_EQ(empty->FInfoStatus, kRasterUnknownFormat);
  EXPECT_EQ(empty->FSize, 0);
  // Day.month.year - hours:minutes:seconds
  const std::string pattern = "dd.dd.dddd - dd:dd:dd";
  const std::string& text = empty->FDateText;
  // Fatal, because the loop indexes the pattern by positions in the text. Only the shape is
  // compared, as the date itself changes from run to run.
  ASSERT_EQ(text.size(), pattern.size()) << text;
  for (size_t i = 0; i < text.size(); ++i)
    EXPECT_TRUE(pattern[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i])
        << text;
}

TEST_F(FileInfoTest, TiffDescriptorTakesTheReadersValues) {
  // The last argument selects the image, and GetImageIndex returns it below. Unequal resolutions
  // show which of the two FDpi takes.
  auto info = TFileInfo::CreateFromFile(engine_, Tiff("two.tif", 2, 300, 600), false, nullptr, 1);
  EXPECT_EQ(info->FInfoStatus, 1);
  EXPECT_EQ(info->FImageCount, 2);
  EXPECT_EQ(info->GetImageIndex(), 1);
  EXPECT_EQ(info->FWidth, 8);
  EXPECT_EQ(info->FHeight, 4);
  EXPECT_EQ(info->FXDpi, 300);
  EXPECT_EQ(info->FYDpi, 600);
  EXPECT_EQ(info->FDpi, 300);  // the smaller one, from a file
  EXPECT_EQ(info->FBitCount, 1);
  EXPECT_FALSE(info->FRowFileAllowed);
  // Rows are padded to 4 bytes: 8 pixels at 1 bit need one byte, which becomes 4.
  EXPECT_EQ(info->FRowBytes, 4);
  EXPECT_EQ(info->FFormatLabel, "TIFF");
  EXPECT_EQ(info->Header().Header.biWidth, 8);
  EXPECT_EQ(info->Header().Header.biBitCount, 1);
  // Black and white palette for bilevel rows.
  EXPECT_EQ(info->FColors[0].rgbRed, 0);
  EXPECT_EQ(info->FColors[1].rgbRed, 255);
  EXPECT_EQ(info->FLightIndex, 1);
}

TEST_F(FileInfoTest, ImageCounts) {
  const std::string three = Tiff("three.tif", 3);
  EXPECT_EQ(RasterFileImageCount(engine_, three), 3);
  EXPECT_EQ(TiffImageCount(engine_, three), 3);
  const std::string missing = dir_.File("missing.tif");
  // A file that cannot be found counts as one image, so a count of 1 does not prove that the file
  // exists.
  EXPECT_EQ(RasterFileImageCount(engine_, missing), 1);
  EXPECT_EQ(TiffImageCount(engine_, missing), 1);
  // A file that is not TIFF counts as one image for the TIFF count.
  const std::string gif = Write("x.gif", Padded({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}));
  EXPECT_EQ(TiffImageCount(engine_, gif), 1);
}

TEST_F(FileInfoTest, BlankDescriptor) {
  auto blank = TFileInfo::CreateBlank(engine_, 33, 7, 8, 150, nullptr);
  EXPECT_EQ(blank->FInfoStatus, 1);
  EXPECT_EQ(blank->FName, "unbenannt");
  EXPECT_EQ(blank->FFormatWord, 0x4D42);
  EXPECT_EQ(blank->FFormatLabel, "BMP");
  EXPECT_EQ(blank->FBmpHeaderKind, 1);
  EXPECT_FALSE(blank->FTopDown);
  // 33 pixels of one byte each, rounded up to a multiple of 4.
  EXPECT_EQ(blank->FRowBytes, 36);
  EXPECT_EQ(blank->FXDpi, 150);
  EXPECT_EQ(blank->Header().Header.biSizeImage, 36u * 7);
  EXPECT_EQ(blank->Header().Header.biXPelsPerMeter, DpiToPelsPerMeter(150));
  // Another raster's colours are copied.
  blank->FColors[5] = RGBQUAD{1, 2, 3, 0};
  auto copy = TFileInfo::CreateBlank(engine_, 2, 2, 8, 0, blank.get());
  EXPECT_EQ(copy->FColors[5].rgbGreen, 2);
}

TEST_F(FileInfoTest, SettersKeepHeaderAndRowBytesInStep) {
  auto info = TFileInfo::CreateBlank(engine_, 10, 10, 8, 300, nullptr);
  info->SetSize(17, 3);
  // 17 bytes round up to 20; at 24 bits below, 17 * 3 = 51 rounds up to 52.
  EXPECT_EQ(info->FRowBytes, 20);
  EXPECT_EQ(info->Header().Header.biHeight, 3);
  info->SetBitCount(24);
  EXPECT_EQ(info->FRowBytes, 52);
  EXPECT_EQ(info->Header().Header.biBitCount, 24);
  info->SetDpi(72);
  EXPECT_EQ(info->Header().Header.biXPelsPerMeter, DpiToPelsPerMeter(72));
  // Sixteen greys end in white at entry 15, which is therefore also the light index.
  info->SetGreyPalette(16);
  EXPECT_EQ(info->FColors[15].rgbBlue, 255);
  EXPECT_EQ(info->FPalette->Entries.size(), 16u);
  EXPECT_EQ(info->FLightIndex, 15);
  // Besides the row size (17 bits take 3 bytes, padded to 4), the change to 1 bit replaces the
  // grey palette set above with black and white.
  info->SetBitCount(1);
  EXPECT_EQ(info->FRowBytes, 4);
  EXPECT_EQ(info->FColors[0].rgbRed, 0);
  EXPECT_EQ(info->FColors[1].rgbRed, 255);
  EXPECT_EQ(info->FColors[2].rgbRed, 255);  // refilled
  THeaderBlock other{};
  other.Colors[0] = RGBQUAD{9, 9, 9, 0};
  // The count sets the length of the palette, which shrinks to one entry here.
  info->SetPalette(&other, 1);
  EXPECT_EQ(info->FColors[0].rgbBlue, 9);
  EXPECT_EQ(info->FPalette->Entries.size(), 1u);
  // Without a header block the colours stay as they are, even though a count of 256 is given.
  info->SetPalette(nullptr, 256);  // nothing
  EXPECT_EQ(info->FColors[0].rgbBlue, 9);
}

TEST_F(FileInfoTest, RowFileIsDeletedWithTheDescriptor) {
  const std::string path = Write("zevrows", {1, 2, 3});
  {
    auto info = TFileInfo::CreateBlank(engine_, 1, 1, 8, 0, nullptr);
    // Setting the name hands the file to the descriptor, whose destruction at the end of the inner
    // scope removes it.
    info->FRowFileName = path;
  }
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

namespace {

// A DIB of the header and `extra` zero bytes, at 300 x 600 dpi.
HGLOBAL DibHeaderBlock(int32_t w, int32_t h, int bits, uint32_t compression, size_t extra,
                       uint32_t clr_used = 0) {
  // The palette argument is empty, so the zero bytes directly follow the header and serve as
  // colour table and pixels alike. The caller frees the returned handle.
  return raster_test::MakeDib(w, h, bits, compression, {}, std::vector<uint8_t>(extra, 0),
                              DpiToPelsPerMeter(300), DpiToPelsPerMeter(600), clr_used);
}

}  // namespace

TEST_F(FileInfoTest, DibHeaderCompressionAndDepth) {
  // Depths are widened for use: 4 bits become 8 with 16 colours, 16 and 32 bits become 24 without
  // a palette, while FFileBitCount keeps the stored depth. Uncompressed data has code 1 except at
  // 4 bits, which has its own code. The unknown compression 7 gives code 0, yet the status is
  // still 1.
  struct Case {
    int bits;
    uint32_t compression;
    int32_t code, bit_count, palette_count;
  };
  const Case cases[] = {
      {4, 0, kCompDib4, 8, 16},
      {4, 2, kCompBmpRle4, 8, 16},
      {8, 1, kCompBmpRle8, 8, 256},
      {8, 0, 1, 8, 256},
      {16, 3, kCompBmpBitFields16, 24, 0},
      {32, 3, kCompBmpBitFields32, 24, 0},
      {24, 0, 1, 24, 0},
      {1, 0, 1, 1, 2},
      {8, 7, 0, 8, 256},
  };
  for (const Case& c : cases) {
    // The negative height marks a top-down DIB; the descriptor reports it as height 3 plus
    // FTopDown. The 1024 bytes hold 256 colours of 4 bytes, the largest table among the cases.
    HGLOBAL dib = DibHeaderBlock(5, -3, c.bits, c.compression, 1024);
    auto info = TFileInfo::CreateFromFile(engine_, "unbenannt", false, dib, 0);
    EXPECT_EQ(info->FCompressionCode, c.code) << c.bits << "/" << c.compression;
    EXPECT_EQ(info->FBitCount, c.bit_count) << c.bits;
    EXPECT_EQ(info->FPaletteCount, c.palette_count) << c.bits;
    EXPECT_EQ(info->FFileBitCount, c.bits);
    EXPECT_EQ(info->FHeight, 3);
    EXPECT_TRUE(info->FTopDown);
    EXPECT_EQ(info->FDpi, 600);  // the larger one, from a DIB
    EXPECT_EQ(info->FBmpHeaderKind, 1);
    EXPECT_EQ(info->FInfoStatus, 1);
    EXPECT_FALSE(info->FRowFileAllowed);
    // The handle still belongs to the test after CreateFromFile, so it is freed here for each
    // case.
    GlobalFree(dib);
  }
}

TEST_F(FileInfoTest, DibWithAShortColourTable) {
  // 8 bits, 4 colours used: the colours after the fourth stay untouched.
  HGLOBAL dib = DibHeaderBlock(2, 2, 8, 0, 16 + 8, 4);
  // The colour table starts right after the 40-byte header.
  auto* colours = reinterpret_cast<RGBQUAD*>(static_cast<uint8_t*>(GlobalLock(dib)) + 40);
  colours[3] = RGBQUAD{10, 20, 30, 0};
  GlobalUnlock(dib);
  auto info = TFileInfo::CreateFromFile(engine_, "unbenannt", false, dib, 0);
  EXPECT_EQ(info->FPaletteCount, 4);
  EXPECT_EQ(info->FColors[3].rgbRed, 30);
  GlobalFree(dib);
}

// The corpus of the fuzz entry (the packed DIBs of bitmaps that ImageMagick
// wrote: 1, 4, 8, 24 and 32 bits, run-length coded, with the newer headers)
// through the entry, which makes a raster of each.
extern "C" int file_info_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(FileInfoCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  // The corpus folder is found from this source file's path, and the entry is passed as a function
  // pointer for the runner to call.
  raster_test::RunCorpus(raster_test::CorpusFolder("dib", __FILE__), file_info_fuzz_FuzzOne);
}
