#include <gtest/gtest.h>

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
