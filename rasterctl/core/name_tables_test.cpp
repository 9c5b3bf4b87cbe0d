#include "rasterctl/core/name_tables.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_types.h"

namespace {

TEST(RasterNames, FormatAndCompressionNames) {
  EXPECT_EQ(FormatName(42), "TIFF");
  EXPECT_EQ(FormatName(-9985), "JPEG");
  EXPECT_EQ(FormatName(20617), "PING");
  EXPECT_EQ(FormatName(19095), "JBIG2");
  EXPECT_EQ(FormatName(1), "");
  EXPECT_EQ(CompressionName(4), "G4");
  EXPECT_EQ(CompressionName(-3), "G3 (2D)");
  EXPECT_EQ(CompressionName(32773), "PackBits");
  EXPECT_EQ(CompressionName(-12), "RLE");
  EXPECT_EQ(CompressionName(-14), "Bitfields");
  EXPECT_EQ(CompressionName(1), "");
  EXPECT_EQ(CompressionName(-1), "");
}

TEST(RasterNames, ColorTypeNames) {
  EXPECT_EQ(ColorTypeName(1, 1, false, false, 1), "s/w");
  EXPECT_EQ(ColorTypeName(1, 1, false, false, 0), "b/w");
  EXPECT_EQ(ColorTypeName(8, 1, true, false, 1), "Graustufen 8 bit");
  EXPECT_EQ(ColorTypeName(8, 1, true, false, 0), "grayscale 8 bit");
  EXPECT_EQ(ColorTypeName(4, 1, false, false, 1), "Palette 4 bit");
  EXPECT_EQ(ColorTypeName(8, 3, false, false, 1), "RGB 24 bit");
  EXPECT_EQ(ColorTypeName(8, 4, false, true, 0), "CMYK 32 bit");
  EXPECT_EQ(ColorTypeName(8, 4, false, false, 0), "RGB 32 bit");
  EXPECT_EQ(ColorTypeName(8, 2, false, false, 0), "");
}

}  // namespace
