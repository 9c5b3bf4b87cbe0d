#include "rasterctl/raster/paint_runs.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"

namespace {

class PaintRunsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_.RasterSettings.MaxColorMB = 128; }
  static std::vector<std::pair<int32_t, int32_t>> Spans(const TPaintRunList& list, int32_t row) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const TPaintRun& r : list.Runs(row)) out.emplace_back(r.X0, r.X1);
    return out;
  }
  // The black columns of a row of a bilevel raster.
  static std::vector<int32_t> Black(TCRaster& r, int32_t row) {
    std::vector<int32_t> out;
    r.LoadRow(row);
    for (int32_t x = 0; x < r.GetWidth(); ++x)
      if (!(r.FRowBuffer[static_cast<size_t>(x >> 3)] & (0x80 >> (x & 7)))) out.push_back(x);
    return out;
  }
  static std::vector<int32_t> Range(int32_t a, int32_t b) {
    std::vector<int32_t> out;
    for (int32_t x = a; x <= b; ++x) out.push_back(x);
    return out;
  }
  TRasterEngine engine_;
};

// (5, 9) then (10, 12) merge into (5, 12); (2, 3) goes before it; (0, 20)
// widens (2, 3) to (0, 20) and leaves (5, 12) after it; rows outside the
// list take nothing.
TEST_F(PaintRunsTest, SpansMergeAsTheyCome) {
  TPaintRunList list(10, 12);
  list.AddSpan(5, 9, 11);
  list.AddSpan(10, 12, 11);
  EXPECT_EQ(Spans(list, 11), (std::vector<std::pair<int32_t, int32_t>>{{5, 12}}));
  list.AddSpan(2, 3, 11);
  EXPECT_EQ(Spans(list, 11), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}, {5, 12}}));
  list.AddSpan(0, 20, 11);
  EXPECT_EQ(Spans(list, 11), (std::vector<std::pair<int32_t, int32_t>>{{0, 20}, {5, 12}}));
  list.AddSpan(30, 31, 11);
  EXPECT_EQ(Spans(list, 11).back(), (std::pair<int32_t, int32_t>{30, 31}));
  list.AddSpan(0, 1, 9);
  list.AddSpan(0, 1, 13);
  EXPECT_TRUE(Spans(list, 9).empty());
  EXPECT_TRUE(Spans(list, 13).empty());
  list.AddRect(TRect{1, 10, 4, 12});
  EXPECT_EQ(Spans(list, 10), (std::vector<std::pair<int32_t, int32_t>>{{1, 4}}));
  EXPECT_EQ(list.FirstRow(), 10);
  EXPECT_EQ(list.LastRow(), 12);
}

// The runs are painted in 1-bit and 8-bit rasters; the filled form also
// fills the gap between two runs inside the polygon.
TEST_F(PaintRunsTest, RunsArePaintedAndPolygonsFilled) {
  auto r = TCRaster::CreateBlank(engine_, 30, 5, 1, 0, 255);
  TPaintRunList list(0, 4);
  list.AddSpan(2, 4, 1);
  list.AddSpan(20, 22, 1);
  list.PaintRuns(*r, 0);
  EXPECT_EQ(Black(*r, 1), (std::vector<int32_t>{2, 3, 4, 20, 21, 22}));
  TRectList edges;  // a square from x = 3 to x = 21
  edges.AddRect(TRect{3, 0, 21, 0});
  edges.AddRect(TRect{21, 0, 21, 4});
  edges.AddRect(TRect{21, 4, 3, 4});
  edges.AddRect(TRect{3, 4, 3, 0});
  list.PaintRunsFilled(*r, edges, 0);
  EXPECT_EQ(Black(*r, 1), Range(2, 22));
  auto grey = TCRaster::CreateBlank(engine_, 10, 3, 8, 0, 255, true);
  TPaintRunList g(0, 2);
  g.AddSpan(3, 5, 2);
  g.PaintRuns(*grey, 40);
  EXPECT_EQ(grey->GetRowData(2)[4], 40);
  EXPECT_EQ(grey->GetRowData(2)[6], 255);
}

// A brush outline painted joined: the footprints between two given ones are
// painted too; with an undo list the outline's bounding rectangle is saved
// and the step ends the operation.
TEST_F(PaintRunsTest, JoinedOutlineWithUndo) {
  auto r = TCRaster::CreateBlank(engine_, 40, 10, 1, 0, 255);
  TRectList outline;
  outline.AddRect(TRect{2, 3, 3, 4});
  outline.AddRect(TRect{12, 3, 13, 4});
  TFuncList undo(true);
  ASSERT_EQ(PaintPolygonRuns(*r, outline, nullptr, 0, true, false, "Pinsel", &undo), 2);
  EXPECT_EQ(Black(*r, 3), Range(2, 13));
  EXPECT_EQ(undo.GetLastCaption(), "Pinsel");
  EXPECT_EQ(undo.Last()->FirstRow, 3);
  EXPECT_EQ(undo.Last()->LastRow, 4);
  EXPECT_TRUE(r->FModified);
  ASSERT_EQ(undo.Undo(), 1);
  EXPECT_TRUE(Black(*r, 3).empty());
  TRectList empty;
  EXPECT_EQ(PaintPolygonRuns(*r, empty, nullptr, 0, true, false, "", &undo), 1);
  EXPECT_EQ(undo.Count(), 0);
}

// Masking by a polygon whitens the raster outside it; without a polygon
// nothing happens.
TEST_F(PaintRunsTest, MaskWhitensOutsideThePolygon) {
  auto r = TCRaster::CreateBlank(engine_, 30, 10, 1, 0, 0);
  TRectList outline, edges;
  for (const TRect& c : {TRect{5, 2, 5, 2}, TRect{15, 2, 15, 2}, TRect{15, 7, 15, 7},
                         TRect{5, 7, 5, 7}, TRect{5, 2, 5, 2}})
    outline.AddRect(c);
  edges.AddRect(TRect{5, 2, 15, 2});
  edges.AddRect(TRect{15, 2, 15, 7});
  edges.AddRect(TRect{15, 7, 5, 7});
  edges.AddRect(TRect{5, 7, 5, 2});
  TRectList none;
  EXPECT_FALSE(MaskRasterByPolygon(*r, &outline, &none, 0, 0));
  EXPECT_EQ(r->CountBlackPixels(), 300);
  // Shifted by (2, 1): the rectangle 7..17 x 3..8 keeps its black.
  ASSERT_TRUE(MaskRasterByPolygon(*r, &outline, &edges, 2, 1));
  EXPECT_EQ(Black(*r, 5), Range(7, 17));
  EXPECT_TRUE(Black(*r, 1).empty());
  EXPECT_EQ(r->CountBlackPixels(), 11 * 6);
}

}  // namespace
