#include "rasterctl/recognition/character_samples.h"

#include <gtest/gtest.h>

#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/recognition/text_recognition.h"

namespace character_samples_test {

using recognition_test::Blank;
using recognition_test::Fill;
using recognition_test::RecognitionTest;
using recognition_test::Whole;
using text_page_test::TextPage;

class SampleTest : public RecognitionTest {
 protected:
  SampleTest() { engine_.LibraryFolder = text_page_test::ProgramFolder(); }
  // The largest candidate of the raster.
  TGCRTop& Largest(TCRaster& r) {
    PrepareRecognition(r);
    candidates_.FreeAll();
    ExtractComponents(r, Whole(r), &candidates_, nullptr, 1, 1000, 5, 0, false, {});
    TGCRTop* best = nullptr;
    for (int32_t i = 0; i < candidates_.Count(); ++i)
      if (!best || candidates_.GetCandidate(i)->PixelCount > best->PixelCount)
        best = candidates_.GetCandidate(i);
    EXPECT_NE(best, nullptr);
    return *best;
  }
  // Two zeros set so close that they touch: the overlap of their advance
  // grows until one component holds both.
  TGCRTop& TouchingPair(std::unique_ptr<TCRaster>& raster) {
    TGlyphRenderer font;
    EXPECT_TRUE(font.Open(text_page_test::kDejaVuSans)) << font.Error();
    font.SetSize(16, 300);
    for (int32_t overlap = 4;; ++overlap) {
      TGreyPage page(300, 200);
      const int32_t advance = font.Draw(page, 40, 120, "0");
      font.Draw(page, 40 + advance - overlap, 120, "0");
      raster = PageToRaster(engine_, page, 300);
      TGCRTop& c = Largest(*raster);
      if (c.Width() > 60 || overlap > 30) return c;
    }
  }
  TFontTemplates& Font1() {
    if (fonts_.Templates.empty()) {
      EXPECT_EQ(LoadFont(FontFileName(engine_, 1), fonts_), 1);
    }
    return fonts_;
  }
  TGCRTopList candidates_;
  TFontTemplates fonts_;
};

TEST_F(SampleTest, SmallCandidatesAreRenderedAtDoubleSizeAndThinned) {
  auto r = Blank(engine_, 100, 100);
  // A 20 x 20 square ring, 3 pixels wide.
  Fill(*r, {{10, 10, 29, 12}, {10, 27, 29, 29}, {10, 10, 12, 29}, {27, 10, 29, 29}});
  TGCRTop& c = Largest(*r);
  const TFontTemplates none;
  TCharacterSampler sampler(TextRecognitionParams(engine_), none, nullptr);
  const TCharBitmap b = sampler.RenderCandidate(c, 0);
  EXPECT_EQ(sampler.Scale(), 2);
  // (32-bit row of 23 pixels) x 2 by (20 + 3) x 2.
  EXPECT_EQ(b.Width, 64);
  EXPECT_EQ(b.Height, 46);
  // The box lands at (margin + 1) * 2 = 2; one thinning pass took the
  // outer layer of the 6 pixels wide ring and kept the one below it.
  EXPECT_FALSE(b.Black(2, 2));
  EXPECT_FALSE(b.Black(6, 2));
  EXPECT_TRUE(b.Black(6, 3));
  EXPECT_TRUE(b.Black(3, 3));
  int32_t black = 0;
  for (uint8_t v : b.Pixels) black += v;
  EXPECT_LT(black, 4 * (400 - 14 * 14));
  EXPECT_GT(black, 2 * (400 - 14 * 14));
  // A large one is drawn at its own size.
  auto big = Blank(engine_, 100, 100);
  Fill(*big, {{10, 10, 39, 12}, {10, 37, 39, 39}, {10, 10, 12, 39}, {37, 10, 39, 39}});
  sampler.RenderCandidate(Largest(*big), 0);
  EXPECT_EQ(sampler.Scale(), 1);
}

TEST_F(SampleTest, EqualDistancesKeepTheEarlierTemplate) {
  auto r = TextPage(engine_, 200, 150, {{"B", 14, 40, 100}});
  TGCRTop& c = Largest(*r);
  const TTextRecognitionParams& p = TextRecognitionParams(engine_);
  TFontTemplates two;
  TCharacterSampler sampler(p, two, nullptr);
  tOCR sample;
  sampler.ComputeSample(c, sample, 0);
  for (uint8_t ch : {'x', 'y'}) {
    tOCR t = sample;
    t.Char = ch;
    two.Templates.push_back(t);
  }
  TCandidateList list;
  sampler.ClassifySample(list, sample, true);
  EXPECT_EQ(list[0].Char, 'x');
  EXPECT_EQ(list[0].Score, 0);
  EXPECT_EQ(list[1].Char, 'y');
  EXPECT_EQ(list[2].Char, '.');
  EXPECT_EQ(list[2].Score, 4096.0F);
}

TEST_F(SampleTest, EachCharacterRanksOnceAtItsBestTemplate) {
  auto r = TextPage(engine_, 200, 150, {{"3", 14, 40, 100}});
  TGCRTop& c = Largest(*r);
  const TTextRecognitionParams& p = TextRecognitionParams(engine_);
  TFontTemplates fonts;
  TCharacterSampler sampler(p, fonts, nullptr);
  tOCR sample;
  sampler.ComputeSample(c, sample, 0);
  // Six variants of a "5" nearer than the one "3" a little farther off: the
  // "3" still ranks second, and the "5" once at its best variant.
  auto variant = [&](uint8_t ch, uint8_t number, int32_t off) {
    tOCR t = sample;
    t.Char = ch;
    t.Variant = number;
    t.Shape[0] = static_cast<int16_t>(t.Shape[0] + off);
    fonts.Templates.push_back(t);
  };
  for (uint8_t v = 0; v < 6; ++v) variant('5', v, v == 3 ? 0 : 1);
  variant('3', 0, 7);
  TCandidateList list;
  sampler.ClassifySample(list, sample, true);
  EXPECT_EQ(list[0].Char, '5');
  EXPECT_EQ(list[0].Variant, 3);
  EXPECT_EQ(list[0].Score, 0);
  EXPECT_EQ(list[1].Char, '3');
  EXPECT_GT(list[1].Score, 0);
  EXPECT_EQ(list[2].Char, '.');
  // So a "5" that a "3" matches nearly as well is not sure.
  EXPECT_LT(FigureMargin(list, '5'), kEmptyScore);
}

TEST_F(SampleTest, TouchingDigitsBecomeOneEntryWithTwoCharacters) {
  std::unique_ptr<TCRaster> r;
  TGCRTop& pair = TouchingPair(r);
  ASSERT_GT(pair.Width(), 60);
  TCharacterSampler sampler(TextRecognitionParams(engine_), Font1(), nullptr);
  float upright = 0, turned = 0;
  sampler.ClassifyMember(pair, 0, true, false, false, upright, turned);
  const TCandidateEntry& best = (*pair.Upright)[0];
  auto zero = [](uint8_t c) { return c == '0' || c == 'O' || c == 'o'; };
  EXPECT_TRUE(zero(best.Char)) << best.Char;
  EXPECT_TRUE(zero(best.Second)) << best.Second;
  EXPECT_LT(upright, 40);
  EXPECT_EQ(turned, kEmptyScore);
  EXPECT_GT(pair.LeftHalfHeight, 30);
  EXPECT_GT(pair.RightHalfHeight, 30);
}

}  // namespace character_samples_test
