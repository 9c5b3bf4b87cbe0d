/*
 * Builds small vector lists by hand, runs the chain operations on them and checks the result
 * through layers, junctions and chain numbers. Two ways of grouping lines are covered: equal chain
 * numbers on neighbouring elements, and end points linked through StartJunction and EndJunction.
 * The closed loop test needs its calls in order, since marking loops reads the junctions that
 * linking has set. Lines start on layer 4, so a line still on 4 was not taken for part of a loop.
 */
#include <gtest/gtest.h>

#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class ChainsTest : public VectorTest {
 protected:
  // The list takes ownership of the line; the returned pointer only lets a test look at the
  // element later.
  TVec* Line(TVecList& list, double x1, double y1, double x2, double y2, int32_t chain = 0,
             const char* text = "") {
    auto v = TVec::CreateLine(4, x1, y1, x2, y2, 1);
    v->Chain = chain;
    v->Text = text;
    return list.AddVec(std::move(v));
  }
  // A closed square room outline with its label.
  void Room(TVecList& list, double x0, double y0, double x1, double y1, int32_t chain) {
    // The sides run head to tail and share one chain number, so that they stand next to each other
    // in the list as a single chain.
    Line(list, x0, y0, x1, y0, chain, "R");
    Line(list, x1, y0, x1, y1, chain, "R");
    Line(list, x1, y1, x0, y1, chain, "R");
    Line(list, x0, y1, x0, y0, chain, "R");
  }
};

TEST_F(ChainsTest, RunsOfEqualChainsBecomeChains) {
  TVecList list(engine);
  // Only neighbours with equal numbers are merged: 3,3 | 0 | 3 gives three chains, the last 3
  // stays separate from the first, and 0 forms a chain of its own.
  for (int32_t c : {3, 3, 0, 3}) Line(list, 0, 0, 1, 1, c);
  auto poly = TPolyList::CreateFromVecList(list);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_EQ(poly->Count(), 3);
  EXPECT_EQ(poly->GetChain(0)->Count(), 2);
  EXPECT_EQ(poly->GetChain(0)->ChainNumber, 3);
  EXPECT_EQ(poly->GetChain(1)->ChainNumber, 0);
  EXPECT_EQ(poly->GetChain(2)->ChainNumber, 3);
  poly->MoveAllTo(list);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(poly->GetChain(0)->Count(), 0);
}

TEST_F(ChainsTest, EndsLinkOnlyWithinTheTolerance) {
  for (double tolerance : {1.0, 0.9}) {
    TVecList list(engine);
    // The gap is 10.9 - 10, which in doubles comes out slightly above 0.9, so 1.0 bridges it and
    // 0.9 does not.
    TVec* a = Line(list, 0, 0, 10, 0);
    TVec* b = Line(list, 10.9, 0, 20, 0);
    list.LinkEndpoints(true, false, tolerance);
    if (tolerance == 1.0) {
      EXPECT_EQ(a->EndJunction, b);
      EXPECT_EQ(b->StartJunction, a);
    } else {
      EXPECT_EQ(a->EndJunction, nullptr);
      EXPECT_EQ(b->StartJunction, nullptr);
    }
  }
}

TEST_F(ChainsTest, SquareWithAlternatingDirectionsBecomesAnOrientedLoop) {
  TVecList list(engine);
  Line(list, 0, 0, 10, 0);
  Line(list, 10, 10, 10, 0);  // reversed
  Line(list, 10, 10, 0, 10);
  Line(list, 0, 0, 0, 10);  // reversed
  TVecList open(engine);
  Line(open, 0, 0, 10, 0);
  Line(open, 10, 0, 10, 10);
  for (TVecList* l : {&list, &open}) {
    l->SortByTopDesc();
    l->LinkEndpoints(true, false, 0.1);
    l->MarkClosedLoops();
  }
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec* v = list.GetVec(i);
    EXPECT_EQ(v->Layer, kLayerClosedPolyline);
    // Each element's end is the start of its successor.
    ASSERT_NE(v->EndJunction, nullptr);
    // Two sides were entered reversed, so the ends can meet their successors' starts only if those
    // sides have been turned round.
    EXPECT_NEAR(v->X2, v->EndJunction->X1, 1e-12);
    EXPECT_NEAR(v->Y2, v->EndJunction->Y1, 1e-12);
  }
  for (int32_t i = 0; i < open.Count(); ++i) EXPECT_EQ(open.GetVec(i)->Layer, 4);
}

TEST_F(ChainsTest, AWalkIntoARingThatMissesTheStartEnds) {
  TVecList list(engine);
  TVec* tail = Line(list, 100, 0, 0, 0);
  TVec* a = Line(list, 0, 0, 10, 0);
  TVec* b = Line(list, 10, 0, 10, 10);
  TVec* c = Line(list, 10, 10, 0, 0);
  // Links as overwritten links leave them: the tail runs into the ring.
  tail->EndJunction = a;
  // The ring closes on a, and a's StartJunction is c, not the tail. A walk from the tail therefore
  // never comes back to it and has to stop by itself.
  a->EndJunction = b, b->EndJunction = c, c->EndJunction = a;
  a->StartJunction = c, b->StartJunction = a, c->StartJunction = b;
  list.MarkClosedLoops();
  EXPECT_EQ(tail->Layer, 4);
  EXPECT_EQ(a->Layer, kLayerClosedPolyline);
}

TEST_F(ChainsTest, NestedRoomsBothContainTheInnerPoint) {
  TVecList list(engine);
  Room(list, 0, 0, 100, 100, 1);
  Room(list, 20, 20, 40, 40, 2);
  EXPECT_EQ(list.CountChainsAt(30, 30), 2);
  EXPECT_EQ(list.CountChainsAt(60, 60), 1);
  EXPECT_EQ(list.CountChainsAt(200, 60), 0);
  // The nearest boundary of the containing chains is the inner room's.
  EXPECT_EQ(list.ChainNumberAt(25, 30, nullptr), 2);
  EXPECT_EQ(list.ChainTextAt(25, 30, nullptr), "R");
  EXPECT_EQ(list.ChainNumberAt(300, 30, nullptr), -1);
}

TEST_F(ChainsTest, PointAtTheHeightOfAHorizontalSideIsDecidedByTheOthers) {
  TVecList list(engine);
  Room(list, 0, 0, 100, 100, 1);
  // Both points lie at the height of the side from (0,0) to (100,0). The vertical sides at x = 0
  // and x = 100 settle it: 50 is between them, 150 is beyond both.
  EXPECT_EQ(list.CountChainsAt(50, 0), 1);
  EXPECT_EQ(list.CountChainsAt(150, 0), 0);
}

TEST_F(ChainsTest, LineWidthClasses) {
  TVecList list(engine);
  for (double w : {1.0, 1.0, 3.0, 3.0, 3.0, 8.0}) list.AddVec(TVec::CreateLine(1, 0, 0, 10, 0, w));
  TVec* eight = list.GetVec(5);
  TVec* two = list.AddVec(TVec::CreateLine(1, 0, 0, 0.001, 0, 2));
  TVec* thin = list.AddVec(TVec::CreateLine(1, 0, 0, 0.001, 0, 1.4));
  // With two classes, the expected layers put the limit above 1.4 and no higher than 2, and width
  // 8 shares the upper class with 3.
  list.ClassifyLineWidths(2);
  EXPECT_EQ(list.GetVec(0)->Layer, 1);
  EXPECT_EQ(list.GetVec(2)->Layer, 2);
  EXPECT_EQ(eight->Layer, 2);
  EXPECT_EQ(two->Layer, 2);
  EXPECT_EQ(thin->Layer, 1);
}

}  // namespace
