/*
 * Checks the text helpers for room labels and then the list operations that turn outlines and
 * table rows into labels and legends. The helper tests pass plain values and compare results. The
 * fixture tests build closed outlines in a list, set the digitizer state first, because the
 * placing calls read heights and modes from it, and then inspect the texts the call left behind.
 * Positions are computed for 254 dpi, where one millimetre is 10 pixels.
 */
#include <gtest/gtest.h>

#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/room_texts.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

TEST(RoomTexts, CategoriesPaddingAndSplitting) {
  EXPECT_EQ(CategoryOfCode("KGF"), 4);
  EXPECT_EQ(CategoryOfCode("HNF 2"), 1);
  EXPECT_EQ(CategoryOfCode("XYZ"), 0);
  EXPECT_EQ(PadCode("7"), "  7");
  EXPECT_EQ(PadCode("-"), "-");
  EXPECT_EQ(PadCode("1234"), "1234");
  EXPECT_TRUE(SplitText("", '\t').empty());
  EXPECT_EQ(SplitText("a", '\t'), (std::vector<std::string>{"a"}));
  // Two separators in a row keep the empty part between them, so later columns do not shift.
  EXPECT_EQ(SplitText("a\t\tb", '\t'), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(JoinTab("", "b"), "b");
  EXPECT_EQ(JoinTab("a", "b"), "a\tb");
}

// For two lines of height 10 the line centres lie at 7 and -7, and the base lines h/2 lower at 2
// and -12. The block offset is -0.375 * 4 characters * 2 = -3.
TEST(RoomTexts, BlockLayout) {
  EXPECT_DOUBLE_EQ(LabelLineOffsetY(0, 1, 10), -5);
  EXPECT_NEAR(LabelLineOffsetY(0, 2, 10), 2, 1e-12);
  EXPECT_NEAR(LabelLineOffsetY(1, 2, 10), -12, 1e-12);
  EXPECT_DOUBLE_EQ(LabelBlockOffsetX({"ab", "abcd"}, 2), -3);
  // Smallest equal to largest: that height, whether it fits or not.
  EXPECT_DOUBLE_EQ(FitLabelHeight(3, 3, {"a very long line"}, 1, 1, nullptr), 3);
  // Four characters at height 6 need 24 of the 20 available; height 5 needs exactly 20, and
  // equality counts as fitting.
  EXPECT_DOUBLE_EQ(FitLabelHeight(1, 10, {"abcd"}, 20, 100, nullptr), 5);
}

TEST(RoomTexts, SchemeFromTheCodeTable) {
  TStringGrid codes(2, 3);
  // "NF 1" contains neither deciding code, so the search goes on to "HNF" in the next row. Once
  // row 0 reads "TF 2" it decides before that row is reached.
  codes.SetCell(1, 0, "NF 1");
  codes.SetCell(1, 1, "HNF");
  EXPECT_FALSE(DetectScheme(codes));
  codes.SetCell(1, 0, "TF 2");
  EXPECT_TRUE(DetectScheme(codes));
}

class RoomLabelsTest : public VectorTest {
 protected:
  // Adds one side per point; the modulo joins the last point back to the first, so the ring is
  // closed. Every side carries the same chain and text.
  void Outline(TVecList& list, const std::vector<std::pair<double, double>>& points, int32_t chain,
               const std::string& text) {
    for (size_t i = 0; i < points.size(); ++i) {
      const auto [x1, y1] = points[i];
      const auto [x2, y2] = points[(i + 1) % points.size()];
      auto v = TVec::CreateLine(4, x1, y1, x2, y2, 1);
      v->Chain = chain;
      v->Text = text;
      list.AddVec(std::move(v));
    }
  }
};

TEST_F(RoomLabelsTest, ThreeLinesAreCentredOnTheAnchor) {
  TVecList list(engine);
  Outline(list, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, 1, "R001\tKüche\t12,5 m2");
  State().Digitizer.HeightRule = TDigitizerView::kHeightH1;
  State().Digitizer.TextHeight1 = 3;
  list.PlaceRoomLabels(254);  // 10 pixels per millimetre
  ASSERT_EQ(list.Texts.Count(), 3);
  EXPECT_EQ(list.Count(), 4);
  const TText* t0 = list.Texts.GetText(0);
  const TText* t1 = list.Texts.GetText(1);
  const TText* t2 = list.Texts.GetText(2);
  EXPECT_NEAR(t1->Y - t0->Y, 1.4 * 3 * 10, 1e-9);
  EXPECT_NEAR(t2->Y - t1->Y, 1.4 * 3 * 10, 1e-9);
  // The middle line's base line lies h/2 below the anchor.
  EXPECT_NEAR(t1->Y, 500 + 15, 1e-9);
  // The longest line is "12,5 m2" with 7 characters, so all lines start 78.75 pixels left of the
  // anchor.
  EXPECT_NEAR(t0->X, 500 - 0.375 * 3 * 7 * 10, 1e-9);
  EXPECT_EQ(t0->Text, "R001");
  EXPECT_EQ(t1->Text, "Küche");
  EXPECT_EQ(t0->Layer, 14);
  EXPECT_EQ(t0->PixelHeight, 3000);
  EXPECT_EQ(t0->Height, 3);
}

TEST_F(RoomLabelsTest, LShapeHangsTheLabelBelowTheTopCrossing) {
  TVecList list(engine);
  // An L whose weighted centre (about (380, 380)) lies outside it.
  Outline(list, {{0, 0}, {1000, 0}, {1000, 100}, {100, 100}, {100, 1000}, {0, 1000}}, 1, "A");
  double cx, cy;
  list.CenterOfMass(cx, cy);
  TVecList copy(engine);
  Outline(copy, {{0, 0}, {1000, 0}, {1000, 100}, {100, 100}, {100, 1000}, {0, 1000}}, 1, "A");
  double ax = cx, ay = cy;
  ASSERT_TRUE(copy.RoomLabelAnchor(ax, ay));
  EXPECT_EQ(ax, cx);
  EXPECT_NEAR(ay, 0, 1e-9);  // the top side at the centre's x
  State().Digitizer.TextHeight1 = 2;
  list.PlaceRoomLabels(254);
  ASSERT_EQ(list.Texts.Count(), 1);
  // This comes to 34: a gap of 10 under the side, 14 for half the pitch of a 20-pixel line, and 10
  // from the line's centre to its base line.
  EXPECT_NEAR(list.Texts.GetText(0)->Y, 0 + 10 + 20 * 1.4 / 2 + 10, 1e-9);
}

TEST_F(RoomLabelsTest, LegendWithoutObjStartsTwentyMillimetresRight) {
  TVecList list(engine), legend(engine);
  TStringGrid area(5, 2), codes(2, 1);
  // Row 1 belongs to the first outline: column 2 holds the area with a decimal comma, column 3 the
  // usage code.
  area.SetCell(2, 1, "12,5");
  area.SetCell(3, 1, "HNF");
  codes.SetCell(1, 0, "HNF");  // scheme A
  Outline(list, {{0, 0}, {10, 0}, {10, 10}}, 1, "");
  State().Digitizer.ColouringMode = 1;
  State().Digitizer.WithAreaSum = true;
  list.AssignRoomCategories(area, codes, 0);
  EXPECT_EQ(list.GetVec(0)->FitPos, 1);
  EXPECT_DOUBLE_EQ(State().AreaSums[1], 12.5);
  list.PlaceCategoryLegend(254, 100, legend, "Legende", 7, 1);
  ASSERT_GE(legend.Texts.Count(), 2);
  EXPECT_DOUBLE_EQ(legend.Texts.GetText(0)->X, 100 + 200);
  EXPECT_EQ(legend.Texts.GetText(0)->Text, "Legende");
  EXPECT_EQ(legend.Texts.GetText(1)->Text, "HNF [12,5 m2]");
  EXPECT_EQ(legend.Count(), 4 * 5);  // a box for each name
  EXPECT_EQ(legend.GetVec(0)->Chain, 1000000);
  EXPECT_EQ(legend.GetVec(0)->FitPos, 1);
}

TEST_F(RoomLabelsTest, LabelTextsFromTheTableRow) {
  TVecList list(engine);
  TStringGrid area(5, 2);
  area.SetCell(1, 1, "Flur");
  area.SetCell(2, 1, "8,25");
  // Chain 5 is the only outline, yet it gets R001 and row 1: the number follows the outline's
  // position, not its chain.
  Outline(list, {{0, 0}, {100, 0}, {100, 100}}, 5, "");
  State().Digitizer.UsageCode = false;
  list.ApplyAreaTableLabels(area, false, 400);
  EXPECT_EQ(list.GetVec(0)->Text, "R001\tFlur\t8,25 m2");
  EXPECT_EQ(list.Texts.Count(), 0);
}

}  // namespace
