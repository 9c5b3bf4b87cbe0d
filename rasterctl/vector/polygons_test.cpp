/*
 * Builds outlines of a few straight elements and checks what the list operations make of them:
 * area, area table, selection, run lookup, painting, order of runs and moved sides. A helper
 * appends squares as four consecutive elements sharing a chain number, so the expected indices
 * follow from the order of the calls: the second square takes elements 4 to 7. Several operations
 * name a chain or side by a point on it, which ties their arguments to the coordinates the squares
 * were built with.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class PolygonsTest : public VectorTest {
 protected:
  void Square(TVecList& list, double x0, double y0, double s, int32_t chain, bool reverse) {
    // The first corner is repeated as the fifth, so i + 1 and 4 - i stay valid indices without
    // wrapping round.
    const double xs[5] = {x0, x0 + s, x0 + s, x0, x0}, ys[5] = {y0, y0, y0 + s, y0 + s, y0};
    for (int i = 0; i < 4; ++i) {
      // Forward, element 0 runs from (x0, y0) to (x0 + s, y0); reversed, it starts at the same
      // corner but runs to (x0, y0 + s).
      const int a = reverse ? 4 - i : i, b = reverse ? 3 - i : i + 1;
      auto v = TVec::CreateLine(4, xs[a], ys[a], xs[b], ys[b], 1);
      // Set before the move, after which v no longer holds the element.
      v->Chain = chain;
      list.AddVec(std::move(v));
    }
  }
};

TEST_F(PolygonsTest, AreaOfAUnitSquareHasTheSignOfItsDirection) {
  TVecList a(engine), b(engine);
  Square(a, 0, 0, 1, 3, false);
  Square(b, 0, 0, 1, 3, true);
  EXPECT_DOUBLE_EQ(a.ChainArea(0, 1), -b.ChainArea(0, 1));
  EXPECT_DOUBLE_EQ(std::fabs(a.ChainArea(0, 1)), 1);
  EXPECT_DOUBLE_EQ(a.ChainAreaAbs(0, 1), 1);
  // The scale counts squared: 1 * 0.5 * 0.5 = 0.25.
  EXPECT_DOUBLE_EQ(a.ChainAreaAbs(0, 0.5), 0.25);
  TVecList two(engine);
  for (int i = 0; i < 2; ++i) {
    // Both elements run from (0, 0) to (3, 4), each 5 long, and enclose nothing; the expected
    // value is 10 all the same, not zero.
    auto v = TVec::CreateLine(4, 0, 0, 3, 4, 1);
    v->Chain = 1;
    two.AddVec(std::move(v));
  }
  EXPECT_DOUBLE_EQ(two.ChainArea(0, 2), 10);
}

TEST_F(PolygonsTest, AreaTableNumbersRowsAndChains) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 7, false);
  // An open run at elements 4 to 6, starting at (50, 60); columns 9 and 10 of its row show that
  // point.
  for (int i = 0; i < 3; ++i) {
    auto v = TVec::CreateLine(4, 50 + i, 60, 51 + i, 61, 1);
    v->Chain = 9;
    list.AddVec(std::move(v));
  }
  TStringGrid grid(3, 5);
  grid.SetCell(0, 0, "Int#");
  list.BuildAreaTable(grid, 2, 0.5, 100);
  // A heading row and one row for each of the two chains.
  ASSERT_EQ(grid.RowCount(), 3);
  EXPECT_EQ(grid.ColCount(), 12);
  EXPECT_EQ(grid.Cell(0, 1), "R001");
  // Side 10 at scale 0.5 gives 100 * 0.25 = 25, written with a decimal comma.
  EXPECT_EQ(grid.Cell(2, 1), "25,00");
  EXPECT_EQ(grid.Cell(9, 1), "0");
  EXPECT_EQ(grid.Cell(0, 2), "R002");
  EXPECT_EQ(grid.Cell(9, 2), "50");
  EXPECT_EQ(grid.Cell(10, 2), "60");
  // The chains 7 and 9 are renumbered from the last argument: 100 + 1 and 100 + 2.
  EXPECT_EQ(list.GetVec(0)->Chain, 101);
  EXPECT_EQ(list.GetVec(6)->Chain, 102);
  EXPECT_EQ(list.GetVec(6)->Residual, 2);
}

TEST_F(PolygonsTest, SelectionByRectangleNeedsTheWholePolygon) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 1, false);
  list.SelectByRectangle({-1, -1, 11, 5}, false);  // three sides reach beyond
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetVec(i)->Selection, 0);
  list.SelectByRectangle({-1, -1, 11, 11}, false);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetVec(i)->Selection, 2);
  // This rectangle covers no more than the corner at (0, 0), and the earlier selection must
  // survive it.
  list.SelectByRectangle({-1, -1, 1, 1}, true);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.GetVec(i)->Selection, 2);
}

TEST_F(PolygonsTest, ChainRunsAreFoundByTheirStart) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 1, false);
  Square(list, 20, 0, 10, 2, false);
  EXPECT_EQ(list.ChainStartAt(20, 0), 4);
  EXPECT_EQ(list.ChainStartAt(10, 0), -1);  // a start, but not of a run
  // The end is the index of the run's last element, not one past it.
  EXPECT_EQ(list.ChainRunEnd(4), 7);
  EXPECT_EQ(list.ChainRunStart(6), 4);
  list.DeleteChainAt(0, 0);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.MaxChain(), 2);
}

TEST_F(PolygonsTest, ClosedPolygonsArePaintedUnderTheElements) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 1, false);
  State().Digitizer.CaptureMode = true;  // no category filling
  vector_test::TRecordingPainter painter;
  list.Draw(painter, 0, 0, 1.0, {0, 0, 100, 100}, false, 0);
  ASSERT_EQ(painter.CountOf("fill"), 1u);
  // The fill must be the first recorded call, as later calls paint over it.
  EXPECT_EQ(painter.Calls[0].What, "fill");
  EXPECT_EQ(painter.Calls[0].Color, RGB(255, 210, 210));
  EXPECT_EQ(painter.Calls[0].Mix, TPenMix::MaskPen);
  // Four points for four sides: the closing corner is not repeated.
  EXPECT_EQ(painter.Calls[0].Polygons[0].size(), 4u);
}

}  // namespace

namespace {

class ChainOrderTest : public PolygonsTest {
 protected:
  // One number per element, so a square shows as four equal entries. The elements are used
  // unchecked, so the list must have no empty slots.
  std::vector<int32_t> Chains(const TVecList& list) {
    std::vector<int32_t> c;
    for (int32_t i = 0; i < list.Count(); ++i) c.push_back(list.GetVec(i)->Chain);
    return c;
  }
};

TEST_F(ChainOrderTest, RunsAreExchangedAndMoved) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 1, false);
  Square(list, 20, 0, 10, 2, false);
  Square(list, 40, 0, 10, 3, false);
  list.SwapChains(40, 0, 0, 0);
  EXPECT_EQ(Chains(list), (std::vector<int32_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
  // The run named second is the one that moves: chain 1 goes before chain 3, and chain 2 keeps its
  // place behind them.
  list.MoveChainNextTo(40, 0, 0, 0);  // the first run stands earlier: in front of it
  EXPECT_EQ(Chains(list), (std::vector<int32_t>{1, 1, 1, 1, 3, 3, 3, 3, 2, 2, 2, 2}));
  list.MoveChainNextTo(20, 0, 40, 0);  // the first run stands later: behind it
  EXPECT_EQ(Chains(list), (std::vector<int32_t>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

}  // namespace

namespace {

TEST_F(PolygonsTest, ShiftedSideMovesByExactlyTheOffset) {
  auto raster = TCRaster::CreateBlank(engine, 400, 400, 1, 254, 0);
  TGeoRef georef(engine);
  georef.Init(raster.get(), 0, 2, 1, 1, 100, false);  // 0.1 mm per pixel
  TVecList list(engine);
  Square(list, 0, 0, 100, 1, false);
  State().Digitizer.SideOffset = 0.2;  // mm: two pixels
  // The point (100, 50) picks the right side, element 1. With an offset set, (150, 50) gives only
  // the direction: 0.2 mm at 0.1 mm per pixel moves x from 100 to 102.
  list.ShiftChainSide(&georef, 100, 50, 150, 50, 1, 0);
  const TVec& right = *list.GetVec(1);
  EXPECT_NEAR(right.X1, 102, 1e-9);
  EXPECT_NEAR(right.X2, 102, 1e-9);
  EXPECT_NEAR(list.GetVec(0)->X2, 102, 1e-9);  // the corners follow
  EXPECT_NEAR(list.GetVec(2)->X1, 102, 1e-9);
  State().Digitizer.SideOffset = 0;
  // Without an offset the side goes all the way to the target, x = 150. It is picked at 102, where
  // the first shift left it.
  list.ShiftChainSide(&georef, 102, 50, 150, 50, 1, 0);
  EXPECT_NEAR(list.GetVec(1)->X1, 150, 1e-9);
  // The point (50, 100) lies on element 2, the side at y = 100, which moves to 120; the ends of
  // both neighbours follow, so the outline stays closed at 150 by 120.
  list.SetChainSide(false, 50, 100, 150, 120, 0, 120);
  EXPECT_NEAR(list.GetVec(2)->Y1, 120, 1e-9);
  EXPECT_NEAR(list.GetVec(1)->Y2, 120, 1e-9);
  EXPECT_NEAR(list.GetVec(3)->Y1, 120, 1e-9);
  EXPECT_NEAR(list.ChainAreaAbs(0, 1), 150 * 120, 1e-6);
}

}  // namespace
