/*
 * Exercises the editor's view: zoom commands and their limits, the view history, hit tests for
 * markings and section lines, and the picture that painting keeps. A test opens a page of a given
 * size through the fixture, drives the editor through its menu handlers, ZoomAt or its setters,
 * and reads the outcome back from the editor and its Scroller. Scroll bar visibility is read after
 * processEvents, because Qt settles it through events. Client pixels and raster pixels are
 * separate coordinate spaces; RasterAt and ClientRectToRaster convert from the first to the
 * second.
 */
#include <QScrollBar>
#include <cmath>

#include "rasterctl/editor/editor_test_support.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

class ViewCommandsTest : public EditorFixture {};

// A 4000 x 1000 page is wider in proportion than the view, so the width is the limiting side and
// fitting the width must give the same scale as fitting the page.
TEST_F(ViewCommandsTest, WidthOfARelativelyWiderRasterIsTheWholePage) {
  Open(MakePage(4000, 1000));
  editor->ZoomGrenzenT_1Click();
  const double total = editor->Scroller->Scale();
  // Leaves the fitted scale first; otherwise the equality below would hold even if the width
  // command did nothing.
  editor->ZoomAt(0, 0, 1.0);
  editor->ZoomGrenzenB_1Click();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), total);
  EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
}

// A zoom mode that waits for a click says so over the page: the view's
// cursor is the cross until the mode ends.
TEST_F(ViewCommandsTest, ZoomModesShowTheirCursorOverThePage) {
  Open(MakePage(1000, 800));
  for (void (TForm2::*mode)() : {&TForm2::ZoomPlus1Click, &TForm2::ZoomMinus1Click,
                                 &TForm2::XYZoomen1Click, &TForm2::ZoomFenster1Click}) {
    (editor.get()->*mode)();
    // WA_SetCursor tells a cursor of the widget's own from an inherited one, so its absence after
    // the cancel shows that the cursor was unset and not merely replaced.
    EXPECT_TRUE(View()->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(View()->cursor().shape(), Qt::CrossCursor);
    editor->ZoomAbbrechen1Click();
    EXPECT_FALSE(View()->testAttribute(Qt::WA_SetCursor));
    EXPECT_NE(View()->cursor().shape(), Qt::CrossCursor);
  }
}

TEST_F(ViewCommandsTest, WidthTwiceZoomsOnce) {
  Open(MakePage(1000, 4000));
  editor->ZoomAt(0, 0, 1.0);
  // Counted after ZoomAt, so that whatever it records is not taken for an entry of the width
  // command.
  const int32_t entries = editor->Scroller->History().Count();
  editor->ZoomGrenzenB_1Click();
  QApplication::processEvents();
  const double width_scale = editor->Scroller->Scale();
  EXPECT_EQ(editor->Scroller->History().Count(), entries + 1);
  // The view already has this scale. A second entry for it would leave the previous-view command
  // stepping between two equal views.
  editor->ZoomGrenzenB_1Click();
  QApplication::processEvents();
  EXPECT_EQ(editor->Scroller->History().Count(), entries + 1);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), width_scale);
  // The page's width fills the view beside the vertical bar.
  EXPECT_TRUE(editor->verticalScrollBar()->isVisible());
  EXPECT_FALSE(editor->horizontalScrollBar()->isVisible());
}

// On a 1000 x 4000 page the height is the limiting side, so here it is the height command that
// must agree with the whole-page command.
TEST_F(ViewCommandsTest, HeightOfATallRasterIsTheWholePage) {
  Open(MakePage(1000, 4000));
  editor->ZoomGrenzenH_1Click();
  const double height = editor->Scroller->Scale();
  editor->ZoomGrenzenT_1Click();
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), height);
  // The fit uses the last client row, not the row count: with a client height of 801 and an extent
  // of 4000 the scale is 800 / 4000 = 0.2.
  EXPECT_NEAR(height, (editor->ClientHeight() - 1.0) / editor->ViewExtent.y, 1e-9);
}

TEST_F(ViewCommandsTest, ScaleLimits) {
  Open(MakePage(400, 300));
  editor->ZoomAt(0, 0, 2.0);
  struct TCase {
    double scale;
    const char* message;
  };
  // Covers values far beyond both limits and just beyond them: 32.0001 is barely too large, and 1
  // / 256.1 is barely smaller than 1 / 256.
  for (const TCase& c : {TCase{64.0, kCannotZoomIn}, TCase{32.0001, kCannotZoomIn},
                         TCase{1.0 / 512, kCannotZoomOut}, TCase{1.0 / 256.1, kCannotZoomOut}}) {
    SCOPED_TRACE(c.scale);
    // Starts a mode in every round, so that the kZoomNone check below proves that a refused zoom
    // ends the mode too.
    editor->ZoomPlus1Click();
    editor->LastInfoMessage.clear();
    editor->ZoomAt(100, 100, c.scale);
    EXPECT_EQ(editor->LastInfoMessage, c.message);
    EXPECT_EQ(editor->ZoomMode, kZoomNone);
    EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 2.0);
  }
  // The limits themselves are allowed.
  editor->LastInfoMessage.clear();
  editor->ZoomAt(100, 100, 32.0);
  editor->ZoomAt(100, 100, 1.0 / 256);
  EXPECT_TRUE(editor->LastInfoMessage.empty());
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0 / 256);
}

TEST_F(ViewCommandsTest, PreviousViewNeedsTwoViews) {
  Open(MakePage(2000, 1500));
  // Right after opening there is just the one view, so the command has nothing to return to and
  // reports that.
  editor->VorherigeAnsicht1Click();
  EXPECT_EQ(editor->LastInfoMessage, "Keine vorherige Ansicht gespeichert");
  editor->ZoomAt(100, 100, 1.0);
  // The second zoom makes the view at 1.0 the previous one; stepping back from 4.0 must land
  // there.
  editor->ZoomAt(300, 200, 4.0);
  editor->LastInfoMessage.clear();
  editor->VorherigeAnsicht1Click();
  EXPECT_TRUE(editor->LastInfoMessage.empty());
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0);
}

TEST_F(ViewCommandsTest, ZoomAtKeepsThePointInTheMiddle) {
  Open(MakePage(4000, 3000));
  editor->ZoomAt(0, 0, 1.0);
  const QPoint at(300, 200);
  // Taken before the zoom, because afterwards the same client point shows another part of the
  // raster.
  const POINT before = RasterAt(at);
  editor->ZoomAt(at.x(), at.y(), 2.0);
  // The point zoomed at must end up in the centre of the client area; one raster pixel of
  // tolerance absorbs the rounding.
  const POINT middle = RasterAt(QPoint(editor->ClientWidth() / 2, editor->ClientHeight() / 2));
  EXPECT_NEAR(middle.x, before.x, 1);
  EXPECT_NEAR(middle.y, before.y, 1);
}

TEST_F(ViewCommandsTest, ZoomToRectFillsTheView) {
  Open(MakePage(4000, 3000));
  editor->ZoomGrenzenT_1Click();
  // The rectangle is 400 raster pixels wide, so the bound of 440 below leaves a tenth for rounding
  // and margins.
  editor->ZoomToRect(TRect{1000, 1000, 1400, 1200}, true);
  const TRect shown = editor->ClientRectToRaster(
      TRect{0, 0, editor->ClientWidth() - 1, editor->ClientHeight() - 1});
  EXPECT_LE(shown.left, 1000);
  EXPECT_GE(shown.right, 1400);
  EXPECT_LE(shown.top, 1000);
  EXPECT_GE(shown.bottom, 1200);
  // The rectangle's width nearly fills the view.
  EXPECT_LT(shown.right - shown.left, 440);
  // Without enlarging the scale stays at most 1.
  editor->ZoomGrenzenT_1Click();
  editor->ZoomToRect(TRect{1000, 1000, 1100, 1050}, false);
  EXPECT_LE(editor->Scroller->Scale(), 1.0);
  // An empty rectangle changes nothing.
  const double s = editor->Scroller->Scale();
  // Left equals right, so the width is zero although the height is 300; one empty side is enough
  // to be ignored.
  editor->ZoomToRect(TRect{500, 500, 500, 800}, true);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), s);
}

TEST_F(ViewCommandsTest, SectionLines) {
  Open(MakePage(1000, 800));
  // Mode 3 puts a vertical line at (1000 - 1) / 2 = 499. It reaches 5 pixels past the page's rows
  // 0 to 799, hence -5 and 804.
  editor->SetPartRasterMode(3);
  EXPECT_EQ(editor->CutLine.left, 499);
  EXPECT_EQ(editor->CutLine.top, -5);
  EXPECT_EQ(editor->CutLine.bottom, 804);
  // One pixel beside the line still counts as a hit, 21 pixels beside it does not.
  EXPECT_EQ(editor->CutLineHit(500, 300), 1);
  EXPECT_EQ(editor->CutLineHit(520, 300), -1);
  // The oblique section keeps the vertical line; its ends catch.
  editor->SetPartRasterMode(5);
  EXPECT_EQ(editor->CutLine.left, 499);
  editor->ZoomAt(0, 0, 1.0);
  // In mode 5 the top end answers 3, the bottom end 4, and the stretch between them 0 instead of
  // the 1 of mode 3.
  EXPECT_EQ(editor->CutLineHit(499, -4), 3);
  EXPECT_EQ(editor->CutLineHit(500, 803), 4);
  EXPECT_EQ(editor->CutLineHit(500, 400), 0);
  // Mode 4 is the horizontal counterpart: row (800 - 1) / 2 = 399, from -5 to 999 + 5 = 1004, and
  // a hit answers 2.
  editor->SetPartRasterMode(4);
  EXPECT_EQ(editor->CutLine.left, -5);
  EXPECT_EQ(editor->CutLine.top, 399);
  EXPECT_EQ(editor->CutLine.right, 1004);
  EXPECT_EQ(editor->CutLineHit(300, 400), 2);
}

TEST_F(ViewCommandsTest, MarkingEdgeHitsAndTheLastMarking) {
  Open(MakePage(1000, 800));
  editor->ZoomAt(0, 0, 1.0);
  EXPECT_EQ(editor->MarkingEdgeHit(100, 100), -1);
  editor->SetMarking(TRect{100, 100, 300, 200});
  struct TCase {
    int32_t x, y, hit;
  };
  // Edges answer 1 to 4 for left, right, top and bottom, and catch from inside (298 for the edge
  // at 300) as well as from outside (97 for the edge at 100). Inside is 0. The corner at 100,100
  // belongs to no edge and gives -1, like a point outside.
  for (const TCase& c :
       {TCase{101, 150, 1}, TCase{298, 150, 2}, TCase{200, 97, 3}, TCase{200, 203, 4},
        TCase{200, 150, 0}, TCase{100, 100, -1}, TCase{50, 150, -1}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(editor->MarkingEdgeHit(c.x, c.y), c.hit);
  }
  editor->SetMarking(TRect{0, 0, 999, 799});
  editor->Markierungloeschen1Click();
  EXPECT_FALSE(editor->HasMarking);
  EXPECT_EQ(editor->SelectionGetRight(), 0);
  editor->LetzteMarkierung1Click();
  EXPECT_TRUE(editor->HasMarking);
  EXPECT_EQ(editor->SelectionGetRight(), 999);
}

TEST_F(ViewCommandsTest, PaintReusesTheRasterPictureForOverlayChanges) {
  Open(MakePage(2000, 1500));
  editor->ZoomAt(0, 0, 0.5);
  QApplication::processEvents();
  const int32_t builds = editor->PaintBuildCount();
  // A zoom window band follows the mouse without a new picture.
  editor->ZoomFenster1Click();
  Press(QPoint(100, 100));
  for (int i = 0; i < 10; ++i) {
    // No button is held: the press alone fixed the first corner, and the band then follows the
    // free mouse from 120,110 to 210,155.
    Move(QPoint(120 + 10 * i, 110 + 5 * i), Qt::NoButton);
    QApplication::processEvents();
  }
  EXPECT_EQ(editor->PaintBuildCount(), builds);
  EXPECT_EQ(editor->ZoomStatus(), 5);
  // A scroll builds the picture of the new view.
  editor->ZoomAbbrechen1Click();
  editor->horizontalScrollBar()->setValue(editor->horizontalScrollBar()->value() + 50);
  QApplication::processEvents();
  EXPECT_GT(editor->PaintBuildCount(), builds);
}

TEST_F(ViewCommandsTest, ScrolledPictureEqualsAFreshOne) {
  auto page = MakePage(3000, 2000);
  // Diagonal steps, so that every strip shows something.
  page->OpenRowCacheDefault();
  for (int32_t y = 0; y < 2000; y += 3) page->FillRect({y, y, y + 40, y + 1}, 0);
  page->FlushRowCache();
  Open(std::move(page));
  for (const double scale : {1.0, 0.37, 1.0 / 16}) {
    SCOPED_TRACE(scale);
    editor->ZoomAt(0, 0, scale);
    // Starts away from the origin so that the negative steps have room: where the scroll range
    // allows it, the positions run 77,53, then 27,53, 27,42 and 22,51.
    editor->Scroller->SetPositions(40, 30);
    // Paints at once, so that the first step already finds a picture to shift.
    editor->viewport()->repaint();
    // Scroll by less than half the view: the picture is shifted and only
    // the uncovered strips are built.
    for (const QPoint step : {QPoint(37, 23), QPoint(-50, 0), QPoint(0, -11), QPoint(-5, 9)}) {
      editor->Scroller->SetPositions(editor->Scroller->HPosition() + step.x(),
                                     editor->Scroller->VPosition() + step.y());
      const QImage scrolled = editor->viewport()->grab().toImage();
      // Drops the kept picture, so the second grab has to build the same view from nothing and can
      // serve as the reference.
      editor->ResetPicture();
      const QImage fresh = editor->viewport()->grab().toImage();
      EXPECT_TRUE(scrolled == fresh);
    }
  }
}

}  // namespace
