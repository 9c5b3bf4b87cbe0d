#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "rasterctl/vector/room_outlines_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using room_test::RingArea;
using vector_test::VectorTest;

auto Chains(const TVecList& list) {
  return room_test::ChainsOf(list);
}

struct TPoint {
  double X, Y;
};

class RoomJoinsTest : public VectorTest {
 protected:
  // A closed outline through the points.
  void AddRoom(TVecList& list, const std::vector<TPoint>& points, int32_t chain, int32_t layer = 4,
               const std::string& text = "Raum") {
    for (size_t k = 0; k < points.size(); ++k) {
      const TPoint& a = points[k];
      const TPoint& b = points[(k + 1) % points.size()];
      auto v = TVec::CreateLine(layer, a.X, a.Y, b.X, b.Y, 1);
      v->Chain = chain;
      v->Text = text;
      list.AddVec(std::move(v));
    }
  }
  static std::vector<TPoint> Box(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  }
  static std::vector<TPoint> Reversed(std::vector<TPoint> points) {
    return {points.rbegin(), points.rend()};
  }
  // Every side ends where the next begins (round the ring), none has zero
  // length and none runs back over its predecessor.
  static void ExpectCleanRing(const std::vector<const TVec*>& ring) {
    for (size_t k = 0; k < ring.size(); ++k) {
      const TVec& a = *ring[k];
      const TVec& b = *ring[(k + 1) % ring.size()];
      EXPECT_NEAR(a.X2, b.X1, 1e-6) << k;
      EXPECT_NEAR(a.Y2, b.Y1, 1e-6) << k;
      EXPECT_GT(a.Length(), 1e-4) << k;
      const double dot = (a.X2 - a.X1) * (b.X2 - b.X1) + (a.Y2 - a.Y1) * (b.Y2 - b.Y1);
      const double cross = (a.X2 - a.X1) * (b.Y2 - b.Y1) - (a.Y2 - a.Y1) * (b.X2 - b.X1);
      EXPECT_FALSE(std::fabs(cross) < 1e-6 && dot < 0) << "back and forth at " << k;
    }
  }
};

void SaveJoinsPicture(const TVecList& list, const std::string& name, double scale = 2) {
  room_test::SavePicture(list, name, scale, 600, 360, 60);
}

TEST_F(RoomJoinsTest, SplitAtVerticesTable) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<double>> Other;  // sides x1, y1, x2, y2
    std::vector<double> Cuts;                // the x where the side (0,0)-(10,0) is cut
  };
  const TCase cases[] = {
      {"two corners inside the side", {{4, 0, 7, 0}, {7, 0, 7, 5}}, {4, 7}},
      {"a reversed neighbour cuts as well", {{7, 0, 4, 0}}, {4, 7}},
      {"corners at the side's ends", {{0, 0, 10, 0}}, {}},
      {"a corner within 1e-4 of an end", {{0.00005, 0, 3, 3}, {20, 0, 0.00005, 0}}, {}},
      {"on the line but beyond the side", {{12, 0, 15, 0}}, {}},
      {"a corner just off the line", {{2, 0.001, 5, 0.001}}, {}},
      {"a crossing side ends on it", {{5, 0, 5, 5}}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine), other(engine);
    auto side = TVec::CreateLine(4, 0, 0, 10, 0, 3);
    side->Chain = 7, side->Marked = 1, side->Text = "Küche";
    list.AddVec(std::move(side));
    for (const auto& o : c.Other) other.AddVec(TVec::CreateLine(4, o[0], o[1], o[2], o[3], 1));
    list.SplitAtVertices(other);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.Cuts.size() + 1));
    for (int32_t k = 0; k < list.Count(); ++k) {
      const TVec& v = *list.GetVec(k);
      EXPECT_DOUBLE_EQ(v.X1, k == 0 ? 0 : c.Cuts[static_cast<size_t>(k - 1)]);
      EXPECT_DOUBLE_EQ(v.X2, k + 1 == list.Count() ? 10 : c.Cuts[static_cast<size_t>(k)]);
      EXPECT_EQ(v.Chain, 7);
      EXPECT_EQ(v.Marked, 1);
      EXPECT_EQ(v.Text, "Küche");
      EXPECT_NEAR(v.XMax, v.X2, 1);
      if (k > 0) {
        EXPECT_DOUBLE_EQ(v.Width, 1);
      }
    }
  }
}

TEST_F(RoomJoinsTest, FindSharedSidePairsSidesAndReversesOneOutline) {
  struct TCase {
    const char* Name;
    bool Opposite;  // the shared sides run opposite ways
    bool ThisModified, OtherModified;
    bool Result;
    bool ThisTurned, OtherTurned;
  };
  const TCase cases[] = {
      {"shared side runs opposite ways", true, false, false, true, false, false},
      {"same way: the other is turned", false, false, false, true, false, true},
      {"same way, the other was turned: this one is", false, false, true, true, true, false},
      {"same way, both were turned", false, true, true, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList a(engine), b(engine);
    AddRoom(a, Box(0, 0, 10, 10), 1);
    AddRoom(b, c.Opposite ? Box(10, 0, 20, 10) : Reversed(Box(10, 0, 20, 10)), 2);
    a.Modified = c.ThisModified, b.Modified = c.OtherModified;
    const double a_first = a.GetVec(0)->X2, b_first = b.GetVec(0)->X2;
    EXPECT_EQ(a.FindSharedSide(b), c.Result);
    EXPECT_EQ(a.GetVec(0)->X2 != a_first, c.ThisTurned);
    EXPECT_EQ(b.GetVec(0)->X2 != b_first, c.OtherTurned);
    // The right side of a and the left side of b are partners.
    const TVec* right = nullptr;
    for (int32_t i = 0; i < a.Count(); ++i)
      if (a.GetVec(i)->X1 == 10 && a.GetVec(i)->X2 == 10) right = a.GetVec(i);
    ASSERT_NE(right, nullptr);
    if (c.Result) {
      ASSERT_NE(right->StartJunction, nullptr);
      EXPECT_EQ(right->StartJunction->StartJunction, right);
      EXPECT_DOUBLE_EQ(right->StartJunction->X1, 10);
    } else {
      for (int32_t i = 0; i < b.Count(); ++i) EXPECT_EQ(b.GetVec(i)->StartJunction, nullptr);
      EXPECT_EQ(right->StartJunction, nullptr);
    }
  }
  // No side in common; partners set before the call stay and are not
  // paired again.
  TVecList a(engine), b(engine), far(engine);
  AddRoom(a, Box(0, 0, 10, 10), 1);
  AddRoom(far, Box(30, 0, 40, 10), 3);
  EXPECT_FALSE(a.FindSharedSide(far));
  AddRoom(b, Box(10, 0, 20, 10), 2);
  TVec* right = a.GetVec(1);
  right->StartJunction = right;
  EXPECT_FALSE(a.FindSharedSide(b));
  EXPECT_EQ(right->StartJunction, right);
}

struct TJoinCase {
  const char* Name;
  std::vector<TPoint> A, B;
  double Tolerance;
  size_t Chains;  // chains left in the list
  size_t Sides;   // sides of the joined outline
  double Area;    // of the joined outline
};

TEST_F(RoomJoinsTest, AlignNeighbourChainsJoinsTouchingRooms) {
  const TJoinCase cases[] = {
      {"side by side", Box(0, 0, 10, 10), Box(10, 0, 20, 10), 1, 1, 4, 200},
      {"the neighbour runs the other way round", Box(0, 0, 10, 10), Reversed(Box(10, 0, 20, 10)), 1,
       1, 4, 200},
      {"one side of B covers two sides of A",
       {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}},
       Box(10, 0, 20, 10),
       1,
       1,
       4,
       200},
      {"sides overlap in part", Box(0, 0, 10, 10), Box(10, 5, 20, 15), 1, 1, 8, 200},
      {"B on two sides of an L-shaped A",
       {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}},
       Box(10, 10, 20, 20),
       1,
       1,
       4,
       400},
      // 0.8 pixels apart: snapped with tolerance 1 (a's side moves onto
      // b's line), not with 0.5.
      {"walls 0.8 apart, tolerance 1", Box(0, 0, 10, 10), Box(10.8, 0, 20.8, 10), 1, 1, 4, 208},
      {"walls 0.8 apart, tolerance 0.5", Box(0, 0, 10, 10), Box(10.8, 0, 20.8, 10), 0.5, 2, 4, 100},
      {"no side in common", Box(0, 0, 10, 10), Box(30, 0, 40, 10), 1, 2, 4, 100},
      // All sides cancel: nothing would be left, so both stay.
      {"one room digitised twice", Box(0, 0, 10, 10), Box(0, 0, 10, 10), 1, 2, 4, 100},
  };
  for (const TJoinCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    AddRoom(list, c.A, 1, 4, "Bad");
    list.AddVec(TVec::CreateLine(1, -50, -50, -40, -40, 1));  // another chain between
    AddRoom(list, c.B, 2, 4, "Flur");
    State().MaxChainNumber = 2;
    ASSERT_TRUE(list.AlignNeighbourChains(1, 2, c.Tolerance, -65535, 0, 0, 0));
    auto chains = Chains(list);
    chains.erase(0);
    ASSERT_EQ(chains.size(), c.Chains);
    const std::vector<const TVec*>& joined = chains.begin()->second;
    EXPECT_EQ(joined.size(), c.Sides);
    EXPECT_NEAR(RingArea(joined), c.Area, 1e-6);
    ExpectCleanRing(joined);
    for (const TVec* v : joined) EXPECT_EQ(v->Marked, 0);
    // The joined outline stands where A stood, before the other chain.
    EXPECT_EQ(list.GetVec(0)->Chain, chains.begin()->first);
    SaveJoinsPicture(list, std::string("join_") + c.Name, 12);
  }
}

TEST_F(RoomJoinsTest, AlignNeighbourChainsFindsTheRoomsByPoints) {
  TVecList list(engine);
  AddRoom(list, Box(0, 0, 100, 100), 1, 4);
  AddRoom(list, Box(100, 0, 200, 100), 2, 3);
  ASSERT_TRUE(list.AlignNeighbourChains(-1, -1, 2, 50, 50, 150, 50));
  auto chains = Chains(list);
  ASSERT_EQ(chains.size(), 1u);
  // Two rooms: the joined one goes to the larger layer.
  for (const TVec* v : chains.begin()->second) EXPECT_EQ(v->Layer, 4);
  EXPECT_NEAR(RingArea(chains.begin()->second), 20000, 1e-6);

  // Three chains, two on one layer: those two are joined.
  TVecList three(engine);
  AddRoom(three, Box(-20, -20, 220, 120), 5, 5, "Geschoss");
  AddRoom(three, Box(0, 0, 100, 100), 1);
  AddRoom(three, Box(100, 0, 200, 100), 2);
  ASSERT_TRUE(three.AlignNeighbourChains(-1, -1, 2, 50, 50, 150, 50));
  EXPECT_EQ(Chains(three).size(), 2u);
  EXPECT_EQ(three.GetVec(0)->Chain, 5);

  struct TCase {
    const char* Name;
    int32_t A, B;
    double X1, Y1, X2, Y2;
  };
  const TCase refused[] = {
      {"a point outside every room", -1, -1, 50, 50, 500, 500},
      {"both points in one room", -1, -1, 20, 20, 80, 80},
      {"one chain twice", 1, 1, -65535, 0, 0, 0},
      {"a chain that is not there", 1, 9, -65535, 0, 0, 0},
  };
  for (const TCase& c : refused) {
    SCOPED_TRACE(c.Name);
    TVecList two(engine);
    AddRoom(two, Box(0, 0, 100, 100), 1);
    AddRoom(two, Box(100, 0, 200, 100), 2);
    EXPECT_FALSE(two.AlignNeighbourChains(c.A, c.B, 2, c.X1, c.Y1, c.X2, c.Y2));
    EXPECT_EQ(two.Count(), 8);
    EXPECT_EQ(Chains(two).size(), 2u);
  }
  // Three chains on three layers: nothing is joined.
  TVecList layers(engine);
  AddRoom(layers, Box(-20, -20, 220, 120), 5, 5);
  AddRoom(layers, Box(0, 0, 100, 100), 1, 4);
  AddRoom(layers, Box(100, 0, 200, 100), 2, 3);
  EXPECT_FALSE(layers.AlignNeighbourChains(-1, -1, 2, 50, 50, 150, 50));
  EXPECT_EQ(Chains(layers).size(), 3u);
}

struct TTraceCase {
  const char* Name;
  std::vector<std::vector<double>> Sides;   // x1, y1, x2, y2
  std::vector<std::vector<int32_t>> Rings;  // indices into Sides, in traced order
};

TEST_F(RoomJoinsTest, RetraceOutlinesTable) {
  const TTraceCase cases[] = {
      {"two rings mixed in list order",
       {{0, 0, 1, 0}, {5, 0, 6, 0}, {1, 0, 0, 1}, {6, 0, 5, 1}, {0, 1, 0, 0}, {5, 1, 5, 0}},
       {{0, 2, 4}, {1, 3, 5}}},
      {"a broken ring ends at the gap",
       {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1.5, 0, 0}},
       {{0, 1}, {2}}},
      // The links of the sides run into a loop that does not come back to
      // the first side: the walk stops at a side already traced.
      {"a tail into a loop",
       {{-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}},
       {{0, 1, 2, 3}}},
      {"the loop first, then its tail",
       {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 0}, {-1, 0, 0, 0}},
       {{0, 1, 2}, {3}}},
      // Two rings touch at one corner: the side ending there takes the
      // last side that starts there; every side still lands in one ring.
      {"three sides leave one point",
       {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, -1, 0}, {-1, 0, 0, -1}, {0, -1, 0, 0}},
       {{0, 1, 2, 3, 4, 5}}},
  };
  for (const TTraceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    for (const auto& s : c.Sides) list.AddVec(TVec::CreateLine(4, s[0], s[1], s[2], s[3], 1));
    std::vector<const TVec*> sides;
    for (int32_t i = 0; i < list.Count(); ++i) sides.push_back(list.GetVec(i));
    State().MaxChainNumber = 10;
    list.RetraceOutlines();
    size_t at = 0;
    int32_t chain = 11;
    for (const auto& ring : c.Rings) {
      for (const int32_t k : ring) {
        ASSERT_LT(at, static_cast<size_t>(list.Count()));
        EXPECT_EQ(list.GetVec(static_cast<int32_t>(at)), sides[static_cast<size_t>(k)]) << at;
        EXPECT_EQ(list.GetVec(static_cast<int32_t>(at))->Chain, chain);
        ++at;
      }
      ++chain;
    }
    EXPECT_EQ(at, static_cast<size_t>(list.Count()));
    EXPECT_EQ(State().MaxChainNumber, chain);
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.GetVec(i)->StartJunction, nullptr);
      EXPECT_EQ(list.GetVec(i)->Deleted, 0);
    }
  }
}

TEST_F(RoomJoinsTest, RetraceOutlinesDropsPairedSidesAndLimitsTheRing) {
  TVecList list(engine);
  AddRoom(list, Box(0, 0, 10, 10), 1);
  AddRoom(list, Box(10, 0, 20, 10), 2);
  ASSERT_TRUE(list.GetVec(1)->X1 == 10 && list.GetVec(7)->X1 == 10);
  list.GetVec(1)->StartJunction = list.GetVec(7);
  list.GetVec(7)->StartJunction = list.GetVec(1);
  list.RetraceOutlines();
  ASSERT_EQ(list.Count(), 6);
  // The remaining sides are followed end to start: one ring round both.
  auto chains = Chains(list);
  ASSERT_EQ(chains.size(), 1u);
  ExpectCleanRing(chains.begin()->second);
  EXPECT_NEAR(RingArea(chains.begin()->second), 200, 1e-9);

  // A ring of 1500 sides: the walk stops after 1000 steps, the rest is a
  // ring of its own.
  TVecList big(engine);
  std::vector<TPoint> circle;
  for (int k = 0; k < 1500; ++k)
    circle.push_back({1000 * std::cos(k * 2 * std::numbers::pi / 1500),
                      1000 * std::sin(k * 2 * std::numbers::pi / 1500)});
  AddRoom(big, circle, 1);
  big.RetraceOutlines();
  ASSERT_EQ(big.Count(), 1500);
  chains = Chains(big);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains.begin()->second.size(), 1001u);
  EXPECT_EQ(chains.rbegin()->second.size(), 499u);
}

TEST_F(RoomJoinsTest, PutBackMergedRetracesAndMergesSides) {
  TVecList list(engine), merged(engine);
  AddRoom(list, Box(0, 0, 10, 10), 1);
  AddRoom(list, Box(50, 0, 60, 10), 2);
  // A merged outline whose middle pair is still paired, with a corner in
  // the middle of its bottom side.
  AddRoom(merged, {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, 1);
  AddRoom(merged, Box(10, 0, 20, 10), 1);
  State().MaxChainNumber = 2;
  merged.GetVec(2)->StartJunction = merged.GetVec(8);
  merged.GetVec(8)->StartJunction = merged.GetVec(2);
  list.PutBackMerged(merged, 1);
  EXPECT_EQ(merged.Count(), 0);
  auto chains = Chains(list);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(list.GetVec(0)->Chain, chains.rbegin()->first);  // in place of chain 1
  const auto& joined = chains.rbegin()->second;
  EXPECT_EQ(joined.size(), 4u);
  ExpectCleanRing(joined);
  EXPECT_NEAR(RingArea(joined), 200, 1e-9);
  EXPECT_EQ(chains.begin()->first, 2);
}

class ConnectThroughWallTest : public RoomJoinsTest {
 protected:
  // A floor round two rooms with a wall 10 pixels thick between them.
  void Plan(TVecList& list, bool with_floor) {
    if (with_floor) AddRoom(list, Box(-20, -20, 230, 120), 1, 5, "Geschoss");
    AddRoom(list, Box(0, 0, 100, 100), 2, 4, "Wohnen");
    AddRoom(list, Box(110, 0, 210, 100), 3, 4, "Küche");
    State().MaxChainNumber = 3;
    State().Digitizer.Layer = 4;
  }
};

TEST_F(ConnectThroughWallTest, APassageJoinsOneRoomAndIsNarrowedToOnePixel) {
  struct TCase {
    const char* Name;
    double Right;  // of the second room
    double X1, Y1, X2, Y2;
    int32_t Room;  // the room that takes the passage
    const char* Text;
    double FarX;  // where the passage ends, on the other room's side
  };
  const TCase cases[] = {
      {"a point in each room", 210, 95, 50, 115, 50, 3, "Küche", 100},
      {"the second point in the wall", 210, 95, 50, 108, 50, 3, "Küche", 100},
      // 32 pixels into the narrow room is outside it: the point is moved
      // the other way, into the first room, which takes the passage.
      {"beside a narrow room", 130, 95, 50, 108, 50, 2, "Wohnen", 110},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    AddRoom(list, Box(-20, -20, 230, 120), 1, 5, "Geschoss");
    AddRoom(list, Box(0, 0, 100, 100), 2, 4, "Wohnen");
    AddRoom(list, Box(110, 0, c.Right, 100), 3, 4, "Küche");
    State().MaxChainNumber = 3;
    State().Digitizer.Layer = 4;
    ASSERT_TRUE(list.ConnectThroughWall(2, c.X1, c.Y1, c.X2, c.Y2));
    SaveJoinsPicture(list, std::string("passage_") + c.Name);
    auto chains = Chains(list);
    ASSERT_EQ(chains.size(), 3u);  // the floor and the two rooms
    ASSERT_EQ(chains.count(1), 1u);
    const int32_t other = c.Room == 2 ? 3 : 2;
    ASSERT_EQ(chains.count(other), 1u);
    EXPECT_EQ(chains[other].size(), 4u);
    std::vector<const TVec*> room;
    for (const auto& [chain, sides] : chains)
      if (chain != 1 && chain != other) room = sides;
    ExpectCleanRing(room);
    // The room and a passage 10 long and 1 wide at y 50..51.
    const double room_area = c.Room == 2 ? 10000 : (c.Right - 110) * 100;
    EXPECT_NEAR(RingArea(room), room_area + 10, 1e-6);
    bool far_end = false;
    for (const TVec* v : room) {
      EXPECT_EQ(v->Text, c.Text);
      EXPECT_EQ(v->Layer, 4);
      if (v->X1 == c.FarX && v->X2 == c.FarX) {
        far_end = true;
        EXPECT_NEAR(std::min(v->Y1, v->Y2), 50, 1e-9);
        EXPECT_NEAR(std::max(v->Y1, v->Y2), 51, 1e-9);
      }
    }
    EXPECT_TRUE(far_end);
    // The rooms touch now: joining them gives one room.
    ASSERT_TRUE(list.AlignNeighbourChains(-1, -1, 2, 50, 50, (110 + c.Right) / 2, 50));
    chains = Chains(list);
    ASSERT_EQ(chains.size(), 2u);
    ExpectCleanRing(chains.rbegin()->second);
    EXPECT_NEAR(RingArea(chains.rbegin()->second), 10000 + (c.Right - 110) * 100 + 10, 1e-6);
    SaveJoinsPicture(list, std::string("passage_joined_") + c.Name);
  }
}

TEST_F(ConnectThroughWallTest, RefusedPassagesLeaveThePlanAsItWas) {
  struct TCase {
    const char* Name;
    bool Floor;
    double X1, Y1, X2, Y2;
  };
  const TCase cases[] = {
      {"the middle lies in no chain", false, 95, 50, 115, 50},
      {"both points in one room", true, 40, 50, 60, 50},
      {"the passage would run past the sides' ends", true, 95, 8, 115, 8},
      {"one point twice", true, 95, 50, 95, 50},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    Plan(list, c.Floor);
    const int32_t count = list.Count();
    EXPECT_FALSE(list.ConnectThroughWall(2, c.X1, c.Y1, c.X2, c.Y2));
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(Chains(list).size(), c.Floor ? 3u : 2u);
  }
}

}  // namespace
