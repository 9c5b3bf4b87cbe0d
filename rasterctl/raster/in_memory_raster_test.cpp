/*
 * Checks how a raster is created, stored, read, copied, pasted and undone, using blank pages,
 * hand-built DIBs and small image files. Most tests take one path: a factory builds a raster on an
 * engine that holds the memory limit, pack option, host and paste mode, then FStatus is read
 * before any pixel is trusted. Status 1 means opened but not read, 2 rows in memory, 3 rows in a
 * row file, while the refusals seen here leave an error code and no rows. Pixels are changed by
 * filling FRowBuffer and calling StoreRow, and read back through LoadRow or GetRowData, which may
 * reuse that same buffer. Settings are read from the shared engine when a raster is created or
 * loaded, so the place where a test changes them matters.
 */
#include "rasterctl/raster/in_memory_raster.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/dib_test_support.h"
#include "rasterctl/raster/row_cache.h"
#include "rasterctl/raster/runs.h"

namespace {

using raster_test::DibBlock;
using raster_test::MakeDib;

// The 64-bit type carries into the products below: 20000 * kMB is about 2.1e10, far past what 32
// bits hold.
constexpr int64_t kMB = 1048576;

// Builds a ramp from black to white with equal steps. With 16 entries the step is 255 / 15 = 17,
// with 2 entries the result is 0 and 255, and with 256 each index is its own grey. Callers pass at
// least 2, as n - 1 is the divisor.
std::vector<RGBQUAD> GreyColours(int n) {
  std::vector<RGBQUAD> c(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const BYTE v = static_cast<BYTE>(n == 256 ? i : i * 255 / (n - 1));
    c[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  return c;
}

// Pixel of an expanded 1-bit row: true when black.
bool IsBlack(const uint8_t* row, int x) {
  // The leftmost pixel sits in the highest bit and a set bit is white, hence the negation. Pixel
  // 10 is tested in byte 1 with mask 0x80 >> 2 = 0x20.
  return !(row[x >> 3] & (0x80 >> (x & 7)));
}

class RasterTest : public ::testing::Test {
 protected:
  // With 128 MB the small grey and colour pages of these tests fit in memory. GoogleTest makes a
  // new fixture for each test, so a limit changed in one test does not reach the next.
  void SetUp() override { engine_.RasterSettings.MaxColorMB = 128; }
  TRasterEngine engine_;
};

}  // namespace

// --- The memory test --------------------------------------------------------

TEST(FitsInMemoryTest, LimitIsComputedIn64Bits) {
  // One limit check: the limit in MB, the pack option, the depth, then the expanded image size and
  // the file size, both in bytes.
  struct Case {
    int32_t max_mb;
    bool pack8;
    int32_t bits;
    int64_t image;
    int64_t file;
    bool fits;
  };
  // The limit is inclusive, so 128 MB passes and one byte more fails, while 0 and -1 admit no grey
  // or colour image. A limit of 2048 MB is 2^31 bytes, one more than a signed 32-bit value can
  // hold. With packing on, an 8-bit image of 300 MB passes when its file has 100 MB and fails when
  // it has 200 MB.
  const Case cases[] = {
      {-1, false, 1, 20000 * kMB, 0, true},  // bilevel always fits
      {-1, false, 8, 1, 1, false},           // not set: every grey image goes to a file
      {0, false, 24, 1, 0, false},
      {128, false, 8, 128 * kMB, 0, true},
      {128, false, 8, 128 * kMB + 1, 0, false},
      {2048, false, 24, 2047 * kMB, 0, true},  // a 32-bit shift would wrap here
      {2048, false, 24, 2048 * kMB, 0, true},
      {2048, false, 24, 2048 * kMB + 1, 0, false},
      {4096, false, 8, 3 * 1024 * kMB, 0, true},
      {2147483647 / 1024, false, 24, int64_t{60} * 1024 * kMB, 0, true},
      {128, true, 8, 300 * kMB, 100 * kMB, true},  // packed 8-bit rows: the file size counts
      {128, true, 8, 300 * kMB, 200 * kMB, false},
      {128, true, 24, 300 * kMB, 100 * kMB, false},  // only 8-bit rows are packed
  };
  for (const Case& c : cases) {
    // A fresh engine per case keeps LastImageSize from being left over from the case before.
    TRasterEngine engine;
    engine.RasterSettings.MaxColorMB = c.max_mb;
    engine.RasterSettings.Pack8BitRows = c.pack8;
    EXPECT_EQ(FitsInMemory(engine, c.bits, c.image, c.file), c.fits)
        << "limit " << c.max_mb << " MB, " << c.bits << " bits, image " << c.image;
    // The image size is recorded whatever the answer, also where the file size decided it.
    EXPECT_EQ(engine.LastImageSize, c.image);
  }
}

// --- Blank rasters ----------------------------------------------------------

TEST_F(RasterTest, BlankRasterOfFourBitsIsEightBits) {
  // Four bits are accepted as a request but stored as one byte per pixel. Rows are padded to a
  // multiple of 4 bytes, so 30 pixels take 32.
  auto r = TCRaster::CreateBlank(engine_, 30, 20, 4, 200, 7);
  ASSERT_EQ(r->FStatus, 2);
  EXPECT_EQ(r->GetBitCount(), 8);
  EXPECT_EQ(r->GetDpi(), 200);
  EXPECT_EQ(r->Count(), 20);
  EXPECT_EQ(r->GetRowBytes(), 32);
  EXPECT_EQ(r->GetFileName(), "unbenannt");
  const uint8_t* row = r->GetRowData(19);
  for (int x = 0; x < 30; ++x) ASSERT_EQ(row[x], 7);
  // FBounds is inclusive: 30 columns end at 29 and 20 rows at 19.
  EXPECT_EQ(r->FBounds.right, 29);
  EXPECT_EQ(r->FBounds.bottom, 19);
}

// With -1 even a 100 x 100 grey page is refused, while a bilevel page of 10000 x 14000 is
// accepted. The same limit applies to a raster made from a region of another one.
TEST_F(RasterTest, BlankRasterBeyondTheLimitIsRefusedButBilevelFits) {
  engine_.RasterSettings.MaxColorMB = -1;
  EXPECT_EQ(TCRaster::CreateBlank(engine_, 100, 100, 8, 300, 255)->FStatus, kRasterColourTooLarge);
  EXPECT_EQ(TCRaster::CreateBlank(engine_, 100, 100, 24, 300, 255)->FStatus, kRasterColourTooLarge);
  // The source has to exist before the limit drops again. The refusal of the region then comes
  // from its own creation and not from a source without rows.
  engine_.RasterSettings.MaxColorMB = 1;
  auto grey = TCRaster::CreateBlank(engine_, 100, 100, 8, 300, 255);
  engine_.RasterSettings.MaxColorMB = -1;
  auto region = TCRaster::CreateFromRegion(*grey, TRect{0, 0, 9, 9}, true);
  EXPECT_EQ(region->FStatus, kRasterColourTooLarge);
  EXPECT_EQ(region->Count(), 0);
  auto r = TCRaster::CreateBlank(engine_, 10000, 14000, 1, 400, 255);
  ASSERT_EQ(r->FStatus, 2);
  // Run-coded white rows keep the page small.
  EXPECT_LT(r->GetStoredSize(), int64_t{14000} * 64);
}

TEST_F(RasterTest, BlankRasterRefusesShapesItCannotHold) {
  struct Case {
    int32_t w, h, bits, status;
  };
  // Width and height have separate codes, so a caller can tell which side was too long. Depths of
  // 2 and 16 bits are refused, unlike 4 bits, which is raised to 8.
  const Case cases[] = {
      {0, 10, 1, kRasterRectTooSmall},       {10, -1, 1, kRasterRectTooSmall},
      {128001, 1, 1, kRasterWidthTooLarge},  {1, 128001, 1, kRasterHeightTooLarge},
      {10, 10, 16, kRasterCannotLoadColour}, {10, 10, 2, kRasterCannotLoadColour},
  };
  for (const Case& c : cases) {
    auto r = TCRaster::CreateBlank(engine_, c.w, c.h, c.bits, 300, 255);
    EXPECT_EQ(r->FStatus, c.status) << c.w << "x" << c.h << "x" << c.bits;
    EXPECT_EQ(r->Count(), 0);
  }
}

TEST_F(RasterTest, GreyPaletteAndPaletteQueries) {
  // The page is filled with 0 but its background index is 255: the background is taken from the
  // palette's white and not from the fill value.
  auto grey = TCRaster::CreateBlank(engine_, 4, 4, 8, 0, 0, true);
  EXPECT_TRUE(grey->IsGrey8());
  EXPECT_TRUE(grey->IsGreyPalette());
  EXPECT_TRUE(grey->IsMultiBit());
  EXPECT_EQ(grey->GetBackgroundIndex(), 255);
  // An index past the end gives the last entry. Wrapping would turn 300 into 44, a different grey
  // on this ramp, and the comparison would fail.
  EXPECT_EQ(grey->GetPaletteEntry(300), grey->GetPaletteEntry(255));

  // Grey entries in descending order: grey, but not the identity ramp.
  for (int i = 0; i < 256; ++i) {
    const BYTE v = static_cast<BYTE>(255 - i);
    // GetPalette hands out the raster's own entries, so writing here changes what the two queries
    // below see.
    grey->GetPalette()[i] = RGBQUAD{v, v, v, 0};
  }
  EXPECT_FALSE(grey->IsGrey8());
  EXPECT_TRUE(grey->IsGreyPalette());

  auto colour = TCRaster::CreateBlank(engine_, 4, 4, 8, 0, 0);  // colour cube
  EXPECT_FALSE(colour->IsGreyPalette());
  auto rgb = TCRaster::CreateBlank(engine_, 4, 4, 24, 0, 0);
  EXPECT_EQ(rgb->GetBackgroundIndex(), 255);
  auto mono = TCRaster::CreateBlank(engine_, 4, 4, 1, 0, 255);
  EXPECT_FALSE(mono->IsMultiBit());
  EXPECT_EQ(mono->GetBackgroundIndex(), 1);  // white of the black/white palette
}

// --- Rows ---------------------------------------------------------------------

TEST_F(RasterTest, RowsAreStoredByDepthAndPackOption) {
  struct Case {
    int32_t bits;
    bool pack8;
    int32_t code;
  };
  // Bilevel rows are run-coded with or without the pack option, 8-bit rows follow the option, and
  // 24-bit rows stay raw even when it is on.
  const Case cases[] = {
      {1, false, kCompBitRuns}, {1, true, kCompBitRuns}, {8, false, kCompNone},
      {8, true, kCompPackBits}, {24, true, kCompNone},
  };
  for (const Case& c : cases) {
    engine_.RasterSettings.Pack8BitRows = c.pack8;
    auto r = TCRaster::CreateBlank(engine_, 50, 3, c.bits, 300, 255);
    ASSERT_EQ(r->FStatus, 2);
    EXPECT_EQ(r->GetRowCompression(1), c.code) << c.bits << " bits, pack " << c.pack8;
    // Every way of storing gives the same pixels back.
    std::fill(r->FRowBuffer.begin(), r->FRowBuffer.end(), 0);
    // The multiples of 7 wrap in a byte and give a row without long runs, so the coders cannot
    // pass on uniform data alone.
    for (int i = 0; i < r->GetRowBytes(); ++i)
      r->FRowBuffer[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
    // The expected bytes are copied out first, because StoreRow and LoadRow both work on
    // FRowBuffer and the buffer is overwritten below.
    std::vector<uint8_t> want(r->FRowBuffer.begin(), r->FRowBuffer.begin() + r->GetRowBytes());
    r->StoreRow(1);
    // A pattern foreign to the row makes a LoadRow that reports success without writing anything
    // show up in the comparison.
    std::fill(r->FRowBuffer.begin(), r->FRowBuffer.end(), 0xAA);
    ASSERT_TRUE(r->LoadRow(1));
    // Bytes that carry the 50 pixels: 50 bits need 7 bytes, 8-bit pixels 50 and 24-bit pixels 150.
    // What follows up to GetRowBytes is padding and is not compared.
    const int used = c.bits == 1 ? 7 : (c.bits == 8 ? 50 : 150);
    EXPECT_TRUE(std::equal(want.begin(), want.begin() + used, r->FRowBuffer.begin()));
  }
}

// For a raw row GetRowData returns a pointer into the row itself. A coded row is expanded into the
// shared FRowBuffer instead, so that pointer shows the row only until the buffer is used again.
TEST_F(RasterTest, RawRowsAreReturnedWithoutCopying) {
  auto r = TCRaster::CreateBlank(engine_, 10, 2, 24, 300, 255);
  uint8_t* direct = r->GetRowData(0);
  EXPECT_NE(direct, r->FRowBuffer.data());
  EXPECT_EQ(direct, r->GetRow(0)->Data.get());
  auto mono = TCRaster::CreateBlank(engine_, 10, 2, 1, 300, 255);
  EXPECT_EQ(mono->GetRowData(0), mono->FRowBuffer.data());
}

// Indexes outside the page give the nearest row: -5 gives row 0, and 8 on a page of 5 rows gives
// row 4. A raster without rows has nothing to clamp to and returns null, which callers must check.
TEST_F(RasterTest, GetRowClampsTheIndex) {
  auto r = TCRaster::CreateBlank(engine_, 8, 5, 1, 0, 255);
  EXPECT_EQ(r->GetRow(-5), r->FRows[0].get());
  EXPECT_EQ(r->GetRow(5 + 3), r->FRows[4].get());
  EXPECT_EQ(r->GetRow(2), r->FRows[2].get());
  auto empty = TCRaster::CreateBlank(engine_, 0, 0, 1, 0, 255);
  EXPECT_EQ(empty->GetRow(0), nullptr);
}

TEST_F(RasterTest, FlipRowsKeepsRowNumbersWithTheirPositions) {
  auto r = TCRaster::CreateBlank(engine_, 8, 5, 8, 0, 0, true);
  for (int y = 0; y < 5; ++y) {
    // Each row is marked with its own number, so after the flip its value tells where it came
    // from.
    std::fill_n(r->FRowBuffer.begin(), 8, static_cast<uint8_t>(y));
    r->StoreRow(y);
  }
  r->FlipRows();
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(r->GetRowData(y)[0], 4 - y);
    // The rows change places but are renumbered, so RowIndex still equals the position in FRows.
    // Row 0 holds the pixels of old row 4 and the number 0.
    EXPECT_EQ(r->FRows[static_cast<size_t>(y)]->RowIndex, y);
  }
}

// --- Counts and measures -----------------------------------------------------

TEST_F(RasterTest, BlackPercentRoundsHalvesToEven) {
  // On a page of 400 pixels each black one is worth 0.25 percent. Six give 1.5 and ten give 2.5,
  // and both round to 2, which separates half-to-even from ordinary rounding.
  struct Case {
    int black;  // pixels of a 20 x 20 page
    int percent;
  };
  // 0.25 -> 0, 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 100
  const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {6, 2}, {10, 2}, {400, 100}};
  for (const Case& c : cases) {
    auto r = TCRaster::CreateBlank(engine_, 20, 20, 1, 300, 255);
    for (int i = 0; i < c.black; ++i) {
      // The row is loaded before a bit is cleared, so the pixels blackened in earlier passes
      // survive. With 400 black pixels each row goes through this 20 times.
      r->LoadRow(i / 20);
      SetBitSpan(r->FRowBuffer.data(), i % 20, i % 20, 0);
      r->StoreRow(i / 20);
    }
    EXPECT_EQ(r->CountBlackPixels(), c.black);
    EXPECT_EQ(r->BlackPercent(), c.percent) << c.black << " black pixels";
  }
}

// In a grey page black means exactly value 0. The 1 written at column 3 is nearly black and is not
// counted, which leaves columns 0 and 6.
TEST_F(RasterTest, CountBlackPixelsOfGreyCountsValueZero) {
  auto r = TCRaster::CreateBlank(engine_, 7, 3, 8, 0, 255, true);
  std::fill_n(r->FRowBuffer.begin(), 7, 255);
  r->FRowBuffer[0] = 0;
  r->FRowBuffer[6] = 0;
  r->FRowBuffer[3] = 1;
  r->StoreRow(2);
  EXPECT_EQ(r->CountBlackPixels(), 2);
  // Padding bytes past the width never count.
  auto mono = TCRaster::CreateBlank(engine_, 3, 2, 1, 0, 0);
  EXPECT_EQ(mono->CountBlackPixels(), 6);
}

// The flag sets a lower bound of 0.0625 square metres, and the second argument stands in for a
// missing resolution. Without either, a page of 0 dpi has area 0. At 100 dpi, 1000 pixels are 10
// inches or 0.254 m.
TEST_F(RasterTest, AreaSquareMetres) {
  auto none = TCRaster::CreateBlank(engine_, 1000, 1000, 1, 0, 255);
  EXPECT_DOUBLE_EQ(none->AreaSquareMetres(true, 0), 0.0625);
  EXPECT_DOUBLE_EQ(none->AreaSquareMetres(false, 0), 0.0);
  EXPECT_NEAR(none->AreaSquareMetres(false, 100), 0.254 * 0.254, 1e-12);
  auto a4 = TCRaster::CreateBlank(engine_, 2480, 3508, 1, 300, 255);
  // 2480 and 3508 pixels at 300 dpi are about 0.20997 m and 0.29701 m, together 0.06236 square
  // metres. That is just below the bound, so the flag raises it to 0.0625.
  EXPECT_NEAR(a4->AreaSquareMetres(false, 0), 0.0624, 0.0001);
  EXPECT_LT(a4->AreaSquareMetres(false, 0), 0.0625);
  EXPECT_DOUBLE_EQ(a4->AreaSquareMetres(true, 0), 0.0625);
}

// --- Square pixels -------------------------------------------------------------

TEST_F(RasterTest, SquarePixelsSkipsAMissingResolutionAndPcx) {
  // One raster serves all the cases, because each of them must leave it unchanged.
  auto r = TCRaster::CreateBlank(engine_, 10, 10, 1, 0, 255);
  struct Case {
    int x, y;
    uint16_t format;
    int32_t result;
  };
  const Case cases[] = {
      {300, 0, kSignatureTiff, 1},  // would divide by zero
      {0, 150, kSignatureTiff, 1},
      {300, 300, kSignatureTiff, 1},
      {300, 150, kSignaturePcx, 1},  // PCX keeps its resolutions
  };
  for (const Case& c : cases) {
    r->FInfo->FXDpi = c.x;
    r->FInfo->FYDpi = c.y;
    r->FInfo->FFormatWord = c.format;
    // The result is 1 although nothing is resampled, so a skipped page counts as success. The
    // unchanged height and FXDpi show that it was skipped.
    EXPECT_EQ(r->MakeSquarePixels(), c.result) << c.x << " x " << c.y;
    EXPECT_EQ(r->GetHeight(), 10);
    EXPECT_EQ(r->FInfo->FXDpi, c.x);
  }
}

// --- Part raster -------------------------------------------------------------

TEST_F(RasterTest, PartRasterIsOwnedAndPlaced) {
  auto r = TCRaster::CreateBlank(engine_, 100, 100, 8, 0, 255);
  auto part = TCRaster::CreateBlank(engine_, 10, 20, 8, 0, 255, true);
  // The raster takes over ownership, and the local pointer is empty from here on. The part is
  // reached through FPartRaster until it is freed or replaced.
  r->SetPartRaster(std::move(part), 5, 7);
  ASSERT_NE(r->FPartRaster, nullptr);
  EXPECT_EQ(r->FPartRect.left, 5);
  EXPECT_EQ(r->FPartRect.top, 7);
  // The rectangle is inclusive: 5 + 10 - 1 = 14 and 7 + 20 - 1 = 26.
  EXPECT_EQ(r->FPartRect.right, 14);
  EXPECT_EQ(r->FPartRect.bottom, 26);
  // A true-colour screen keeps the part's own colours.
  EXPECT_TRUE(r->FPartRaster->IsGrey8());
  r->FreePartRaster();
  EXPECT_EQ(r->FPartRaster, nullptr);
  // Freeing also resets the rectangle, so the old position and size do not outlive the part.
  EXPECT_EQ(r->FPartRect.right, 1);
}

TEST_F(RasterTest, PartRasterTakesThePaletteOnAPaletteScreen) {
  // Reports a screen of 8 bits per pixel. Such a screen has one palette for everything shown, so a
  // part with colours of its own cannot be drawn beside the page.
  struct PaletteHost : IRasterHost {
    int ScreenBitsPerPixel() override { return 8; }
  } host;
  engine_.SetHost(&host);
  auto r = TCRaster::CreateBlank(engine_, 100, 100, 8, 0, 255);  // colour cube
  r->SetPartRaster(TCRaster::CreateBlank(engine_, 10, 10, 8, 0, 255, true), 0, 0);
  EXPECT_FALSE(r->FPartRaster->IsGrey8());
  // 1024 bytes are the 256 entries of 4 bytes each. The grey part has taken over the page's colour
  // cube entry by entry.
  EXPECT_EQ(std::memcmp(r->FPartRaster->GetPalette(), r->GetPalette(), 1024), 0);
  // The host is a local object and dies before the fixture's engine, so it is detached while it
  // still exists.
  engine_.SetHost(nullptr);
}

// --- Bit helpers -------------------------------------------------------------

TEST(BitSpanTest, SetsAndClearsColumns) {
  struct Case {
    int x0, x1;
    uint8_t value;
    std::vector<uint8_t> start, want;
  };
  // Both ends belong to the span. For 6..9 the last two bits of byte 0 are cleared, giving 0xFC,
  // and the first two of byte 1, giving 0x3F. For 2..21 the middle byte is written whole, and a
  // span whose end lies before its start changes nothing.
  const Case cases[] = {
      {0, 7, 0, {0xFF, 0xFF}, {0x00, 0xFF}},
      {3, 3, 0, {0xFF}, {0xEF}},
      {6, 9, 0, {0xFF, 0xFF}, {0xFC, 0x3F}},
      {2, 21, 0, {0xFF, 0xFF, 0xFF}, {0xC0, 0x00, 0x03}},
      {2, 21, 255, {0x00, 0x00, 0x00}, {0x3F, 0xFF, 0xFC}},
      {5, 4, 0, {0xFF}, {0xFF}},  // empty span
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> row = c.start;
    SetBitSpan(row.data(), c.x0, c.x1, c.value);
    EXPECT_EQ(row, c.want) << c.x0 << ".." << c.x1;
  }
}

TEST(BitSpanTest, MonoRowFromTableClearsTableHits) {
  // The source byte is the index into the table, and a nonzero entry makes that pixel black.
  // Values 3 and 200 are hits.
  uint8_t table[256] = {};
  table[3] = 1;
  table[200] = 1;
  const uint8_t source[10] = {3, 0, 200, 5, 5, 5, 5, 5, 5, 3};
  uint8_t target[2] = {0xFF, 0xFF};
  EXPECT_EQ(MonoRowFromTable(target, source, 10, table), 10);
  // Clearing 0x80 and 0x20 from 0xFF leaves 0x5F. In the second byte pixel 9 clears 0x40 and
  // leaves 0xBF, and the unused bits after the tenth pixel stay set.
  EXPECT_EQ(target[0], 0x5F);  // pixels 0 and 2
  EXPECT_EQ(target[1], 0xBF);  // pixel 9
}

// --- Paste mode ----------------------------------------------------------------

TEST(PasteModeTest, LivesInTheEngineAndStartsWithWhiteness) {
  // PasteMode returns a reference into the engine it is given, so assigning to the call changes
  // the mode. The second engine shows that the value is not shared by the program.
  TRasterEngine a, b;
  EXPECT_EQ(PasteMode(a), kPasteWhiteness);
  PasteMode(a) = kPasteSrcAnd;
  EXPECT_EQ(PasteMode(a), kPasteSrcAnd);
  EXPECT_EQ(PasteMode(b), kPasteWhiteness);
}

// --- DIBs ----------------------------------------------------------------------

TEST_F(RasterTest, BottomUpDibReadsTopRowFirstAndTopDownIsNotFlipped) {
  // 3 x 2, 8 bits; file rows: first stored row has value 10, second 20.
  const std::vector<uint8_t> pixels = {10, 10, 10, 0, 20, 20, 20, 0};
  // A positive height means that the bottom row is stored first, so the value 20 of the second
  // stored row becomes row 0. A negative height keeps the stored order. Three pixels are padded to
  // 4 bytes, hence the zeros in the data.
  for (int sign : {1, -1}) {
    DibBlock dib{MakeDib(3, 2 * sign, 8, 0, GreyColours(256), pixels)};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2);
    EXPECT_EQ(r->GetFileName(), "unbenannt");
    EXPECT_EQ(r->GetBitCount(), 8);
    EXPECT_EQ(r->GetRowData(0)[0], sign > 0 ? 20 : 10) << "height sign " << sign;
    EXPECT_EQ(r->GetRowData(1)[2], sign > 0 ? 10 : 20);
    EXPECT_TRUE(r->IsGrey8());
  }
}

TEST_F(RasterTest, DibDepthsBecomeRasterDepths) {
  // 4-bit uncompressed: 2 pixels per byte, 4 pixels => 2 bytes + padding.
  {
    // The high half of a byte is the left pixel: 0x1F gives 1 and 15, 0x80 gives 8 and 0. The
    // indexes are widened to bytes and not replaced by their colours.
    DibBlock dib{MakeDib(4, 1, 4, 0, GreyColours(16), {0x1F, 0x80, 0, 0})};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2);
    EXPECT_EQ(r->FInfo->FCompressionCode, kCompDib4);
    EXPECT_EQ(r->GetBitCount(), 8);
    const uint8_t* row = r->GetRowData(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{1, 15, 8, 0}));
  }
  // RLE4: 4 pixels of 0x2,0x3 alternating, end of bitmap.
  {
    // The pair 4, 0x23 is a run of four pixels that takes the two halves in turn, which gives 2,
    // 3, 2, 3.
    DibBlock dib{MakeDib(4, 1, 4, 2, GreyColours(16), {4, 0x23, 0, 1})};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2);
    EXPECT_EQ(r->GetBitCount(), 8);
    const uint8_t* row = r->GetRowData(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{2, 3, 2, 3}));
  }
  // RLE8
  {
    // The pair 3, 9 is a run of three nines. Then 0, 3 announces three literal indexes, 1, 2 and
    // 4, padded to an even length. Six pixels do not fit in a row of five, so the 4 is dropped.
    DibBlock dib{MakeDib(5, 1, 8, 1, GreyColours(256), {3, 9, 0, 3, 1, 2, 4, 0, 0, 0, 1})};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2);
    const uint8_t* row = r->GetRowData(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 5), (std::vector<uint8_t>{9, 9, 9, 1, 2}));
  }
  // 32 bits: blue, green, red, unused => a 24-bit raster.
  {
    // The fourth byte of each pixel is left out and the order blue, green, red is kept.
    DibBlock dib{MakeDib(2, 1, 32, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0})};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2);
    EXPECT_EQ(r->GetBitCount(), 24);
    const uint8_t* row = r->GetRowData(0);
    EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  }
}

// Run-length rows that stop early are index 0 to their end, and the rows
// after an end of the bitmap are index 0 throughout, as the file reader
// delivers them.
TEST_F(RasterTest, RunLengthDibRowsThatStopEarlyAreIndexZero) {
  // Both codes describe the same picture: three pixels of index 7, end of line, one pixel of index
  // 5, end of bitmap. The pair 9, 9 stands after the end and must not appear in any row.
  const struct {
    const char* name;
    int bits, compression;
    std::vector<uint8_t> code;  // bottom row first
  } cases[] = {
      {"rle8", 8, 1, {3, 7, 0, 0, 1, 5, 0, 1, 9, 9}},
      {"rle4", 4, 2, {3, 0x77, 0, 0, 1, 0x50, 0, 1, 9, 9}},
  };
  // The code starts with the bottom row, so the 7s are expected last. The top row was never
  // reached by the code and is index 0.
  const std::vector<std::vector<uint8_t>> rows = {{0, 0, 0}, {5, 0, 0}, {7, 7, 7}};  // top first
  for (const auto& c : cases) {
    DibBlock dib{MakeDib(3, 3, c.bits, c.compression, GreyColours(c.bits == 8 ? 256 : 16), c.code)};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    ASSERT_EQ(r->FStatus, 2) << c.name;
    for (int y = 0; y < 3; ++y) {
      const uint8_t* row = r->GetRowData(y);
      EXPECT_EQ(std::vector<uint8_t>(row, row + 3), rows[static_cast<size_t>(y)])
          << c.name << " row " << y;
    }
  }
}

TEST_F(RasterTest, BilevelDibWithWhiteFirstColourIsInverted) {
  const std::vector<RGBQUAD> white_first = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  // Bit 0 is white in this palette, so 0x0F means four white pixels followed by four black ones.
  // In the raster a set bit is white, and the same picture reads 0xF0.
  DibBlock dib{MakeDib(8, 1, 1, 0, white_first, {0x0F, 0, 0, 0})};
  auto r = TCRaster::CreateFromDib(engine_, dib.handle);
  ASSERT_EQ(r->FStatus, 2);
  EXPECT_TRUE(r->FInfo->FInverted);
  EXPECT_EQ(r->GetRowData(0)[0], 0xF0);  // 1 = white in the raster
}

// The first 4 bytes fill row 0. The remaining 5 and 6 are only half of row 1, and such a partial
// row is not used: its first pixel is expected to be 255 and not 5.
TEST_F(RasterTest, ShortDibFillsTheRowsItHoldsAndLeavesTheRestWhite) {
  // Claims 4 rows of 4 bytes, holds one and a half (top-down).
  DibBlock dib{MakeDib(4, -4, 8, 0, GreyColours(256), {1, 2, 3, 4, 5, 6})};
  auto r = TCRaster::CreateFromDib(engine_, dib.handle);
  ASSERT_EQ(r->FStatus, 2);
  EXPECT_EQ(r->GetRowData(0)[3], 4);
  for (int y = 1; y < 4; ++y) EXPECT_EQ(r->GetRowData(y)[0], 255) << "row " << y;
}

TEST_F(RasterTest, DibErrors) {
  // Larger than the limit: a DIB cannot use a row file.
  engine_.RasterSettings.MaxColorMB = 1;
  {
    // 1024 x 1025 bytes are 1049600, which is 1024 more than the limit of 1048576.
    DibBlock dib{MakeDib(1024, 1025, 8, 0, GreyColours(256), {})};
    EXPECT_EQ(TCRaster::CreateFromDib(engine_, dib.handle)->FStatus, kRasterColourTooLarge);
  }
  engine_.RasterSettings.MaxColorMB = 128;
  // A header of another size is not read: the reset 400 x 400 with no depth.
  {
    DibBlock dib{MakeDib(4, 4, 8, 0, {}, {})};
    // The header is changed in place in the global block, and the lock is released before the
    // raster reads the same handle.
    auto* p = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib.handle));
    p->biSize = 108;
    GlobalUnlock(dib.handle);
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    EXPECT_EQ(r->GetWidth(), 400);
    EXPECT_EQ(r->FStatus, kRasterCannotLoadColour);
  }
  // Sizes from the header are checked before anything is allocated.
  {
    // One 24-bit pixel is padded to 4 bytes, so this height would ask for 8e9 bytes. The header
    // alone has to lead to the refusal.
    DibBlock dib{MakeDib(1, 2000000000, 24, 0, {}, {})};
    EXPECT_EQ(TCRaster::CreateFromDib(engine_, dib.handle)->FStatus, kRasterHeightTooLarge);
  }
  {
    DibBlock dib{MakeDib(0, 5, 8, 0, {}, {})};
    EXPECT_EQ(TCRaster::CreateFromDib(engine_, dib.handle)->FStatus, kRasterRectTooSmall);
  }
}

TEST_F(RasterTest, DibResolutionIsTheLargerOne) {
  // 300 x 600 dpi as pixels per metre.
  DibBlock dib{MakeDib(8, 1, 1, 0, GreyColours(2), {0xFF, 0, 0, 0}, 11811, 23622)};
  // 11811 pixels per metre times 0.0254 are 299.9994 dpi, so the value must be rounded, as cutting
  // it off would give 299. GetDpi is the larger value for a DIB, whereas a file takes the smaller
  // one, as the 300 x 150 dpi test below shows.
  auto r = TCRaster::CreateFromDib(engine_, dib.handle);
  EXPECT_EQ(r->FInfo->FXDpi, 300);
  EXPECT_EQ(r->FInfo->FYDpi, 600);
  EXPECT_EQ(r->GetDpi(), 600);
}

// --- Region copy -------------------------------------------------------------

namespace {

// A bilevel raster with a black square (x0..x1, y0..y1).
std::unique_ptr<TCRaster> MonoWithSquare(TRasterEngine& engine, int w, int h, int x0, int y0,
                                         int x1, int y1) {
  auto r = TCRaster::CreateBlank(engine, w, h, 1, 300, 255);
  // Both corners belong to the square, so x0 = 10, x1 = 19, y0 = 10, y1 = 14 makes 10 x 5 = 50
  // black pixels.
  for (int y = y0; y <= y1; ++y) {
    r->LoadRow(y);
    SetBitSpan(r->FRowBuffer.data(), x0, x1, 0);
    r->StoreRow(y);
  }
  return r;
}

}  // namespace

TEST_F(RasterTest, BilevelRegionCopyLeavesTheRestOfEachRowWhite) {
  auto source = MonoWithSquare(engine_, 40, 40, 0, 0, 39, 39);  // all black
  auto target = MonoWithSquare(engine_, 64, 30, 0, 0, 63, 29);  // all black
  // The arguments are target column and row, width and height, then the source with its own column
  // and row. Ten columns land on 27..36 of rows 10..19.
  ASSERT_EQ(target->CopyRegionFrom(27, 10, 10, 10, *source, 3, 5, false, nullptr, nullptr), 1);
  for (int y = 0; y < 30; ++y) {
    ASSERT_TRUE(target->LoadRow(y));
    for (int x = 0; x < 64; ++x) {
      // In the rows touched by the copy, black pixels outside the copied columns turn white. Rows
      // that are not touched keep their black, so a caller cannot use this to merge two bilevel
      // pictures.
      const bool written_row = y >= 10 && y < 20;
      const bool want_black = !written_row || (x >= 27 && x < 37);
      ASSERT_EQ(IsBlack(target->FRowBuffer.data(), x), want_black) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, RegionRasterCopiesAndClampsTheRectangle) {
  auto source = MonoWithSquare(engine_, 50, 40, 10, 10, 19, 14);
  // Normalised and limited to the source: columns 5..49, rows 8..39.
  auto region = TCRaster::CreateFromRegion(*source, TRect{70, 8, 5, 100}, true);
  ASSERT_EQ(region->FStatus, 2);
  // Left and right are swapped to 5..70 and cut to 5..49, which makes 45 columns. Rows 8..100 are
  // cut to 8..39, which makes 32.
  EXPECT_EQ(region->GetWidth(), 45);
  EXPECT_EQ(region->GetHeight(), 32);
  EXPECT_EQ(region->GetDpi(), 300);
  EXPECT_EQ(region->CountBlackPixels(), 50);
  // Row 2 of the region is row 10 of the source, the first one of the square. Its columns 10..19
  // move left by 5 to 5..14, and the pixels on either side must be white.
  ASSERT_TRUE(region->LoadRow(2));
  EXPECT_TRUE(IsBlack(region->FRowBuffer.data(), 5));
  EXPECT_FALSE(IsBlack(region->FRowBuffer.data(), 4));
  EXPECT_TRUE(IsBlack(region->FRowBuffer.data(), 14));
  EXPECT_FALSE(IsBlack(region->FRowBuffer.data(), 15));
}

TEST_F(RasterTest, RegionCopyOfGreyAndColourRows) {
  for (int bits : {8, 24}) {
    auto source = TCRaster::CreateBlank(engine_, 6, 4, bits, 0, 0, bits == 8);
    const int bpp = bits / 8;
    for (int y = 0; y < 4; ++y) {
      // Row number and byte position are both part of the value, so a shift in either direction is
      // noticed. The largest value is 3 * 40 + 17 = 137, so none wraps.
      for (int i = 0; i < 6 * bpp; ++i)
        source->FRowBuffer[static_cast<size_t>(i)] = static_cast<uint8_t>(y * 40 + i);
      source->StoreRow(y);
    }
    auto region = TCRaster::CreateFromRegion(*source, TRect{2, 1, 4, 2}, true);
    ASSERT_EQ(region->FStatus, 2);
    ASSERT_EQ(region->GetWidth(), 3);
    for (int y = 0; y < 2; ++y) {
      const uint8_t* row = region->GetRowData(y);
      // The region starts at column 2 and row 1, so its byte i comes from source byte 2 * bpp + i
      // of the next row.
      for (int i = 0; i < 3 * bpp; ++i)
        ASSERT_EQ(row[i], (y + 1) * 40 + 2 * bpp + i) << bits << " bits, row " << y;
    }
  }
}

TEST_F(RasterTest, AndPastingOfColourRows) {
  auto part = TCRaster::CreateBlank(engine_, 2, 1, 24, 0, 0);
  const uint8_t pixels[6] = {10, 20, 30, 200, 100, 50};
  std::memcpy(part->FRowBuffer.data(), pixels, 6);
  part->StoreRow(0);
  PasteMode(engine_) = kPasteSrcAnd;
  // AND with a ground of 255 gives the part's own bytes, and with a ground of 0 it stays 0. Trying
  // both tells an AND from a plain copy.
  for (uint8_t ground : {uint8_t{255}, uint8_t{0}}) {
    auto target = TCRaster::CreateBlank(engine_, 4, 1, 24, 0, ground);
    target->CopyRegionFrom(1, 0, 2, 1, *part, 0, 0, false, nullptr, nullptr);
    const uint8_t* row = target->GetRowData(0);
    // The part starts at pixel 1, which is byte 3 of a 24-bit row.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(row[3 + i], ground ? pixels[i] : 0);
    EXPECT_EQ(row[0], ground);  // outside the part the raster stays
  }
  PasteMode(engine_) = kPasteWhiteness;
}

// A copy between different depths and a copy from a raster without rows both return 1 and change
// nothing. The return value therefore does not prove that pixels were moved, and the old value 77
// is checked instead.
TEST_F(RasterTest, RegionCopyNeedsEqualDepths) {
  auto mono = MonoWithSquare(engine_, 16, 4, 0, 0, 15, 3);
  auto grey = TCRaster::CreateBlank(engine_, 16, 4, 8, 0, 77, true);
  EXPECT_EQ(grey->CopyRegionFrom(0, 0, 16, 4, *mono, 0, 0, false, nullptr, nullptr), 1);
  EXPECT_EQ(grey->GetRowData(2)[5], 77);
  // A source that was refused has no rows to give.
  engine_.RasterSettings.MaxColorMB = -1;
  auto refused = TCRaster::CreateBlank(engine_, 16, 4, 8, 0, 0);
  ASSERT_EQ(refused->FStatus, kRasterColourTooLarge);
  EXPECT_EQ(grey->CopyRegionFrom(0, 0, 16, 4, *refused, 0, 0, false, nullptr, nullptr), 1);
  EXPECT_EQ(grey->GetRowData(2)[5], 77);
}

TEST_F(RasterTest, RegionCopyIntoAFileWritesBottomRowFirst) {
  test_support::CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  auto source = TCRaster::CreateBlank(engine_, 4, 3, 8, 0, 0, true);
  for (int y = 0; y < 3; ++y) {
    std::fill_n(source->FRowBuffer.begin(), 4, static_cast<uint8_t>(y + 1));
    source->StoreRow(y);
  }
  // Makes a raster with the region's size and depth without copying pixels, so what reaches the
  // file comes from the copy below.
  auto region = TCRaster::CreateForRegion(*source, TRect{0, 0, 3, 2});
  const std::string name = dir.File("rows.bin");
  {
    CSafeFileWriter file;
    ASSERT_TRUE(file.Open(name));
    // Rows collect in the writer's buffer, so Flush has to come before Commit. The block ends
    // before the file is read back.
    TWriteFileBuf writer(name);
    ASSERT_EQ(region->CopyRegionFrom(0, 0, 4, 3, *source, 0, 0, false, &file, &writer), 1);
    ASSERT_EQ(writer.Flush(file), 1);
    ASSERT_TRUE(file.Commit());
  }
  const auto bytes = test_support::ReadBinaryFile(name);
  // Three rows of 4 bytes make 12. The first four hold 3, the value of the bottom source row.
  ASSERT_EQ(bytes.size(), 12u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[8], 1);
}

// --- Loading files -------------------------------------------------------------

namespace {

// A one-page TIFF of the rows given by pixel(x, y) (grey byte, or for 1 bit
// 0 = black), written by libtiff.
template <class Pixel>
bool WriteTiff(const std::string& name, int w, int h, int bits, int compression, float x_dpi,
               float y_dpi, Pixel pixel) {
  TIFF* tif = TIFFOpen(name.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // With this photometric a set bit is black, which is why the loop below sets a bit where pixel
  // returns 0. For grey, 0 is black and the bytes go in as they are.
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  // A bilevel page is written as a single strip and a grey one in strips of 16 rows, so the reader
  // also has to cross strip borders.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bits == 1 ? h : 16);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, x_dpi);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, y_dpi);
  std::vector<uint8_t> row(static_cast<size_t>(bits == 1 ? (w + 7) / 8 : w));
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    // The row buffer is reused and bits are only ever set in it, so it must be cleared for each
    // row.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      if (bits == 1) {
        if (pixel(x, y) == 0)
          row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      } else {
        row[static_cast<size_t>(x)] = static_cast<uint8_t>(pixel(x, y));
      }
    }
    // A failed row ends the loop, but the file is still closed below and the caller gets false.
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

// The value depends on both coordinates, so rows that are swapped or shifted do not match. It
// wraps at 256: pixel 59, 49 gives 422 - 256 = 166.
int GreyPattern(int x, int y) {
  return (x * 3 + y * 5) & 0xFF;
}

class RasterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    ASSERT_TRUE(dir_.IsValid());
    engine_.RasterSettings.MaxColorMB = 128;
  }
  std::string GreyTiff(int w = 60, int h = 50) {
    const std::string name = dir_.File("grey.tif");
    // EXPECT is used because the function returns a string, and the ASSERT macros work only in
    // functions that return void.
    EXPECT_TRUE(WriteTiff(name, w, h, 8, COMPRESSION_LZW, 200, 200, GreyPattern));
    return name;
  }
  // A failed ASSERT leaves this helper and not the calling test, which goes on after it.
  static void ExpectGreyPattern(TCRaster& r) {
    for (int y = 0; y < r.GetHeight(); ++y) {
      const uint8_t* row = r.GetRowData(y);
      for (int x = 0; x < r.GetWidth(); ++x) ASSERT_EQ(row[x], GreyPattern(x, y)) << x << "," << y;
    }
  }
  test_support::CTempFolder dir_;
  TRasterEngine engine_;
};

}  // namespace

TEST_F(RasterFileTest, GreyScanGoesToARowFileThatDisappearsWithTheRaster) {
  // Without a limit set no grey image fits in memory, so ReadImage has to put the rows into a
  // temporary file.
  engine_.RasterSettings.MaxColorMB = -1;
  const std::string name = GreyTiff();
  std::string temp;
  {
    auto r = TCRaster::CreateFromFile(engine_, name);
    // Creation leaves the rows unread. ReadImage then moves the status to 3 and gives the row file
    // its name.
    ASSERT_EQ(r->FStatus, 1);
    EXPECT_TRUE(r->FInfo->FRowFileAllowed);
    ASSERT_EQ(r->ReadImage(), 1);
    ASSERT_EQ(r->FStatus, 3);
    temp = r->GetTempFileName();
    EXPECT_EQ(std::filesystem::path(temp).filename().string().rfind("zev", 0), 0u) << temp;
    EXPECT_TRUE(FileExists(temp));
    EXPECT_TRUE(r->FRowFileOpen);
    EXPECT_EQ(r->GetRowCompression(0), kCompPackBits);
    ExpectGreyPattern(*r);
    // Rows come through the row queue too.
    EXPECT_GE(r->FRowQueue.Limit, 3);
    // FetchRow brings a row from the file into memory, which its Storage then shows.
    ASSERT_TRUE(FetchRow(*r, 7));
    EXPECT_EQ(r->GetRow(7)->Storage, kRowInMemory);
  }
  // The raster has left its scope, and its row file is removed with it. The name was copied
  // earlier because the raster can no longer be asked.
  EXPECT_FALSE(FileExists(temp));
}

TEST_F(RasterFileTest, ImageSizeOverLimitWithSmallFileStaysInMemoryOnlyWithPackedRows) {
  // 1100 x 1000 grey: over 1 MB as an image, a few KB as an LZW file.
  const std::string name = dir_.File("flat.tif");
  ASSERT_TRUE(
      WriteTiff(name, 1100, 1000, 8, COMPRESSION_LZW, 300, 300, [](int, int) { return 128; }));
  // The image has 1100000 bytes against a limit of 1048576. With packing on, the small file size
  // is compared instead and the rows stay in memory.
  engine_.RasterSettings.MaxColorMB = 1;
  for (bool pack : {true, false}) {
    engine_.RasterSettings.Pack8BitRows = pack;
    auto r = TCRaster::CreateFromFile(engine_, name);
    ASSERT_EQ(r->ReadImage(), 1);
    EXPECT_EQ(r->FStatus, pack ? 2 : 3) << "pack " << pack;
    EXPECT_EQ(r->GetRowData(999)[1099], 128);
    // The rows are packed in both cases: by the option in memory, and in the row file even with
    // the option off.
    EXPECT_EQ(r->GetRowCompression(5), kCompPackBits);
  }
}

TEST_F(RasterFileTest, LargeBilevelPageStaysInMemoryWhateverTheLimit) {
  const std::string name = dir_.File("page.tif");
  ASSERT_TRUE(WriteTiff(name, 10000, 14000, 1, COMPRESSION_CCITTFAX4, 400, 400,
                        [](int x, int y) { return (x == y) ? 0 : 255; }));
  engine_.RasterSettings.MaxColorMB = -1;
  auto r = TCRaster::CreateFromFile(engine_, name);
  ASSERT_EQ(r->FStatus, 1);
  EXPECT_FALSE(r->FInfo->FRowFileAllowed);
  ASSERT_EQ(r->ReadImage(), 1);
  EXPECT_EQ(r->FStatus, 2);
  EXPECT_EQ(r->GetTempFileName(), "");
  EXPECT_EQ(r->GetRowCompression(100), kCompBitRuns);
  // The diagonal meets each of the 10000 columns once and ends at row 9999, so the rows below it
  // are white.
  EXPECT_EQ(r->CountBlackPixels(), 10000);
  EXPECT_TRUE(r->IsSmallFile());
}

namespace {

int InkPattern(int x, int y) {
  // The conditional applies to both tests together, so a pixel is black when either holds. At 0, 1
  // the remainder is 3 and the pixel is black, at 1, 0 it is 7 and the pixel is white.
  return (x * 7 + y * 3) % 11 < 4 || x == y ? 0 : 255;
}

// Rows of a bilevel raster as the pixels they expand to.
std::vector<std::vector<uint8_t>> BilevelRows(TCRaster& r) {
  std::vector<std::vector<uint8_t>> rows;
  // Bytes needed for the pixels without the row padding. A width of 301 needs 38, and the rows are
  // cut to that length before they are compared.
  const size_t bytes = static_cast<size_t>(r.GetWidth() + 7) / 8;
  for (int32_t y = 0; y < r.Count(); ++y) {
    std::vector<uint8_t> row(static_cast<size_t>(r.GetRowBytes()), 255);
    EXPECT_TRUE(r.LoadRowInto(y, row.data(), r.GetRowBytes()));
    row.resize(bytes);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The black runs of every row, as TRuns gives them.
std::vector<std::vector<int32_t>> BlackRuns(TCRaster& r) {
  std::vector<std::vector<int32_t>> all;
  TRuns runs(r, r.GetWidth(), 0, 0);
  for (int32_t y = 0; y < r.Count(); ++y) {
    std::vector<int32_t> row;
    int32_t x0 = 0, x1 = 0;
    // A negative x0 marks the end of the row's runs. A white row gives no runs and is kept as an
    // empty list, so the rows of two pages stay aligned.
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) row.insert(row.end(), {x0, x1});
    all.push_back(std::move(row));
  }
  return all;
}

}  // namespace

// Bilevel rows that the file holds packed stay packed while the page's rows
// fit the memory limit; beyond it, without a limit, or from a fax code
// they are coded at the load. The pixels are the same either way.
TEST_F(RasterFileTest, PackedBilevelRowsStayPackedWithinTheLimit) {
  // One file and limit with the row code expected after the load. The width of 301 is not a
  // multiple of 8, so the last byte of those rows is only partly used.
  struct Case {
    const char* Name;
    int W, H, Compression;
    int32_t LimitMB, Code;
  } cases[] = {
      {"uncompressed", 301, 40, COMPRESSION_NONE, 128, kCompNone},
      {"LZW", 301, 40, COMPRESSION_LZW, 128, kCompNone},
      {"Deflate", 301, 40, COMPRESSION_DEFLATE, 128, kCompNone},
      {"G4", 301, 40, COMPRESSION_CCITTFAX4, 128, kCompBitRuns},
      {"no limit", 301, 40, COMPRESSION_NONE, -1, kCompBitRuns},
      // 256 bytes a row: exactly 1 MB of rows, then a row more.
      {"rows of the limit", 2048, 4096, COMPRESSION_NONE, 1, kCompNone},
      {"beyond the limit", 2048, 4097, COMPRESSION_NONE, 1, kCompBitRuns},
  };
  for (const Case& c : cases) {
    const std::string name = dir_.File("page.tif");
    ASSERT_TRUE(WriteTiff(name, c.W, c.H, 1, c.Compression, 300, 300, InkPattern)) << c.Name;
    engine_.RasterSettings.MaxColorMB = c.LimitMB;
    auto r = TCRaster::CreateFromFile(engine_, name);
    ASSERT_EQ(r->ReadImage(), 1) << c.Name;
    EXPECT_EQ(r->FStatus, 2) << c.Name;
    EXPECT_EQ(r->GetRowCompression(0), c.Code) << c.Name;
    EXPECT_EQ(r->GetRowCompression(c.H - 1), c.Code) << c.Name;
    // The black pixels are counted from the pattern itself, so the expected number does not depend
    // on how the rows were stored.
    int64_t black = 0;
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) black += InkPattern(x, y) == 0;
    EXPECT_EQ(r->CountBlackPixels(), black) << c.Name;
  }
}

// Whatever reads the runs of a packed row codes it first: the runs, the
// undo steps and the stored size are those of the page coded at the load,
// and the rows nobody asked for stay packed.
TEST_F(RasterFileTest, PackedRowsAreCodedWhenTheirRunsAreRead) {
  const std::string name = dir_.File("page.tif");
  ASSERT_TRUE(WriteTiff(name, 301, 40, 1, COMPRESSION_NONE, 300, 300, InkPattern));
  auto packed = TCRaster::CreateFromFile(engine_, name);
  ASSERT_EQ(packed->ReadImage(), 1);
  // The limit is changed after the first page has been read, so that page keeps its packed rows
  // while the second is coded at the load. Both live on the same engine from here on.
  engine_.RasterSettings.MaxColorMB = -1;
  auto coded = TCRaster::CreateFromFile(engine_, name);
  ASSERT_EQ(coded->ReadImage(), 1);
  ASSERT_EQ(packed->GetRowCompression(5), kCompNone);
  ASSERT_EQ(coded->GetRowCompression(5), kCompBitRuns);
  const auto pixels = BilevelRows(*coded);
  // Expanding rows to pixels does not code them: row 6 is still packed further down, although it
  // was read here.
  EXPECT_EQ(BilevelRows(*packed), pixels);

  // One row's runs.
  TRuns runs(*packed, packed->GetWidth(), 0, 0);
  int32_t x0 = 0, x1 = 0;
  runs.FirstRun(x0, x1, 5);
  // Asking for the runs of row 5 replaced just that row's storage. Its neighbour was not touched.
  EXPECT_EQ(packed->GetRowCompression(5), kCompBitRuns);
  EXPECT_EQ(packed->GetRowCompression(6), kCompNone);
  const TCRow& mine = *packed->GetRow(5);
  const TCRow& theirs = *coded->GetRow(5);
  ASSERT_EQ(mine.Length, theirs.Length);
  // Length and bytes agree with the row coded at the load, so it does not matter later when a row
  // was coded.
  EXPECT_TRUE(std::equal(mine.Data.get(), mine.Data.get() + mine.Length, theirs.Data.get()));

  // An undo step of some rows, undone and combined.
  for (TCRaster* r : {packed.get(), coded.get()}) {
    const TRect rows{0, 10, 300, 19};
    // The undo step is saved before drawing, as it has to hold the old rows. The fill goes through
    // the row cache, which is flushed before the undo so that the drawn rows are in the raster.
    ASSERT_GT(r->SaveUndoRect(&rows, "Test"), 0);
    r->OpenRowCacheDefault();
    r->FillRect(TRect{0, 12, 150, 14}, 0);
    r->FlushRowCache();
    ASSERT_EQ(r->Undo(), 1);
    ASSERT_GT(r->SaveUndoRect(&rows, "Test"), 0);
    r->OpenRowCacheDefault();
    r->FillRect(TRect{20, 15, 40, 16}, 0);
    r->FlushRowCache();
    ASSERT_EQ(r->UndoCombine(), 1);
  }
  EXPECT_EQ(packed->GetRowCompression(10), kCompBitRuns);
  EXPECT_EQ(packed->GetRowCompression(19), kCompBitRuns);
  // The saved rectangle ends at row 19 inclusive, so row 20 is the first that no undo step has
  // read.
  EXPECT_EQ(packed->GetRowCompression(20), kCompNone);
  EXPECT_EQ(BilevelRows(*packed), BilevelRows(*coded));

  // Every row's runs, and the size of all rows.
  EXPECT_EQ(BlackRuns(*packed), BlackRuns(*coded));
  EXPECT_EQ(packed->GetStoredSize(), coded->GetStoredSize());
  for (int32_t y = 0; y < packed->Count(); ++y)
    ASSERT_EQ(packed->GetRowCompression(y), kCompBitRuns) << "row " << y;
}

TEST_F(RasterFileTest, StoppedReadLeavesStatusOneAndASecondReadWorks) {
  engine_.RasterSettings.MaxColorMB = -1;  // into a row file
  auto r = TCRaster::CreateFromFile(engine_, GreyTiff());
  int calls = 0;
  EXPECT_EQ(
      r->ReadImage([&](int32_t, int32_t, int32_t phase) { return phase == 1 && ++calls == 3; }),
      kRasterCancelled);
  EXPECT_EQ(r->FStatus, 1);
  // The name is saved now because the second read starts a new row file and gives up the first
  // one.
  const std::string first_temp = r->GetTempFileName();
  ASSERT_EQ(r->ReadImage(), 1);
  EXPECT_EQ(r->FStatus, 3);
  EXPECT_NE(r->GetTempFileName(), first_temp);
  EXPECT_FALSE(FileExists(first_temp));
  ExpectGreyPattern(*r);
}

TEST_F(RasterFileTest, BottomUpBmpReadsWithItsTopRowFirst) {
  // 2 x 2 8-bit BMP, bottom-up: file rows are bottom (value 1), then top (2).
  std::vector<uint8_t> bmp(14 + 40 + 1024 + 8, 0);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfSize = static_cast<DWORD>(bmp.size());
  fh.bfOffBits = 14 + 40 + 1024;
  std::memcpy(bmp.data(), &fh, 14);
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = 2;
  h.biHeight = 2;
  h.biPlanes = 1;
  h.biBitCount = 8;
  std::memcpy(bmp.data() + 14, &h, 40);
  const auto colours = GreyColours(256);
  std::memcpy(bmp.data() + 54, colours.data(), 1024);
  uint8_t* px = bmp.data() + 54 + 1024;
  // The second row starts at px[4] because of the padding. It is the top row of the picture and
  // must come out as row 0.
  px[0] = px[1] = 1;
  px[4] = px[5] = 2;
  const std::string name = dir_.File("up.bmp");
  ASSERT_TRUE(test_support::WriteBinaryFile(name, bmp));
  auto r = TCRaster::CreateFromFile(engine_, name);
  ASSERT_EQ(r->FStatus, 1);
  ASSERT_EQ(r->ReadImage(), 1);
  EXPECT_EQ(r->GetRowData(0)[0], 2);
  EXPECT_EQ(r->GetRowData(1)[1], 1);
  EXPECT_EQ(r->FRows[0]->RowIndex, 0);
}

TEST_F(RasterFileTest, FileErrorsStayInTheStatus) {
  auto missing = TCRaster::CreateFromFile(engine_, dir_.File("nothing.tif"));
  EXPECT_EQ(missing->FStatus, kRasterFileNotFound);
  // Reading a raster whose file could not be opened returns the same error again, so a caller may
  // check either place.
  EXPECT_EQ(missing->ReadImage(), kRasterFileNotFound);
  EXPECT_EQ(missing->Count(), 0);
  const std::string junk = dir_.File("junk.dat");
  ASSERT_TRUE(test_support::WriteBinaryFile(junk, std::vector<uint8_t>(64, 'x')));
  EXPECT_EQ(TCRaster::CreateFromFile(engine_, junk)->FStatus, kRasterUnknownFormat);
}

// A file of 300 x 150 dpi loads with square pixels of 300 dpi: every row
// twice, the columns as they were.
TEST_F(RasterFileTest, DifferentResolutionsLoadAsSquarePixels) {
  const std::string name = dir_.File("tall.tif");
  const auto pattern = [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 255; };
  ASSERT_TRUE(WriteTiff(name, 16, 10, 1, COMPRESSION_NONE, 300, 150, pattern));
  auto r = TCRaster::CreateFromFile(engine_, name);
  // A DIB takes the larger resolution here. After the load both directions are 300, and GetDpi
  // follows them.
  EXPECT_EQ(r->FInfo->FDpi, 150);  // the smaller one from a file
  ASSERT_EQ(r->ReadImage(), 1);
  EXPECT_EQ(r->GetWidth(), 16);
  ASSERT_EQ(r->GetHeight(), 20);
  EXPECT_EQ(r->FStatus, 2);
  EXPECT_EQ(r->FInfo->FXDpi, 300);
  EXPECT_EQ(r->FInfo->FYDpi, 300);
  EXPECT_EQ(r->GetDpi(), 300);
  for (int y = 0; y < 20; ++y) {
    ASSERT_TRUE(r->LoadRow(y));
    for (int x = 0; x < 16; ++x) {
      const bool white = (r->FRowBuffer[x >> 3] & (0x80u >> (x & 7))) != 0;
      // The page grows from 10 to 10 * 300 / 150 = 20 rows, and rows 2n and 2n + 1 both show file
      // row n.
      EXPECT_EQ(white ? 255 : 0, pattern(x, y / 2)) << x << ", " << y;
    }
  }
}

// A host whose clipboard is a block of bytes, and which records its boxes.
struct TClipboardHost : IRasterHost {
  std::vector<uint8_t> Dib;
  std::vector<std::string> Boxes;
  bool Accept = true;
  std::vector<uint8_t> ClipboardDib() override { return Dib; }
  // The bytes are copied, so the caller's block need not outlive the call. With Accept false the
  // old content stays and the caller is told that the clipboard refused.
  bool SetClipboardDib(const uint8_t* dib, size_t size) override {
    if (Accept) Dib.assign(dib, dib + size);
    return Accept;
  }
  void ShowMessage(TMessageKind, const std::string& text) override { Boxes.push_back(text); }
};

// A region copied onto the clipboard is a bottom-up DIB with the raster's
// header and colours; taken from the clipboard it gives the same pixels, at
// every depth. Nothing on the clipboard gives a white raster.
TEST_F(RasterTest, ClipboardRoundTripAtEveryDepth) {
  TClipboardHost host;
  engine_.SetHost(&host);
  for (int32_t bits : {1, 8, 24}) {
    auto source = TCRaster::CreateBlank(engine_, 30, 12, bits, 300, 255, bits == 8);
    for (int32_t y = 0; y < 12; ++y) {
      // The buffer is shared between rows, so it is set to white before each row gets its marks.
      std::fill(source->FRowBuffer.begin(), source->FRowBuffer.end(), 255);
      for (int32_t x = 0; x < 30; ++x)
        if ((x + 2 * y) % 7 == 0) {
          // Each depth gets marks of its own: a cleared bit, a grey of at most 29 * 8 = 232, or a
          // changed green byte with blue and red left at 255.
          if (bits == 1) source->FRowBuffer[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
          if (bits == 8) source->FRowBuffer[x] = static_cast<uint8_t>(x * 8);
          if (bits == 24) source->FRowBuffer[3 * x + 1] = static_cast<uint8_t>(y * 20);
        }
      source->StoreRow(y);
    }
    host.Dib.clear();
    auto copy = TCRaster::CreateFromRegion(*source, TRect{3, 2, 22, 10}, true, true);
    EXPECT_EQ(copy->FStatus, 2) << bits;
    // The colour table has 2 entries or 8 bytes at 1 bit, 256 entries or 1024 bytes at 8 bits, and
    // is missing at 24 bits.
    const int64_t palette = bits == 24 ? 0 : 4 << bits;
    // DIB rows are rounded up to 32 bits. For 20 pixels that makes 4, 20 and 60 bytes at 1, 8 and
    // 24 bits.
    const int64_t row_bytes = (20 * bits + 31) / 32 * 4;
    ASSERT_EQ(static_cast<int64_t>(host.Dib.size()), 40 + palette + row_bytes * 9) << bits;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, host.Dib.data(), 40);
    EXPECT_EQ(h.biWidth, 20);
    EXPECT_EQ(h.biHeight, 9);  // bottom-up
    EXPECT_EQ(h.biBitCount, bits);
    // With an empty name and the first flag set, the raster is taken from the host's clipboard.
    auto pasted = TCRaster::CreateFromFile(engine_, "", true, false, bits, 0);
    ASSERT_EQ(pasted->FStatus, 2) << bits;
    ASSERT_EQ(pasted->GetWidth(), 20);
    ASSERT_EQ(pasted->GetHeight(), 9);
    EXPECT_EQ(pasted->GetBitCount(), bits);
    for (int32_t y = 0; y < 9; ++y) {
      std::vector<uint8_t> a(static_cast<size_t>(row_bytes)), b(static_cast<size_t>(row_bytes));
      ASSERT_TRUE(pasted->LoadRowInto(y, a.data(), static_cast<int32_t>(row_bytes)));
      ASSERT_TRUE(copy->CopyRegionFrom(0, 0, 20, 9, *source, 3, 2, false, nullptr, nullptr) == 1);
      ASSERT_TRUE(copy->LoadRowInto(y, b.data(), static_cast<int32_t>(row_bytes)));
      if (bits == 1) {
        // Only the 20 pixels are compared, as the bits after them in the last bytes are padding.
        for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(IsBlack(a.data(), x), IsBlack(b.data(), x));
      } else {
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + 20 * bits / 8, b.begin()))
            << bits << " " << y;
      }
    }
  }
  // An empty clipboard is not an error: the result is a white page with status 2, and no box is
  // shown.
  host.Dib.clear();
  auto white = TCRaster::CreateFromFile(engine_, "", true, false, 1, 0);
  EXPECT_EQ(white->FStatus, 2);
  EXPECT_EQ(white->CountBlackPixels(), 0);
  EXPECT_TRUE(host.Boxes.empty());
  engine_.SetHost(nullptr);
}

// With MaxColorMB -1 every clipboard copy is refused, bilevel included, with
// the user's text in a box that shows even when messages are silent; with
// 128 an A4 page at 300 dpi is copied.
TEST_F(RasterTest, ClipboardCopyRespectsTheColourLimit) {
  TClipboardHost host;
  engine_.SetHost(&host);
  engine_.SilentMessages = true;
  auto page = TCRaster::CreateBlank(engine_, 2480, 3508, 1, 300, 255);
  engine_.RasterSettings.MaxColorMB = -1;
  // This differs from the memory check, which lets a bilevel page through at any limit. Here -1
  // refuses the copy.
  auto refused = TCRaster::CreateFromRegion(*page, page->FBounds, true, true);
  EXPECT_EQ(refused->FStatus, kRasterOutOfMemory);
  ASSERT_EQ(host.Boxes.size(), 1u);
  EXPECT_EQ(host.Boxes[0],
            "Kann Bild nicht in die Zwischenablage kopieren. Verwenden Sie den Befehl 'Kopieren in "
            "neues Fenster'.");
  EXPECT_TRUE(host.Dib.empty());
  // The box was shown although messages are silent, and the setting must be the same afterwards.
  EXPECT_TRUE(engine_.SilentMessages);
  engine_.RasterSettings.MaxColorMB = 128;
  auto copied = TCRaster::CreateFromRegion(*page, page->FBounds, true, true);
  EXPECT_EQ(copied->FStatus, 2);
  // 40 bytes of header, 8 for two colours and 3508 rows of 312 bytes: 2480 bits are 77.5 words,
  // rounded up to 78 words of 4 bytes.
  EXPECT_EQ(host.Dib.size(), 40u + 8u + 312u * 3508u);
  engine_.SetHost(nullptr);
}

TEST_F(RasterTest, RowsNeverStoredReadWhite) {
  auto r =
      TCRaster::CreateForRegion(*TCRaster::CreateBlank(engine_, 9, 3, 8, 0, 0), TRect{0, 0, 8, 2});
  ASSERT_EQ(r->FStatus, 2);
  // The buffer is filled with 3 first, so the white found below must have been written by LoadRow.
  std::fill(r->FRowBuffer.begin(), r->FRowBuffer.end(), 3);
  ASSERT_TRUE(r->LoadRow(1));
  EXPECT_EQ(r->FRowBuffer[0], 255);
  EXPECT_EQ(r->FRowBuffer[8], 255);
}

TEST_F(RasterTest, DamagedDibsNeverReadOutsideTheirBlock) {
  // Headers that claim more than the block holds, with random pixel bytes;
  // the sanitizers watch every access.
  uint32_t seed = 12345;
  auto next = [&seed] {
    // The seed is fixed and the unsigned arithmetic wraps by definition, so each run builds the
    // same 300 blocks. The lowest 8 bits are shifted out because they repeat after a short period
    // in such a generator.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  const int depths[] = {1, 4, 8, 16, 24, 32, 2, 0};
  for (int i = 0; i < 300; ++i) {
    // The width runs from -3 to 66 and the height from -35 to 34, so empty, negative and top-down
    // sizes all occur.
    const int32_t w = static_cast<int32_t>(next() % 70) - 3;
    const int32_t h = static_cast<int32_t>(next() % 70) - 35;
    const int bits = depths[next() % 8];
    const uint32_t compression = next() % 5;
    // At most 19 colours and 199 pixel bytes are supplied, often fewer than the header calls for.
    std::vector<RGBQUAD> colours(next() % 20);
    std::vector<uint8_t> pixels(next() % 200);
    for (auto& b : pixels) b = static_cast<uint8_t>(next());
    DibBlock dib{MakeDib(w, h, bits, compression, colours, pixels)};
    auto r = TCRaster::CreateFromDib(engine_, dib.handle);
    // There are two valid outcomes: a complete raster whose rows can all be read, or an error
    // status of 0 or less. A status of 1 or 3 would be wrong, as a DIB is read at once and never
    // uses a row file.
    if (r->FStatus == 2) {
      EXPECT_EQ(r->Count(), r->GetHeight());
      for (int y = 0; y < r->Count(); ++y) r->GetRowData(y);
    } else {
      EXPECT_LE(r->FStatus, 0);
    }
  }
}
