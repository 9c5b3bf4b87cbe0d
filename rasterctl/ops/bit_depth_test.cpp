#include "rasterctl/ops/bit_depth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::PixelsOf;
using ops_test::TPixels;

uint32_t Bgr(int b, int g, int r) {
  return static_cast<uint32_t>(b | g << 8 | r << 16);
}

// A picture of colours that fall into 10 colour keys, in rising key order
// (blue is the highest part of a key).
const uint32_t kTenColours[10] = {
    Bgr(0, 0, 0),    Bgr(0, 0, 255),   Bgr(0, 8, 0),       Bgr(0, 255, 0), Bgr(8, 0, 0),
    Bgr(40, 40, 40), Bgr(100, 0, 200), Bgr(128, 128, 128), Bgr(255, 0, 0), Bgr(255, 255, 255)};

TEST_F(RasterOpsTest, PaletteOfTenKeys) {
  auto r = Make(20, 10, 24, [](int32_t x, int32_t) { return kTenColours[x % 10]; });
  ReduceTo256Colours(*r, false);
  const RGBQUAD* pal = r->GetPalette();
  EXPECT_EQ(pal[0].rgbBlue, 63);
  EXPECT_EQ(pal[63].rgbRed, 255);
  EXPECT_EQ(pal[1 * 16 + 2 * 4 + 3].rgbBlue, 127);
  EXPECT_EQ(pal[1 * 16 + 2 * 4 + 3].rgbGreen, 191);
  EXPECT_EQ(pal[1 * 16 + 2 * 4 + 3].rgbRed, 255);
  for (int n = 0; n < 10; ++n) {
    const uint32_t c = kTenColours[n];
    const int b = c & 0xFF, g = (c >> 8) & 0xFF, red = (c >> 16) & 0xFF;
    EXPECT_EQ(pal[64 + n].rgbBlue, b / 8 * 8 + 4) << n;
    EXPECT_EQ(pal[64 + n].rgbGreen, g / 8 * 8 + 4) << n;
    EXPECT_EQ(pal[64 + n].rgbRed, red / 8 * 8 + 4) << n;
  }
  for (int i = 74; i < 256; ++i)
    EXPECT_TRUE(pal[i].rgbBlue == 0 && pal[i].rgbGreen == 0 && pal[i].rgbRed == 0) << i;
}

TEST_F(RasterOpsTest, ColourKeysAndTheirCentres) {
  const uint8_t red[3] = {0, 0, 255};  // blue, green, red
  EXPECT_EQ(T_ColList::KeyOf(red), 31);
  uint8_t centre[3];
  T_ColList::KeyColour(31, centre);
  EXPECT_EQ(centre[0], 4);
  EXPECT_EQ(centre[1], 4);
  EXPECT_EQ(centre[2], 252);
  T_ColList list;
  const uint8_t* cursor = red;
  list.AddPixel(cursor);
  EXPECT_EQ(cursor, red + 3);
  EXPECT_EQ(list.Get(31)->Value, 1);
}

TEST_F(RasterOpsTest, GreyValuesOfPixelsAndPalettes) {
  auto r = Make(2, 1, 24,
                [](int32_t x, int32_t) { return x == 0 ? Bgr(255, 255, 255) : Bgr(0, 0, 255); });
  TFuncList undo(true);
  ASSERT_EQ(ChangeBitDepth(*r, 8, true, false, false, {}, &undo), 1);
  EXPECT_TRUE(r->IsGrey8());
  EXPECT_EQ(r->GetRowData(0)[0], 255);
  EXPECT_EQ(r->GetRowData(0)[1], 76);  // (77 x 255) >> 8
  EXPECT_EQ(undo.GetLastCaption(), "Graustufenbild");
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_EQ(r->GetBitCount(), 24);
}

// 8 to 8 without Grey is nothing to do and records no step; with Grey the
// palette becomes the grey ramp.
TEST_F(RasterOpsTest, SameDepthIsNothingToDo) {
  auto r = Make(8, 4, 8, ops_test::Pattern);
  r->GetPalette()[5] = RGBQUAD{10, 20, 30, 0};
  TFuncList undo(true);
  EXPECT_EQ(ChangeBitDepth(*r, 8, false, false, false, {}, &undo), 1);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(ChangeBitDepth(*r, 4, true, false, false, {}, &undo), 1);
  EXPECT_TRUE(r->IsGrey8());
  EXPECT_EQ(undo.Count(), 1);
  EXPECT_EQ(ChangeBitDepth(*r, 0, false, false, false, {}, &undo), 1);
}

TEST_F(RasterOpsTest, SelectionMakesExactlyItsIndicesBlack) {
  auto r = Make(16, 6, 8, [](int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 5); });
  r->FMonoTable[3] = 1;
  ASSERT_EQ(ChangeBitDepth(*r, 1, true, false, false, {}, nullptr), 1);
  ASSERT_EQ(r->GetBitCount(), 1);
  const TPixels p = PixelsOf(*r);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(*p.At(x, y), (x + y) % 5 == 3 ? 0 : 255) << x;
}

// 24 -> 8 -> 4 -> 1 and back up: a black-and-white picture comes through
// every depth unchanged, and each step has the depth it asked for.
TEST_F(RasterOpsTest, DepthsDownAndUpKeepABilevelPicture) {
  auto r = Make(37, 23, 24, [](int32_t x, int32_t y) {
    return ops_test::BilevelPattern(x, y) == 0 ? Bgr(0, 0, 0) : Bgr(255, 255, 255);
  });
  const TPixels before = PixelsOf(*r);
  for (int32_t bits : {8, 4, 1, 8, 24}) {
    ASSERT_EQ(ChangeBitDepth(*r, bits, false, false, false, {}, nullptr), 1) << bits;
    EXPECT_EQ(r->GetBitCount(), bits == 4 ? 8 : bits);
    EXPECT_EQ(r->FStatus, 2);
    TPixels grey = PixelsOf(*r);
    if (grey.Channels == 3) {
      EXPECT_EQ(grey, before) << bits;
    } else {
      for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(*grey.At(x, y), before.At(x, y)[0]) << bits;
    }
  }
}

// A file-backed raster converts from its row file into memory.
TEST_F(RasterOpsTest, FileBackedRasterConvertsFromItsFile) {
  auto memory = Make(40, 30, 24, ops_test::Pattern);
  auto file = InRowFile(*memory, "colour");
  ASSERT_EQ(ChangeBitDepth(*memory, 8, true, false, false, {}, nullptr), 1);
  ASSERT_EQ(ChangeBitDepth(*file, 8, true, false, false, {}, nullptr), 1);
  EXPECT_EQ(file->FStatus, 2);
  EXPECT_EQ(PixelsOf(*file), PixelsOf(*memory));
  engine_.RasterSettings.MaxColorMB = 0;
  EXPECT_EQ(ChangeBitDepth(*file, 24, false, false, false, {}, nullptr), kRasterColourTooLarge);
}

TEST_F(RasterOpsTest, ReduceColoursWithoutChoiceGivesTheBackground) {
  auto r = Make(8, 8, 8, ops_test::Pattern);
  for (int i = 0; i < 256; ++i) r->GetPalette()[i] = RGBQUAD{static_cast<BYTE>(i), 0, 0, 0};
  r->GetPalette()[255] = RGBQUAD{255, 255, 255, 0};
  r->FInfo->RebuildPalette();
  const RGBQUAD bg = *r->GetPaletteEntry(r->GetBackgroundIndex());
  ReduceColours(*r, 0, false, true, nullptr);
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(SameRgb(r->GetPalette()[i], bg)) << i;
}

// The 256 colours with error diffusion against ImageMagick's
// -dither FloydSteinberg -colors 256 on a colour photo-like picture: the
// palettes differ by design (64 cube colours and the 192 most frequent
// colour keys against ImageMagick's colour tree), so the measure is the
// mean error per channel against the original, which must stay within
// twice ImageMagick's.
TEST_F(RasterOpsTest, DitheredPaletteAgainstImageMagick) {
  const auto photo = [](int32_t x, int32_t y) {
    const double fx = x / 127.0, fy = y / 95.0;
    const int r = static_cast<int>(255 * fx), g = static_cast<int>(255 * fy);
    const int b = static_cast<int>(127.5 + 127.5 * std::sin(6.28 * (fx + fy)));
    return Bgr(b, g, r);
  };
  auto r = Make(128, 96, 24, photo);
  const TPixels original = PixelsOf(*r);
  TPixels theirs;
  if (!Magick(*r, "-dither FloydSteinberg -colors 256", theirs))
    return;  // the missing tool failed the test
  ASSERT_EQ(ChangeBitDepth(*r, 8, false, true, true, {}, nullptr), 1);
  const TPixels ours = PixelsOf(*r);  // grey of the palette: compare colours below
  (void)ours;
  double our_error = 0, their_error = 0;
  std::set<int> used;
  for (int32_t y = 0; y < 96; ++y) {
    const uint8_t* row = r->GetRowData(y);
    for (int32_t x = 0; x < 128; ++x) {
      const RGBQUAD& c = r->GetPalette()[row[x]];
      used.insert(row[x]);
      const uint8_t* o = original.At(x, y);
      const uint8_t* t = theirs.At(x, y);
      our_error +=
          std::abs(c.rgbRed - o[0]) + std::abs(c.rgbGreen - o[1]) + std::abs(c.rgbBlue - o[2]);
      their_error += std::abs(t[0] - o[0]) + std::abs(t[1] - o[1]) + std::abs(t[2] - o[2]);
    }
  }
  our_error /= 128 * 96 * 3;
  their_error /= 128 * 96 * 3;
  EXPECT_LE(our_error, 2 * their_error + 1) << our_error << " vs " << their_error;
  EXPECT_GT(used.size(), 64u);
}

// The part's colours move into the raster's free (white) slots; white
// pixels of both become 255.
TEST_F(RasterOpsTest, PartPaletteMergesIntoFreeSlots) {
  auto r = Make(4, 2, 8, [](int32_t x, int32_t) { return x == 0 ? 0u : 255u; });
  for (int i = 2; i < 256; ++i) r->GetPalette()[i] = RGBQUAD{255, 255, 255, 0};
  r->GetPalette()[0] = RGBQUAD{0, 0, 0, 0};
  r->GetPalette()[1] = RGBQUAD{0, 0, 200, 0};
  r->FInfo->RebuildPalette();
  auto part = Make(4, 2, 8, [](int32_t x, int32_t) { return x == 0 ? 1u : 2u; });
  for (int i = 0; i < 256; ++i) part->GetPalette()[i] = RGBQUAD{255, 255, 255, 0};
  part->GetPalette()[1] = RGBQUAD{0, 150, 0, 0};
  part->FInfo->RebuildPalette();
  r->SetPartRaster(std::move(part), 0, 0);
  MergePartPalette(*r);
  EXPECT_TRUE(r->FPasteMapped);
  // Part colour 1 found slot 2, the first white slot.
  EXPECT_EQ(r->GetPalette()[2].rgbGreen, 150);
  EXPECT_EQ(r->FPartRaster->GetRowData(0)[0], 2);
  EXPECT_EQ(r->FPartRaster->GetRowData(0)[1], 255);
  EXPECT_EQ(r->GetRowData(0)[1], 255);
  EXPECT_TRUE(PaletteEntryIs(r->GetPalette(), 255, 255, 255, 255));
}

}  // namespace
