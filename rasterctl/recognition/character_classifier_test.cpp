#include "rasterctl/recognition/character_classifier.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace character_classifier_test {

// A record with profiles of random values 0..7 and its crossing totals.
tOCR RandomRecord(uint32_t seed, uint8_t ch = 'A') {
  std::mt19937 random(seed);
  tOCR t;
  for (auto& profile : t.Profiles)
    for (uint8_t& v : profile) v = static_cast<uint8_t>(random() % 8);
  for (int16_t& s : t.Shape) s = static_cast<int16_t>(random() % 20);
  t.Char = ch;
  t.ComputeTotals();
  return t;
}

// The record seen turned by 180 degrees: crossing profiles backwards, the
// left outline the right one backwards, top and bottom likewise, the
// corners two further.
tOCR Turned(const tOCR& t) {
  tOCR r = t;
  for (size_t i = 0; i < 32; ++i) {
    r.Profiles[0][i] = t.Profiles[0][31 - i];
    r.Profiles[1][i] = t.Profiles[1][31 - i];
    r.Profiles[4][i] = t.Profiles[5][31 - i];
    r.Profiles[5][i] = t.Profiles[4][31 - i];
    r.Profiles[6][i] = t.Profiles[7][31 - i];
    r.Profiles[7][i] = t.Profiles[6][31 - i];
  }
  for (size_t i = 0; i < 4; ++i) r.Shape[i] = t.Shape[(i + 2) % 4];
  r.ComputeTotals();
  return r;
}

std::string Records(const std::vector<tOCR>& records) {
  std::string bytes;
  for (const tOCR& t : records) {
    bytes.append(2, '\0');
    t.WriteTo(bytes);
  }
  return bytes;
}

TEST(ClassifierTest, NewRecord) {
  const tOCR t;
  EXPECT_EQ(t.Profiles[4][0], 255);
  EXPECT_EQ(t.Profiles[6][31], 255);
  EXPECT_EQ(t.Profiles[5][0], 0);
  EXPECT_EQ(t.Aspect, 1.0F);
}

TEST(ClassifierTest, FontRecordsReadBackAndTrailingBytes) {
  tOCR a = RandomRecord(1, 'a'), b = RandomRecord(2, 'b');
  a.Variant = 0;
  b.Variant = 0;
  const std::string bytes = Records({a, b});
  ASSERT_EQ(bytes.size(), 2 * kTemplateRecordBytes);
  TFontTemplates fonts;
  AddFontRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fonts);
  ASSERT_EQ(fonts.Templates.size(), 2u);
  EXPECT_EQ(fonts.Templates[1].Profiles, b.Profiles);
  EXPECT_EQ(fonts.Templates[1].Shape, b.Shape);
  EXPECT_EQ(fonts.Templates[1].Char, 'b');
  EXPECT_EQ(fonts.Templates[1].CrossTotals, b.CrossTotals);
  // One byte more adds nothing; two more start a record cut short.
  TFontTemplates one;
  const std::string plus_one = bytes + std::string(1, '\x07');
  AddFontRecords(reinterpret_cast<const uint8_t*>(plus_one.data()), plus_one.size(), one);
  EXPECT_EQ(one.Templates.size(), 2u);
  TFontTemplates cut;
  const std::string plus_three = bytes + std::string("\0\0\x05", 3);
  AddFontRecords(reinterpret_cast<const uint8_t*>(plus_three.data()), plus_three.size(), cut);
  ASSERT_EQ(cut.Templates.size(), 3u);
  EXPECT_EQ(cut.Templates[2].Profiles[0][0], 5);
  EXPECT_EQ(cut.Templates[2].Profiles[4][0], 255);
}

TEST(ClassifierTest, LibraryEntriesGroupRisingVariants) {
  std::vector<tOCR> records;
  for (auto [ch, variant] : std::vector<std::pair<uint8_t, uint8_t>>{
           {'a', 0}, {'a', 1}, {'a', 2}, {'a', 50}, {'a', 51}, {'b', 0}, {'b', 52}}) {
    tOCR t = RandomRecord(ch, ch);
    t.Variant = variant;
    records.push_back(t);
  }
  const std::string bytes = Records(records);
  TFontTemplates fonts;
  AddFontRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), fonts);
  ASSERT_EQ(fonts.Library.size(), 3u);
  EXPECT_EQ(fonts.Library[0].Count, 3);
  EXPECT_FALSE(fonts.Library[0].Oblique);
  EXPECT_EQ(fonts.Library[1].First, 3);
  EXPECT_EQ(fonts.Library[1].Count, 2);
  EXPECT_TRUE(fonts.Library[1].Oblique);
  // 52 modulo 50 rises above 0: "b" 52 stays in the entry of "b".
  EXPECT_EQ(fonts.Library[2].Count, 2);
}

TEST(ClassifierTest, LoadFontOfAMissingFile) {
  TFontTemplates fonts;
  EXPECT_EQ(LoadFont("/nonexistent/gs1.gcr", fonts), -40);
  EXPECT_TRUE(fonts.Templates.empty());
}

TEST(ClassifierTest, IdenticalAndTurnedComparisonsAreZero) {
  const tOCR t = RandomRecord(7);
  EXPECT_EQ(t.Distance(t, true), 0);
  EXPECT_EQ(Turned(t).Distance(t, false), 0);
  EXPECT_GT(Turned(t).Distance(t, true), 0);
}

TEST(ClassifierTest, CrossingTotalLimits) {
  tOCR t;
  t.Char = 'A';
  t.ComputeTotals();
  for (auto [difference, ch, expected_match] :
       std::vector<std::tuple<int, uint8_t, bool>>{{20, 'A', true},
                                                   {21, 'A', false},
                                                   {30, 'M', true},
                                                   {31, 'M', false},
                                                   {31, 'w', false}}) {
    tOCR s;
    // Spread the difference over the column crossings, at most 7 each.
    for (int i = 0, left = difference; left > 0; ++i, left -= 7)
      s.Profiles[0][static_cast<size_t>(i)] = static_cast<uint8_t>(std::min(7, left));
    s.ComputeTotals();
    tOCR tmpl = t;
    tmpl.Char = ch;
    EXPECT_EQ(s.CompareFirst(tmpl, true) != kNoMatch, expected_match) << difference << " " << ch;
  }
}

TEST(ClassifierTest, FirstStageStopsAboveSixty) {
  // Sample and template with equal totals: the sample's crossings at the
  // start, the template's the same backwards at the end.
  tOCR s;
  for (size_t i = 0; i < 9; ++i) s.Profiles[0][i] = 7;
  s.Profiles[0][9] = 5;  // 68 in all
  tOCR tmpl;
  tmpl.Char = 'A';
  for (size_t i = 0; i < 9; ++i) tmpl.Profiles[0][31 - i] = 7;
  tmpl.Profiles[0][22] = 5;
  tmpl.ComputeTotals();
  s.ComputeTotals();
  ASSERT_EQ(s.CrossTotals[0], tmpl.CrossTotals[0]);
  // Upright: 7 per column from the start; 9 columns give 63 > 60.
  EXPECT_EQ(s.CompareFirst(tmpl, true), 63);
  // The total of a template above 60 is that first stage alone.
  EXPECT_EQ(s.Distance(tmpl, true), 63);
  // Turned the template reads the same as the sample.
  EXPECT_EQ(s.CompareFirst(tmpl, false), 0);
}

TEST(ClassifierTest, AspectLimits) {
  tOCR s;
  s.ComputeTotals();
  tOCR a, m;
  a.Char = 'a';
  m.Char = 'm';
  a.ComputeTotals();
  m.ComputeTotals();
  s.Aspect = 0.45F;
  EXPECT_EQ(s.CompareFirst(m, true), kNoMatch);
  s.Aspect = 0.6F;
  EXPECT_EQ(s.CompareFirst(a, true), kNoMatch);
  EXPECT_NE(s.CompareFirst(m, true), kNoMatch);
  s.Aspect = 0.8F;
  EXPECT_NE(s.CompareFirst(a, true), kNoMatch);
}

TEST(ClassifierTest, SecondStageStopsWithTheFirst) {
  tOCR s, t;
  t.Char = 'A';
  for (size_t i = 0; i < 32; ++i) {
    s.Profiles[4][i] = 7;
    s.Profiles[5][i] = 7;
    t.Profiles[4][i] = t.Profiles[5][i] = t.Profiles[6][i] = t.Profiles[7][i] = 0;
    s.Profiles[6][i] = s.Profiles[7][i] = 0;
  }
  // 14 per index: the quarter of the sum passes 60 - 50 at index 3.
  EXPECT_EQ(s.CompareSecond(t, true, 50), 56 / 4);
  // Without a first distance it stops at 18 indexes (252 / 4 = 63).
  EXPECT_EQ(s.CompareSecond(t, true, 0), 63);
  // Turned, the sample's left outline is compared with the template's right
  // one: the same here.
  EXPECT_EQ(s.CompareSecond(t, false, 50), 56 / 4);
}

// The bounded comparison gives the distance wherever it is below the
// bound and never less than the bound otherwise: over records near each
// other (a few profile values moved by one), upright and turned, in both
// stages and at the stages' limits.
TEST(ClassifierTest, BoundedDistanceAgreesBelowTheBound) {
  std::mt19937 random(72);
  int32_t below = 0, second_stage = 0;
  for (uint32_t seed = 0; seed < 60; ++seed) {
    const tOCR t = RandomRecord(seed, seed % 2 ? 'm' : 'A');
    for (int32_t changes = 0; changes <= 60; changes += 3) {
      tOCR sample = t;
      for (int32_t c = 0; c < changes; ++c) {
        uint8_t& v = sample.Profiles[random() % 8][random() % 32];
        v = static_cast<uint8_t>(v == 0 ? 1 : v == 7 ? 6 : v + (random() % 2 ? 1 : -1));
      }
      // Shape numbers a little or far apart: they bound the first stage
      // before its profiles are compared.
      sample.Shape[random() % 4] += static_cast<int16_t>(random() % (changes % 2 ? 3 : 40));
      sample.ComputeTotals();
      sample.Aspect = changes % 9 == 0 ? 0.6F : 1.0F;
      for (bool upright : {true, false}) {
        const int32_t d = sample.Distance(t, upright);
        if (d <= 60) ++second_stage;
        for (int32_t bound : {0, 1, 5, 20, 40, 60, 61, 62, 100, 4096, 4098}) {
          const int32_t b = sample.BoundedDistance(t, upright, bound);
          if (d < bound) {
            EXPECT_EQ(b, d) << seed << " " << changes << " " << bound;
            ++below;
          } else {
            EXPECT_GE(b, bound) << seed << " " << changes << " " << bound;
          }
        }
      }
    }
  }
  EXPECT_GT(below, 1000);
  EXPECT_GT(second_stage, 100);
}

TEST(ClassifierTest, CharacterMaps) {
  struct TCase {
    uint8_t (*Map)(uint8_t);
    const char* From;
    const char* To;
  };
  const TCase cases[] = {
      {ToSmallForm, "()8B[]/IJl0DO2Z5SCQUVWXa", "\x01\x01\x01\x01\x01\x01iiiiooozzsscauvwxa"},
      {ToSmallFormLoose, "(C/Il0DO2Z5SUVWXB", "cciiiooozzssuvwxB"},
      {ToCapitalForm, "cinzosuvwxA",
       "C\x01\x01\x01"
       "0SUVWXA"},
      {ToCapitalFormLoose, "ciosuvwxzA", "Cl0SUVWXZA"},
      {ToDescenderForm, "9JPYa", "gjpya"},
      {ToNoDescenderForm, "gqjpya", "99JPYa"},
      {WithUmlaut, "AOUaoui[]|1", "\xC4\xD6\xDC\xE4\xF6\xFCiiii1"},
  };
  for (const TCase& c : cases) {
    const std::string from = c.From, to = c.To;
    ASSERT_EQ(from.size(), to.size()) << from;
    for (size_t i = 0; i < from.size(); ++i)
      EXPECT_EQ(c.Map(static_cast<uint8_t>(from[i])), static_cast<uint8_t>(to[i]))
          << from << " at " << i;
  }
  EXPECT_EQ(ToSmallForm(223), 'n');  // "ß"
  EXPECT_EQ(CharKind('7'), 1);
  EXPECT_EQ(CharKind('Q'), 2);
  EXPECT_EQ(CharKind('q'), 3);
  EXPECT_EQ(CharKind(228), 4);
}

}  // namespace character_classifier_test
