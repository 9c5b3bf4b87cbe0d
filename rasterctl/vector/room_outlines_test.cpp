#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

struct TSide {
  double X1, Y1, X2, Y2;
  int32_t Chain;
};

class RoomOutlinesTest : public VectorTest {
 protected:
  void Add(TVecList& list, const std::vector<TSide>& sides) {
    for (const TSide& s : sides) {
      auto v = TVec::CreateLine(4, s.X1, s.Y1, s.X2, s.Y2, 1);
      v->Chain = s.Chain;
      list.AddVec(std::move(v));
    }
  }
};

struct TMergeCase {
  const char* Name;
  std::vector<TSide> Sides;
  bool Merged;
  int32_t Count;
};

TEST_F(RoomOutlinesTest, MergeCollinearSidesTable) {
  const TMergeCase cases[] = {
      {"three collinear sides of one chain become one",
       {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 1}, {2, 0, 5, 0, 1}, {5, 0, 5, 5, 1}, {5, 5, 0, 0, 1}},
       true,
       3},
      {"collinear sides of different chains stay", {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 2}}, false, 2},
      {"a side running back over its predecessor stays",
       {{0, 0, 2, 0, 1}, {2, 0, 1, 0, 1}},
       false,
       2},
      {"a square has nothing to merge",
       {{0, 0, 1, 0, 1}, {1, 0, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}},
       false,
       4},
      {"a single side", {{0, 0, 1, 0, 1}}, false, 1},
  };
  for (const TMergeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    Add(list, c.Sides);
    EXPECT_EQ(list.MergeCollinearSides(), c.Merged);
    EXPECT_EQ(list.Count(), c.Count);
  }
  // A side of an outline that was turned round (ReverseRun keeps the
  // normal) still continues its neighbour; one running the other way does
  // not.
  for (const bool back : {false, true}) {
    SCOPED_TRACE(back);
    TVecList turned(engine);
    Add(turned, {{0, 0, 1, 0, 1}, {2, 0, 1, 0, 1}, {1, 0, 0, 1, 1}});
    if (!back) turned.ReverseRun(1, 1);
    EXPECT_EQ(turned.MergeCollinearSides(), !back);
    EXPECT_EQ(turned.Count(), back ? 3 : 2);
  }
  TVecList list(engine);
  Add(list, cases[0].Sides);
  list.MergeCollinearSides();
  const TVec& merged = *list.GetVec(0);
  EXPECT_DOUBLE_EQ(merged.X1, 0);
  EXPECT_DOUBLE_EQ(merged.X2, 5);
  EXPECT_DOUBLE_EQ(merged.XMax, 5);
}

TEST_F(RoomOutlinesTest, RemoveTinyElementsDropsShortSidesAndRejoinsTheLine) {
  TVecList list(engine);
  // A tiny side between two collinear halves of the bottom side.
  Add(list, {{0, 0, 2, 0, 1},
             {2, 0, 2.00001, 0, 1},
             {2.00001, 0, 4, 0, 1},
             {4, 0, 4, 4, 1},
             {4, 4, 0, 4, 1},
             {0, 4, 0, 0, 1}});
  list.RemoveTinyElements();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 0);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X2, 4);
  // Two elements are left as they are, even a tiny one.
  TVecList two(engine);
  Add(two, {{0, 0, 0.00001, 0, 1}, {0, 0, 1, 0, 1}});
  two.RemoveTinyElements();
  EXPECT_EQ(two.Count(), 2);
}

TEST_F(RoomOutlinesTest, SnapSideToParallelTakesTheLineOfTheNearestParallelSide) {
  struct TCase {
    double TargetX, Tolerance;
    double WantedX;  // the picked right side's x afterwards
  };
  // The right side of a 10-by-10 room at x = 10; the other list has a
  // vertical wall at x = 10.8 and a horizontal one through the target.
  const TCase cases[] = {{10.8, 1, 10.8}, {10.8, 0.5, 10.8}, {11.5, 0.5, 10}, {11.5, 1, 10.8}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.TargetX);
    SCOPED_TRACE(c.Tolerance);
    TVecList list(engine), other(engine);
    Add(list, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 10, 1}, {0, 10, 0, 0, 1}});
    Add(other, {{10.8, -5, 10.8, 15, 0}, {5, 5, 20, 5, 0}});
    list.SnapSideToParallel(other, 10, 5, c.TargetX, 5, c.Tolerance);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_NEAR(list.GetVec(1)->X1, c.WantedX, 1e-9);
    EXPECT_NEAR(list.GetVec(1)->X2, c.WantedX, 1e-9);
    // The neighbouring sides follow the moved corners.
    EXPECT_NEAR(list.GetVec(0)->X2, c.WantedX, 1e-9);
    EXPECT_NEAR(list.GetVec(2)->X1, c.WantedX, 1e-9);
  }
}

TEST_F(RoomOutlinesTest, SnapCornerMovesBothSidesOfTheCornerToTheNearestEndPoint) {
  TVecList list(engine), other(engine);
  Add(list, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 10, 1}, {0, 10, 0, 0, 1}});
  // The nearest end point to the target is the other line's end.
  Add(other, {{30, 30, 12, 11, 0}});
  list.SnapCorner(other, 10, 10, 12.2, 11.2, 1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_DOUBLE_EQ(list.GetVec(1)->X2, 12);
  EXPECT_DOUBLE_EQ(list.GetVec(1)->Y2, 11);
  EXPECT_DOUBLE_EQ(list.GetVec(2)->X1, 12);
  EXPECT_DOUBLE_EQ(list.GetVec(2)->Y1, 11);
  // Re-derived from the new ends: the start lies on the new line.
  const TVec& v = *list.GetVec(2);
  EXPECT_NEAR(v.NX * v.X1 + v.NY * v.Y1, v.D, 1e-9);
  // No end point within the tolerance: nothing changes.
  list.SnapCorner(other, 0, 0, 50, 50, 1);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 0);
}

TEST_F(RoomOutlinesTest, AlignToOtherListMovesCornerOntoCorner) {
  TVecList list(engine), other(engine);
  Add(list, {{0, 0, 10, 0, 1}, {10, 0, 10, 10, 1}, {10, 10, 0, 10, 1}, {0, 10, 0, 0, 1}});
  Add(other, {{3, 2, 23, 2, 0}, {3, 2, 3, 22, 0}, {40, 2, 40, 22, 0}});
  ASSERT_TRUE(list.AlignToOtherList(false, false, 0.5, 0.5, 3.5, 2.5, 2, other));
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 3);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->Y1, 2);
  // Only the marked elements move with the flag.
  list.GetVec(1)->Marked = 1;
  ASSERT_TRUE(list.AlignToOtherList(true, false, 13, 2, 3, 2, 2, other));
  EXPECT_DOUBLE_EQ(list.GetVec(1)->X1, 3);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 3);
  // No perpendicular line on the other side: nothing moves.
  TVecList lone(engine);
  Add(lone, {{3, 2, 23, 2, 0}});
  EXPECT_FALSE(list.AlignToOtherList(false, false, 3.5, 2.5, 3.5, 2.5, 2, lone));
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 3);
}

}  // namespace

namespace {

class RoomSnapTest : public RoomOutlinesTest {
 protected:
  void Square(TVecList& list, double x0, double y0, double s, int32_t chain) {
    Add(list, {{x0, y0, x0 + s, y0, chain},
               {x0 + s, y0, x0 + s, y0 + s, chain},
               {x0 + s, y0 + s, x0, y0 + s, chain},
               {x0, y0 + s, x0, y0, chain}});
  }
};

TEST_F(RoomSnapTest, WallsLessThanTheToleranceApartAreSnappedOntoOneLine) {
  struct TCase {
    double Tolerance;
    bool Snapped;
  };
  for (const TCase& c : {TCase{1, true}, TCase{0.5, false}}) {
    SCOPED_TRACE(c.Tolerance);
    TVecList a(engine), b(engine);
    Square(a, 0, 0, 10, 1);
    Square(b, 10.8, 0, 10, 2);
    EXPECT_EQ(a.SnapOutlines(b, c.Tolerance, 5, 5, 15.8, 5), c.Snapped);
    const double right_of_a = a.GetVec(1)->X1, left_of_b = b.GetVec(3)->X1;
    if (c.Snapped) {
      EXPECT_NEAR(right_of_a, left_of_b, 1e-9);
      EXPECT_NEAR(a.GetVec(0)->X2, right_of_a, 1e-9);  // corners follow
    } else {
      EXPECT_DOUBLE_EQ(right_of_a, 10);
      EXPECT_DOUBLE_EQ(left_of_b, 10.8);
    }
  }
}

TEST_F(RoomSnapTest, ASideFacingAwayIsNotSnapped) {
  TVecList list(engine);
  Square(list, 0, 0, 10, 1);
  auto wall = TVec::CreateLine(0, 10.5, -5, 10.5, 15, 1);
  // A centre nearer the wall's line than the side: the side does not face
  // the wall.
  EXPECT_FALSE(SnapSideOntoNeighbour(list, *wall, *list.GetVec(1), 10.7, 5, 1));
  // A side longer than the fixed one stays.
  auto short_wall = TVec::CreateLine(0, 10.5, 0, 10.5, 5, 1);
  EXPECT_FALSE(SnapSideOntoNeighbour(list, *short_wall, *list.GetVec(1), 5, 5, 1));
  EXPECT_TRUE(SnapSideOntoNeighbour(list, *wall, *list.GetVec(1), 5, 5, 1));
  EXPECT_NEAR(list.GetVec(1)->X1, 10.5, 1e-9);
}

TEST_F(RoomSnapTest, ReplaceChainAndNextCyclic) {
  TVecList list(engine), fresh(engine);
  Add(list, {{0, 0, 1, 0, 1}, {1, 0, 2, 0, 2}, {2, 0, 3, 0, 1}, {3, 0, 4, 0, 3}});
  Add(fresh, {{9, 9, 8, 8, 5}, {8, 8, 7, 7, 5}});
  list.ReplaceChain(fresh, 1);
  EXPECT_EQ(fresh.Count(), 0);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetVec(0)->Chain, 5);
  EXPECT_EQ(list.GetVec(1)->Chain, 5);
  EXPECT_EQ(list.GetVec(2)->Chain, 2);
  EXPECT_EQ(list.GetVec(3)->Chain, 3);
  Add(fresh, {{0, 0, 1, 1, 6}});
  list.ReplaceChain(fresh, 42);  // no such chain: appended
  EXPECT_EQ(list.LastVec()->Chain, 6);
  EXPECT_EQ(list.NextCyclic(list.GetVec(1)), list.GetVec(2));
  EXPECT_EQ(list.NextCyclic(list.LastVec()), list.GetVec(0));
  auto stranger = TVec::CreateLine(1, 0, 0, 1, 1, 1);
  EXPECT_EQ(list.NextCyclic(stranger.get()), nullptr);
}

TEST_F(RoomSnapTest, UndoRestoresTheSavedElementsOnce) {
  TVecList list(engine);
  EXPECT_FALSE(list.RestoreUndo());
  Square(list, 0, 0, 10, 1);
  list.SaveUndo();
  list.MoveAll(5, 5);
  list.AddVec(TVec::CreateLine(1, 0, 0, 1, 1, 1));
  ASSERT_TRUE(list.RestoreUndo());
  ASSERT_EQ(list.Count(), 4);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 0);
  EXPECT_FALSE(list.RestoreUndo());
  list.SaveUndo();
  list.ClearUndo();
  EXPECT_FALSE(list.RestoreUndo());
}

TEST_F(RoomSnapTest, OrthogonalizedOutlinesHaveAxisParallelSides) {
  TVecList list(engine);
  Add(list, {{0, 0, 10, 0.3, 1}, {10, 0.3, 10.2, 10, 1}, {10.2, 10, 0, 10, 1}, {0, 10, 0, 0, 1}});
  list.OrthogonalizeOutlines();
  ASSERT_EQ(list.Count(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const TVec& v = *list.GetVec(i);
    EXPECT_NEAR(std::fabs(v.NX * v.NY), 0, 1e-9) << i;
    EXPECT_DOUBLE_EQ(v.Width, 1);
    EXPECT_NEAR(v.X2, list.GetVec((i + 1) % 4)->X1, 1e-9);  // corners joined, ring closed
    EXPECT_NEAR(v.Y2, list.GetVec((i + 1) % 4)->Y1, 1e-9);
  }
}

}  // namespace
