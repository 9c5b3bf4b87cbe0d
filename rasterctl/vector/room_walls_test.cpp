/*
 * Tests snapping and wall making on plans made of axis-parallel boxes, each box one closed chain.
 * The table tests use hand-sized gaps and compare side positions or ring areas with worked values.
 * A randomised test then runs several list operations over many plans and checks only the
 * structure of the result. All of them set the wall tolerance in the shared state before the call,
 * as the operations read it from there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rasterctl/vector/room_outlines_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using room_test::ChainsOf;
using room_test::RingArea;
using vector_test::VectorTest;

// X0, Y0 is the corner with the smaller coordinates; the sides start there.
struct TBox {
  double X0, Y0, X1, Y1;
  int32_t Layer;
};

class RoomWallsTest : public VectorTest {
 protected:
  // Closed outlines, one chain each (numbered from 1), with a room text.
  void AddBoxes(TVecList& list, const std::vector<TBox>& boxes) {
    int32_t chain = 0;
    for (const TBox& b : boxes) {
      ++chain;
      // The first corner is repeated as the fifth, so side k runs from entry k to k + 1. Within a
      // box, side 1 is the one at X1 and side 3 the one at X0; the second box's sides follow at
      // indices 4 to 7.
      const double xs[5] = {b.X0, b.X1, b.X1, b.X0, b.X0};
      const double ys[5] = {b.Y0, b.Y0, b.Y1, b.Y1, b.Y0};
      for (int k = 0; k < 4; ++k) {
        auto v = TVec::CreateLine(b.Layer, xs[k], ys[k], xs[k + 1], ys[k + 1], 1);
        v->Chain = chain;
        // Text and mark are set so that the wall tests can show that both are gone afterwards.
        v->Text = "Raum " + std::to_string(chain);
        v->Marked = 1;
        list.AddVec(std::move(v));
      }
    }
    // The chains are numbered by hand, so the counter has to be brought up to date as well.
    State().MaxChainNumber = chain;
  }
};

void SaveWallsPicture(const TVecList& list, const std::string& name) {
  room_test::SavePicture(list, "walls_" + name, 2, 560, 340, 30);
}

TEST_F(RoomWallsTest, SnapAllOutlinesTable) {
  struct TCase {
    const char* Name;
    double Gap;  // between the two rooms' facing sides
    int32_t Layer;
    int32_t Tolerance;
    bool Snapped;
  };
  // The tolerance is compared with the gap: 0.8 snaps at 1, and 1.5 only at 2. Layers 3, 4 and 5
  // take part; a box on layer 1 stays where it is, however near.
  const TCase cases[] = {
      {"0.8 apart, tolerance 1", 0.8, 4, 1, true},
      {"a floor and a room", 0.8, 5, 1, true},
      {"further apart than the tolerance", 1.5, 4, 1, false},
      {"within a larger tolerance", 1.5, 3, 2, true},
      {"not an outline layer", 0.8, 1, 1, false},
      {"a tolerance below 1 counts as 1", 0.8, 4, 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    AddBoxes(list, {{0, 0, 100, 100, 4}, {100 + c.Gap, 0, 200 + c.Gap, 100, c.Layer}});
    State().Digitizer.WallTolerance = c.Tolerance;
    list.SnapAllOutlines();
    ASSERT_EQ(list.Count(), 8);
    // The later room's left side moves onto the earlier room's right side.
    const double right_of_first = list.GetVec(1)->X1, left_of_second = list.GetVec(7)->X1;
    // The earlier room must not move: the facing sides are equally long, and the later room's side
    // is tried first.
    EXPECT_DOUBLE_EQ(right_of_first, 100);
    if (c.Snapped) {
      EXPECT_NEAR(left_of_second, 100, 1e-9);
      EXPECT_NEAR(list.GetVec(4)->X1, 100, 1e-9);  // its corners follow
    } else {
      EXPECT_DOUBLE_EQ(left_of_second, 100 + c.Gap);
    }
  }
}

// Areas are in square pixels. Kept counts layer 3 elements alone; the extra line on layer 1 is
// checked separately.
struct TWallCase {
  const char* Name;
  std::vector<TBox> Boxes;
  int32_t Tolerance;
  std::vector<double> Areas;  // of the wall rings, ascending
  int32_t Kept;               // elements left beside the walls
};

TEST_F(RoomWallsTest, MakeWallsTable) {
  // The floor is 210 wide and the rooms cover 0 to 100 and 110 to 210, which leaves 10 * 100 =
  // 1000. Rooms that touch, or touch after snapping from 100.8 to 100, give one ring of 200 * 100
  // = 20000. A gap of 10 exceeds the tolerance of 4, so two rings of 10000 remain.
  const TWallCase cases[] = {
      // The floor and the rooms share their outer sides: what is left is
      // the wall between the rooms.
      {"a floor with two rooms and a wall between",
       {{0, 0, 210, 100, 5}, {0, 0, 100, 100, 4}, {110, 0, 210, 100, 4}},
       4,
       {1000},
       0},
      {"two rooms side by side", {{0, 0, 100, 100, 4}, {100, 0, 200, 100, 4}}, 4, {20000}, 0},
      {"a room 0.8 beside another", {{0, 0, 100, 100, 4}, {100.8, 0, 200, 100, 4}}, 1, {20000}, 0},
      {"rooms further apart than the tolerance",
       {{0, 0, 100, 100, 4}, {110, 0, 210, 100, 4}},
       4,
       {10000, 10000},
       0},
      // Layer 3 outlines give walls and stay themselves.
      {"a layer-3 outline", {{0, 0, 100, 100, 3}}, 4, {10000}, 4},
  };
  for (const TWallCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    AddBoxes(list, c.Boxes);
    list.AddVec(TVec::CreateLine(1, 0, 150, 100, 150, 1));  // not an outline
    State().Digitizer.WallTolerance = c.Tolerance;
    // Chains are numbered from 1, so the number of boxes is also the largest chain number.
    const int32_t largest_before = static_cast<int32_t>(c.Boxes.size());
    list.MakeWalls();
    SaveWallsPicture(list, c.Name);
    const auto walls = ChainsOf(list, 6);
    std::vector<double> areas;
    for (const auto& [chain, ring] : walls) {
      areas.push_back(RingArea(ring));
      EXPECT_GT(chain, largest_before);
      EXPECT_LE(chain, State().MaxChainNumber);
      for (size_t k = 0; k < ring.size(); ++k) {
        const TVec& v = *ring[k];
        // The modulo compares the last side with the first, so the ring must close as well as join
        // at each corner.
        const TVec& next = *ring[(k + 1) % ring.size()];
        EXPECT_NEAR(v.X2, next.X1, 1e-9);
        EXPECT_NEAR(v.Y2, next.Y1, 1e-9);
        EXPECT_TRUE(v.Text.empty());
        EXPECT_EQ(v.Marked, 0);
      }
    }
    // The map yields rings by chain number, which says nothing about size; sorting makes them
    // comparable with the ascending table.
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(areas.size(), c.Areas.size());
    for (size_t k = 0; k < areas.size(); ++k) EXPECT_NEAR(areas[k], c.Areas[k], 1e-6);
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      EXPECT_NE(v.Layer, 4);
      EXPECT_NE(v.Layer, 5);
      kept += v.Layer == 3;
    }
    EXPECT_EQ(kept, c.Kept);
    EXPECT_EQ(ChainsOf(list, 1).size(), 1u);
  }
}

TEST_F(RoomWallsTest, WithoutOutlinesNothingHappens) {
  TVecList list(engine);
  list.AddVec(TVec::CreateLine(1, 0, 0, 10, 0, 1));
  State().MaxChainNumber = 7;
  list.MakeWalls();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetVec(0)->Layer, 1);
  // The unchanged counter shows that the call returned before reserving a chain number.
  EXPECT_EQ(State().MaxChainNumber, 7);
}

}  // namespace

namespace {

// Plans of random boxes on a 10-pixel grid (touching, overlapping, nested,
// either way round, some half a pixel off) through every operation: no
// element may end up twice in the list or keep a working link.
TEST_F(RoomWallsTest, RandomPlansKeepEveryElementOnce) {
  // The fixed seed repeats the same plans from run to run, so the iteration number in the trace is
  // enough to find a failing one again.
  std::mt19937 rng(7);
  auto pick = [&](uint32_t n) { return static_cast<int32_t>(rng() % n); };
  for (int iteration = 0; iteration < 2000; ++iteration) {
    SCOPED_TRACE(iteration);
    TVecList list(engine);
    std::vector<TBox> boxes;
    // About half the plans get a floor around the rooms. Rooms reach at most 50 + 40 + 1 = 91, so
    // they lie inside it.
    if (pick(2)) boxes.push_back({-10, -10, 110, 110, 5});
    const int32_t rooms = 1 + pick(5);
    for (int32_t r = 0; r < rooms; ++r) {
      const double x0 = pick(6) * 10, y0 = pick(6) * 10;
      boxes.push_back(
          {x0, y0, x0 + (1 + pick(4)) * 10 + pick(3) * 0.5, y0 + (1 + pick(4)) * 10, 3 + pick(3)});
    }
    AddBoxes(list, boxes);
    // About a quarter of the sides are turned round, so the sides of one ring need not run head to
    // tail.
    for (int32_t i = 0; i < list.Count(); ++i)
      if (pick(4) == 0) ReverseElement(*list.GetVec(i));
    State().Digitizer.WallTolerance = 1 + pick(3);
    // Taken from the boxes, so 1 + pick(chains) names an existing chain; both picks may name the
    // same one.
    const int32_t chains = static_cast<int32_t>(boxes.size());
    switch (pick(4)) {
      case 0:
        list.MakeWalls();
        break;
      case 1:
        // Snapping first hands MakeWalls sides that already coincide.
        list.SnapAllOutlines();
        list.MakeWalls();
        break;
      case 2:
        list.AlignNeighbourChains(1 + pick(chains), 1 + pick(chains), 1, -65535, 0, 0, 0);
        break;
      default:
        list.ConnectThroughWall(2, pick(60), pick(60), pick(60), pick(60));
    }
    std::set<const TVec*> seen;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec* v = list.GetVec(i);
      ASSERT_NE(v, nullptr);
      // The insertion fails if the same pointer was met before, which means that one element sits
      // in the list twice.
      ASSERT_TRUE(seen.insert(v).second);
      ASSERT_EQ(v->StartJunction, nullptr);
    }
  }
}

}  // namespace
