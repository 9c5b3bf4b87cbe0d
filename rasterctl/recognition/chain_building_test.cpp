#include "rasterctl/recognition/chain_building.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"

namespace {

using namespace recognition_test;
using namespace text_page_test;

class ChainBuildingTest : public RecognitionTest {
 protected:
  // The candidates of the page, sorted as the chains take them.
  void Candidates(TCRaster& page, TGCRTopList& candidates) {
    ASSERT_GT(ExtractComponents(page, Whole(page), &candidates, nullptr, 3, params_.MaxCharSize, 5,
                                1, false, TRasterProgress()),
              0);
    SortCandidates(candidates);
    for (int32_t i = 1; i < candidates.Count(); ++i)
      ASSERT_GE(candidates.GetCandidate(i - 1)->YMin, candidates.GetCandidate(i)->YMin);
  }
  TTextRecognitionParams params_;
};

// The letters of a word are linked into one chain; a chain keeps to its
// line, and a word far along the line or on the next line is never in it.
TEST_F(ChainBuildingTest, TheLettersOfAWordChainAndLinesStayApart) {
  // Each word: its first letter's x and its base line.
  const struct {
    const char* Text;
    int32_t X, BaseY;
  } words[] = {{"HAUS", 50, 120}, {"WAND", 700, 120}, {"ROT", 50, 300}};
  std::vector<text_page_test::TLine> lines;
  for (const auto& w : words) lines.push_back({w.Text, 12, w.X, w.BaseY});
  auto page = TextPage(engine_, 1200, 400, lines);
  TGCRTopList candidates;
  Candidates(*page, candidates);
  TKetten chains;
  ASSERT_EQ(BuildChains(candidates, chains, params_, TRasterProgress()), 1);
  // The word of a candidate: by its line and its place along the line.
  auto word_of = [&](const TGCRTop& t) {
    const double x = (t.XMin + t.XMax) / 2.0, y = (t.YMin + t.YMax) / 2.0;
    const bool first_line = std::abs(y - 100) < std::abs(y - 280);
    return first_line ? (x < 500 ? 0 : 1) : 2;
  };
  std::map<int, std::set<int32_t>> chains_of_word;
  std::map<int, int> letters;
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    const TGCRTop& t = *candidates.GetCandidate(i);
    if (t.Deleted) continue;
    ++letters[word_of(t)];
    chains_of_word[word_of(t)].insert(t.Chain);
  }
  EXPECT_EQ(letters[0], 4);
  EXPECT_EQ(letters[1], 4);
  EXPECT_EQ(letters[2], 3);
  for (int w = 0; w < 3; ++w) {
    SCOPED_TRACE(words[w].Text);
    ASSERT_EQ(chains_of_word[w].size(), 1u);
    EXPECT_GE(*chains_of_word[w].begin(), 0);
  }
  EXPECT_NE(*chains_of_word[0].begin(), *chains_of_word[2].begin());
  EXPECT_NE(*chains_of_word[1].begin(), *chains_of_word[2].begin());
  for (const auto& chain : chains.Chains) {
    std::set<int> of;
    for (const TGCRTop* t : chain->Members) of.insert(word_of(*t));
    EXPECT_FALSE(of.count(2) && (of.count(0) || of.count(1))) << "a chain over two lines";
  }
}

// The chaining stops when the progress asks it to.
TEST_F(ChainBuildingTest, ProgressCancels) {
  auto page = TextPage(engine_, 600, 200, {{"HAUS", 12, 50, 120}});
  TGCRTopList candidates;
  Candidates(*page, candidates);
  TKetten chains;
  int32_t calls = 0;
  EXPECT_EQ(BuildChains(candidates, chains, params_,
                        [&](int32_t, int32_t, int32_t) { return ++calls == 2; }),
            kRasterCancelled);
  EXPECT_EQ(calls, 2);
}

}  // namespace
