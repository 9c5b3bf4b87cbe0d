#include "rasterctl/recognition/word_building.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace word_building_test {

// A chain of one-pixel candidates with the characters and markers.
class TChainOf {
 public:
  TChainOf(const std::string& chars, const std::vector<uint8_t>& marks = {}) {
    TTextRecognitionParams params;
    for (size_t i = 0; i < chars.size(); ++i) {
      TTop top(static_cast<int32_t>(10 * i), static_cast<int32_t>(10 * i + 5), 0, 65536);
      owned_.push_back(TGCRTop::CreateFromTop(top, 1, params));
      TGCRTop& m = *owned_.back();
      m.Char = static_cast<uint8_t>(chars[i]);
      if (i < marks.size()) m.ShapeClass |= marks[i];
      chain.Members.push_back(&m);
    }
  }
  TKette chain;

 private:
  std::vector<std::unique_ptr<TGCRTop>> owned_;
};

TEST(WordBuildingTest, Plausibility) {
  struct TCase {
    const char* Text;
    bool Output;
    bool Rejected;
    const char* Changed;
  };
  const TCase cases[] = {
      {"O1O", false, false, "010"},  // digits and O: all zeros
      {"lO", false, false, "10"},    // half digits: l becomes 1
      {"Il", false, true, "Il"},     // only look-alikes without a zero
      {"I0", false, false, "10"},    // half digits: I becomes 1
      {"o", false, true, "o"},       // a lone look-alike
      {"5", false, false, "5"},      // a digit is no look-alike
      {"OOO", false, false, "000"},  // exactly three zeros
      {"Haus", false, false, "Haus"},
      {"BOX", false, false, "B0X"},  // every O becomes 0 (font 2 puts it back)
      {"D", false, false, "D"},
      {"D", true, true, "D"},  // single characters rejected at output
      {"r", true, true, "r"},
      {"i o", false, true, "i o"},
      {"(1)", false, false, "(1)"},
      {"12]", false, false, "121"},          // ] among digits
      {"81,SO", false, false, "81,50"},      // S among digits
      {"Te1efon", false, false, "Telefon"},  // a 1 beside small letters
      {"vie11eicht", false, false, "vielleicht"},
      {"A1", false, false, "A1"},        // no small letter beside it
      {"1a", false, false, "1a"},        // a word of one letter
      {"Nr1a2", false, false, "Nr1a2"},  // another figure in the word
      // A figure among small letters is a letter read as its look-alike,
      // or unread when it looks like none: never a number that looks right.
      {"Unterla9en", false, false, "Unterlagen"},
      {"Betra9", false, false, "Betrag"},
      {"8itte", false, false, "Bitte"},
      {"Telef8x", false, false, "Telef*x"},
      {"Md1ionen 17", false, false, "Mdlionen 17"},
      // Units and codes keep their figures.
      {"km2", false, false, "km2"},
      {"5kg", false, false, "5kg"},
      {"Win10", false, false, "Win10"},
      // A "1" among capitals with no other figure is an "I".
      {"1BAN", false, false, "IBAN"},
      {"B1C", false, false, "BIC"},
      {"A1", false, false, "A1"},
      {"DE41", false, false, "DE41"},
      {"K1-11", false, false, "K1-11"},
      {"]BAN", false, false, "IBAN"},
      {"GENODE51D]L", false, false, "GEN0DE51DIL"},
      {"[ABC]", false, false, "[ABC]"},
      // A number of figures and stems: the stems are its ones.
      {"I7l", false, false, "171"},
      {"Il5", false, false, "115"},
  };
  for (const TCase& c : cases) {
    std::string text = c.Text;
    EXPECT_EQ(IsImplausible(text, c.Output), c.Rejected) << c.Text;
    EXPECT_EQ(text, c.Changed) << c.Text;
  }
}

TEST(WordBuildingTest, TextOfAChain) {
  struct TCase {
    const char* Chars;
    std::vector<uint8_t> Marks;
    const char* Text;
  };
  const TCase cases[] = {
      // A comma without a word gap after it (the gap counts from the
      // comma): a decimal number.
      {"35", {kMarkComma}, "3,5"},
      {"35", {kMarkPeriod}, "3.5"},
      {"35", {kMarkComma | kMarkWordGap}, "3, 5"},
      {"3a", {kMarkComma | kMarkWordGap}, "3, a"},
      {"ab", {kMarkWordGap}, "a b"},
      // Never a blank after the last member.
      {"ab", {0, kMarkWordGap | kMarkPeriod}, "ab."},
      {"Bar", {0, kMarkUmlaut}, "B\xE4r"},
      {"in", {kMarkUmlaut}, "in"},
      {"@5", {}, "@5"},
      {"info@beispiel-13.de", {}, "info@beispiel-13.de"},
  };
  for (const TCase& c : cases) {
    TChainOf chain(c.Chars, c.Marks);
    EXPECT_EQ(BuildText(chain.chain), c.Text) << c.Chars;
  }
  // A second character other than "*" follows the first.
  TChainOf pair("1");
  pair.chain.Members[0]->Second = '2';
  EXPECT_EQ(BuildText(pair.chain), "12");
  pair.chain.Members[0]->Second = '*';
  EXPECT_EQ(BuildText(pair.chain), "1");
  // Colon, semicolon and hyphen after a member; a j without its dot.
  TChainOf marks("abcjj", {kMarkPeriod | kMarkWordGap, kMarkComma, 0, 0, kMarkUmlaut});
  marks.chain.Members[0]->Follows = ':';
  marks.chain.Members[1]->Follows = ';';
  marks.chain.Members[2]->Follows = '-';
  EXPECT_EQ(BuildText(marks.chain), "a: b;c-Jj");
}

TEST(WordBuildingTest, LookAlikesOfOldStyleFiguresInNumbers) {
  constexpr uint8_t kP = kMarkPeriod, kC = kMarkComma, kG = kMarkWordGap;
  struct TCase {
    const char* Chars;
    std::vector<uint8_t> Marks;
    const char* Text;
  };
  const TCase cases[] = {
      // Figures of x-height read as small letters, between separators.
      {"iiii", {kP}, "1.111"},
      {"iiiso", {0, 0, kC}, "111,50"},
      {"io000", {0, kP}, "10.000"},
      {"13og2o25", {0, kP, 0, kP}, "13.09.2025"},
      {"Kosten2o25", {0, 0, 0, 0, 0, kG}, "Kosten 2025"},
      {"so2o25", {0, kG}, "so 2025"},
      // Abbreviations, words and units stay letters.
      {"zB", {kP, kP}, "z.B."},
      {"og", {kP, kP}, "o.g."},
      {"so", {kP, kP}, "s.o."},
      {"iggo", {}, "iggo"},
      {"10g", {}, "10g"},
      {"Nr2a", {0, kP | kG}, "Nr. 2a"},
      {"5s", {}, "5s"},
  };
  for (const TCase& c : cases) {
    TChainOf chain(c.Chars, c.Marks);
    EXPECT_EQ(BuildText(chain.chain), c.Text) << c.Chars;
  }
  // A unit's letter that descends as the figure does ("5" of "345") is the
  // figure; one on the base line stays.
  TChainOf page_number("34s");
  page_number.chain.Base = 0;
  page_number.chain.Descender = 4;
  for (TGCRTop* m : page_number.chain.Members) m->Lower = 0;
  EXPECT_EQ(BuildText(page_number.chain), "34s");
  page_number.chain.Members[2]->Lower = 4;
  EXPECT_EQ(BuildText(page_number.chain), "345");
  // A time of day: the colon separates figures too.
  TChainOf time_of_day("iz3o");
  time_of_day.chain.Members[1]->Follows = ':';
  EXPECT_EQ(BuildText(time_of_day.chain), "12:30");
  TChainOf unread("iz*o");
  unread.chain.Members[1]->Follows = ':';
  EXPECT_EQ(BuildText(unread.chain), "12:*0");
  // An unsure figure is the reject character, also from a look-alike.
  TChainOf unsure("iiii", {kP});
  unsure.chain.Members[2]->Margin = 1;
  EXPECT_EQ(BuildText(unsure.chain), "1.1*1");
}

TEST(WordBuildingTest, RulesOfTheFonts) {
  TTextRecognitionParams all;
  EXPECT_EQ(FixTextCase("B0X", all), "BOX");
  EXPECT_EQ(FixTextCase("10O5", all), "1005");
  EXPECT_EQ(FixTextCase("0TT0", all), "OTTO");
  EXPECT_EQ(FixTextCase("WIRD", all), "WlRD");
  // A code of capitals and figures keeps its I.
  EXPECT_EQ(FixTextCase("BIC GENODE51DIL", all), "BlC GENODE51DIL");
  EXPECT_EQ(FixTextCase("Ist", all), "Ist");
  EXPECT_EQ(FixTextCase("aKa", all), "aka");
  EXPECT_EQ(FixTextCase("KLAR", all), "KLAR");
  EXPECT_EQ(FixTextCase("Lot", all), "Lot");
  // Word by word: each word's first letter keeps its case.
  EXPECT_EQ(FixTextCase("Die Lieferung Ihrer Kunden", all), "Die Lieferung Ihrer Kunden");
  EXPECT_EQ(FixTextCase("(Kopie)", all), "(Kopie)");
  EXPECT_EQ(FixTextCase("year. 0perating", all), "year. Operating");
  EXPECT_EQ(FixTextCase("(0)", all), "(0)");
  // A word's first I or l by the letter after it.
  EXPECT_EQ(FixTextCase("lhnen Iiefern I Ist", all), "Ihnen liefern I Ist");
  TTextRecognitionParams no_fonts_2_3;
  no_fonts_2_3.Fonts = {true, false, false, true};
  EXPECT_EQ(FixTextCase("B0X", no_fonts_2_3), "B0X");
  EXPECT_EQ(FixTextCase("WIRD", no_fonts_2_3), "WIRD");
}

TEST(WordBuildingTest, Noise) {
  TChainOf one("1");
  one.chain.Variant = 1;
  one.chain.Score = 25;
  EXPECT_TRUE(IsNoise(one.chain));
  one.chain.Variant = 0;
  EXPECT_FALSE(IsNoise(one.chain));
  TChainOf two("a5");
  two.chain.Score = 10;
  two.chain.Members[0]->Quality = 10;
  two.chain.Members[1]->Quality = 45;
  EXPECT_TRUE(IsNoise(two.chain));
  two.chain.Members[1]->Quality = 30;
  EXPECT_FALSE(IsNoise(two.chain));
}

}  // namespace word_building_test
