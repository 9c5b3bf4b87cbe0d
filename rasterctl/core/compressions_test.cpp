#include "rasterctl/core/compressions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/raster_types.h"

namespace {

// The writers' names, as the scan settings and the conversion library's
// callers give them (in any case), and the code and TIFF tag of each.
TEST(Compressions, WriterNamesGiveTheirCodeAndTag) {
  const struct {
    const char* Name;
    int32_t Code;
    int32_t Tag;
  } cases[] = {
      {"g4", kCompG4, 4},
      {"Huffman", kCompHuffman, 2},
      {"PACKBIT", kCompPackBits, 32773},
      {"lzw", kCompLzw, 5},
      {"uncompressed", kCompNone, 1},
      {"packbit16", kSavePackBits16, 32773},
      {"lzw16", kSaveLzw16, 5},
      {"LZW4", kSaveLzw4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCompression* row = FindSaveCompression(c.Name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Code, c.Code);
    EXPECT_EQ(row->TiffTag, c.Tag);
    EXPECT_EQ(TiffTagOfCompression(c.Code), c.Tag);
    EXPECT_TRUE(row->TiffWriter);
  }
  for (const char* unknown : {"", "g", "g44", "zip", "jpeg"})
    EXPECT_EQ(FindSaveCompression(unknown), nullptr) << unknown;
}

// One row a code and a writer's name; the engine's own decoders read the
// TIFF compressions it has decoders for, libtiff the old JPEG form.
TEST(Compressions, TheTableHoldsEachCodeOnce) {
  const int32_t tiff[] = {kCompNone, kCompHuffman, kCompG3,       kCompG3TwoD, kCompG4,
                          kCompLzw,  kCompJpeg,    kCompPackBits, kCompDeflate};
  for (int32_t code : tiff) {
    const TCompression* row = FindCompression(code);
    ASSERT_NE(row, nullptr) << code;
    EXPECT_EQ(row->Reader, TTiffReader::Engine) << code;
    EXPECT_GT(row->TiffTag, 0) << code;
  }
  EXPECT_EQ(FindCompression(kCompOldJpeg)->Reader, TTiffReader::Libtiff);
  EXPECT_EQ(FindCompression(kCompG3TwoD)->TiffTag, 3);
  EXPECT_EQ(FindCompression(kCompPcx)->TiffTag, 0);
  EXPECT_EQ(FindCompression(12345), nullptr);
  EXPECT_EQ(TiffTagOfCompression(12345), 0);
  // The display names come from the table.
  EXPECT_EQ(CompressionName(kCompG3TwoD), "G3 (2D)");
  EXPECT_EQ(CompressionName(kCompDeflate), "ZIP");
  EXPECT_EQ(CompressionName(kSaveLzw4), "");
}

}  // namespace
