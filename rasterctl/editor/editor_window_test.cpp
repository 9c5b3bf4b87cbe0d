/*
 * Checks the editor window through EditorFixture: which editor counts as the current one, the
 * caption, an editor without a raster, coordinate conversion and the status panels. Most tests
 * pass a page from MakePage to Open and then read the fixture's editor. The current editor is
 * state shared by all windows, so creating or destroying a second one changes what GetActiveEditor
 * returns.
 */
#include "rasterctl/editor/editor_window.h"

#include <QImage>
#include <QScrollBar>

#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/vector/georeference.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

class EditorWindowTest : public EditorFixture {};

TEST_F(EditorWindowTest, CurrentEditorIsTheLastCreatedUntilItIsDestroyed) {
  Open(MakePage(200, 100));
  EXPECT_EQ(GetActiveEditor(), editor.get());
  EXPECT_TRUE(HasActiveRaster());
  {
    // A null raster makes this editor the current one while HasActiveRaster turns false, so the
    // two queries are told apart.
    TForm2 second(nullptr, TEditorSetting::FrameChild, std::string(), nullptr);
    EXPECT_EQ(GetActiveEditor(), &second);
    EXPECT_FALSE(HasActiveRaster());
  }
  // The first editor stays, but is no longer the current one.
  EXPECT_EQ(GetActiveEditor(), nullptr);
}

TEST_F(EditorWindowTest, CaptionNamesFileSizeAndColours) {
  auto page = MakePage(2000, 1500);
  page->SetFileName("/tmp/plans/plan.tif");
  Open(std::move(page));
  EXPECT_EQ(editor->windowTitle().toStdString(), "plan.tif - 2000 x 1500 x 2");
  editor->GeoRef->GrfFile = "/tmp/plans/plan.grf";
  editor->GeoRef->GeoReferenced = 1;
  editor->SetCaption();
  EXPECT_EQ(editor->windowTitle().toStdString(), "plan.tif - plan.grf - 2000 x 1500 x 2");
}

TEST_F(EditorWindowTest, EditorWithoutRasterPaintsNothingAndIgnoresResizes) {
  // Built directly instead of through Open, because the raster argument has to be null.
  editor = std::make_unique<TForm2>(nullptr, TEditorSetting::Embedded, std::string(), nullptr);
  editor->resize(300, 200);
  editor->show();
  QApplication::processEvents();
  editor->resize(500, 400);
  QApplication::processEvents();
  EXPECT_EQ(editor->PaintBuildCount(), 0);
  EXPECT_EQ(editor->Scroller->History().Count(), 0);
  EXPECT_EQ(editor->GetFileName(), "unbenannt");
  EXPECT_EQ(editor->RasterWidth(), -1);
}

TEST_F(EditorWindowTest, CoordinateConversionsRoundTrip) {
  Open(MakePage(4000, 3000));
  editor->ZoomAt(400, 300, 0.5);
  // At zoom 0.5 one client pixel covers two raster pixels, so the way there and back may be off by
  // one through rounding.
  for (const QPoint p : {QPoint(0, 0), QPoint(123, 77), QPoint(799, 599)}) {
    const POINT r = RasterAt(p);
    int32_t cx = 0, cy = 0;
    editor->RasterToClient(r.x, r.y, cx, cy);
    EXPECT_NEAR(cx, p.x(), 1);
    EXPECT_NEAR(cy, p.y(), 1);
  }
  // Client (0, 0) at scroll (0, 0) is the margin's corner, 10 pixels
  // before the raster.
  editor->Scroller->SetPositions(0, 0);
  EXPECT_EQ(RasterAt(QPoint(0, 0)).x, -10);
  EXPECT_EQ(RasterAt(QPoint(0, 0)).y, -10);
}

TEST_F(EditorWindowTest, StatusPanelsShowResolutionZoomAndMeasure) {
  // The frame is set before Open and the zooming, so that the panel texts arrive in it.
  SetEditorFrame(&frame);
  Open(MakePage(400, 300, 300));
  editor->ZoomAt(0, 0, 4.0);
  EXPECT_EQ(frame.panels[0], "300 dpi");
  EXPECT_EQ(frame.panels[1], "Zoom: 4 : 1");
  editor->ZoomAt(0, 0, 0.125);
  EXPECT_EQ(frame.panels[1], "Zoom: 1 : 8");
  EXPECT_EQ(frame.panels[2].substr(0, 2), "  ");
}

}  // namespace
