/*
 * Checks the scroller and its history against real scroll bars and a host with a fixed client area
 * of 400 x 300. The fixture's View helper sets scale, ranges and positions and records the result,
 * so a test reads as a sequence of views. The tests then look at the entries, the bars' values and
 * the host's counters. They cover merged drags, unchanged views, the size limit, stepping back,
 * zooming about a point and clamping.
 */
#include "rasterctl/editor/zoom_history.h"

#include <gtest/gtest.h>
#include <QScrollBar>

#include "platform/ui/application.h"

namespace {

// A host of the scroller that counts its redraws.
class TCountingHost : public IScrollerHost {
 public:
  void RedrawView() override { ++redraws; }
  void RefreshOverviewFrame() override { ++frames; }
  int32_t ClientWidth() const override { return 400; }
  int32_t ClientHeight() const override { return 300; }
  int redraws = 0, frames = 0;
};

class ZoomHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs an application object before the first widget, so this precedes the bars.
    ui::EnsureGuiApplication();
    bars = std::make_unique<TBars>();
    scroller = std::make_unique<T_Scroller>(&h(), &v(), 400, 300, 32, 1.0, 1.0);
  }
  // One view: the scroller at the scale and positions, recorded.
  void View(double scale, int32_t hpos, int32_t vpos, bool tracking = false) {
    scroller->SetScale(scale);
    // With the 400 x 300 view these ranges allow positions up to 3600 and 2700, so the tests'
    // values are not clamped.
    scroller->SetRanges(4000, 3000);
    scroller->SetPositions(hpos, vpos);
    scroller->Tracking = tracking;
    scroller->RecordView(host);
    scroller->Tracking = false;
  }
  struct TBars {
    QScrollBar h{Qt::Horizontal}, v{Qt::Vertical};
  };
  QScrollBar& h() { return bars->h; }
  QScrollBar& v() { return bars->v; }
  // Held by pointer because fixture members are constructed before SetUp runs.
  std::unique_ptr<TBars> bars;
  TCountingHost host;
  std::unique_ptr<T_Scroller> scroller;
  void TearDown() override {
    // The scroller keeps plain pointers to the bars, so it goes first.
    scroller.reset();
    bars.reset();
  }
};

TEST_F(ZoomHistoryTest, ThumbDragLeavesOneEntryWithTheFinalPosition) {
  View(1.0, 0, 0);
  // Fifty tracked views: the first is appended after the untracked one, and each later one
  // replaces its predecessor.
  for (int32_t x = 10; x <= 500; x += 10) View(1.0, x, 0, true);
  ASSERT_EQ(scroller->History().Count(), 2);
  EXPECT_EQ(scroller->History().Get(1).HPosition, 500);
  EXPECT_TRUE(scroller->History().Get(1).Tracking);
  // The next view after the drag replaces the drag's entry again.
  View(1.0, 600, 0);
  ASSERT_EQ(scroller->History().Count(), 2);
  EXPECT_EQ(scroller->History().Get(1).HPosition, 600);
  EXPECT_FALSE(scroller->History().Get(1).Tracking);
}

TEST_F(ZoomHistoryTest, UnchangedViewAddsNoEntryAndNoRedraw) {
  View(2.0, 100, 50);
  const int redraws = host.redraws;
  // The repeated SetScale changes the previous scale from 1 to 2, yet the view counts as
  // unchanged.
  View(2.0, 100, 50);
  EXPECT_EQ(scroller->History().Count(), 1);
  EXPECT_EQ(host.redraws, redraws);
  // The overview frame follows every recorded view.
  EXPECT_EQ(host.frames, 2);
}

TEST_F(ZoomHistoryTest, ScaleDifferencesBelowTheToleranceCountAsTheSameView) {
  View(2.0, 100, 50);
  // This view is not stored, so the next one is still compared with exactly 2.0.
  View(2.0 + 1e-10, 100, 50);
  EXPECT_EQ(scroller->History().Count(), 1);
  View(2.0 + 1e-8, 100, 50);
  EXPECT_EQ(scroller->History().Count(), 2);
}

TEST_F(ZoomHistoryTest, KeepsTheNewest256Views) {
  // Positions 0 to 256 make one view too many, so the entry at position 0 drops out and index i
  // holds position i + 1.
  for (int32_t i = 0; i < 257; ++i) View(1.0, i, 0);
  ASSERT_EQ(scroller->History().Count(), kZoomHistorySize);
  EXPECT_EQ(scroller->History().Get(0).HPosition, 1);
  EXPECT_EQ(scroller->History().Get(255).HPosition, 256);
}

TEST_F(ZoomHistoryTest, BackNeedsTwoEntriesAndKeepsThePreviousAsCurrent) {
  View(1.0, 10, 20);
  EXPECT_FALSE(scroller->Back(host));
  EXPECT_EQ(scroller->History().Count(), 1);
  View(4.0, 300, 200);
  // Removes the view at scale 4 and restores the one below it, which stays in the list as the
  // current view.
  ASSERT_TRUE(scroller->Back(host));
  EXPECT_EQ(scroller->History().Count(), 1);
  EXPECT_DOUBLE_EQ(scroller->Scale(), 1.0);
  EXPECT_EQ(scroller->HPosition(), 10);
  EXPECT_EQ(scroller->VPosition(), 20);
  EXPECT_EQ(h().value(), 10);
  EXPECT_EQ(v().value(), 20);
  EXPECT_TRUE(scroller->Recording);
}

TEST_F(ZoomHistoryTest, ZoomByTwoAroundTheCentreKeepsTheCentrePoint) {
  // A raster of 2001 x 1501 pixels at scale 1, scrolled to (300, 200).
  scroller->SetRanges(2001, 1501);
  scroller->SetPositions(300, 200);
  const int32_t cx = 200, cy = 150;  // the middle of the 400 x 300 view
  const double before_x = (cx + scroller->HPosition()) / scroller->Scale();
  const double before_y = (cy + scroller->VPosition()) / scroller->Scale();
  scroller->SetScale(2.0);
  // Horizontally (200 + 300) * 2 - 200 = 800, and (200 + 800) / 2 is the raster point 500 again;
  // vertically the position becomes 550 and the point stays 350.
  scroller->ZoomAround(cx, cy, 1501, 2001);
  EXPECT_EQ(scroller->HRange(), 4001);
  EXPECT_EQ(scroller->VRange(), 3001);
  EXPECT_DOUBLE_EQ((cx + scroller->HPosition()) / scroller->Scale(), before_x);
  EXPECT_DOUBLE_EQ((cy + scroller->VPosition()) / scroller->Scale(), before_y);
  EXPECT_TRUE(scroller->Recording);
}

TEST_F(ZoomHistoryTest, PositionsStayWithinTheRanges) {
  scroller->SetRanges(1000, 500);
  scroller->SetPositions(5000, -40);
  EXPECT_EQ(scroller->HPosition(), 600);  // range - view width
  EXPECT_EQ(scroller->VPosition(), 0);
  EXPECT_EQ(h().maximum(), 600);
  EXPECT_EQ(v().maximum(), 200);
  EXPECT_TRUE(scroller->HorizontalBarNeeded());
  // Ranges smaller than the view leave no room to scroll, so the position of 600 falls back to 0.
  scroller->SetRanges(300, 200);
  EXPECT_FALSE(scroller->HorizontalBarNeeded());
  EXPECT_FALSE(scroller->VerticalBarNeeded());
  EXPECT_EQ(scroller->HPosition(), 0);
}

TEST(ZoomListTest, DeleteOutsideTheListDoesNothing) {
  TZoomList list;
  // Covers both bounds of DeleteAt: index -1 by way of DeleteLast, then an index past the end.
  list.DeleteLast();
  list.DeleteAt(3);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Last(), nullptr);
}

}  // namespace
