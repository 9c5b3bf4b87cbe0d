// Printing the editor's page to a PDF printer (read back by qpdf and
// pdftoppm), the place of the file name, the choice between the raster and
// a copy of the area, and the print preview's pages.
#include "rasterctl/editor/print_commands.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using test_support::ReadText;
using test_support::RunPeerTool;

// A page of the PDF as rows of grey values.
struct TPrintedGreyPage {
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
  TPrintedGreyPage Render(const std::string& pdf) {
    TPrintedGreyPage page;
    const std::string out = folder.File("ppm.txt");
    EXPECT_EQ(RunPeerTool("pdftoppm",
                          {"-r", "100", "-gray", "-singlefile", pdf, folder.File("page")}, out),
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
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", pdf}, folder.File("q.txt")), 0)
      << ReadText(folder.File("q.txt"));
  const TPrintedGreyPage page = Render(pdf);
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

// A bilevel A4 page printed at 1200 dpi goes into the PDF as one 1-bit
// picture at the page's own 300 dpi, not as colour bands at the printer's
// resolution: the file stays small and the page reads back the same.
TEST_F(PrintCommandsTest, ABilevelPageIsPrintedAsOneBilevelPicture) {
  TForm2& e = Open(editor_test::MakePage(2480, 3508, 300));
  const std::string pdf = folder.File("letter.pdf");
  QPrinter printer(QPrinter::HighResolution);
  SetUpPrinter(printer, pdf);
  printer.setResolution(1200);
  TPrintSettings settings;
  ASSERT_EQ(PrintToDevice(e, printer, settings, false), 1);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", pdf}, folder.File("q.txt")), 0)
      << ReadText(folder.File("q.txt"));
  const std::string list = folder.File("images.txt");
  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", pdf}, list), 0) << ReadText(list);
  const std::string images = ReadText(list);
  // The header, its rule and one picture of 2480 x 3508 with 1 bit.
  int pictures = 0;
  std::istringstream lines(images);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string page, number, type, width, height, colour, components, bits;
    fields >> page >> number >> type >> width >> height >> colour >> components >> bits;
    if (type != "image" && type != "smask" && type != "stencil") continue;
    ++pictures;
    EXPECT_EQ(width, "2480") << line;
    EXPECT_EQ(height, "3508") << line;
    EXPECT_EQ(bits, "1") << line;
  }
  EXPECT_EQ(pictures, 1) << images;
  EXPECT_LT(std::filesystem::file_size(pdf), 200u * 1024) << "a bilevel page stays small";
  // The frame 20 pixels in (at 100 dpi: 6 or 7), white inside.
  const TPrintedGreyPage page = Render(pdf);
  ASSERT_GT(page.Width, 700);
  const double s = page.Width / 2480.0;
  const int frame = static_cast<int>(21 * s);
  EXPECT_GT(page.DarkShare(frame - 2, 100, frame + 2, 200), 0.15);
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
  const TPrintedGreyPage page = Render(pdf);
  // The area's own left edge is white (the cross's vertical lies at 398..401,
  // left of the area), its right frame edge is black.
  const double s = std::min(1168.0 / 1100, 826.0 / 380) * 0.995;
  EXPECT_LT(page.DarkShare(0, 100, 10, 200), 0.01);
  const int right = static_cast<int>((380 - 22) * s);
  EXPECT_GT(page.DarkShare(right - 1, 100, right + 1, 200), 0.5);
}

TEST_F(PrintCommandsTest, PreviewDrawsThePageOntoItsPrintableArea) {
  TForm2& e = Open(editor_test::MakePage(400, 300, 200));
  TPrinterChoice& choice = TPrinterChoice::Instance();
  choice.Reset();
  SetUpPrinter(choice.Printer(), folder.File("preview.pdf"));
  TDlg_PrintPrev preview([&e] { return PrintEditorOf(&e); }, [] { return TPrintOptions(); });
  preview.resize(800, 600);
  preview.LayoutPage();
  // A4 without margins: the printable area is the paper, 392 x 555.
  EXPECT_EQ(preview.Layout().Paper, QRect(204, 35, 392, 555));
  EXPECT_EQ(preview.PrintableWidth(), 392);
  const QImage page = preview.PageImage();
  // The page's frame, fitted to the width: dark at the frame's left edge.
  int dark = 0;
  for (int y = 20; y < 200; ++y)
    dark += qGray(page.pixel(static_cast<int>(21 * 391.0 / 400), y)) < 128;
  EXPECT_GT(dark, 150);
  choice.Reset();
}

class PrintDialogTest : public PrintCommandsTest {
 protected:
  void SetUp() override {
    PrintCommandsTest::SetUp();
    TPrinterChoice::Instance().Reset();
    TPrinterChoice::Instance().SetSystemPrinters([] { return false; });
    PrintSettings() = TPrintSettings();
  }
  void TearDown() override {
    TPrinterChoice::Instance().Reset();
    TPrinterChoice::Instance().SetSystemPrinters({});
    PrintCommandsTest::TearDown();
  }
  // Runs the print command; while its dialog is open, `choose` sets the
  // options and OK is pressed.
  void PrintWithDialog(TForm2& e, std::function<void(TDlg_Print&)> choose) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<TDlg_Print*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      shown = true;
      choose(*dialog);
      dialog->SendCommand(ui::IDOK);
      // A refused entry keeps it open: then it is cancelled.
      if (dialog->isVisible()) dialog->SendCommand(ui::IDCANCEL);
    });
    e.Drucken1Click();
    EXPECT_TRUE(shown);
  }
};

// Without a printer Qt's print dialog opens first, offering a PDF file
// named after the raster: cancelled, nothing is printed; confirmed, the
// print dialog follows and the page goes into the file; confirmed without
// a file, a German message says that nothing can print.
TEST_F(PrintDialogTest, WithoutAPrinterQtsPrintDialogOffersAPdfFile) {
  TForm2& e = Open(editor_test::MakePage(400, 300, 200));
  e.Raster->SetFileName(folder.File("plan.tif"));
  QString offered;
  QPrinter::OutputFormat format = QPrinter::NativeFormat;
  TPrinterChoice& choice = TPrinterChoice::Instance();
  choice.SetSetupDialog([&](QPrinter& printer, QWidget*) {
    offered = printer.outputFileName();
    format = printer.outputFormat();
    return false;
  });
  e.LastStatus = 7;
  e.Drucken1Click();
  EXPECT_EQ(e.LastStatus, 7);
  EXPECT_TRUE(offered.endsWith(QStringLiteral("/plan.pdf"))) << offered.toStdString();
  EXPECT_EQ(format, QPrinter::PdfFormat);
  // Cancelled, the file offered is no choice: the next print asks again.
  EXPECT_TRUE(choice.Printer().outputFileName().isEmpty());

  const std::string pdf = folder.File("plan.pdf");
  choice.SetSetupDialog([&](QPrinter& printer, QWidget*) {
    SetUpPrinter(printer, pdf);
    return true;
  });
  PrintWithDialog(e, [](TDlg_Print&) {});
  EXPECT_EQ(e.LastStatus, 1);
  EXPECT_TRUE(std::filesystem::is_regular_file(pdf));

  choice.Reset();
  choice.SetSetupDialog([](QPrinter& printer, QWidget*) {
    printer.setOutputFileName(QString());
    return true;
  });
  e.Drucken1Click();
  EXPECT_EQ(e.LastStatus, kRasterCancelled);
  EXPECT_EQ(RasterEngine().LastMessageText,
            "Es kann nicht gedruckt werden: es ist kein Drucker eingerichtet und keine "
            "PDF-Datei gewählt.");
  choice.SetSetupDialog({});
}

TEST_F(PrintDialogTest, PrintsToPdfWithTheDialogsChoices) {
  TForm2& e = Open(editor_test::MakePage(800, 1100, 400));
  e.Raster->SetFileName(folder.File("grundriss.tif"));
  const std::string pdf = folder.File("dialog.pdf");
  SetUpPrinter(TPrinterChoice::Instance().Printer(), pdf);
  PrintWithDialog(e, [](TDlg_Print& d) {
    // No marking: "Markierter Bereich" is off and "Alles" chosen.
    EXPECT_FALSE(d.GetDlgItem(TDlg_Print::IDC_MARK)->isEnabled());
    EXPECT_EQ(d.IsDlgButtonChecked(TDlg_Print::IDC_ALL), 1);
    d.CheckDlgButton(TDlg_Print::IDC_FILENAME, 1);
    d.SetDlgItemText(TDlg_Print::IDC_FONT, QStringLiteral("40"));
  });
  EXPECT_EQ(e.LastStatus, 1);
  EXPECT_TRUE(PrintSettings().FileName);
  EXPECT_EQ(PrintSettings().FontSize, 40);
  EXPECT_EQ(PrintSettings().Position, 4);
  ASSERT_EQ(RunPeerTool("pdfinfo", {pdf}, folder.File("info.txt")), 0)
      << ReadText(folder.File("info.txt"));
  const std::string info = ReadText(folder.File("info.txt"));
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
  const TPrintedGreyPage page = Render(pdf);
  // The page's frame is printed; the file name stands at the bottom
  // centre, in 40 points (about 55 pixels at 100 dpi).
  const double s = std::min(1168.0 / 1100, 826.0 / 800) * 0.995;
  EXPECT_GT(page.DarkShare(static_cast<int>(21 * s), 100, static_cast<int>(21 * s) + 1, 200), 0.9);
  EXPECT_GT(page.DarkShare(300, page.Height - 60, page.Width - 300, page.Height - 5), 0.03);
  EXPECT_LT(page.DarkShare(0, page.Height - 60, 150, page.Height - 5), 0.01);
}

TEST_F(PrintDialogTest, TheAreaFallsBackToAllWithoutAMarking) {
  TForm2& e = Open(editor_test::MakePage(400, 300, 200));
  TDlg_Print dialog(RasterEngine(), [&e] { return PrintEditorOf(&e); });
  dialog.CheckDlgButton(TDlg_Print::IDC_ALL, 0);
  dialog.CheckDlgButton(TDlg_Print::IDC_MARK, 1);
  dialog.ShowModeless();
  EXPECT_EQ(dialog.IsDlgButtonChecked(TDlg_Print::IDC_ALL), 1);
  EXPECT_EQ(dialog.IsDlgButtonChecked(TDlg_Print::IDC_MARK), 0);
  EXPECT_EQ(dialog.Options().Area, TPrintOptions::kAll);
  dialog.SendCommand(ui::IDCANCEL);
  // With a marking it may stay.
  e.SetMarking(TRect{10, 10, 100, 100});
  e.HasMarking = true;
  dialog.CheckDlgButton(TDlg_Print::IDC_ALL, 0);
  dialog.CheckDlgButton(TDlg_Print::IDC_MARK, 1);
  dialog.ShowModeless();
  EXPECT_TRUE(dialog.GetDlgItem(TDlg_Print::IDC_MARK)->isEnabled());
  EXPECT_EQ(dialog.Options().Area, TPrintOptions::kMarked);
  // The unit of the raster's georeference.
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_Print::IDC_LABEL_MASS).toStdString(),
            e.GeoRef->GetUnitName());
  dialog.SendCommand(ui::IDCANCEL);
}

TEST_F(PrintDialogTest, CancellingTheProgressWindowBeforeTheJobPrintsNothing) {
  TForm2& e = Open(editor_test::MakePage(400, 300, 200));
  const std::string pdf = folder.File("cancelled.pdf");
  SetUpPrinter(TPrinterChoice::Instance().Printer(), pdf);
  TDlg_PrintAbort window;
  QTimer::singleShot(0, [&window] { window.BitBtn1Click(); });
  EXPECT_EQ(PrintWithProgress(e, TPrinterChoice::Instance().Printer(), PrintSettings(), &window),
            kRasterCancelled);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_FALSE(window.isVisible());
  // Shown again, its flag is clear and the page prints.
  EXPECT_EQ(PrintWithProgress(e, TPrinterChoice::Instance().Printer(), PrintSettings(), &window),
            1);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(window.Text(), QStringLiteral("Drucke unbenannt"));
}

}  // namespace
