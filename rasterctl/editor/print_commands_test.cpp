// Printing the editor's page to a PDF printer (read back by qpdf and
// pdftoppm), the place of the file name, the choice between the raster and
// a copy of the area, and the print preview's pages.
#include "rasterctl/editor/print_commands.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <fstream>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using test_support::ReadText;
using test_support::RunTool;

// A page of the PDF as rows of grey values.
struct TGreyPage {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Pixels;
  unsigned char At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
  // The share of pixels darker than paper in a rectangle (the vectors'
  // colours print as mid greys).
  double DarkShare(int l, int t, int r, int b) const {
    int dark = 0, all = 0;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x, ++all) dark += At(x, y) < 200;
    return all ? static_cast<double>(dark) / all : 0;
  }
};

class PrintCommandsTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(folder.IsValid());
  }
  // A PDF printer of A4 portrait at 100 dpi without margins.
  void SetUpPrinter(QPrinter& printer, const std::string& file) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    printer.setResolution(100);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  }
  TGreyPage Render(const std::string& pdf) {
    TGreyPage page;
    const std::string out = folder.File("ppm.txt");
    EXPECT_EQ(
        RunTool("pdftoppm -r 100 -gray -singlefile '" + pdf + "' '" + folder.File("page") + "'",
                out),
        0)
        << ReadText(out);
    std::ifstream in(folder.File("page.pgm"), std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> page.Width >> page.Height >> max;
    in.get();
    page.Pixels.resize(static_cast<size_t>(page.Width) * page.Height);
    in.read(reinterpret_cast<char*>(page.Pixels.data()),
            static_cast<std::streamsize>(page.Pixels.size()));
    return page;
  }

  test_support::CTempFolder folder;
};

TEST(PrintLayout, FileNameAnchorsFollowThePosition) {
  struct Case {
    int32_t position;
    int alignment;
    QPoint point;
  };
  for (const Case& c : {Case{0, Qt::AlignLeft | Qt::AlignTop, {0, 0}},
                        Case{1, Qt::AlignHCenter | Qt::AlignTop, {500, 0}},
                        Case{2, Qt::AlignRight | Qt::AlignTop, {1000, 0}},
                        Case{3, Qt::AlignLeft | Qt::AlignBottom, {0, 1400}},
                        Case{4, Qt::AlignHCenter | Qt::AlignBottom, {500, 1400}},
                        Case{5, Qt::AlignRight | Qt::AlignBottom, {1000, 1400}}}) {
    const TTextAnchor a = FileNameAnchor(c.position, 1.0, 1000, 1400);
    EXPECT_EQ(a.Alignment, c.alignment) << c.position;
    EXPECT_EQ(a.Point, c.point) << c.position;
  }
  EXPECT_EQ(FileNameAnchor(5, 0.5, 1000, 1400).Point, QPoint(500, 700));
}

TEST(PrintLayout, AreaCoveringTheRasterPrintsTheRasterItself) {
  const TRect bounds{0, 0, 99, 49};
  EXPECT_TRUE(AreaCoversRaster(bounds, TRect{-5, -5, 120, 60}));
  EXPECT_TRUE(AreaCoversRaster(bounds, bounds));
  EXPECT_FALSE(AreaCoversRaster(bounds, TRect{0, 0, 98, 49}));
}

TEST_F(PrintCommandsTest, PageFitsThePaperWithRasterAndVectors) {
  TForm2& e = Open(editor_test::MakePage(800, 1100, 400));
  auto line = std::make_unique<TVec>();
  line->X1 = 100, line->Y1 = 300, line->X2 = 700, line->Y2 = 300;
  line->UpdateBounds();
  e.Vectors->AddVec(std::move(line));
  const std::string pdf = folder.File("print.pdf");
  QPrinter printer(QPrinter::ScreenResolution);
  SetUpPrinter(printer, pdf);
  TPrintSettings settings;
  settings.VectorWidth = 5;
  ASSERT_EQ(PrintToDevice(e, printer, settings, false), 1);
  ASSERT_EQ(RunTool("qpdf --check '" + pdf + "'", folder.File("q.txt")), 0)
      << ReadText(folder.File("q.txt"));
  const TGreyPage page = Render(pdf);
  ASSERT_GT(page.Width, 700);
  // Fitted: scale = min(1168 / 1100, 826 / 800) x 0.995, about 1.03. The
  // frame of the page 20 pixels in, the vector line at row 300.
  const double s = std::min(1168.0 / 1100, 826.0 / 800) * 0.995;
  const int frame_x = static_cast<int>(21 * s);
  EXPECT_GT(page.DarkShare(frame_x, 100, frame_x + 1, 200), 0.9);
  const int vy = static_cast<int>(300 * s);
  EXPECT_GT(page.DarkShare(200, vy - 1, 300, vy + 1), 0.3);
  // White between.
  EXPECT_LT(page.DarkShare(200, 150, 300, 250), 0.01);
}

TEST_F(PrintCommandsTest, MarkedAreaPrintsOnlyTheArea) {
  TForm2& e = Open(editor_test::MakePage(800, 1100, 400));
  // The right half of the page: the frame's left edge is not in it.
  e.SetMarking(TRect{420, 0, 799, 1099});
  e.HasMarking = true;
  const std::string pdf = folder.File("area.pdf");
  QPrinter printer(QPrinter::ScreenResolution);
  SetUpPrinter(printer, pdf);
  TPrintSettings settings;
  settings.Area = TPrintSettings::kMarked;
  ASSERT_EQ(PrintToDevice(e, printer, settings, false), 1);
  const TGreyPage page = Render(pdf);
  // The area's own left edge is white (the cross's vertical lies at 398..401,
  // left of the area), its right frame edge is black.
  const double s = std::min(1168.0 / 1100, 826.0 / 380) * 0.995;
  EXPECT_LT(page.DarkShare(0, 100, 10, 200), 0.01);
  const int right = static_cast<int>((380 - 22) * s);
  EXPECT_GT(page.DarkShare(right - 1, 100, right + 1, 200), 0.5);
}

TEST_F(PrintCommandsTest, PreviewDrawsThePage) {
  TForm2& e = Open(editor_test::MakePage(400, 300, 200));
  QPrinter printer(QPrinter::ScreenResolution);
  std::unique_ptr<QPrintPreviewDialog> dialog(CreatePrintPreview(e, printer));
  auto* widget = dialog->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(widget, nullptr);
  e.LastStatus = 0;
  widget->updatePreview();
  EXPECT_EQ(widget->pageCount(), 1);
  EXPECT_EQ(e.LastStatus, 1);
}

}  // namespace
