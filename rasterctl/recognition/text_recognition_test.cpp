#include "rasterctl/recognition/text_recognition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace text_recognition_test {

using recognition_test::RecognitionTest;
using text_page_test::PointsForCapHeight;
using text_page_test::ProgramFolder;
using text_page_test::TextPage;

class TextRecognitionTest : public RecognitionTest {
 protected:
  TextRecognitionTest() { engine_.LibraryFolder = ProgramFolder(); }

  // The texts recognised on the page.
  std::vector<std::string> Recognise(TCRaster& raster, int32_t* status = nullptr) {
    TTextList texts;
    const int32_t s = RecogniseText(raster, nullptr, {}, texts);
    if (status) *status = s;
    modified_ = texts.Modified != 0;
    std::vector<std::string> found;
    for (int32_t i = 0; i < texts.Count(); ++i) found.push_back(texts.GetText(i)->Text);
    texts_.TakeAll(texts);
    return found;
  }
  TTextList texts_;
  bool modified_ = false;
};

TEST_F(TextRecognitionTest, ReadsALineOfFiveMillimetreCharacters) {
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  int32_t status = 0;
  EXPECT_EQ(Recognise(*page, &status), std::vector<std::string>{"A1234"});
  EXPECT_EQ(status, 1);
  ASSERT_EQ(texts_.Count(), 1);
  const TText& t = *texts_.GetText(0);
  EXPECT_EQ(t.Angle, 0);
  EXPECT_DOUBLE_EQ(t.Height, 5.0);
  // The start lies at the left end of the base line.
  EXPECT_NEAR(t.X, 60, 8);
  EXPECT_NEAR(t.Y, 120, 3);
  EXPECT_TRUE(modified_);
}

TEST_F(TextRecognitionTest, Scratch) {
  const char* lines[] = {"Die Rechnung vom 12. März 2024 über 3,5 kg Äpfel.",
                         "The quick brown fox jumps over the lazy dog.",
                         "Größe: 1234567890 Übung (Kopie) [Seite 7/8]"};
  for (const char* font :
       {text_page_test::kDejaVuSans.c_str(), text_page_test::kLiberationSerif.c_str()})
    for (double pt : {std::getenv("PT") ? std::atof(std::getenv("PT")) : 10.0, 12.0, 14.0}) {
      std::vector<text_page_test::TLine> l;
      int y = 100;
      for (const char* t : lines) {
        l.push_back({t, pt, 40, y, 0, font});
        y += static_cast<int>(pt * 300 / 72 * 1.6);
      }
      auto page = TextPage(engine_, 2600, 500, l);
      auto found = Recognise(*page);
      for (auto& f : found) std::printf("%4.1f [%s]\n", pt, f.c_str());
    }
}

}  // namespace text_recognition_test
