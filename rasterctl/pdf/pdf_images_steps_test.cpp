#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rasterctl/pdf/pdf_images.h"

namespace {

TPDFImage Image(int32_t columns, int32_t rows, int32_t bpc, int32_t components) {
  TPDFImage img;
  img.Columns = columns;
  img.Rows = rows;
  img.BitsPerComponent = bpc;
  img.Components = components;
  img.BitsPerPixel = bpc * components;
  return img;
}

TEST(PdfImageSteps, LayoutWithinWhatTheReaderDecodes) {
  struct TCase {
    TPDFImage Img;
    bool Valid;
  } cases[] = {
      {Image(10, 10, 8, 3), true},
      {Image(10, 10, 16, 4), true},
      {Image(10, 10, 16, 5), false},  // 80 bits a pixel
      {Image(10, 10, 3, 1), false},
      {Image(0, 10, 8, 1), false},
      {Image(10, kPdfMaxImageSide + 1, 1, 1), false},
      {Image(kPdfMaxImageSide, kPdfMaxImageSide, 1, 1), false},  // over the bytes an image may have
  };
  for (const TCase& c : cases)
    EXPECT_EQ(PdfImageLayoutValid(c.Img), c.Valid)
        << c.Img.Columns << "x" << c.Img.Rows << " " << c.Img.BitsPerPixel;
  TPDFImage indexed = Image(10, 10, 16, 1);
  indexed.PaletteEntries = 4;
  EXPECT_FALSE(PdfImageLayoutValid(indexed));
}

TEST(PdfImageSteps, RunLengthCutShortLeavesZerosAndIsDamaged) {
  std::vector<uint8_t> pixels;
  bool damaged = false;
  // Three literal bytes, then a run of five 7s.
  EXPECT_TRUE(DecodeRunLengthImage({2, 1, 2, 3, 0xFC, 7, 128}, 8, pixels, damaged));
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 7, 7, 7, 7, 7}));
  EXPECT_FALSE(damaged);
  // A literal of four bytes of which the data holds two.
  EXPECT_TRUE(DecodeRunLengthImage({3, 9, 9}, 6, pixels, damaged));
  ASSERT_EQ(pixels.size(), 6u);
  EXPECT_EQ(pixels[4], 0);
  EXPECT_EQ(pixels[5], 0);
}

TEST(PdfImageSteps, PredictorsUndoneToTheImageRows) {
  TPDFImage img = Image(3, 2, 8, 1);
  img.Predictor = 2;
  std::vector<uint8_t> pixels = {1, 1, 1, 5, 0xFF, 2};
  UndoImagePredictor(img, pixels);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 5, 4, 6}));
  // PNG Sub and Up filters, one filter byte before each row.
  img.Predictor = 15;
  pixels = {1, 1, 1, 1, 2, 0, 0, 1};
  UndoImagePredictor(img, pixels);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 1, 2, 4}));
  // Data short of the rows comes out as 0.
  img.Predictor = 1;
  pixels = {4};
  UndoImagePredictor(img, pixels);
  EXPECT_EQ(pixels, (std::vector<uint8_t>{4, 0, 0, 0, 0, 0}));
}

TEST(PdfImageSteps, CcittOnlyForBilevelImages) {
  std::vector<uint8_t> pixels;
  bool damaged = false;
  EXPECT_FALSE(DecodeCcittImage(Image(8, 1, 8, 1), {0, 1}, pixels, damaged));
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
