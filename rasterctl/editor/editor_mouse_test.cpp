#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/tool_palette.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

class EditorMouseTest : public EditorFixture {
 protected:
  // A page larger than the view, shown at scale 1 in its middle.
  void OpenLarge() {
    Open(MakePage(3000, 2000));
    editor->ZoomAt(400, 300, 1.0);
    editor->Scroller->SetPositions(1000, 700);
    editor->Scroller->RecordView(*editor);
  }
};

TEST_F(EditorMouseTest, LeftDragPansAndLeavesNoMarking) {
  OpenLarge();
  const int32_t h = editor->Scroller->HPosition(), v = editor->Scroller->VPosition();
  Press(QPoint(400, 300));
  EXPECT_TRUE(editor->PanDrag);
  Move(QPoint(350, 280));
  Move(QPoint(300, 250));
  Release(QPoint(300, 250));
  EXPECT_EQ(editor->Scroller->HPosition(), h + 100);
  EXPECT_EQ(editor->Scroller->VPosition(), v + 50);
  EXPECT_FALSE(editor->PanDrag);
  EXPECT_FALSE(editor->HasMarking);
  EXPECT_FALSE(editor->ContinuousZoom);
  EXPECT_EQ(editor->horizontalScrollBar()->value(), h + 100);
}

TEST_F(EditorMouseTest, ButtonHeldStillZoomsContinuously) {
  OpenLarge();
  const double before = editor->Scroller->Scale();
  const int32_t entries = editor->Scroller->History().Count();
  QSignalSpy delay(&editor->ContinuousZoomDelay(), &QTimer::timeout);
  QSignalSpy zoom_steps(&editor->ContinuousZoomSteps(), &QTimer::timeout);
  Press(QPoint(400, 300));
  // Nothing happens before the button has stayed down for half a second.
  EXPECT_TRUE(editor->ContinuousZoomDelay().isActive());
  EXPECT_EQ(editor->ContinuousZoomDelay().interval(), 500);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), before);
  EXPECT_FALSE(editor->ContinuousZoom);
  ASSERT_TRUE(delay.wait(10000));
  EXPECT_TRUE(editor->ContinuousZoom);
  if (zoom_steps.isEmpty()) {
    ASSERT_TRUE(zoom_steps.wait(10000));
  }
  Release(QPoint(400, 300));
  const double after = editor->Scroller->Scale();
  // Every step multiplies by 1.2.
  const double steps = std::log(after / before) / std::log(1.2);
  EXPECT_GE(steps, 1.0);
  EXPECT_NEAR(steps, std::round(steps), 1e-6);
  EXPECT_FALSE(editor->ContinuousZoom);
  // A continuous zoom leaves one entry in the history, not one per step.
  EXPECT_EQ(editor->Scroller->History().Count(), entries + 1);
  EXPECT_FALSE(editor->Scroller->History().Last()->Tracking);
  // It stops with the release.
  EXPECT_FALSE(editor->ContinuousZoomSteps().isActive());
  EXPECT_FALSE(editor->ContinuousZoomDelay().isActive());
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), after);
}

TEST_F(EditorMouseTest, CtrlZoomsOutAndAMoveCancels) {
  OpenLarge();
  const double before = editor->Scroller->Scale();
  QSignalSpy delay(&editor->ContinuousZoomDelay(), &QTimer::timeout);
  QSignalSpy zoom_steps(&editor->ContinuousZoomSteps(), &QTimer::timeout);
  Press(QPoint(400, 300), Qt::LeftButton, Qt::ControlModifier);
  ASSERT_TRUE(delay.wait(10000));
  if (zoom_steps.isEmpty()) {
    ASSERT_TRUE(zoom_steps.wait(10000));
  }
  Release(QPoint(400, 300));
  EXPECT_LT(editor->Scroller->Scale(), before);

  // (The first move after a resize of the view never cancels.)
  Move(QPoint(400, 300), Qt::NoButton);
  const double now = editor->Scroller->Scale();
  delay.clear();
  zoom_steps.clear();
  Press(QPoint(400, 300));
  Move(QPoint(402, 300));
  // The delay runs out with the zoom cancelled: no step follows.
  ASSERT_TRUE(delay.wait(10000));
  EXPECT_FALSE(editor->ContinuousZoom);
  EXPECT_FALSE(editor->ContinuousZoomSteps().isActive());
  Release(QPoint(402, 300));
  EXPECT_TRUE(zoom_steps.isEmpty());
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), now);
}

TEST_F(EditorMouseTest, RightClickWithoutModeZoomsToTheRasterWidth) {
  // A page relatively taller than the view: the width fits.
  Open(MakePage(1000, 4000));
  Press(QPoint(100, 100), Qt::RightButton);
  Release(QPoint(100, 100), Qt::RightButton);
  QApplication::processEvents();
  const double expected = static_cast<double>(editor->ClientWidth() - 1) / editor->ViewExtent.x;
  EXPECT_NEAR(editor->Scroller->Scale(), expected, 2e-3);
  EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
}

TEST_F(EditorMouseTest, ZoomModes) {
  OpenLarge();
  // X : Y zooms once to the main frame's factor and leaves the mode.
  SetEditorFrame(&frame);
  frame.xy = 4.0;
  editor->XYZoomen1Click();
  EXPECT_EQ(editor->ZoomStatus(), 3);
  Press(QPoint(400, 300));
  Release(QPoint(400, 300));
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 4.0);
  EXPECT_EQ(editor->ZoomMode, kZoomNone);
  // Zoom Plus doubles on every click until the limit gives the message.
  editor->ZoomPlus1Click();
  for (int i = 0; i < 3; ++i) {
    Press(QPoint(400, 300));
    Release(QPoint(400, 300));
  }
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 32.0);
  EXPECT_EQ(editor->ZoomMode, kZoomPlus);
  Press(QPoint(400, 300));
  Release(QPoint(400, 300));
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 32.0);
  EXPECT_EQ(editor->LastInfoMessage, kCannotZoomIn);
  EXPECT_EQ(RasterEngine().LastMessageText, kCannotZoomIn);
  EXPECT_EQ(editor->ZoomMode, kZoomNone);
  // Zoom Minus down to the lower limit.
  editor->ZoomMinus1Click();
  for (int i = 0; i < 14; ++i) {
    Press(QPoint(400, 300));
    Release(QPoint(400, 300));
  }
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0 / 256);
  EXPECT_EQ(editor->LastInfoMessage, kCannotZoomOut);
  EXPECT_EQ(editor->ZoomMode, kZoomNone);
}

TEST_F(EditorMouseTest, RightPressCancelsAZoomMode) {
  OpenLarge();
  editor->ZoomPlus1Click();
  const double before = editor->Scroller->Scale();
  Press(QPoint(400, 300), Qt::RightButton);
  EXPECT_EQ(editor->ZoomStatus(), 0);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), before);
}

TEST_F(EditorMouseTest, ZoomWindowZoomsToTheBandAndStaysArmed) {
  OpenLarge();
  editor->ZoomFenster1Click();
  EXPECT_EQ(editor->ZoomStatus(), 4);
  const double cw = editor->ClientWidth(), ch = editor->ClientHeight();
  const POINT a = RasterAt(QPoint(200, 150)), b = RasterAt(QPoint(400, 250));
  Press(QPoint(200, 150));
  Release(QPoint(200, 150));
  EXPECT_EQ(editor->ZoomStatus(), 5);
  Move(QPoint(300, 200), Qt::NoButton);
  Move(QPoint(400, 250), Qt::NoButton);
  EXPECT_EQ(editor->RubberBand.right, 400);
  Press(QPoint(400, 250));
  Release(QPoint(400, 250));
  // 200 x 100 band: min(client height / 101, client width / 201) times
  // the scale.
  EXPECT_NEAR(editor->Scroller->Scale(), std::min(ch / 101, cw / 201), 1e-9);
  EXPECT_EQ(editor->ZoomStatus(), 4);
  // The band's middle is in the middle of the view.
  const POINT mid = RasterAt(QPoint(400, 300));
  EXPECT_NEAR(mid.x, (a.x + b.x) / 2.0, 2);
  EXPECT_NEAR(mid.y, (a.y + b.y) / 2.0, 2);
}

TEST_F(EditorMouseTest, FirstPressAfterAPopupDoesNothing) {
  OpenLarge();
  editor->PopupOpen = 1;
  Press(QPoint(400, 300));
  EXPECT_FALSE(editor->PanDrag);
  Release(QPoint(400, 300));
  EXPECT_EQ(editor->PopupOpen, 0);
  Press(QPoint(400, 300));
  EXPECT_TRUE(editor->PanDrag);
  Release(QPoint(400, 300));
}

TEST_F(EditorMouseTest, PointInputSnapsToTheDrawing) {
  // The page's middle lines cross at (1498..1501, 998..1001); a point snaps
  // to the crossing of a vertical and a horizontal line within 32 pixels.
  OpenLarge();
  editor->SnapPoints = true;
  editor->StartPointInput(3, 3);
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(1508, 1012, cx, cy);
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  ASSERT_EQ(editor->PointIndex, 1);
  EXPECT_NEAR(editor->Points[1].X, 1500, 1);
  EXPECT_NEAR(editor->Points[1].Y, 1000, 1);
  // With the countdown at 1 the next point stays where it was clicked,
  // the one after it snaps again; a place far from any crossing keeps the
  // point where it was clicked.
  editor->SnapCountdown = 1;
  editor->RasterToClient(1510, 990, cx, cy);
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  EXPECT_EQ(editor->Points[2].X, 1510);
  editor->RasterToClient(1490, 500, cx, cy);
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  EXPECT_EQ(editor->Points[3].X, 1490);
  EXPECT_EQ(editor->PointIndex, 3);
  // The limit is reached: further presses enter nothing and do not pan.
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  EXPECT_EQ(editor->PointIndex, 3);
}

TEST_F(EditorMouseTest, SnapFindsNothingOnAnEmptyPlace) {
  OpenLarge();
  editor->SnapPoints = true;
  editor->StartPointInput(3, 1);
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(700, 600, cx, cy);
  Press(QPoint(cx, cy));
  EXPECT_EQ(editor->Points[1].X, 700);
  EXPECT_EQ(editor->Points[1].Y, 600);
}

TEST_F(EditorMouseTest, MarkingEdgeDragMovesTheEdge) {
  OpenLarge();
  editor->SetMarking(TRect{1200, 900, 1400, 1100});
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(1200, 1000, cx, cy);
  Press(QPoint(cx, cy));
  EXPECT_TRUE(editor->MarkingEdgeDrag);
  Move(QPoint(cx + 20, cy));
  Move(QPoint(cx + 50, cy + 5));
  Release(QPoint(cx + 50, cy + 5));
  EXPECT_FALSE(editor->MarkingEdgeDrag);
  EXPECT_EQ(editor->Marking.left, 1250);
  EXPECT_EQ(editor->Marking.top, 900);
  EXPECT_EQ(editor->Marking.right, 1400);
  // Inside the marking the whole marking moves.
  editor->RasterToClient(1300, 1000, cx, cy);
  Press(QPoint(cx, cy));
  Move(QPoint(cx - 10, cy + 10));
  Release(QPoint(cx - 10, cy + 10));
  EXPECT_EQ(editor->Marking.left, 1240);
  EXPECT_EQ(editor->Marking.bottom, 1110);
  // A press outside deletes it with the marker tool.
  Press(QPoint(10, 10));
  Release(QPoint(10, 10));
  EXPECT_FALSE(editor->HasMarking);
}

TEST_F(EditorMouseTest, DoubleClickZoomsOut) {
  OpenLarge();
  Press(QPoint(400, 300));
  Release(QPoint(400, 300));
  DoubleClick(QPoint(400, 300));
  Release(QPoint(400, 300));
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 0.5);
  EXPECT_EQ(editor->DoubleClick(), 1);
}

TEST_F(EditorMouseTest, WheelScrollsByLinesAndNotWithCtrl) {
  OpenLarge();
  const int32_t v = editor->Scroller->VPosition(), h = editor->Scroller->HPosition();
  const double s = editor->Scroller->Scale();
  Wheel(-120);
  EXPECT_EQ(editor->Scroller->VPosition(), v + 32);
  Wheel(120, Qt::ShiftModifier);
  EXPECT_EQ(editor->Scroller->HPosition(), h - 32);
  Wheel(120, Qt::ControlModifier);
  EXPECT_EQ(editor->Scroller->VPosition(), v + 32);
  EXPECT_EQ(editor->Scroller->HPosition(), h - 32);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), s);
}

TEST_F(EditorMouseTest, OverlayPressSelectsTheDataValue) {
  OpenLarge();
  editor->VectorRect(1100, 800, 1300, 1000, 1, 1, 77, "Raum 1");
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(1200, 900, cx, cy);
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  EXPECT_EQ(editor->GetSelectedData(), 77);
  editor->RasterToClient(1500, 1500, cx, cy);
  Press(QPoint(cx, cy));
  Release(QPoint(cx, cy));
  EXPECT_EQ(editor->GetSelectedData(), -1);
}

TEST_F(EditorMouseTest, OverlayTextShowsAsTooltipWhenTheMouseRests) {
  OpenLarge();
  editor->VectorRect(1100, 800, 1300, 1000, 1, 1, 12, "Raum 12");
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(1200, 900, cx, cy);
  QSignalSpy rest(&editor->TimerX, &QTimer::timeout);
  Move(QPoint(cx, cy), Qt::NoButton);
  EXPECT_FALSE(editor->LabelX->isVisible());
  EXPECT_EQ(editor->TimerX.interval(), 300);
  ASSERT_TRUE(rest.wait(10000));
  EXPECT_TRUE(editor->LabelX->isVisible());
  EXPECT_EQ(editor->LabelX->text(), "Raum 12");
  EXPECT_EQ(editor->LabelX->pos(), QPoint(cx + 3, cy + 3));
  // A move hides it; outside the rectangle it stays hidden.
  editor->RasterToClient(1500, 1500, cx, cy);
  rest.clear();
  Move(QPoint(cx, cy), Qt::NoButton);
  EXPECT_FALSE(editor->LabelX->isVisible());
  ASSERT_TRUE(rest.wait(10000));
  EXPECT_FALSE(editor->LabelX->isVisible());
}

TEST_F(EditorMouseTest, TextPickBandStates) {
  OpenLarge();
  editor->OCREnable();
  EXPECT_EQ(editor->OCRStatus(), 1);
  Press(QPoint(100, 100));
  Release(QPoint(100, 100));
  EXPECT_EQ(editor->OCRStatus(), 2);
  Move(QPoint(200, 150), Qt::NoButton);
  Press(QPoint(200, 150));
  Release(QPoint(200, 150));
  EXPECT_EQ(editor->OCRStatus(), 1);
  // The right button cancels a running band.
  Press(QPoint(100, 100));
  Press(QPoint(150, 150), Qt::RightButton);
  EXPECT_EQ(editor->OCRStatus(), 1);
  editor->OCRDisable();
  EXPECT_EQ(editor->OCRStatus(), 0);
}

TEST_F(EditorMouseTest, CursorCoordinatesReachTheFrame) {
  SetEditorFrame(&frame);
  OpenLarge();
  Move(QPoint(100, 100), Qt::NoButton);
  EXPECT_EQ(frame.cursor.substr(0, 2), "  ");
  EXPECT_GT(frame.cursor.size(), 2u);
}

}  // namespace
