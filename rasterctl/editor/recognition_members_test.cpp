// The editor's operations that rest on recognition: the code field text,
// the content value, the character page, the title-block zoom and the spot
// removal, with recognition started in the test program's engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"

namespace recognition_members_test {

using editor_test::EditorFixture;

// Character recognition as a stand-in: the rectangle it is given, and the
// texts it reads there ("F B" right of "1").
class TReader : public TRecognitionServicesStandIn {
 public:
  int32_t VectorizeRaster(TCRaster& raster, TVecList& vectors, TVecList*, const TRasterProgress&,
                          bool recognise_text, int32_t) override {
    ++calls;
    width = raster.GetWidth(), height = raster.GetHeight();
    texts = recognise_text;
    for (const auto& [x, text] : {std::pair{40.0, "F B"}, std::pair{5.0, "1"}}) {
      auto t = TText::Create(x, 10, raster.Engine().RasterSettings);
      t->Text = text;
      vectors.Texts.AddText(std::move(t));
    }
    return 1;
  }
  int calls = 0;
  int32_t width = 0, height = 0;
  bool texts = false;
};

class RecognitionMembersTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    saved_ = RasterEngine().RasterSettings;
    StartRecognition(RasterEngine());
    SetRecognitionServices(RasterEngine(), &reader_);
  }
  void TearDown() override {
    SetRecognitionServices(RasterEngine(), nullptr);
    SetRecognitionPasses(RasterEngine(), nullptr);
    RasterEngine().RasterSettings = saved_;
    EditorFixture::TearDown();
  }
  static std::unique_ptr<TCRaster> Page(const std::vector<TRect>& black, int32_t w = 1240,
                                        int32_t h = 1754, int32_t dpi = 300) {
    auto r = TCRaster::CreateBlank(RasterEngine(), w, h, 1, dpi, 255);
    r->OpenRowCacheDefault();
    for (const TRect& rect : black) r->FillRect(rect, 0);
    r->FlushRowCache();
    return r;
  }
  static int64_t Black(TCRaster& r) { return r.CountBlackPixels(); }
  TReader reader_;
  TRasterSettings saved_;
};

// The code field of a page: five marks of 1 x 3 mm near the top, the
// characters beside them; the texts read there in x order without blanks.
TEST_F(RecognitionMembersTest, ReadCodeFieldJoinsTheTextsBesideTheMarks) {
  Open(Page({{10, 10, 20, 20}}));
  std::vector<TRect> marks;
  for (int32_t k = 0; k < 5; ++k) marks.push_back({60 + 24 * k, 100, 71 + 24 * k, 135});
  marks.push_back({300, 110, 320, 130});
  auto page = Page(marks);
  EXPECT_EQ(editor->ReadCodeField(*page), "1FB");
  EXPECT_EQ(reader_.calls, 1);
  EXPECT_TRUE(reader_.texts);
  // The rectangle right of the fifth mark, 8 pixels above and below it.
  EXPECT_EQ(reader_.width, 1240 - (60 + 24 * 4 + 11));
  EXPECT_EQ(reader_.height, 36 + 16);
  EXPECT_EQ(editor->Vectors->Texts.Count(), 0);
  // Without a code field the text is empty and nothing is recognised.
  auto plain = Page({{300, 110, 320, 130}});
  EXPECT_EQ(editor->ReadCodeField(*plain), "");
  EXPECT_EQ(reader_.calls, 1);
}

// The content value is recognition's content score for 1 to 300 mm.
TEST_F(RecognitionMembersTest, ContentValue) {
  Open(Page({}));
  auto blank = Page({});
  EXPECT_EQ(editor->ContentValue(*blank), 0);
  std::vector<TRect> letters;
  for (int32_t k = 0; k < 14; ++k) letters.push_back({200 + 40 * k, 800, 225 + 40 * k, 835});
  auto written = Page(letters);
  EXPECT_EQ(editor->ContentValue(*written), 14);
}

// The character page of a file: only the components of character size.
TEST_F(RecognitionMembersTest, RasterFileToOcrFileWritesTheCharacters) {
  Open(Page({}));
  test_support::CTempFolder folder;
  auto source = Page({{100, 100, 135, 135}, {50, 600, 1200, 606}, {5, 5, 5, 5}});
  ASSERT_EQ(SaveAs(*source, folder.File("quelle.tif"), kSignatureTiff, 4, nullptr, nullptr), 1);
  EXPECT_EQ(editor->RasterFileToOCRFile(folder.File("quelle.tif"), folder.File("ocr.tif"), 1, 20),
            1);
  auto back = TCRaster::CreateFromFile(RasterEngine(), folder.File("ocr.tif"));
  ASSERT_GT(back->FStatus, 0);
  ASSERT_GT(back->ReadImage(), 0);
  EXPECT_EQ(Black(*back), 36 * 36);
  EXPECT_LT(editor->RasterFileToOCRFile(folder.File("fehlt.tif"), folder.File("x.tif"), 1, 20), 0);
}

// The title-block zoom of a plan: its lower right corner holds the
// lettered block, so the view goes there; a raster that fits the view
// twice over is zoomed to its width, a grey one refused.
TEST_F(RecognitionMembersTest, ZoomIndexingFindsTheTitleBlock) {
  Open(editor_test::MakePlan(), 800, 600);
  editor->ZoomIndexing();
  ASSERT_GE(editor->ChainVectors->Count(), 1);
  const TVec* best = editor->ChainVectors->GetVec(0);
  EXPECT_GT(best->Length(), 4);
  EXPECT_GT(best->XMin, editor_test::kA0Width / 2);
  EXPECT_GT(best->YMin, editor_test::kA0Height / 2);
  const TRect seen = editor->ClientRectToRaster(TRect{0, 0, 799, 599});
  EXPECT_GE((seen.left + seen.right) / 2, best->XMin);
  EXPECT_LE((seen.left + seen.right) / 2, best->XMax);
  EXPECT_GE((seen.top + seen.bottom) / 2, best->YMin);
  EXPECT_LE((seen.top + seen.bottom) / 2, best->YMax);
  EXPECT_EQ(editor->LastStatus, 1);
  // Called again at once, the next candidate (the first again when there
  // is one only); the candidates are kept.
  const int32_t count = editor->ChainVectors->Count();
  editor->ZoomIndexing();
  EXPECT_EQ(editor->ChainIndex, count > 1 ? 1 : 0);
  EXPECT_EQ(editor->ChainVectors->Count(), count);
}

TEST_F(RecognitionMembersTest, ZoomIndexingOfSmallAndGreyRasters) {
  Open(Page({{10, 10, 30, 30}}, 1000, 700, 300), 800, 600);
  editor->ZoomIndexing();
  EXPECT_EQ(editor->ChainVectors->Count(), 0);
  EXPECT_EQ(editor->LastStatus, 1);
  auto grey = TCRaster::CreateBlank(RasterEngine(), 3000, 3000, 8, 300, 255, true);
  Open(std::move(grey), 800, 600);
  RasterEngine().LastMessageText.clear();
  editor->ZoomIndexing();
  EXPECT_EQ(RasterEngine().LastMessageText, "Funktion nur für Schwarz-Weiß-Bilder implementiert");
}

// The editor's spot removal ("Flecken entfernen") runs recognition's
// component pass: specks that fit the speckle size go, the rest stays.
TEST_F(RecognitionMembersTest, BlackSpotsAreRemoved) {
  RasterEngine().RasterSettings.BlackSpeckleSize = 3;
  Open(Page({{10, 10, 11, 11}, {40, 40, 42, 42}, {100, 100, 110, 110}}, 300, 200));
  editor->SchwarzeFleckenStart1Click();
  EXPECT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(Black(*raster), 11 * 11);
}

}  // namespace recognition_members_test
