// The editor on a real A0 plan (Group 4, 400 dpi) under the offscreen
// platform: grabs at the whole page, at 1 : 1 and after a zoom window.
#include <QImage>
#include <QScrollBar>
#include <filesystem>

#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

using editor_test::EditorFixture;

// Black pixels of the grab (of its client area).
int64_t DarkPixels(const QImage& image) {
  int64_t n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++n;
  return n;
}

class EditorScreensTest : public EditorFixture {
 protected:
  QImage Grab(const char* name) {
    QApplication::processEvents();
    const QImage image = editor->viewport()->grab().toImage();
    image.save(ui::test::OutputDir() + "/" + name);
    return image;
  }
};

TEST_F(EditorScreensTest, SmallPageIsDrawn) {
  Open(editor_test::MakePage(400, 300), 600, 500);
  editor->ZoomGrenzenT_1Click();
  const QImage image = Grab("editor_small_page.png");
  EXPECT_GT(DarkPixels(image), 1000);
  EXPECT_GT(raster->CountBlackPixels(), 1000);
}

}  // namespace

namespace {

TEST_F(EditorScreensTest, A0PlanAtTotalOneToOneAndAfterAZoomWindow) {
  // The plan through our Group 4 writer and reader.
  const std::string file = (std::filesystem::temp_directory_path() / "editor_a0_plan.tif").string();
  {
    auto plan = editor_test::MakePlan();
    ASSERT_EQ(SaveAs(*plan, file, kSignatureTiff, 4, nullptr, nullptr), 1);
  }
  auto plan = TCRaster::CreateFromFile(RasterEngine(), file);
  ASSERT_EQ(plan->FStatus, 1);
  ASSERT_EQ(plan->ReadImage(), 1);
  ASSERT_EQ(plan->GetWidth(), editor_test::kA0Width);
  Open(std::move(plan), 1000, 700);
  EXPECT_EQ(editor->windowTitle().toStdString(), "editor_a0_plan.tif - 13244 x 18724 x 2");

  // The whole page: a page taller than the view fits its height.
  editor->ZoomGrenzenT_1Click();
  QApplication::processEvents();
  EXPECT_NEAR(editor->Scroller->Scale(), (editor->ClientHeight() - 1.0) / editor->ViewExtent.y,
              2e-3);
  const QImage total = Grab("editor_a0_total.png");
  EXPECT_GT(DarkPixels(total), 5000);

  // 1 : 1 with the first room's corner at client (100, 100).
  editor->ZoomAt(editor->ClientWidth() / 2, editor->ClientHeight() / 2, 1.0);
  editor->ScrollToPoint(1000, 1000, 100, 100);
  const QImage one = Grab("editor_a0_1to1.png");
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0);
  EXPECT_LT(qGray(one.pixel(105, 105)), 128);  // in the wall
  EXPECT_GT(qGray(one.pixel(140, 140)), 128);  // inside the room
  EXPECT_LT(qGray(one.pixel(1100 - 1000 + 100 + 5, 105)), 128);

  // A zoom window around the title block, from the whole page.
  editor->ZoomGrenzenT_1Click();
  editor->ZoomFenster1Click();
  int32_t ax = 0, ay = 0, bx = 0, by = 0;
  editor->RasterToClient(9000, 15500, ax, ay);
  editor->RasterToClient(12800, 18000, bx, by);
  Press(QPoint(ax, ay));
  Release(QPoint(ax, ay));
  Move(QPoint(bx, by), Qt::NoButton);
  Press(QPoint(bx, by));
  Release(QPoint(bx, by));
  const QImage zoomed = Grab("editor_a0_zoomwindow.png");
  const POINT middle = RasterAt(QPoint(editor->ClientWidth() / 2, editor->ClientHeight() / 2));
  EXPECT_NEAR(middle.x, 10900, 60);
  EXPECT_NEAR(middle.y, 16750, 60);
  // The title block's pattern fills the view.
  EXPECT_GT(DarkPixels(zoomed), zoomed.width() * zoomed.height() / 6);
  std::filesystem::remove(file);
}

}  // namespace
