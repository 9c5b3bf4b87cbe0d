#include "rasterctl/recognition/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_texts.h"

namespace text_layout_test {

using recognition_test::RecognitionTest;
using text_page_test::kDejaVuSans;
using text_page_test::ProgramFolder;

constexpr double kLayoutPi = 3.14159265358979323846;

const std::vector<std::string> kLeft = {"Sehr geehrte Kunden", "wir danken Ihnen",
                                        "herzlich und bitten", "um Ihre Antwort"};
const std::vector<std::string> kRight = {"Lieferung erfolgt", "noch in dieser", "Woche per Post",
                                         "an Ihre Adresse"};

class TextLayoutTest : public RecognitionTest {
 protected:
  TextLayoutTest() { engine_.LibraryFolder = ProgramFolder(); }

  // The texts of the page in the order the recognition gives them.
  std::vector<std::string> Read(TCRaster& page) {
    TTextList texts;
    EXPECT_EQ(RecogniseText(page, nullptr, {}, texts), 1);
    std::vector<std::string> read;
    for (int32_t i = 0; i < texts.Count(); ++i) read.push_back(texts.GetText(i)->Text);
    return read;
  }
};

// Two columns whose lines stand side by side with a gutter narrower than
// twice the character height: each line is read within its column, the
// left column first; a heading across both comes before them, and a page
// turned by a degree and a half is read the same.
TEST_F(TextLayoutTest, ColumnsAreReadOneAfterTheOther) {
  const struct {
    const char* Name;
    bool Heading;
    double Turn;
  } cases[] = {{"straight", false, 0}, {"heading", true, 0}, {"turned", false, 1.5}};
  for (const auto& c : cases) {
    const int32_t w = 2000, h = 900;
    TGreyPage grey(w, h);
    TGlyphRenderer font;
    ASSERT_TRUE(font.Open(kDejaVuSans)) << font.Error();
    font.SetSize(11, 300);
    font.SetRotation(c.Turn);
    // The right column begins 60 pixels (less than twice the character
    // height) after the widest line of the left one.
    int32_t widest = 0;
    for (const std::string& line : kLeft) widest = std::max(widest, font.Advance(line));
    const double cos_t = std::cos(c.Turn * kLayoutPi / 180),
                 sin_t = std::sin(c.Turn * kLayoutPi / 180);
    auto draw = [&](double x, double y, const std::string& text) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      font.Draw(grey, static_cast<int32_t>(std::lround(w / 2.0 + dx * cos_t + dy * sin_t)),
                static_cast<int32_t>(std::lround(h / 2.0 - dx * sin_t + dy * cos_t)), text);
    };
    std::vector<std::string> expected;
    double top = 200;
    if (c.Heading) {
      draw(100, 150, "Mitteilung an unsere Kunden und Partner");
      expected.push_back("Mitteilung an unsere Kunden und Partner");
      top = 300;
    }
    for (size_t i = 0; i < kLeft.size(); ++i) draw(100, top + 70.0 * i, kLeft[i]);
    for (size_t i = 0; i < kRight.size(); ++i) draw(100 + widest + 60, top + 70.0 * i, kRight[i]);
    expected.insert(expected.end(), kLeft.begin(), kLeft.end());
    expected.insert(expected.end(), kRight.begin(), kRight.end());
    auto page = PageToRaster(engine_, grey, 300);
    EXPECT_EQ(Read(*page), expected) << c.Name;
  }
}

// A single line with a wide gap is no pair of columns: its words stay one
// text.
TEST_F(TextLayoutTest, ALineWithAWideGapStaysOneText) {
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open(kDejaVuSans)) << font.Error();
  font.SetSize(11, 300);
  const int32_t gap = 50 + font.Advance("Rechnung");
  auto page = text_page_test::TextPage(
      engine_, 1400, 300, {{"Rechnung", 11, 100, 150}, {"Lieferschein", 11, 100 + gap, 150}});
  EXPECT_EQ(Read(*page), std::vector<std::string>{"Rechnung Lieferschein"});
}

}  // namespace text_layout_test
