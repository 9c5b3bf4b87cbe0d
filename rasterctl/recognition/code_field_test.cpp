#include "rasterctl/recognition/code_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace code_field_test {

using recognition_test::BlackOf;
using recognition_test::Blank;
using recognition_test::Corners;
using recognition_test::Fill;
using recognition_test::RecognitionTest;

// A4 at 100 dpi: 1 mm is 4 pixels, 4.5 mm 18, 10 mm 39, 20 mm 79.
constexpr int32_t kWidth = 827, kHeight = 1169, kDpi = 100;

// Text recognition that reads one text wherever its raster holds enough
// black, and notes what it was given.
class TTextReader : public TRecognitionServicesStandIn {
 public:
  int32_t RecogniseText(TCRaster& raster, TVecList*, const TRasterProgress&,
                        TTextList& texts) override {
    ++calls;
    width = raster.GetWidth();
    const TRasterSettings& s = raster.Engine().RasterSettings;
    settings_ok = s.OcrEnabled && !s.OcrRemoveLines && s.OcrMinHeightMM == 1.5 &&
                  s.OcrMaxHeightMM == 20 && !s.OcrHatched &&
                  s.OcrAngles == std::array<bool, 10>{true,  false, false, false, true,
                                                      false, false, false, false, false};
    if (fail) throw std::bad_alloc();
    // A line of text: 200 black pixels or more (specks are no text).
    if (raster.CountBlackPixels() >= 200) {
      auto text = TText::Create(10, 10, raster.Engine().RasterSettings);
      text->Text = "Gruß";
      texts.AddText(std::move(text));
    }
    return 1;
  }
  int calls = 0;
  int32_t width = 0;
  bool settings_ok = false;
  bool fail = false;
};

class ContentScoreTest : public RecognitionTest {
 protected:
  ContentScoreTest() { SetRecognitionServices(engine_, &reader_); }
  ~ContentScoreTest() override { SetRecognitionServices(engine_, nullptr); }
  std::unique_ptr<TCRaster> Page(const std::vector<TRect>& black, int32_t w = kWidth,
                                 int32_t h = kHeight) {
    auto r = Blank(engine_, w, h, kDpi);
    Fill(*r, black);
    return r;
  }
  int32_t Score(TCRaster& r) { return ContentScore(r, 1, 300); }
  TTextReader reader_;
};

// n marks of 2 x 2 mm (8 pixels) in a row from (x, y), 12 pixels apart.
std::vector<TRect> Marks(int32_t n, int32_t x, int32_t y) {
  std::vector<TRect> marks;
  for (int32_t i = 0; i < n; ++i) marks.push_back({x + 12 * i, y, x + 12 * i + 7, y + 7});
  return marks;
}

TEST_F(ContentScoreTest, ScoresOfPages) {
  // A blank page: 0 (the strip holds no text).
  auto blank = Page({});
  EXPECT_EQ(Score(*blank), 0);
  EXPECT_EQ(reader_.calls, 1);
  // A few specks under 1 mm: 0.
  auto specks = Page({{100, 100, 101, 101}, {400, 600, 402, 602}, {700, 1000, 700, 1000}});
  reader_.calls = 0;
  EXPECT_EQ(Score(*specks), 0);
  // A short word in the middle fifth: a component per letter.
  auto word = Page(Marks(7, 300, 560));
  EXPECT_EQ(Score(*word), 50);  // the reader finds the text as well
  reader_.fail = false;
  // 100 components or more in the middle fifth: 100 at once, without the
  // text strip.
  std::vector<TRect> many;
  for (int32_t k = 0; k < 10; ++k) {
    const auto line = Marks(10, 100, 480 + 20 * k);
    many.insert(many.end(), line.begin(), line.end());
  }
  auto full = Page(many);
  reader_.calls = 0;
  EXPECT_EQ(Score(*full), 100);
  EXPECT_EQ(reader_.calls, 0);
  // A grey page: 100 without looking.
  engine_.RasterSettings.MaxColorMB = 64;
  auto grey = TCRaster::CreateBlank(engine_, 100, 100, 8, kDpi, 255, true);
  EXPECT_EQ(ContentScore(*grey, 1, 300), 100);
}

// Without recognised text the components count: a stamp-like frame counts
// its smaller side, a solid blob is whitened and takes one off.
TEST_F(ContentScoreTest, FramesAndBlobs) {
  SetRecognitionServices(engine_, nullptr);
  // A frame of 40 x 20 mm: one component whose smaller side is 79 pixels.
  auto frame = Page(
      {{200, 200, 359, 202}, {200, 276, 359, 278}, {200, 200, 202, 278}, {357, 200, 359, 278}});
  EXPECT_EQ(Score(*frame), 80);
  // A blob of 6 x 6 mm and three marks: 4 components, less one; the blob
  // is white afterwards.
  std::vector<TRect> page = Marks(3, 100, 100);
  page.push_back({400, 400, 423, 423});
  auto blob = Page(page);
  EXPECT_EQ(Score(*blob), 3);
  EXPECT_FALSE(BlackOf(*blob).count({410, 410}));
  EXPECT_TRUE(BlackOf(*blob).count({100, 100}));
  // A blob of 10 mm and more also counts its side.
  auto large = Page({{400, 400, 449, 449}});
  EXPECT_EQ(Score(*large), 50);
}

// A pen stroke of 2 x 3 pixels along a flat wave from (x, y): length
// pixels long, amplitude pixels up and down (the shape of a signature's
// stroke, lower than the 10 mm that a large component needs).
std::vector<TRect> Stroke(int32_t x, int32_t y, int32_t length, double amplitude) {
  std::vector<TRect> pen;
  for (int32_t i = 0; i < length; ++i) {
    const auto dy = static_cast<int32_t>(std::lround(amplitude * std::sin(i / 9.0)));
    pen.push_back({x + i, y + dy, x + i + 1, y + dy + 2});
  }
  return pen;
}

// Connected ink of meaningful size is content however little of it there
// is: a signature of two flat strokes, or one stroke of 10 mm, scores 50
// without any text; dust, a dark border along the edge and a solid bar do
// not.
TEST_F(ContentScoreTest, PenStrokesAreContentDustAndBordersAreNot) {
  SetRecognitionServices(engine_, nullptr);
  const auto join = [](std::vector<TRect> a, const std::vector<TRect>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Ten specks of 1.5 mm scattered over the page.
  std::vector<TRect> dust;
  for (int32_t i = 0; i < 10; ++i)
    dust.push_back({60 + 70 * i, 90 + 100 * i, 65 + 70 * i, 95 + 100 * i});
  const struct {
    const char* page;
    std::vector<TRect> black;
    int32_t score;
  } cases[] = {
      {"signature of two strokes, 60 and 25 mm long, 6 mm high",
       join(Stroke(300, 900, 236, 10), Stroke(420, 930, 98, 6)), 50},
      {"one stroke of 10 mm", Stroke(300, 900, 39, 4), 50},
      {"a stroke of 9 mm", Stroke(300, 900, 35, 4), 1},
      {"dust", dust, 10},
      {"a dark border along the left edge", {{0, 0, 5, kHeight - 1}}, 1},
      {"a stroke 1 mm from the edge", Stroke(4, 900, 60, 4), 1},
      {"a solid bar of 20 x 6 mm", {{300, 900, 378, 923}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    auto page = Page(c.black);
    EXPECT_EQ(Score(*page), c.score);
  }
}

// The text strip: recognition with its own settings on the strip between
// 20 mm from either edge, eroded and dilated; the settings and the
// component limit are back afterwards on every way out, a thrown failure
// included.
TEST_F(ContentScoreTest, TextStripAndItsSettings) {
  TRasterSettings& s = engine_.RasterSettings;
  s.OcrEnabled = false;
  s.OcrMaxHeightMM = 7;
  s.OcrAngles[9] = true;
  const TRasterSettings before = s;
  // A line of text too thin for the component sizes (under 1 mm high)
  // but readable: 50.
  auto line = Page({{300, 700, 500, 702}});
  EXPECT_EQ(Score(*line), 50);
  EXPECT_TRUE(reader_.settings_ok);
  EXPECT_EQ(reader_.width, kWidth - 2 * 79 + 1);
  auto same = [&] {
    return s.OcrEnabled == before.OcrEnabled && s.OcrMaxHeightMM == before.OcrMaxHeightMM &&
           s.OcrMinHeightMM == before.OcrMinHeightMM && s.OcrAngles == before.OcrAngles &&
           s.OcrRemoveLines == before.OcrRemoveLines;
  };
  EXPECT_TRUE(same());
  EXPECT_EQ(TopGlobals(engine_).ComponentLimit, 2147483647);
  reader_.fail = true;
  EXPECT_THROW(Score(*line), std::bad_alloc);
  EXPECT_TRUE(same());
  EXPECT_EQ(TopGlobals(engine_).ComponentLimit, 2147483647);
  // A component limit a caller set is kept too.
  reader_.fail = false;
  TopGlobals(engine_).ComponentLimit = 5000;
  Score(*line);
  EXPECT_EQ(TopGlobals(engine_).ComponentLimit, 5000);
  TopGlobals(engine_).ComponentLimit = 2147483647;
}

// A page narrower than 40 mm has no strip: the recognition is not tried.
TEST_F(ContentScoreTest, NarrowPageHasNoStrip) {
  auto narrow = Page({{20, 20, 60, 22}}, 150, 400);
  reader_.calls = 0;
  EXPECT_EQ(Score(*narrow), 0);
  EXPECT_EQ(reader_.calls, 0);
  auto wide = Page({{20, 20, 60, 22}}, 160, 400);
  EXPECT_EQ(Score(*wide), 0);  // the line lies outside the strip
  EXPECT_EQ(reader_.calls, 1);
}

using CodeFieldTest = RecognitionTest;

// Five tall, narrow marks (1 x 4 mm at 100 dpi: 4 x 16 pixels) at the
// given left edges near the top, and one more component to their right.
std::unique_ptr<TCRaster> CodePage(TRasterEngine& engine, const std::vector<int32_t>& lefts,
                                   bool other, int32_t width, int32_t height) {
  auto r = Blank(engine, kWidth, kHeight, kDpi);
  std::vector<TRect> marks;
  for (int32_t x : lefts) marks.push_back({x, 40, x + width - 1, 40 + height - 1});
  if (other) marks.push_back({400, 44, 420, 50});
  Fill(*r, marks);
  return r;
}

TEST_F(CodeFieldTest, FiveMarksInTheirPattern) {
  struct TCase {
    const char* name;
    std::vector<int32_t> lefts;
    bool other;
    int32_t width, height;
    bool found;
  };
  const std::vector<TCase> cases = {
      {"equal gaps", {100, 120, 140, 160, 180}, true, 4, 16, true},
      {"wide, narrow, wide, narrow", {100, 130, 140, 170, 180}, true, 4, 16, true},
      {"narrow, wide, narrow, wide", {100, 110, 140, 150, 180}, true, 4, 16, false},
      {"five marks and nothing else", {100, 120, 140, 160, 180}, false, 4, 16, false},
      // Three times as high as wide stays a mark, a pixel less does not.
      {"12 high, 4 wide", {100, 120, 140, 160, 180}, true, 4, 12, true},
      {"11 high, 4 wide", {100, 120, 140, 160, 180}, true, 4, 11, false},
      // 2 mm (8 pixels) high is enough, one pixel less is not.
      {"8 high, 2 wide", {100, 120, 140, 160, 180}, true, 2, 8, true},
      {"7 high, 2 wide", {100, 120, 140, 160, 180}, true, 2, 7, false},
  };
  for (const TCase& c : cases) {
    auto page = CodePage(engine_, c.lefts, c.other, c.width, c.height);
    const TRect field = FindCodeField(*page);
    EXPECT_EQ(field.left >= 0, c.found) << c.name;
    const std::vector<int32_t> expected =
        c.found ? std::vector<int32_t>{c.lefts[4] + c.width - 1, 40 - 8, kWidth - 1,
                                       40 + c.height - 1 + 8}
                : std::vector<int32_t>{-1, -1, 0, 0};
    EXPECT_EQ(Corners(field), expected) << c.name;
  }
}

// Marks below the top sixth are not looked at.
TEST_F(CodeFieldTest, OnlyTheTopSixth) {
  auto r = Blank(engine_, kWidth, kHeight, kDpi);
  std::vector<TRect> marks;
  for (int32_t x : {100, 120, 140, 160, 180}) marks.push_back({x, 400, x + 3, 415});
  marks.push_back({400, 404, 420, 410});
  Fill(*r, marks);
  EXPECT_LT(FindCodeField(*r).left, 0);
}

// The character page keeps the components of character size.
class CharacterPageTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    StartRecognition(engine_);
    engine_.RasterSettings.MaxColorMB = 64;
  }
  TRasterEngine engine_;
};

TEST_F(CharacterPageTest, OnlyCharactersAreKept) {
  auto r = Blank(engine_, kWidth, kHeight, kDpi);
  // A speck, two letters of 3 mm, and a rule of 150 mm.
  Fill(*r, {{10, 10, 10, 10}, {100, 100, 111, 111}, {120, 100, 131, 111}, {50, 500, 640, 503}});
  const std::string file = Path("ocr.tif");
  ASSERT_EQ(WriteCharacterPage(*r, file, 1, 20), 1);
  auto back = TCRaster::CreateFromFile(engine_, file);
  ASSERT_GT(back->FStatus, 0);
  ASSERT_GT(back->ReadImage(), 0);
  EXPECT_EQ(back->FInfo->FCompressionCode, 4);
  EXPECT_EQ(back->GetDpi(), kDpi);
  const auto black = BlackOf(*back);
  EXPECT_EQ(black.size(), 2u * 144u);
  EXPECT_TRUE(black.count({105, 105}));
  EXPECT_FALSE(black.count({10, 10}));
  EXPECT_FALSE(black.count({300, 501}));
  // A grey page is written as it is, PackBits-coded.
  auto grey = TCRaster::CreateBlank(engine_, 40, 30, 8, kDpi, 128, true);
  ASSERT_EQ(WriteCharacterPage(*grey, Path("grey.tif"), 1, 20), 1);
  auto info = TFileInfo::CreateFromFile(engine_, Path("grey.tif"), false, nullptr, 0);
  EXPECT_EQ(info->FCompressionCode, 32773);
}

// Ink that touches its character only at a corner stays with it: a foot
// of three pixels hanging diagonally on a letter, and the hairlines and
// serifs of a small serif face at 200 dpi.
TEST_F(CharacterPageTest, InkTouchingOnlyDiagonallyIsKept) {
  auto r = Blank(engine_, 200, 100, kDpi);
  // A letter of 3 mm with a foot of 3 x 1 pixels at its lower right corner.
  Fill(*r, {{20, 20, 31, 31}, {32, 32, 34, 32}});
  const std::string file = Path("foot.tif");
  ASSERT_EQ(WriteCharacterPage(*r, file, 1, 20), 1);
  auto back = TCRaster::CreateFromFile(engine_, file);
  ASSERT_GT(back->FStatus, 0);
  ASSERT_GT(back->ReadImage(), 0);
  EXPECT_EQ(BlackOf(*back), BlackOf(*r));

  auto page = text_page_test::TextPage(
      engine_, 1100, 90,
      {{"von Lieferung wir bestellen", 10, 20, 60, 0, text_page_test::kLiberationSerif}}, 200);
  ASSERT_EQ(WriteCharacterPage(*page, Path("serif.tif"), 0.2, 20), 1);
  auto serif = TCRaster::CreateFromFile(engine_, Path("serif.tif"));
  ASSERT_GT(serif->FStatus, 0);
  ASSERT_GT(serif->ReadImage(), 0);
  EXPECT_EQ(BlackOf(*serif), BlackOf(*page));
}

}  // namespace code_field_test
