// The control's text pick (a band dragged between two presses whose texts
// go to the clipboard) and the code field read with the text recognition
// and its font files.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>

#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace text_pick_test {

using editor_test::EditorFixture;

// Texts read in any region: "F B" right of "1".
class TPickReader : public TRecognitionServicesStandIn {
 public:
  int32_t VectorizeRaster(TCRaster& raster, TVecList& vectors, TVecList*, const TRasterProgress&,
                          bool, int32_t) override {
    ++calls;
    for (const auto& [x, text] : {std::pair{40.0, "F B"}, std::pair{5.0, "1"}}) {
      auto t = TText::Create(x, 10, raster.Engine().RasterSettings);
      t->Text = text;
      vectors.Texts.AddText(std::move(t));
    }
    return 1;
  }
  int calls = 0;
};

class TextPickTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    saved_ = RasterEngine().RasterSettings;
    folder_ = RasterEngine().LibraryFolder;
    StartRecognition(RasterEngine());
  }
  void TearDown() override {
    SetRecognitionServices(RasterEngine(), nullptr);
    StartRecognition(RasterEngine());
    RasterEngine().RasterSettings = saved_;
    RasterEngine().LibraryFolder = folder_;
    EditorFixture::TearDown();
  }
  static std::unique_ptr<TCRaster> White() {
    return TCRaster::CreateBlank(RasterEngine(), 1240, 1754, 1, 300, 255);
  }
  TRasterSettings saved_;
  std::string folder_;
};

TEST_F(TextPickTest, BandBetweenTwoPressesGoesToTheClipboard) {
  TPickReader reader;
  SetRecognitionServices(RasterEngine(), &reader);
  Open(White());
  editor->OCREnable();
  EXPECT_EQ(editor->OCRStatus(), 1);
  // The first press starts the band and shows the first text read at it.
  Press(QPoint(100, 100));
  Release(QPoint(100, 100));
  EXPECT_EQ(editor->OCRStatus(), 2);
  EXPECT_EQ(editor->PickText, "1");
  EXPECT_EQ(reader.calls, 1);
  Move(QPoint(300, 200), Qt::NoButton);
  // The second press reads the band: all texts in x order.
  Press(QPoint(300, 200));
  Release(QPoint(300, 200));
  EXPECT_EQ(editor->OCRStatus(), 1);
  EXPECT_EQ(reader.calls, 2);
  EXPECT_EQ(editor->PickResult, "1 F B");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1 F B"));
  EXPECT_EQ(editor->Vectors->Texts.Count(), 0);
  // A band narrower than 16 pixels takes the first text of the start.
  Press(QPoint(100, 100));
  Release(QPoint(100, 100));
  Press(QPoint(110, 300));
  Release(QPoint(110, 300));
  EXPECT_EQ(reader.calls, 3);
  EXPECT_EQ(editor->PickResult, "1");
  // A right press cancels a running band.
  Press(QPoint(100, 100));
  Release(QPoint(100, 100));
  Press(QPoint(100, 100), Qt::RightButton);
  EXPECT_EQ(editor->OCRStatus(), 1);
  editor->OCRDisable();
  EXPECT_EQ(editor->OCRStatus(), 0);
}

// A page with a code field: five marks of 1 x 3 mm near the top, "AB12"
// beside them, read with the recognition's own fonts.
TEST_F(TextPickTest, CodeFieldReadsTheCharacters) {
  const char* fonts = std::getenv("MERO_RECOGNITION_FONTS");
  ASSERT_NE(fonts, nullptr) << "MERO_RECOGNITION_FONTS is not set";
  RasterEngine().LibraryFolder = fonts;
  TGreyPage grey(1240, 1754);
  for (int32_t k = 0; k < 5; ++k)
    for (int32_t y = 100; y <= 135; ++y)
      for (int32_t x = 60 + 24 * k; x <= 71 + 24 * k; ++x) grey.At(x, y) = 255;
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) << font.Error();
  font.SetSize(10, 300);
  font.Draw(grey, 220, 132, "AB12");
  Open(White());
  auto page = PageToRaster(RasterEngine(), grey, 300);
  EXPECT_EQ(editor->ReadCodeField(*page), "AB12");
}

}  // namespace text_pick_test
