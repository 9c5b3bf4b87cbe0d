/*
 * Exercises single elements on their own: the factories, the derived normal and box, the main
 * direction, the disk record, intersections, hit tests, transforms and drawing. Expected values
 * are small enough to work out by hand. Within a test the state carries over from call to call, so
 * the order of the SetDrawingAngle calls and of the record reads matters.
 */
#include "rasterctl/vector/vector_element.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class VecTest : public VectorTest {};

TEST_F(VecTest, LineHasNormalDistanceAndBox) {
  auto v = TVec::CreateLine(1, 0, 0, 10, 0, 1);
  EXPECT_DOUBLE_EQ(v->NX, 0);
  EXPECT_DOUBLE_EQ(v->NY, 1);
  EXPECT_DOUBLE_EQ(v->D, 0);
  EXPECT_EQ(v->XMin, 0);
  EXPECT_EQ(v->XMax, 10);
  EXPECT_EQ(v->YMin, 0);
  EXPECT_EQ(v->YMax, 0);
  EXPECT_EQ(v->Pieces, 1);
  // Both ends coincide, so there is no direction to derive a normal from; the element must keep
  // the unit normal (1, 0).
  auto dot = TVec::CreateLine(1, 3, 3, 3, 3, 1);
  EXPECT_EQ(dot->NX, 1);
  EXPECT_EQ(dot->NY, 0);
}

TEST_F(VecTest, ArcLengthAndBoxFollowItsSense) {
  // A quarter turn about the origin from (10, 0) to (0, 10): length 10 * pi/2 = 5 pi, and the box
  // reaches no further than the ends.
  auto arc = TVec::CreateFull(kVecArc, 10, 0, 0, 10, 0, 0, 10, 1, 0, nullptr, 0);
  EXPECT_NEAR(arc->Length(), 5 * std::numbers::pi, 1e-9);
  EXPECT_EQ(arc->XMin, 0);
  EXPECT_EQ(arc->XMax, 10);
  EXPECT_EQ(arc->YMin, 0);
  EXPECT_EQ(arc->YMax, 10);
  // The same ends in the other sense cover the remaining three quarters, 10 * 3pi/2 = 15 pi,
  // through (0, -10) and (-10, 0), which widens the box.
  auto reversed = TVec::CreateFull(kVecReversedArc, 10, 0, 0, 10, 0, 0, 10, 1, 0, nullptr, 0);
  EXPECT_NEAR(reversed->Length(), 15 * std::numbers::pi, 1e-9);
  EXPECT_EQ(reversed->XMin, -10);
  EXPECT_EQ(reversed->YMin, -10);
  auto circle = TVec::CreateCircle(1, 5, 5, 2, 1);
  EXPECT_NEAR(circle->Length(), 4 * std::numbers::pi, 1e-12);
  EXPECT_EQ(circle->XMin, 3);
  EXPECT_EQ(circle->YMax, 7);
}

TEST_F(VecTest, DrawingAngleIsReducedIntoTheQuarter) {
  SetDrawingAngle(State(), 100 * std::numbers::pi / 180);
  EXPECT_NEAR(State().MainAngle, 10 * std::numbers::pi / 180, 1e-12);
  // This close below the quarter turn the angle must wrap to exactly 0, hence the exact
  // comparison.
  SetDrawingAngle(State(), std::numbers::pi / 2 - 1e-10);
  EXPECT_EQ(State().MainAngle, 0);
  EXPECT_NEAR(State().PreviousMainAngle, 10 * std::numbers::pi / 180, 1e-12);
  SetDrawingAngle(State(), -std::numbers::pi / 4);
  EXPECT_NEAR(State().MainAngle, std::numbers::pi / 4, 1e-12);
}

TEST_F(VecTest, RecordReadChecksLayerAndChain) {
  auto v = TVec::CreateLine(3, 1, 2, 3, 4, 2);
  // The low 16 bits of 65536 are zero, which would read back as no chain; 65536 is expected
  // instead, moved by the base 10.
  v->Chain = 65536;
  v->Color = -5;
  uint8_t record[kVecRecordSize];
  v->WriteRecord(record);
  State().ChainNumberBase = 10;
  auto back = TVec::CreateFromRecord(record, kVecRecordSize, State());
  EXPECT_EQ(back->Chain, 10 + 65536);
  EXPECT_EQ(State().MaxChainNumber, 10 + 65536);
  EXPECT_EQ(back->Layer, 3);
  EXPECT_EQ(back->Color, -5);
  EXPECT_EQ(back->Width, 2);
  record[81] = 14;  // one beyond the built-in table
  EXPECT_EQ(TVec::CreateFromRecord(record, kVecRecordSize, State())->Layer, 1);
  // A short record keeps the default line for the rest.
  auto part = TVec::CreateFromRecord(record, 40, State());
  // Forty bytes end just after X2 (offset 32); the width at 72 and the chain at 86 stay unread.
  EXPECT_EQ(part->X2, 3);
  EXPECT_EQ(part->Width, 1);
  EXPECT_EQ(part->Chain, 0);
}

TEST_F(VecTest, IntersectionsOfLinesAndCircles) {
  auto h = TVec::CreateLine(1, 0, 0, 10, 0, 1);
  auto v = TVec::CreateLine(1, 5, -5, 5, 5, 1);
  double x1, y1, x2, y2;
  ASSERT_EQ(h->Intersect(*v, x1, y1, x2, y2), 1);
  EXPECT_NEAR(x1, 5, 1e-12);
  EXPECT_NEAR(y1, 0, 1e-12);
  EXPECT_EQ(x2, kNoPoint);
  auto parallel = TVec::CreateLine(1, 0, 1, 10, 1, 1);
  EXPECT_EQ(h->Intersect(*parallel, x1, y1, x2, y2), 0);
  // Centre distance equals the radius, and a mere touch counts as no intersection.
  auto touching = TVec::CreateCircle(1, 5, 3, 3, 1);
  EXPECT_EQ(h->Intersect(*touching, x1, y1, x2, y2), 0);
  // Distance 3 and radius 5 give a half chord of sqrt(25 - 9) = 4, so x is 5 - 4 and 5 + 4.
  auto crossing = TVec::CreateCircle(1, 5, 3, 5, 1);
  ASSERT_EQ(h->Intersect(*crossing, x1, y1, x2, y2), 2);
  EXPECT_NEAR(std::min(x1, x2), 1, 1e-9);
  EXPECT_NEAR(std::max(x1, x2), 9, 1e-9);
  EXPECT_NEAR(y1, 0, 1e-9);
}

TEST_F(VecTest, HitTestAndTransforms) {
  auto v = TVec::CreateLine(1, 0, 0, 10, 0, 1);
  EXPECT_TRUE(v->HitTest(5, 0.5, 1));
  EXPECT_FALSE(v->HitTest(5, 2, 1));
  // On the infinite line, but 5 beyond the end.
  EXPECT_FALSE(v->HitTest(15, 0, 1));
  v->Translate(1, 2);
  // D follows the move: 0 * 1 + 1 * 2.
  EXPECT_DOUBLE_EQ(v->D, 2);
  EXPECT_EQ(v->YMin, 2);
  v->Scale(2);
  EXPECT_DOUBLE_EQ(v->X2, 22);
  EXPECT_DOUBLE_EQ(v->Width, 2);
}

TEST_F(VecTest, DrawingUsesTheLayerColourAndEndMarks) {
  vector_test::TRecordingPainter painter;
  auto v = TVec::CreateLine(2, 0, 0, 10, 0, 1);
  v->DrawElement(painter, State(), 0, 0, 2.0, {0, 0, 100, 100}, false, 0);
  ASSERT_GE(painter.Calls.size(), 2u);
  EXPECT_EQ(painter.Calls[0].What, "line");
  EXPECT_EQ(painter.Calls[0].Values, (std::vector<int32_t>{0, 0, 20, 0}));
  EXPECT_EQ(painter.Calls[0].Color, LayerColor(State(), 2));
  // Zoom above 1 with pen width 0: end marks of 1 to 3 pixels at both ends.
  EXPECT_EQ(painter.CountOf("line"), 1u + 2u * 3u * 4u);
  painter.Calls.clear();
  v->Color = -3;  // hidden
  v->DrawElement(painter, State(), 0, 0, 1.0, {0, 0, 100, 100}, false, 0);
  EXPECT_TRUE(painter.Calls.empty());
}

}  // namespace
