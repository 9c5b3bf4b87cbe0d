#include "rasterctl/recognition/hatch_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win/shell_folders.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using namespace recognition_test;

class HatchFileTest : public RecognitionTest {};

TEST_F(HatchFileTest, EveryRunTakesOnlyItsOwnLines) {
  BeginHatchRun(engine_);
  EXPECT_FALSE(HatchLinesWritten(engine_));
  ASSERT_TRUE(WriteHatchLine(engine_, 10, 4, 20));
  ASSERT_TRUE(WriteHatchLine(engine_, 10, 6, 22));
  const std::string first = HatchFileState(engine_).FileName;
  EXPECT_NE(first.find("/QK0.STM"), std::string::npos);
  EXPECT_EQ(first.rfind(GetPrivateTempFolder(), 0), 0u);
  TVecList list(engine_);
  EXPECT_TRUE(TakeHatchLines(engine_, list));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_DOUBLE_EQ(list.GetVec(1)->X2, 22);
  EXPECT_DOUBLE_EQ(list.GetVec(1)->Y1, 6);
  EXPECT_EQ(list.GetVec(1)->Color, 1);
  EXPECT_FALSE(std::filesystem::exists(first));
  // A run that stops half-way leaves nothing for the next one.
  BeginHatchRun(engine_);
  ASSERT_TRUE(WriteHatchLine(engine_, 1, 2, 3));
  const std::string crashed = HatchFileState(engine_).FileName;
  EXPECT_NE(crashed, first);
  BeginHatchRun(engine_);
  EXPECT_FALSE(std::filesystem::exists(crashed));
  TVecList next(engine_);
  EXPECT_FALSE(TakeHatchLines(engine_, next));
  EXPECT_EQ(next.Count(), 0);
  EndHatchRun(engine_);
}

TEST_F(HatchFileTest, AnOldFileOfTheNameIsTruncated) {
  BeginHatchRun(engine_);
  const std::string name =
      GetPrivateTempFolder() + "/QK" + std::to_string(HatchFileState(engine_).Counter) + ".STM";
  {
    // A stale file of the same name with a line of its own.
    TVecList stale(engine_);
    stale.AddVec(TVec::CreateLine(1, 0, 0, 99, 0, 1));
    ASSERT_TRUE(stale.SaveVectorFile(name));
  }
  ASSERT_TRUE(WriteHatchLine(engine_, 5, 8, 7));
  TVecList list(engine_);
  EXPECT_TRUE(TakeHatchLines(engine_, list));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 5);
  std::filesystem::remove(name + ".~km");
}

TEST_F(HatchFileTest, LinesOfACharacterOnEveryDthRow) {
  auto r = FromPicture(engine_, {"#...", "####", "#..#", "####"});
  TTopList tops;
  ExtractComponents(*r, Whole(*r), &tops, nullptr, 1, 100, 0, 0, false, {});
  ASSERT_EQ(tops.Count(), 1);
  BeginHatchRun(engine_);
  ASSERT_TRUE(WriteHatchLines(engine_, *tops.Get(0), 2, 0));
  TVecList list(engine_);
  ASSERT_TRUE(TakeHatchLines(engine_, list));
  // Rows 0 and 2: (0..0 widened to 1) and the two runs of row 2.
  ASSERT_EQ(list.Count(), 3);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    EXPECT_EQ(static_cast<int32_t>(v.Y1) % 2, 0);
    EXPECT_GT(v.X2, v.X1 - 1e-9);
  }
}

// A character read on the copy of the page turned right: its lines lie on
// its own pixels in the page's frame (each row of the copy is a column of
// the page), not on a mirror image of the copy's rows.
TEST_F(HatchFileTest, LinesOfACharacterOnTheTurnedCopyLieOnItInThePage) {
  // Strokes three pixels thick: no run of the copy is a single pixel.
  auto page = FromPicture(engine_, {
                                       "............",
                                       ".#########..",
                                       ".#########..",
                                       ".#########..",
                                       ".###........",
                                       ".###........",
                                       ".#######....",
                                       ".#######....",
                                       ".#######....",
                                       ".###........",
                                       ".###........",
                                       "............",
                                   });
  const TBlack black = BlackOf(*page);
  std::unique_ptr<TCRaster> turned;
  ASSERT_GT(CreateRotatedRight(*page, turned, {}), 0);
  ASSERT_EQ(turned->GetWidth(), page->GetHeight());
  TTopList tops;
  ExtractComponents(*turned, Whole(*turned), &tops, nullptr, 1, 100, 0, 0, false, {});
  ASSERT_EQ(tops.Count(), 1);
  for (const int32_t density : {1, 2}) {
    SCOPED_TRACE(density);
    BeginHatchRun(engine_);
    ASSERT_TRUE(WriteHatchLines(engine_, *tops.Get(0), density, turned->GetWidth()));
    TVecList list(engine_);
    ASSERT_TRUE(TakeHatchLines(engine_, list));
    ASSERT_GT(list.Count(), 0);
    TBlack covered;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      // A row of the copy is a column of the page.
      ASSERT_DOUBLE_EQ(v.X1, v.X2);
      const auto x = static_cast<int32_t>(v.X1);
      const auto y1 = static_cast<int32_t>(std::min(v.Y1, v.Y2));
      const auto y2 = static_cast<int32_t>(std::max(v.Y1, v.Y2));
      for (int32_t y = y1; y <= y2; ++y) covered.insert({x, y});
    }
    for (const auto& pixel : covered)
      EXPECT_TRUE(black.count(pixel)) << pixel.first << "," << pixel.second;
    // With density 1 every pixel of the character.
    if (density == 1) {
      EXPECT_EQ(covered, black);
    }
  }
}

}  // namespace
