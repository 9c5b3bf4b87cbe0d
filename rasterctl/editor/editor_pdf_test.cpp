// The editor's PDF rendering (the scale, the bands painted into the output
// raster without the clipboard, read back by pdfimages and qpdf), the
// vector file dialogs and the DXF import with its raster under a free name.
#include "rasterctl/editor/editor_pdf.h"

#include <QClipboard>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/prompt.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using test_support::ReadText;
using test_support::RunPeerTool;

// A DXF file of lines (x1, y1, x2, y2 in metres) on layer "0".
std::string DxfOfLines(const std::vector<std::array<double, 4>>& lines) {
  // DXF text alternates a group code and its value: 8 is the layer, 10/20/30 the start point and
  // 11/21/31 the end point. All z values are 0.
  std::ostringstream out;
  out << "0\nSECTION\n2\nENTITIES\n";
  for (const auto& l : lines)
    out << "0\nLINE\n8\n0\n10\n"
        << l[0] << "\n20\n"
        << l[1] << "\n30\n0.0\n11\n"
        << l[2] << "\n21\n"
        << l[3] << "\n31\n0.0\n";
  out << "0\nENDSEC\n0\nEOF\n";
  return out.str();
}

// Adds to the editor fixture a temporary folder, a scripted prompt and an editor that owns its
// raster, which ImportDXF demands. The files of a test live in the folder, including the output of
// the external tools.
class EditorPdfTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(folder.IsValid());
  }
  std::string File(const std::string& name) const { return folder.File(name); }
  // The lines of "pdfimages -list" after its two header lines.
  std::vector<std::string> Images(const std::string& pdf) {
    // The tool's output goes to a file, which is also the message shown if the tool fails.
    const std::string out = File("list.txt");
    EXPECT_EQ(RunPeerTool("pdfimages", {"-list", pdf}, out), 0) << ReadText(out);
    std::istringstream in(ReadText(out));
    std::vector<std::string> rows;
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (++n > 2) rows.push_back(line);
    return rows;
  }
  // An editor of the stand-alone setting that owns its raster.
  TForm2& OpenOwning(int32_t width, int32_t height, int32_t dpi) {
    // release() hands the raster to the editor, so the test must not delete it.
    owning = std::make_unique<TForm2>(
        nullptr, TEditorSetting::FrameChild, std::string(),
        TCRaster::CreateBlank(RasterEngine(), width, height, 1, dpi, 0xFF).release());
    owning->resize(400, 300);
    return *owning;
  }
  void TearDown() override {
    // The owning editor goes first, while what the base fixture set up still exists.
    owning.reset();
    EditorFixture::TearDown();
  }

  test_support::CTempFolder folder;
  std::unique_ptr<TForm2> owning;
  ui::CScriptedPrompt prompt;
};

TEST(EditorPdfScale, FollowsThePdfResolutionAndNeverEnlarges) {
  // The three cases are a finer raster (150 / 300), a coarser one that must not be enlarged, and
  // one without a resolution, where the divisor falls back to 150.
  EXPECT_DOUBLE_EQ(PdfRenderScale(300, 150), 0.5);
  EXPECT_DOUBLE_EQ(PdfRenderScale(100, 150), 1.0);
  EXPECT_DOUBLE_EQ(PdfRenderScale(0, 150), 1.0);
}

TEST_F(EditorPdfTest, RendersRasterAndVectorsAtHalfScaleAndKeepsTheClipboard) {
  TForm2& e = Open(editor_test::MakePage(600, 400, 300));
  auto line = std::make_unique<TVec>();
  // A horizontal line across the full width at raster row 100, which half the scale brings to row
  // 50 of the output.
  line->X1 = 0, line->Y1 = 100, line->X2 = 599, line->Y2 = 100;
  line->Color = 1;  // DXF red
  line->UpdateBounds();
  e.Vectors->AddVec(std::move(line));
  // Text placed beforehand shows whether the rendering goes through the clipboard: it would be
  // replaced.
  QGuiApplication::clipboard()->setText(QStringLiteral("the user's text"));

  ASSERT_EQ(e.SaveAsPDF(File("page.pdf")), 1) << RasterEngine().LastMessageText;
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's text"));
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", File("page.pdf")}, File("q.txt")), 0)
      << ReadText(File("q.txt"));
  const std::vector<std::string> images = Images(File("page.pdf"));
  // The bands must end up in one image; 200 rows take four bands of up to 64 rows.
  ASSERT_EQ(images.size(), 1u);
  std::istringstream row(images[0]);
  std::string page, num, type, width, height, colour, comp;
  // Only the leading columns of the row are needed; 600 x 400 at half the scale must read 300 x
  // 200.
  row >> page >> num >> type >> width >> height >> colour >> comp;
  EXPECT_EQ(width, "300");
  EXPECT_EQ(height, "200");
  EXPECT_EQ(colour, "rgb");

  // The vector shows in the page's pixels.
  ASSERT_EQ(RunPeerTool("pdftoppm", {"-r", "150", "-singlefile", File("page.pdf"), File("back")},
                        File("ppm.txt")),
            0);
  // The page was rendered back at 150 dpi, the resolution of the output raster, so pixels of this
  // image correspond to pixels in the PDF.
  std::ifstream ppm(File("back.ppm"), std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  ppm >> magic >> w >> h >> max;
  // Skips the single whitespace character between the header and the binary pixels; without it
  // each colour would be read one byte off.
  ppm.get();
  ASSERT_EQ(magic, "P6");
  std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3);
  ppm.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // Row 50 (raster row 100 at half scale), column 100: red, not black or white.
  bool red = false;
  // Two rows on either side of row 50 allow for rounding in the rendering.
  for (int y = 48; y <= 52 && y < h; ++y) {
    // Three bytes per pixel in rows of w: with w = 300, row 50 and column 100 start at byte (50 *
    // 300 + 100) * 3 = 45300.
    const unsigned char* p = &pixels[(static_cast<size_t>(y) * w + 100) * 3];
    // Thresholds instead of pure red leave room for blending at the line's edge.
    if (p[0] > 150 && p[1] < 100 && p[2] < 100) red = true;
  }
  EXPECT_TRUE(red);
}

TEST_F(EditorPdfTest, FailedSaveGivesUpWithTheEnginesStatus) {
  TForm2& e = Open(editor_test::MakePage(300, 200, 300));
  // The folder does not exist, so saving fails at each scale until SaveAsPDF gives up and returns
  // the last status.
  const int32_t status = e.SaveAsPDF(File("missing/folder/page.pdf"));
  EXPECT_NE(status, 1);
  EXPECT_LT(status, 0);
  // The failed save must not create the folder either.
  EXPECT_FALSE(std::filesystem::exists(File("missing")));
}

TEST_F(EditorPdfTest, LoadingVectorsIntoAnEmptyListAsksNoQuestion) {
  TForm2& e = Open(editor_test::MakePage(300, 200));
  auto line = std::make_unique<TVec>();
  line->X1 = 1, line->Y1 = 2, line->X2 = 30, line->Y2 = 40;
  line->UpdateBounds();
  // A separate list writes the file, so the editor's own list is still empty at the first load.
  TVecList source(RasterEngine());
  source.AddVec(std::move(line));
  ASSERT_TRUE(source.SaveVectorFile(File("v.kmd")));

  // The scripted prompt answers in place of real dialogs while the scope lasts.
  ui::CPromptScope scope(prompt);
  prompt.AnswerFiles({QString::fromStdString(File("v.kmd"))});
  e.LoadVectorsDialog(*e.Vectors, false);
  // The single question is the file dialog; a message box would make it two.
  EXPECT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(e.Vectors->Count(), 1);

  // A filled list asks; No appends the file's vectors.
  prompt.Clear();
  // The answers are queued in the order the dialog asks: first the file, then the message box.
  prompt.AnswerFiles({QString::fromStdString(File("v.kmd"))});
  prompt.AnswerMessage(ui::IDNO);
  e.LoadVectorsDialog(*e.Vectors, false);
  // The file dialog and the message box, now that the list holds a vector.
  EXPECT_EQ(prompt.Questions().size(), 2u);
  // One vector from the first load and one appended; overwriting would leave 1.
  EXPECT_EQ(e.Vectors->Count(), 2);
}

TEST_F(EditorPdfTest, DxfImportBuildsTheRasterUnderAFreeName) {
  // Open() is not used here, because ImportDXF refuses an editor that does not own its raster.
  TForm2& e = OpenOwning(400, 400, 200);
  // 60 m at 1 : 100 and 200 dpi: 60 / 100 m on paper, 4724 pixels.
  std::ofstream(File("plan.dxf")) << DxfOfLines({{0, 0, 60, 0}, {0, 0, 0, 1}});
  // A raster of the DXF file's name exists already and stays as it was.
  std::ofstream(File("plan_FM.tif")) << "not to be replaced";

  ASSERT_EQ(e.ImportDXF(File("plan.dxf")), 1) << RasterEngine().LastMessageText;
  // The existing file pushes the new raster to the next free name, and its content shows that it
  // was never written to.
  EXPECT_EQ(ReadText(File("plan_FM.tif")), "not to be replaced");
  EXPECT_EQ(e.GetRaster()->GetFileName(), File("plan_FM_1.tif"));
  // The two pixels of tolerance cover the rounding of 60 / 100 m * 200 dpi and the inclusive
  // bounds.
  EXPECT_NEAR(e.GetRaster()->GetWidth(), 4724, 2);
  // The drawing spans fewer than 400 pixels in height.
  EXPECT_EQ(e.GetRaster()->GetHeight(), 400);
  EXPECT_EQ(e.GeoRef->Unit, kUnitMetre);
  EXPECT_TRUE(e.ShowVectors);
  // Both lines are on layer 0, so neither is moved to the digitised vectors as layers 4 and 5 are.
  EXPECT_EQ(e.LayerVectors->Count(), 2);
  // The import moves the drawing so that its left edge lies at 0.
  EXPECT_EQ(e.LayerVectors->XMin, 0);
  const std::string out = File("tiffinfo.txt");
  ASSERT_EQ(RunPeerTool("tiffinfo", {File("plan_FM_1.tif")}, out), 0) << ReadText(out);
  // The file on disk is checked with an external tool: the import saves its raster with Group 4
  // compression.
  EXPECT_NE(ReadText(out).find("CCITT Group 4"), std::string::npos);
}

TEST_F(EditorPdfTest, UnreadableDxfLeavesTheRaster) {
  TForm2& e = OpenOwning(500, 450, 200);
  TCRaster* before = e.GetRaster();
  // The read fails before the import changes anything, so the same raster object must still be
  // attached, not merely one of equal size.
  EXPECT_LT(e.ImportDXF(File("none.dxf")), 0);
  EXPECT_EQ(e.GetRaster(), before);
  EXPECT_EQ(e.GetRaster()->GetWidth(), 500);
  EXPECT_FALSE(std::filesystem::exists(File("none_FM.tif")));
}

TEST(FreeFileNames, TakeTheFirstFreeNumber) {
  test_support::CTempFolder folder;
  // A name that is not taken comes back unchanged, without a number.
  EXPECT_EQ(FreeFileName(folder.File("a.tif")), folder.File("a.tif"));
  std::ofstream(folder.File("a.tif")) << "x";
  std::ofstream(folder.File("a_1.tif")) << "x";
  // Both "a.tif" and "a_1.tif" are taken, so the count goes on to 2.
  EXPECT_EQ(FreeFileName(folder.File("a.tif")), folder.File("a_2.tif"));
}

}  // namespace
