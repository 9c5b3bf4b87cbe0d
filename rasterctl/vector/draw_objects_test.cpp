/*
 * Checks the overlay marks by drawing a TDrawList into a TRecordingPainter and comparing the
 * recorded calls, so no window is needed. The tests cover the clamping of rectangles, the skipping
 * of lines outside the limits, the zoom and offset arithmetic and the restored pen. The last test
 * also pins single entries of the DXF colour table. Where limits matter, they are set before
 * objects are added, because each object takes its own copy.
 */
#include "rasterctl/vector/draw_objects.h"

#include <gtest/gtest.h>

#include <vector>

#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::TRecordingPainter;

// Keeps the drawing order, so a test can address a mark's parts by position; other calls, such as
// "pixel", are dropped.
std::vector<std::vector<int32_t>> Lines(const TRecordingPainter& p) {
  std::vector<std::vector<int32_t>> out;
  for (const auto& c : p.Calls)
    if (c.What == "line") out.push_back(c.Values);
  return out;
}

TEST(DrawObjects, RectangleFarOutsideIsDrawnAlongTheBorder) {
  TDrawList list;
  list.SetLimits(200, 100);
  list.AddObject(kDrawRect, {-100000, -5000, 900000, 70000}, kMixCopyPen, kPenSolid, 0);
  TRecordingPainter p;
  list.DrawAll(p, 0, 1.0, 0);
  for (const auto& line : Lines(p)) {
    for (size_t i = 0; i < 4; i += 2) {
      EXPECT_GE(line[i], -1);
      EXPECT_LE(line[i], 201);
      EXPECT_GE(line[i + 1], -1);
      EXPECT_LE(line[i + 1], 101);
    }
  }
  // All four sides are still issued even though each lies outside the window.
  EXPECT_EQ(Lines(p).size(), 4u);
}

TEST(DrawObjects, LinesOutsideTheWindowAreSkipped) {
  struct TCase {
    TRect Rect;
    bool Drawn;
  };
  const TCase cases[] = {
      {{-50, 10, -10, 20}, false},  // left of the window
      {{-50, 10, 300, 20}, true},   // crossing it: drawn whole
      {{10, 150, 20, 180}, false},  // below it
      {{10, 10, 20, 20}, true},
  };
  for (const TCase& c : cases) {
    TDrawList list;
    list.SetLimits(200, 100);
    list.AddObject(kDrawLine, c.Rect, kMixNotXorPen, kPenDotted, 255);
    TRecordingPainter p;
    list.DrawAll(p, 0, 1.0, 0);
    // An assertion, not an expectation, because Lines(p)[0] below needs the entry to exist.
    ASSERT_EQ(Lines(p).size(), c.Drawn ? 1u : 0u) << c.Rect.left;
    if (!c.Drawn) continue;
    EXPECT_EQ(Lines(p)[0],
              (std::vector<int32_t>{c.Rect.left, c.Rect.top, c.Rect.right, c.Rect.bottom}));
    EXPECT_EQ(p.CountOf("pixel"), 1u);  // the end pixel in the colour
    EXPECT_EQ(p.Calls[0].Mix, TPenMix::NotXorPen);
  }
}

TEST(DrawObjects, MarksAreZoomedMovedAndRestoreThePen) {
  TDrawList list;
  list.SetLimits(500, 500);
  list.AddObject(kDrawFramedCross, {10, 20, 10, 20}, kMixCopyPen, kPenSolid, 0x00FF00);
  TRecordingPainter p;
  TPainterPen before;
  before.Color = 7;
  p.SetPen(before);
  list.DrawAll(p, 5, 2.0, 10);
  const auto lines = Lines(p);
  ASSERT_EQ(lines.size(), 6u);  // the frame, then the plus
  // The centre is 10 * 2 - 5 = 15 across and 20 * 2 - 10 = 30 down; the arms reach 5 pixels either
  // way and are not zoomed.
  EXPECT_EQ(lines[4], (std::vector<int32_t>{10, 30, 20, 30}));
  EXPECT_EQ(lines[5], (std::vector<int32_t>{15, 25, 15, 35}));
  EXPECT_EQ(p.Pen(), before);
  EXPECT_EQ(p.Calls[0].Color, 0x00FF00u);
  // The diamond and the other kinds draw too; an unknown kind nothing.
  for (int kind : {int{kDrawLargeCross}, int{kDrawSmallFramedCross}, int{kDrawDiamond}, 9}) {
    TDrawList one;
    // No limits are set, so they are 0, yet a mark at 50 still draws: point marks are not tested
    // against them.
    one.AddObject(static_cast<uint8_t>(kind), {50, 50, 50, 50}, kMixCopyPen, kPenSolid, 0);
    TRecordingPainter q;
    one.DrawAll(q, 0, 1.0, 0);
    // Six lines are four for the frame or diamond plus two for the plus.
    EXPECT_EQ(Lines(q).size(), kind == kDrawLargeCross ? 2u : kind == 9 ? 0u : 6u);
  }
}

TEST(DrawObjects, AllBlackAndTheColourTable) {
  TDrawList list;
  EXPECT_TRUE(list.AllBlack());
  list.AddObject(kDrawRect, {0, 0, 1, 1}, kMixCopyPen, kPenSolid, 0);
  EXPECT_TRUE(list.AllBlack());
  list.AddObject(kDrawRect, {0, 0, 1, 1}, kMixCopyPen, kPenSolid, DxfColorToRgb(1));
  EXPECT_FALSE(list.AllBlack());
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(DxfColorToRgb(7), 0u);
  EXPECT_EQ(DxfColorToRgb(255), 0xFFFFFFu);
  EXPECT_EQ(DxfColorToRgb(0), 0u);
  // COLORREF holds red in its low byte; the half-saturated 127.5 is cut to 127, or 0x7F.
  EXPECT_EQ(DxfColorToRgb(11), 0x7F7FFFu);  // (255, 127, 127)
}

}  // namespace
