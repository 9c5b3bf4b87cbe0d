// The editor on a real A0 plan (Group 4, 400 dpi) under the offscreen
// platform: grabs at the whole page, at 1 : 1 and after a zoom window.
#include <QImage>
#include <QScrollBar>
#include <filesystem>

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
