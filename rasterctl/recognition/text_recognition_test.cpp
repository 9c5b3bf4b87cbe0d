#include "rasterctl/recognition/text_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/win/common_test_support.h"
#include "platform/win/module.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/outside_engine.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace text_recognition_test {

using recognition_test::Blank;
using recognition_test::RecognitionTest;
using recognition_test::Whole;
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
  // The texts read from the grey page at its resolution, joined by blanks.
  std::string ReadPage(const TGreyPage& page, int32_t dpi) {
    auto raster = PageToRaster(engine_, page, dpi);
    std::string read;
    for (const std::string& t : Recognise(*raster)) read += (read.empty() ? "" : " ") + t;
    return read;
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

TEST_F(TextRecognitionTest, WordsOfALineWithPunctuationAndUmlauts) {
  auto page =
      TextPage(engine_, 1800, 200, {{"Die Bären zahlen 3,5 kg: Öl und Äpfel.", 14, 40, 120}});
  EXPECT_EQ(Recognise(*page), std::vector<std::string>{"Die Bären zahlen 3,5 kg: Öl und Äpfel."});
}

TEST_F(TextRecognitionTest, TwoLinesAreTwoTexts) {
  auto page =
      TextPage(engine_, 1200, 300, {{"Rechnung 2024", 12, 40, 100}, {"Lieferschein", 12, 40, 200}});
  EXPECT_EQ(Recognise(*page), (std::vector<std::string>{"Rechnung 2024", "Lieferschein"}));
}

TEST_F(TextRecognitionTest, TextReadUpwardsHasTheAngle90) {
  TGreyPage grey(300, 1000);
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open(text_page_test::kDejaVuSans));
  font.SetSize(PointsForCapHeight(5), 300);
  font.SetRotation(90);
  font.Draw(grey, 150, 900, "A1234");
  auto page = PageToRaster(engine_, grey, 300);
  EXPECT_EQ(Recognise(*page), std::vector<std::string>{"A1234"});
  ASSERT_EQ(texts_.Count(), 1);
  EXPECT_EQ(texts_.GetText(0)->Angle, 90);
}

// Dimensions set upwards along a wall are read whole: the figure before
// the decimal comma, parted from the rest by the comma's gap, is read in
// the line's direction and joins it, and the comma is no character of its
// own.
TEST_F(TextRecognitionTest, UpwardDimensionsAreReadWhole) {
  const struct {
    const char* Text;
    const char* Font;
    int32_t Dpi;
  } lines[] = {
      {"4,50", text_page_test::kDejaVuSans.c_str(), 300},
      {"1,50", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 200},
      {"3,00", text_page_test::kDejaVuSans.c_str(), 200},
      {"Küche 12,5", "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", 300}};
  for (const auto& l : lines) {
    TGlyphRenderer font;
    ASSERT_TRUE(font.Open(l.Font)) << font.Error();
    font.SetSize(10, l.Dpi);
    font.SetRotation(90);
    const int32_t length = font.Advance(l.Text) + 200;
    TGreyPage grey(l.Dpi, length);
    font.Draw(grey, l.Dpi * 2 / 3, length - 100, l.Text);
    auto page = PageToRaster(engine_, grey, l.Dpi);
    EXPECT_EQ(Recognise(*page), std::vector<std::string>{l.Text}) << l.Font << " " << l.Dpi;
    ASSERT_GE(texts_.Count(), 1);
    EXPECT_EQ(texts_.GetText(texts_.Count() - 1)->Angle, 90) << l.Text;
  }
}

TEST_F(TextRecognitionTest, RotatedRunTurnsTheTextsBack) {
  TGreyPage grey(300, 1000);
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open(text_page_test::kDejaVuSans));
  font.SetSize(PointsForCapHeight(5), 300);
  font.SetRotation(90);
  font.Draw(grey, 150, 900, "A1234");
  auto page = PageToRaster(engine_, grey, 300);
  const int64_t black = page->CountBlackPixels();
  ASSERT_GT(black, 0);
  TTextList texts;
  EXPECT_EQ(RecogniseTextRotated(*page, nullptr, {}, texts), 1);
  ASSERT_EQ(texts.Count(), 1);
  EXPECT_EQ(texts.GetText(0)->Text, "A1234");
  EXPECT_EQ(texts.GetText(0)->Angle, 90);
  // The start of the base line in the raster's own frame: near the drawing
  // point, the characters erased from the raster.
  EXPECT_NEAR(texts.GetText(0)->X, 150, 8);
  EXPECT_NEAR(texts.GetText(0)->Y, 900, 8);
  EXPECT_EQ(page->GetWidth(), 300);
  EXPECT_EQ(page->CountBlackPixels(), 0);
}

TEST_F(TextRecognitionTest, RecognisedCharactersAreErased) {
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_GT(page->CountBlackPixels(), 1000);
  Recognise(*page);
  EXPECT_EQ(page->CountBlackPixels(), 0);
}

TEST_F(TextRecognitionTest, WithoutFont1NoTextButTheCandidatesStillGo) {
  test_support::CTempFolder empty("mero-fonts");
  engine_.LibraryFolder = empty.Path() + "/";
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  int32_t status = 0;
  EXPECT_TRUE(Recognise(*page, &status).empty());
  EXPECT_EQ(status, 1);
  EXPECT_EQ(page->CountBlackPixels(), 0);
  // Font 1 switched off: the others are read.
  engine_.LibraryFolder = ProgramFolder();
  engine_.RasterSettings.UseFonts = {false, true, true, true};
  auto again = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_EQ(Recognise(*again), std::vector<std::string>{"A1234"});
}

TEST_F(TextRecognitionTest, HatchedModeGivesNoTextsAndErases) {
  engine_.RasterSettings.OcrHatched = true;
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_TRUE(Recognise(*page).empty());
  EXPECT_EQ(page->CountBlackPixels(), 0);
}

TEST_F(TextRecognitionTest, TheExtractionTimeLimitDoesNotCutTheRun) {
  TTopGlobals& g = TopGlobals(engine_);
  g.TimeLimit = 1e-6;
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_EQ(Recognise(*page), std::vector<std::string>{"A1234"});
  EXPECT_EQ(g.TimeLimit, 1e-6);
  g.TimeLimit = 0;
}

TEST_F(TextRecognitionTest, WorkingParameters) {
  auto page = Blank(engine_, 100, 100);
  PrepareRecognition(*page);
  const TTextRecognitionParams& p = TextRecognitionParams(engine_);
  // 300 dpi, 1 to 7 mm.
  EXPECT_EQ(p.MinCharHeight, 12);
  EXPECT_EQ(p.MaxCharSize, 94);
  EXPECT_EQ(p.DotSize, 6);
  // Main angle 0, possible 0 and 90 degrees.
  EXPECT_EQ(p.MainDirection, 0);
  EXPECT_TRUE(p.Possible[0]);
  EXPECT_TRUE(p.Possible[1]);
  EXPECT_FALSE(p.HorizontalOnly);
  engine_.RasterSettings.OcrAngles = {false, true,  false, false, false,
                                      true,  false, false, false, false};
  PrepareRecognition(*page);
  EXPECT_EQ(p.MainDirection, 36);
  EXPECT_FALSE(p.Possible[0]);
}

TEST_F(TextRecognitionTest, OnlyHorizontalTextWhenOnly0DegreesArePossible) {
  engine_.RasterSettings.OcrAngles = {true,  false, false, false, true,
                                      false, false, false, false, false};
  TGreyPage grey(300, 1000);
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open(text_page_test::kDejaVuSans));
  font.SetSize(PointsForCapHeight(5), 300);
  font.SetRotation(90);
  font.Draw(grey, 150, 900, "A1234");
  auto page = PageToRaster(engine_, grey, 300);
  EXPECT_TRUE(Recognise(*page).empty());
}

TEST_F(TextRecognitionTest, ServicesInstalledWithTheRecognition) {
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  TVecList vectors(engine_);
  vectors.Texts.AddText(TText::Create(0, 0, engine_.RasterSettings));
  IRecognitionServices& services = RecognitionServices(engine_);
  EXPECT_EQ(services.VectorizeRaster(*page, vectors, nullptr, {}, true, 0), 1);
  ASSERT_EQ(vectors.Texts.Count(), 1);
  EXPECT_EQ(vectors.Texts.GetText(0)->Text, "A1234");
  // Without text recognition only the line vectoriser runs.
  EXPECT_EQ(services.VectorizeRaster(*page, vectors, nullptr, {}, false, 0), 1);
}

// Lines set in faces that the font files are not made from, each with a
// fault that such pages showed before: the "1" of other designs read as
// "*", "i" read as "1" or lost beside "l" at 9 points and 200 dpi, the
// signs of invoices, the middle dot and the dash between words, and figures
// set on equal advances (the gaps beside a "1").
struct TOtherFaceLine {
  const char* Text;
  const char* Font;
  double Points;
  int32_t Dpi;
};

const char* const kLato = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";
const char* const kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const char* const kSansCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
const char* const kSerifCondensed = "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed.ttf";

TGreyPage SetLine(const std::string& text, const std::string& font, double points, int32_t dpi) {
  TGlyphRenderer r;
  EXPECT_TRUE(r.Open(font)) << r.Error();
  r.SetSize(points, dpi);
  TGreyPage page(r.Advance(text) + 120, dpi * 3 / 4);
  r.Draw(page, 60, dpi / 2, text);
  return page;
}

TEST_F(TextRecognitionTest, LinesInOtherFaces) {
  const TOtherFaceLine lines[] = {
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kCantarell, 10, 300},
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kLato, 11, 200},
      {"Die Lieferung wir bis vielleicht", kSerifCondensed, 9, 200},
      {"Die Lieferung wir bis vielleicht", kSansCondensed, 9, 200},
      {"zuzüglich 19 % Mehrwertsteuer 266,86 €", kLato, 12, 300},
      {"Gemäß § 14 bei 21 °C Raumtemperatur", kLato, 12, 300},
      {"Telefon 0221 9187-110 · Telefax 0221 9187-111", kLato, 10, 300},
      {"beträgt 12 Monate – ausgenommen", kCantarell, 11, 300},
  };
  for (const TOtherFaceLine& l : lines) {
    const TGreyPage page = SetLine(l.Text, l.Font, l.Points, l.Dpi);
    EXPECT_EQ(ReadPage(page, l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
  }
}

// Faces of kinds the font files hold few of: numbers set in old-style
// figures (of x-height, "3 4 5 7 9" reaching below the base line), which
// were read as letters ("i.iii" for 1.111, "34s" for 345, "47ii" for 4711,
// "VOm" beside them), a "K" whose arms stand apart from its stem, which
// was read as "I<", a colon after a letter read as a middle dot, and the
// round "0" of a sans face read as "*".
TEST_F(TextRecognitionTest, LinesInFacesOfTheirOwnKind) {
  const char* const kLindenHill = "/usr/share/fonts/truetype/lindenhill/LindenHill.otf";
  const char* const kPagella =
      "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyrepagella-regular.otf";
  const char* const kCabin = "/usr/share/fonts/opentype/cabin/Cabin-Regular.otf";
  const char* const kVollkorn = "/usr/share/fonts/truetype/vollkorn/Vollkorn-Regular.ttf";
  const char* const kGo = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
  const struct {
    const char* Text;
    const char* Font;
    bool OldStyle;  // the figures' old-style glyphs (the face's are lining)
    double Points;
    int32_t Dpi;
  } lines[] = {
      {"Preis 1.111,50 Euro", kLindenHill, false, 10, 300},
      {"Konto 4711 bei 1.250,00 Euro", kLindenHill, false, 10, 200},
      {"Summe 10.000 Euro", kLindenHill, false, 12, 300},
      {"Seite 345 von 678", kPagella, true, 10, 300},
      {"Seite 345 von 678", kPagella, true, 12, 200},
      {"Konto in Kiel", kCabin, false, 11, 300},
      {"Akte kalt K. Koch", kCabin, false, 9, 200},
      {"Betrag: netto", kVollkorn, false, 12, 300},
      {"Betrag: netto", kVollkorn, false, 9, 200},
      // The round "0" of a sans face, which matched no template closely and
      // came out as "*".
      {"Betrag: 120,00 € um 12:30", kGo, false, 9, 300},
  };
  // A face without old-style glyphs keeps its figures.
  TGlyphRenderer lining;
  ASSERT_TRUE(lining.Open(text_page_test::kDejaVuSans)) << lining.Error();
  EXPECT_FALSE(lining.SetOldStyleFigures(true));
  for (const auto& l : lines) {
    TGlyphRenderer r;
    ASSERT_TRUE(r.Open(l.Font)) << r.Error();
    r.SetSize(l.Points, l.Dpi);
    EXPECT_EQ(r.SetOldStyleFigures(l.OldStyle), l.OldStyle) << l.Font;
    TGreyPage page(r.Advance(l.Text) + 120, l.Dpi * 3 / 4);
    r.Draw(page, 60, l.Dpi / 2, l.Text);
    EXPECT_EQ(ReadPage(page, l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
  }
}

// The figures of a text in their order (the reject character "*"
// included).
std::string FiguresOf(const std::string& text) {
  std::string figures;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '*') figures.push_back(c);
  return figures;
}

// Aligns the figures read with those set (least edits; "*" stands for any
// figure) and counts the figures read as another figure, and those read
// right.
void CompareFigures(const std::string& set, const std::string& read, size_t& wrong, size_t& right) {
  const size_t n = set.size(), m = read.size();
  std::vector<std::vector<size_t>> cost(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t i = 0; i <= n; ++i) cost[i][0] = i;
  for (size_t j = 0; j <= m; ++j) cost[0][j] = j;
  auto same = [&](size_t i, size_t j) { return read[j] == '*' || read[j] == set[i]; };
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                             cost[i - 1][j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
  for (size_t i = n, j = m; i > 0 && j > 0;) {
    if (cost[i][j] == cost[i - 1][j - 1] + (same(i - 1, j - 1) ? 0 : 1)) {
      if (!same(i - 1, j - 1)) ++wrong;
      if (read[j - 1] == set[i - 1]) ++right;
      --i;
      --j;
    } else if (cost[i][j] == cost[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
}

// Numbers set in faces the font files are not made from: a figure that is
// not sure comes out as the reject character "*", never as another figure
// that looks right ("72223" read as "72225", a round "0" as "8").
TEST_F(TextRecognitionTest, UnsureFiguresAreRejectedNotMisread) {
  const char* const faces[] = {"/usr/share/fonts/fonts-go/Go-Regular.ttf",
                               kLato,
                               kCantarell,
                               kSansCondensed,
                               kSerifCondensed,
                               "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
                               "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf"};
  const char* const lines[] = {
      "72223 03.02.2026 35.853 8.135,53 1.353,38",
      "53318 Nr. 3583-15 vom 13.05.2025 388,35",
      "Kunde 81353 Konto 5318 3385 1583 33,85",
  };
  const double sizes[] = {9, 10, 12};
  size_t figures = 0, wrong = 0, right = 0;
  std::string misread;
  for (size_t f = 0; f < std::size(faces); ++f)
    for (size_t l = 0; l < std::size(lines); ++l) {
      const int32_t dpi = (f + l) % 2 == 0 ? 300 : 200;
      const double points = sizes[(f + l) % std::size(sizes)];
      // The pieces of the line from left to right.
      auto raster = PageToRaster(engine_, SetLine(lines[l], faces[f], points, dpi), dpi);
      TTextList texts;
      RecogniseText(*raster, nullptr, {}, texts);
      std::vector<std::pair<double, std::string>> pieces;
      for (int32_t i = 0; i < texts.Count(); ++i)
        pieces.emplace_back(texts.GetText(i)->X, texts.GetText(i)->Text);
      std::sort(pieces.begin(), pieces.end());
      std::string read;
      for (const auto& piece : pieces) read += " " + piece.second;
      const std::string set = FiguresOf(lines[l]);
      const size_t before = wrong;
      CompareFigures(set, FiguresOf(read), wrong, right);
      figures += set.size();
      if (wrong > before) misread += "\n" + read + " (" + faces[f] + ")";
    }
  EXPECT_EQ(wrong, 0U) << misread;
  // Most figures are still read.
  EXPECT_GT(right * 4, figures * 3) << right << " of " << figures;
}

// A light copy: the ink at 60 % of its blackness, softened by a box blur,
// so that the threshold leaves thin and broken strokes.
TGreyPage LightCopy(TGreyPage page) {
  TGreyPage light = page;
  for (int32_t y = 1; y + 1 < page.Height; ++y)
    for (int32_t x = 1; x + 1 < page.Width; ++x) {
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) sum += page.At(x + dx, y + dy);
      light.At(x, y) = static_cast<uint8_t>(sum * 6 / 90);
    }
  return light;
}

// The words of a text (letters, figures and the reject character) without
// the marks around them.
std::vector<std::string> PageWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) {
    while (!w.empty() && std::strchr(".,:;", w.back())) w.pop_back();
    if (!w.empty()) words.push_back(w);
  }
  return words;
}

// A degraded page gives no garbage as text: every text it yields is mostly
// words of the page ("Biii Lll)e L]ill" for "Bitte Liefern Sie" is left
// unread, its ink kept), while the clean page reads.
TEST_F(TextRecognitionTest, ADegradedPageGivesNoGarbageAsText) {
  const std::string text = "Sehr geehrte Frau Lindner, wir bedanken uns";
  const struct {
    const char* Font;
    double Points;
    int32_t Dpi;
  } pages[] = {{kSerifCondensed, 10, 200},
               {kLato, 10, 200},
               {kCantarell, 11, 200},
               {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", 11, 300}};
  const std::vector<std::string> set = PageWords(text);
  auto known = [&](const std::string& w) {
    return std::find(set.begin(), set.end(), w) != set.end();
  };
  for (const auto& p : pages) {
    const TGreyPage clean = SetLine(text, p.Font, p.Points, p.Dpi);
    EXPECT_EQ(ReadPage(clean, p.Dpi), text) << p.Font;
    auto raster = PageToRaster(engine_, LightCopy(clean), p.Dpi);
    for (const std::string& read : Recognise(*raster)) {
      const std::vector<std::string> words = PageWords(read);
      const auto right = std::count_if(words.begin(), words.end(), known);
      EXPECT_GE(2 * right, static_cast<ptrdiff_t>(words.size()))
          << "garbage \"" << read << "\" in the light copy of " << p.Font;
    }
  }
}

// A page scanned at 150 dpi, whose letters are too few pixels high for
// the templates, is read at twice its size: its texts lie in its own frame
// and its characters are erased from it.
TEST_F(TextRecognitionTest, A150DpiPageIsRead) {
  const struct {
    const char* Text;
    const char* Font;
    double Points;
  } lines[] = {
      {"Sehr geehrte Frau Lindner, wir bedanken uns", kLato, 11},
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kSansCondensed, 10},
      {"Die Lieferung erfolgte am 14. Dezember", kSerifCondensed, 12},
  };
  for (const auto& l : lines) {
    const TGreyPage page = SetLine(l.Text, l.Font, l.Points, 150);
    auto raster = PageToRaster(engine_, page, 150);
    const int64_t ink = raster->CountBlackPixels();
    EXPECT_GT(ink, 500);
    const std::vector<std::string> read = Recognise(*raster);
    ASSERT_EQ(read, std::vector<std::string>{l.Text}) << l.Font;
    const TText& t = *texts_.GetText(texts_.Count() - 1);
    EXPECT_NEAR(t.X, 60, 6) << l.Font;
    EXPECT_NEAR(t.Y, 75, 4) << l.Font;
    EXPECT_NEAR(t.PixelHeight / 100.0, l.Points / 72 * 150 * 0.7, 4) << l.Font;
    // Only stray pixels beside the characters may stay.
    EXPECT_LT(raster->CountBlackPixels() * 50, ink) << l.Font;
  }
}

// A face set with narrow blanks read at twice its size, where the gaps
// between letters grow by the pixel they round to: the blanks of each line
// still part its words ("Sehr geehrte", not "Sehrgeehrte"; "Lindner, wir").
TEST_F(TextRecognitionTest, NarrowBlanksAt150DpiPartWords) {
  const TOtherFaceLine lines[] = {
      {"Sehr geehrte Frau Lindner, wir bedanken uns", kCantarell, 10, 150},
      {"Lindner Haustechnik GmbH, Birkenweg 17", kCantarell, 10, 150},
      {"Verschleißteile wie Dichtungen, einen Umsatz von 11,4 Millionen", kCantarell, 9, 150},
      // The figures of a number stay together.
      {"Lieferschein 4711-1 und Auftragsbestätigung 1011 liegen bei.", kLato, 12, 150},
  };
  for (const TOtherFaceLine& l : lines)
    EXPECT_EQ(ReadPage(SetLine(l.Text, l.Font, l.Points, l.Dpi), l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
}

// The words of a reading that are no word of the text and hold no reject
// character: what the recognition made up.
std::vector<std::string> MadeUpWords(const std::string& read, const std::string& text) {
  std::istringstream source(text), words(read);
  std::vector<std::string> known, made_up;
  for (std::string w; source >> w;) known.push_back(w);
  for (std::string w; words >> w;)
    if (w.find('*') == std::string::npos && std::find(known.begin(), known.end(), w) == known.end())
      made_up.push_back(w);
  return made_up;
}

// A small serif face at 150 dpi, whose thin joins break into brackets and
// stems even at twice the size, gives no loose reading as text ("Sehr
// cceehrte Dan]en ... 47 I I on] I 7. I 6").
TEST_F(TextRecognitionTest, BrokenSerifsAt150DpiMakeNothingUp) {
  const char* const kNimbusRoman = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
  const std::string text = "Sehr geehrte Damen und Herren, die Rechnung 4711 vom 17.12.2026";
  const std::string read = ReadPage(SetLine(text, kNimbusRoman, 10, 150), 150);
  EXPECT_EQ(MadeUpWords(read, text), std::vector<std::string>{}) << read;
}

// Numbers of invoices as whole words: a hyphen between figures is no dash
// between blanks, two ones set in figure cells are one number ("11,4", not
// "1 1,4"), a number is no part of the word beside it ("14Abs.",
// "21.Januar"), "m²" is one text, and at 150 dpi the thin stems, dots and
// hyphens of the enlarged page are kept (a stem one pixel wide is two wide
// at twice the size).
TEST_F(TextRecognitionTest, NumbersStayWhole) {
  const char* const kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
  const TOtherFaceLine lines[] = {
      {"Telefon 0221 9187-110 und 4711-1 bis 2026-1184", kLato, 10, 150},
      {"Telefon 0221 9187-110 und 4711-1 bis 2026-1184", kCantarell, 9, 150},
      {"Telefon 0221 9187-110 und 4711-1 bis 2026-1184", kCantarell, 9, 300},
      {"Umsatz von 11,4 Millionen Euro", kOpenSans, 12, 200},
      {"Die Bilanz für 2025 weist 11,4 Millionen aus", kOpenSans, 12, 300},
      {"HRB 11417 und 1.111 Stück", kOpenSans, 12, 300},
      {"Kunde 1 1 1 am 11.12.2026", kLato, 12, 200},
      // A figure beside a letter stands a blank away, unless it is a unit's
      // or a code's.
      {"Gemäß § 14 Abs. 1 UStG für 2025 weist", kLato, 10, 150},
      {"Format A4 mit 5kg Nr. 2026-1184 vom", kLato, 10, 300},
      {"Mittwoch, den 21. Januar, vollständig", kOpenSans, 12, 300},
      // The raised figure after a unit's "m" is its exponent, in the text.
      {"Küche 12,5 m² und 7 m³", kLato, 12, 200},
      {"Küche 12,5 m² und 7 m³", text_page_test::kDejaVuSans.c_str(), 10, 300},
  };
  for (const TOtherFaceLine& l : lines) {
    const TGreyPage page = SetLine(l.Text, l.Font, l.Points, l.Dpi);
    EXPECT_EQ(ReadPage(page, l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
  }
}

// Codes and numbers of letters and invoices: an at sign stands as itself,
// a code of capitals and figures keeps its I, a lone "1" among capitals
// is an I, and a "1" without a flag read as a stem stays in its number
// ("515480", not "5 I 5480"; "21.12.2027", not "2 I. I 2.2027"), and a
// thin hyphen keeps a date or code whole.
TEST_F(TextRecognitionTest, CodesAndFlaglessOnesStayWhole) {
  const char* const kBookman = "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf";
  const char* const kGo = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
  const TOtherFaceLine lines[] = {
      {"eine Nachricht an info@beispiel-13.de oder", kCantarell, 10, 300},
      {"Volksbank Mittelhessen BlC GENODE51DIL", kLato, 9, 300},
      {"Volksbank IBAN DE45 3385 BlC COBADEFFXXX", kGo, 12, 200},
      {"Sparkasse IBAN DE48 8800 BlC GENODE51DIL",
       "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf", 9, 200},
      {"Kundennummer: 515480 Datum", kBookman, 10, 300},
      {"Würzburg, 21.12.2027", kBookman, 10, 300},
      {"Ihre Anfrage Nr. 8238-311 vom 11.11.2024", kBookman, 13, 200},
      {"Kundennummer: 111181 und 2111 am", kBookman, 10, 300},
      {"von 9 bis 16 Uhr", kBookman, 10, 300},
      {"Nr. DE 551 171 883 Steuernummer", kBookman, 13, 200},
      // A percent sign whose upper ring grows into its slash.
      {"zuzüglich 19 % Mehrwertsteuer",
       "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf", 11, 300},
      // A hyphen between figures keeps them together.
      {"Eingang Ihrer Bestellung vom 2024-02-14 über 526", kBookman, 10, 300},
      // The hyphen of a light face at 9 points is a bar two pixels thick,
      // one at 200 dpi.
      {"Rechnung Nr. RE-2024-55121 vom 2024-10-26", kBookman, 9, 300},
      {"Rechnung Nr. RE-2025-58551 und 5944-58",
       "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf", 9, 200},
  };
  for (const TOtherFaceLine& l : lines) {
    const TGreyPage page = SetLine(l.Text, l.Font, l.Points, l.Dpi);
    EXPECT_EQ(ReadPage(page, l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
  }
}

// Serif faces at 200 dpi, whose thin joins between a letter's stems break
// apart: "n", "m", "u" and "h" come out whole ("Rechnung", not
// "Rec]iiiuiig"; "himmlisch", not "hiininlisch"), while the real "ii",
// "ll", "ill" and "li" of other words keep their stems.
TEST_F(TextRecognitionTest, BrokenStemsJoin) {
  const char* const kNimbusRoman = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";
  const char* const kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
  const std::string& liberation = text_page_test::kLiberationSerif;
  const TOtherFaceLine lines[] = {
      {"Rechnung Am Mühlbach in Hannover himmlisch Zimmer ihm", kFreeSerif, 10, 200},
      {"Rechnung in Hannover himmlisch Zimmer ihn Null", liberation.c_str(), 9, 200},
      {"Rechnung himmlisch Zimmer nun immer Willi Stille Illinois", kNimbusRoman, 10, 200},
      {"Hawaii alle Stille Illinois Bill Lili Juli Halle", liberation.c_str(), 9, 200},
      {"Willi Hawaii alle Stille Illinois Bill Lili Juli Halle", kFreeSerif, 10, 200},
  };
  for (const TOtherFaceLine& l : lines) {
    const TGreyPage page = SetLine(l.Text, l.Font, l.Points, l.Dpi);
    EXPECT_EQ(ReadPage(page, l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
  }
}

// Light copies at 300 dpi: the letters, fallen apart into stems, arcs and
// corners of single pixels ("Sehr geehrte" read as "UO UO"), are read
// whole once their broken strokes are closed.
TEST_F(TextRecognitionTest, LightCopiesRead) {
  const char* const kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
  const char* const kGo = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
  const TOtherFaceLine lines[] = {
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kLato, 9, 300},
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kLato, 12, 300},
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kCantarell, 12, 300},
      {"Sehr geehrte Damen und Herren, wir danken Ihnen", kOpenSans, 11, 300},
      {"Rechnung vom 17.12.2026 Kundennummer: 12822", kGo, 12, 300},
      {"Sehr geehrte Damen und Herren, wir danken Ihnen", kSansCondensed, 11, 300},
  };
  for (const TOtherFaceLine& l : lines) {
    auto raster = PageToRaster(engine_, LightCopy(SetLine(l.Text, l.Font, l.Points, l.Dpi)), l.Dpi);
    const int64_t ink = raster->CountBlackPixels();
    EXPECT_EQ(Recognise(*raster), std::vector<std::string>{l.Text})
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
    // The characters read are erased from the page itself, not only from
    // the closed copy; only stray pixels beside them may stay.
    EXPECT_LT(raster->CountBlackPixels() * 50, ink) << l.Font << " " << l.Points << " pt";
  }
}

// A thin face in small print has strokes as thin as a light copy's, but
// whole: closing them would fill its letters, so the page reads as it is.
TEST_F(TextRecognitionTest, ThinFacesInSmallPrintReadAsTheyAre) {
  const char* const kLibertine = "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf";
  const TOtherFaceLine lines[] = {
      {"Sehr geehrte Damen und Herren, wir danken Ihnen", kLibertine, 8, 300},
  };
  for (const TOtherFaceLine& l : lines)
    EXPECT_EQ(ReadPage(SetLine(l.Text, l.Font, l.Points, l.Dpi), l.Dpi), l.Text)
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi";
}

// A light copy too light to read whole (9 points at 300 dpi, where single
// letters stay broken; 200 dpi, where little more than specks is left)
// yields what it reads surely and nothing made up: no "Danien" for
// "Damen", no "LJnd" for "und".
TEST_F(TextRecognitionTest, LightCopiesMakeNothingUp) {
  const char* const kOpenSans = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
  const char* const kGo = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
  const std::string text = "Sehr geehrte Damen und Herren, die Rechnung 4711 vom 17.12.2026";
  const TOtherFaceLine lines[] = {
      {text.c_str(), kOpenSans, 9, 300},  {text.c_str(), kGo, 9, 300},
      {text.c_str(), kCantarell, 9, 300}, {text.c_str(), kSansCondensed, 9, 300},
      {text.c_str(), kLato, 10, 200},     {text.c_str(), kOpenSans, 12, 200},
  };
  for (const TOtherFaceLine& l : lines) {
    const std::string read = ReadPage(LightCopy(SetLine(l.Text, l.Font, l.Points, l.Dpi)), l.Dpi);
    EXPECT_EQ(MadeUpWords(read, l.Text), std::vector<std::string>{})
        << l.Font << " " << l.Points << " pt " << l.Dpi << " dpi: " << read;
  }
}

// A light copy's line whose letters stayed broken in some words gives its
// other words, each run of them a text that starts where its first word
// does, while the broken words ("Danien", "HerTen", "voni") and their ink
// stay unread.
TEST_F(TextRecognitionTest, LightCopyLinesGiveTheirSureWords) {
  const char* const kGo = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
  const std::string text = "Sehr geehrte Damen und Herren, die Rechnung 4711 vom 17.12.2026";
  const TOtherFaceLine lines[] = {
      {text.c_str(), kGo, 10, 300},
      {text.c_str(), kSansCondensed, 10, 300},
      {text.c_str(), kCantarell, 10, 300},
  };
  for (const TOtherFaceLine& l : lines) {
    TGlyphRenderer r;
    ASSERT_TRUE(r.Open(l.Font));
    r.SetSize(l.Points, l.Dpi);
    auto raster = PageToRaster(engine_, LightCopy(SetLine(l.Text, l.Font, l.Points, l.Dpi)), l.Dpi);
    const int64_t ink = raster->CountBlackPixels();
    const std::vector<std::string> found = Recognise(*raster);
    ASSERT_GE(found.size(), 2U) << l.Font;
    // The words read are erased, the others keep their ink.
    EXPECT_LT(raster->CountBlackPixels(), ink * 3 / 4) << l.Font;
    EXPECT_GT(raster->CountBlackPixels() * 20, ink) << l.Font;
    std::string read;
    for (const std::string& t : found) read += (read.empty() ? "" : " ") + t;
    EXPECT_EQ(MadeUpWords(read, l.Text), std::vector<std::string>{}) << l.Font << ": " << read;
    // Each text starts where the line sets its first word.
    for (int32_t i = 0; i < texts_.Count(); ++i) {
      const TText& t = *texts_.GetText(i);
      const size_t at = text.find(t.Text);
      ASSERT_NE(at, std::string::npos) << t.Text;
      EXPECT_NEAR(t.X, 60 + r.Advance(text.substr(0, at)), 6) << t.Text;
      EXPECT_NEAR(t.Y, l.Dpi / 2, 3) << t.Text;
    }
    texts_.FreeAllTexts();
  }
}

// Specks of one to three pixels on the paper between and above the
// letters are no periods or umlaut dots, and pinholes in the strokes do
// not turn a stem into a bracket.
TEST_F(TextRecognitionTest, SpecksAndPinholes) {
  const std::string text = "Wilhelm Lieferung vollständig";
  TGreyPage page = SetLine(text, kSansCondensed, 12, 300);
  // A fixed sequence of places, the same on every machine.
  uint32_t state = 72;
  auto next = [&state](int32_t n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
  };
  auto ink = [&](int32_t x, int32_t y) { return page.At(x, y) >= 128; };
  int32_t specks = 0, pinholes = 0;
  for (int32_t tries = 0; tries < 20000 && specks < 40; ++tries) {
    const int32_t x = 3 + next(page.Width - 6), y = 3 + next(page.Height - 6);
    bool clear = true;
    for (int32_t dy = -2; dy <= 3 && clear; ++dy)
      for (int32_t dx = -2; dx <= 3 && clear; ++dx) clear = !ink(x + dx, y + dy);
    if (!clear) continue;
    const int32_t size = 1 + specks % 3;
    for (int32_t j = 0; j < size; ++j) page.At(x + (j == 1), y + (j == 2)) = 255;
    ++specks;
  }
  for (int32_t y = 1; y + 1 < page.Height; ++y)
    for (int32_t x = 1; x + 1 < page.Width; ++x)
      if (ink(x, y) && ink(x - 1, y) && ink(x + 1, y) && ink(x, y - 1) && ink(x, y + 1) &&
          next(12) == 0) {
        page.At(x, y) = 0;
        ++pinholes;
      }
  ASSERT_EQ(specks, 40);
  ASSERT_GT(pinholes, 20);
  EXPECT_EQ(ReadPage(page, 300), text);
}

// The content score's text step reads with the text recognition: a page
// holding only a short line of text scores 50.
TEST_F(TextRecognitionTest, ContentScoreOfAPageWithALineOfText) {
  auto page = TextPage(engine_, 2480, 3508, {{"Rechnung 4711", PointsForCapHeight(3), 800, 1760}});
  EXPECT_EQ(ContentScore(*page, 1, 300), 50);
  auto blank = Blank(engine_, 2480, 3508);
  EXPECT_EQ(ContentScore(*blank, 1, 300), 0);
}

// --- The outside engine --------------------------------------------------------

class OutsideEngineTest : public TextRecognitionTest {
 protected:
  ~OutsideEngineTest() override { UnloadEngine(engine_); }
  // The largest component of a character 5 mm high.
  std::unique_ptr<TTop> Character(const std::string& ch) {
    auto page = TextPage(engine_, 200, 200, {{ch, PointsForCapHeight(5), 60, 130}});
    TTopList components;
    ExtractComponents(*page, Whole(*page), &components, nullptr, 1, 200, 0, 1, false, {});
    int32_t best = -1;
    for (int32_t i = 0; i < components.Count(); ++i)
      if (best < 0 || components.Get(i)->PixelCount > components.Get(best)->PixelCount) best = i;
    EXPECT_GE(best, 0);
    return TTop::CreateBand(*components.Get(best), 0, 200, 0, 200);
  }
};

TEST_F(OutsideEngineTest, ReadsARenderedCharacterConfidently) {
  ASSERT_TRUE(LoadEngine(engine_)) << "libtexterkennung.so (libtesseract-dev) or its data "
                                      "(tesseract-ocr-deu, tesseract-ocr-eng) missing in "
                                   << engine_.LibraryFolder << kEngineFolder;
  TOutsideEngine& e = OutsideEngine(engine_);
  RenderToEngine(*Character("B"), false, true, e);
  EXPECT_GT(e.ImageWidth(), 10);
  EXPECT_EQ(e.ReadWithDataFileA(), 1);
  EXPECT_EQ(e.ResultChar(), 'B');
  EXPECT_GE(e.ResultConfidence(), kEngineConfident);
  EXPECT_EQ(e.ResultText(), "B");
  EXPECT_EQ(e.ReadWithDataFileB(), 1);
  EXPECT_EQ(e.ResultChar(), 'B');
  // Both data files were opened: unloading closes them.
  EXPECT_EQ(UnloadEngine(engine_), 1);
  EXPECT_FALSE(e.Loaded());
}

TEST_F(OutsideEngineTest, WithoutTheLibraryTheEngineIsOff) {
  test_support::CTempFolder empty("mero-engine");
  engine_.LibraryFolder = empty.Path() + "/";
  EXPECT_FALSE(LoadEngine(engine_));
  TOutsideEngine& e = OutsideEngine(engine_);
  EXPECT_FALSE(e.Loaded());
  EXPECT_EQ(e.ReadWithDataFileA(), 0);
  EXPECT_EQ(e.ResultChar(), 0);
  EXPECT_EQ(UnloadEngine(engine_), 0);
}

TEST_F(OutsideEngineTest, EngineImageRuns) {
  TOutsideEngine& e = OutsideEngine(engine_);
  e.PrepareImage(4, 3);
  EXPECT_EQ(e.Image().size(), 4u * 3u + 128u);
  e.MarkRun(-5, 1, 1, false);  // row 1, columns 0..1
  e.MarkRun(2, 9, 3, true);    // column 3, rows 2..2
  e.MarkRun(3, 2, 0, false);   // empty
  const std::vector<uint8_t>& img = e.Image();
  EXPECT_EQ(img[4], 1);
  EXPECT_EQ(img[5], 1);
  EXPECT_EQ(img[6], 0);
  EXPECT_EQ(img[11], 1);
  int32_t black = 0;
  for (uint8_t v : img) black += v;
  EXPECT_EQ(black, 3);
}

TEST_F(OutsideEngineTest, ResultsAreCutToTheBlockSizes) {
  const std::string folder = ProgramFolder() + kEngineFolder + "/";
  HMODULE library = LoadLibrary(folder + kEngineLibrary);
  ASSERT_NE(library, nullptr) << GetModuleErrorText();
  auto open = reinterpret_cast<MeroEngineOpenFunction>(GetProcAddress(library, MERO_ENGINE_OPEN));
  auto read = reinterpret_cast<MeroEngineReadFunction>(GetProcAddress(library, MERO_ENGINE_READ));
  auto close =
      reinterpret_cast<MeroEngineCloseFunction>(GetProcAddress(library, MERO_ENGINE_CLOSE));
  ASSERT_TRUE(open && read && close);
  int32_t handle = 0;
  EXPECT_EQ(open((folder + "xyz").c_str(), nullptr, 0, &handle), 0);
  EXPECT_EQ(handle, 0);
  ASSERT_EQ(open((folder + kEngineDataFileA).c_str(), nullptr, 0, &handle), 1);
  TOutsideEngine& e = OutsideEngine(engine_);
  RenderToEngine(*Character("B"), false, true, e);
  // Blocks of 1 and 2 bytes with guard bytes behind them.
  uint8_t first[8], second[8];
  std::fill(std::begin(first), std::end(first), uint8_t{0xAA});
  std::fill(std::begin(second), std::end(second), uint8_t{0xAA});
  MeroEngineImage image{e.Image().data(), 0, static_cast<int16_t>(e.ImageWidth()),
                        static_cast<int16_t>(e.ImageHeight())};
  MeroEngineResult result{{first, second}, {1, 2}};
  EXPECT_EQ(read(handle, &image, nullptr, &result), 1);
  EXPECT_EQ(first[0], 'B');
  EXPECT_EQ(second[0], 'B');
  EXPECT_EQ(second[1], 0);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(first[i], 0xAA) << i;
  for (int i = 2; i < 8; ++i) EXPECT_EQ(second[i], 0xAA) << i;
  // A bad handle or image is refused.
  EXPECT_EQ(read(handle + 7, &image, nullptr, &result), 0);
  MeroEngineImage none{nullptr, 0, 5, 5};
  EXPECT_EQ(read(handle, &none, nullptr, &result), 0);
  EXPECT_EQ(close(handle), 1);
  EXPECT_EQ(close(handle), 0);
  FreeLibrary(library);
}

TEST_F(OutsideEngineTest, RecognitionWithTheEngine) {
  ASSERT_TRUE(LoadEngine(engine_));
  auto page = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_EQ(Recognise(*page), std::vector<std::string>{"A1234"});
  EXPECT_TRUE(TextRecognitionParams(engine_).UseEngine);
}

// The engine is there only when the recognition options ask for it, and
// the content score reads without it even then.
TEST_F(OutsideEngineTest, LoadedOnlyOnTheOptionAndNeverForTheContentScore) {
  EXPECT_FALSE(TRasterSettings{}.OcrOutsideEngine);
  engine_.RasterSettings.OcrOutsideEngine = false;
  EXPECT_FALSE(ApplyOutsideEngineOption(engine_));
  EXPECT_FALSE(OutsideEngine(engine_).Loaded());

  engine_.RasterSettings.OcrOutsideEngine = true;
  ASSERT_TRUE(ApplyOutsideEngineOption(engine_));
  auto page = TextPage(engine_, 2480, 3508, {{"Rechnung 4711", PointsForCapHeight(3), 800, 1760}});
  EXPECT_EQ(ContentScore(*page, 1, 300), 50);
  EXPECT_FALSE(TextRecognitionParams(engine_).UseEngine);
  // Other readings use it again.
  auto line = TextPage(engine_, 900, 200, {{"A1234", PointsForCapHeight(5), 60, 120}});
  EXPECT_EQ(Recognise(*line), std::vector<std::string>{"A1234"});
  EXPECT_TRUE(TextRecognitionParams(engine_).UseEngine);

  engine_.RasterSettings.OcrOutsideEngine = false;
  EXPECT_FALSE(ApplyOutsideEngineOption(engine_));
  EXPECT_FALSE(OutsideEngine(engine_).Loaded());
}

}  // namespace text_recognition_test
