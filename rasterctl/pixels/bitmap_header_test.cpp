#include "rasterctl/pixels/bitmap_header.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapHeaders, SizesAndResolution) {
  THeaderBlock b{};
  SetBitmapInfoHeaderDpi(b.Header, 3, 2, 1, 300);
  EXPECT_EQ(b.Header.biSize, 40u);
  EXPECT_EQ(b.Header.biSizeImage, 8u);
  EXPECT_EQ(b.Header.biXPelsPerMeter, 11811);
  EXPECT_EQ(PelsPerMeterToDpi(11811), 300);
  EXPECT_EQ(DpiToPelsPerMeter(72), 2835);
  SetBitmapInfoHeaderDpi(b.Header, 3, 2, 24, 300);
  EXPECT_EQ(b.Header.biSizeImage, 24u);
  SetBitmapInfoHeaderDpi(b.Header, 128000, 128000, 24, 300);
  EXPECT_EQ(b.Header.biSizeImage, 2147483647u);
}

// Sizes at the 32-bit limit: what fits is exact, anything beyond it is the
// limit and never a wrapped small number (the product of the largest
// dimensions would even overflow 64 bits).
TEST(BitmapHeaders, ImageSizeSaturatesAtTheLimit) {
  constexpr int32_t kMax = 2147483647;
  const struct {
    int32_t width, height, bits;
    uint32_t size;
  } cases[] = {
      {2147483644, 1, 8, 2147483644u},  // the largest row that fits
      {2147483645, 1, 8, 2147483647u},  // padded to 2^31
      {65536, 32768, 8, 2147483647u},   // exactly 2^31
      {65532, 32768, 8, 2147352576u},   // just below
      {kMax, kMax, 24, 2147483647u},
      {kMax, kMax, 32, 2147483647u},
      {kMax, -kMax, 32, 2147483647u},  // top-down counts its rows too
      {kMax, 1, 65535, 2147483647u},
      {3, -2, 24, 24u},
      {-5, 7, 24, 0u},  // no pixels
      {3, 2, 0, 0u},
  };
  for (const auto& c : cases) {
    THeaderBlock b{};
    SetBitmapInfoHeader(b.Header, c.width, c.height, c.bits, 300, 300);
    EXPECT_EQ(b.Header.biSizeImage, c.size) << c.width << " x " << c.height << " x " << c.bits;
    EXPECT_EQ(b.Header.biWidth, c.width);
    EXPECT_EQ(b.Header.biHeight, c.height);
  }
  // A bit count outside a WORD is stored cut to 16 bits; the size is that
  // of the stored count, so header and size agree.
  THeaderBlock b{};
  SetBitmapInfoHeader(b.Header, 3, 2, -1, 0, 0);
  EXPECT_EQ(b.Header.biBitCount, 65535);
  EXPECT_EQ(b.Header.biSizeImage, 2u * ((3u * 65535u + 31u) / 32u * 4u));
}

}  // namespace
