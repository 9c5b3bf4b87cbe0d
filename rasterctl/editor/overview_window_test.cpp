#include "rasterctl/editor/overview_window.h"

#include <QImage>
#include <QMainWindow>

#include "rasterctl/editor/editor_test_support.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

class OverviewWindowTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    RasterEngine().RasterSettings.OverviewWidth = 300;
    RasterEngine().RasterSettings.OverviewHeight = 260;
    RasterEngine().RasterSettings.OverviewWholeImage = true;
  }
  void TearDown() override {
    // The window goes first, while the editor and frame it refers to are still set up by the base
    // fixture.
    overview.reset();
    EditorFixture::TearDown();
  }
  std::unique_ptr<TViewForm2> overview;
};

TEST(OverviewPlacementTest, AtTheRightEdgeOfTheMainWindow) {
  const QRect client(100, 50, 1200, 800);
  const QRect r = OverviewPlacement(client, 300, 260);
  EXPECT_LE(r.right(), client.right());
  // The left edge works out to 994 less the scroll bar height, and the bound is 1299 - 340 = 959,
  // so this holds for bars lower than 35 pixels.
  EXPECT_GT(r.left(), client.right() - 300 - 40);
  EXPECT_EQ(r.bottom(), client.bottom());
  EXPECT_EQ(r.size(), QSize(300, 260));
  // A window wider than the main window starts at its left edge.
  EXPECT_EQ(OverviewPlacement(client, 1500, 900).left(), client.left());
  // The unclamped top would be 850 - 900 = -50; it is raised to the client area's 50.
  EXPECT_EQ(OverviewPlacement(client, 1500, 900).top(), client.top());
}

TEST_F(OverviewWindowTest, OpensOnScreenBesideTheMainWindow) {
  QMainWindow main;
  main.setGeometry(40, 30, 1000, 700);
  main.show();
  QApplication::processEvents();
  frame.window = &main;
  SetEditorFrame(&frame);
  overview = std::make_unique<TViewForm2>();
  EXPECT_EQ(CurrentViewForm(), overview.get());
  const QRect client(main.mapToGlobal(QPoint(0, 0)), main.size());
  EXPECT_GE(overview->x(), client.left());
  EXPECT_LE(overview->x() + overview->width(), client.right() + 1);
  EXPECT_GT(overview->x(), client.center().x());
  // Destroying the window must also unregister it, or the current form would be left dangling.
  overview.reset();
  EXPECT_EQ(CurrentViewForm(), nullptr);
}

// Without an editor the window is named after its mode, not left to the
// window manager's name of the program.
TEST_F(OverviewWindowTest, WithoutAnEditorTheCaptionNamesTheMode) {
  QMainWindow main;
  main.setGeometry(0, 0, 1000, 700);
  frame.window = &main;
  SetEditorFrame(&frame);
  // Set before construction, so the first caption is already the magnifier's; the later mode
  // switch must then rename the window by itself.
  RasterEngine().RasterSettings.OverviewWholeImage = false;
  overview = std::make_unique<TViewForm2>();
  EXPECT_EQ(overview->windowTitle(), QStringLiteral("Lupe"));
  overview->SetOverviewMode(true);
  EXPECT_EQ(overview->windowTitle(), QString::fromUtf8("Übersicht"));
}

TEST_F(OverviewWindowTest, TooSmallStoredSizeBecomesTwoFifthsOfTheMainWindow) {
  QMainWindow main;
  main.setGeometry(0, 0, 1000, 700);
  frame.window = &main;
  SetEditorFrame(&frame);
  // Only the width is too small, yet the valid height of 260 is replaced as well: 700 * 2 / 5 =
  // 280 for both.
  RasterEngine().RasterSettings.OverviewWidth = 20;
  overview = std::make_unique<TViewForm2>();
  EXPECT_EQ(overview->width(), 280);
  EXPECT_EQ(overview->height(), 280);
}

TEST_F(OverviewWindowTest, ShowsThePageWithTheEditorsVisibleArea) {
  Open(MakePage(3000, 2000), 800, 600, TEditorSetting::FrameChild);
  editor->ZoomAt(0, 0, 1.0);
  // Brings raster point (1000, 700) to the editor's top left corner, which the expected frame
  // position below is built on.
  editor->ScrollToPoint(1000, 700, 0, 0);
  overview = std::make_unique<TViewForm2>();
  overview->resize(300, 220);
  overview->show();
  QApplication::processEvents();
  const QImage image = overview->viewport()->grab().toImage();
  image.save(ui::test::OutputDir() + "/overview_window.png");
  // The frame covers the editor's view: about 800 x 600 of 3021 x 2021.
  const TRect& f = overview->VisibleFrame();
  const double s = overview->ViewScale();
  // The client area is the window's below its menu.
  const int client_height = overview->viewport()->height();
  EXPECT_LT(client_height, 220);
  // The fit uses the client size less one pixel; whether height or width limits it depends on the
  // menu bar's height, so both ratios are compared.
  EXPECT_NEAR(s, std::min((client_height - 1.0) / 2021, 299.0 / 3021), 1e-9);
  EXPECT_NEAR(f.right - f.left, editor->ClientWidth() * s, 2);
  EXPECT_NEAR(f.bottom - f.top, editor->ClientHeight() * s, 2);
  // The view starts 10 units before raster position 0, so raster x 1000 lies 1010 units into the
  // view: about 100 pixels at a scale near 0.099.
  EXPECT_NEAR(f.left, (1000 + 10) * s, 2);
  EXPECT_NEAR(f.top, (700 + 10) * s, 2);
  // A press moves the editor's view to the point.
  QTest::mousePress(overview->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
  int32_t rx = 0, ry = 0;
  // Converts the pressed point with the overview's own scale, giving the raster point that should
  // now be in the middle of the editor.
  overview->ClientToRaster(200, 150, rx, ry);
  const POINT middle = RasterAt(QPoint(editor->ClientWidth() / 2, editor->ClientHeight() / 2));
  EXPECT_NEAR(middle.x, rx, 2);
  EXPECT_NEAR(middle.y, ry, 2);
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0);
  // The editor's view shows in the frame after the next paint.
  QApplication::processEvents();
  // The press was at x = 200 and centred the editor there, so the repainted frame must be centred
  // on 200 too.
  EXPECT_NEAR((overview->VisibleFrame().left + overview->VisibleFrame().right) / 2.0, 200, 3);
}

TEST_F(OverviewWindowTest, MagnifierShowsTheMousePositionAtTheXYFactor) {
  SetEditorFrame(&frame);
  // The frame's factor takes precedence over the ZoomXY setting, which serves only when there is
  // no frame.
  frame.xy = 4.0;
  RasterEngine().RasterSettings.OverviewWholeImage = false;
  Open(MakePage(3000, 2000), 800, 600, TEditorSetting::FrameChild);
  overview = std::make_unique<TViewForm2>();
  overview->resize(200, 200);
  overview->show();
  // The mouse moves over the editor before events are processed, so the paint already finds the
  // new CursorPos and centres on it.
  Move(QPoint(300, 200), Qt::NoButton);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(overview->ViewScale(), 4.0);
  int32_t rx = 0, ry = 0;
  overview->ClientToRaster(overview->ClientWidth() / 2, overview->ClientHeight() / 2, rx, ry);
  EXPECT_NEAR(rx, editor->CursorPos.x, 1);
  EXPECT_NEAR(ry, editor->CursorPos.y, 1);
}

// The commands act on the editor directly, so the overview need not be shown. The scale runs 0.5,
// 1.0, 0.5, 0.25; the second reduction shows that halving continues below the starting scale.
TEST_F(OverviewWindowTest, EnlargeAndReduceZoomTheEditor) {
  Open(MakePage(3000, 2000), 800, 600, TEditorSetting::FrameChild);
  editor->ZoomAt(0, 0, 0.5);
  overview = std::make_unique<TViewForm2>();
  overview->Vergroessern1Click();
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0);
  overview->Verkleinern1Click();
  overview->Verkleinern1Click();
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 0.25);
}

}  // namespace
