// The stand-alone program's forms as the main window reaches them: the
// menu items that forward to them, the browser's file dropped onto the
// main window, the page the browser shows opened in the editor, the
// progress with the abort window, help, and the digitiser's rooms drawn
// over a plan in the browser's preview.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"
#include "platform/web/document_browser.h"
#include "platform/web/web_browser_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/standalone/standalone_test_support.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/writers/pdf_pages.h"

namespace raster_program_forms_test {

namespace fs = std::filesystem;

class RasterProgramFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_test::EnsureApplication();
    ASSERT_TRUE(folder.IsValid());
    saved = MutableLibraryForms();
    frame = std::make_unique<TForm1>();
    frame->resize(1000, 700);
    TLibraryForms mine;
    mine.Form1 = frame.get();
    MakeRasterProgramForms(mine);
    MutableLibraryForms() = mine;
    RasterEngine().SilentMessages = true;
    RasterEngine().RasterSettings.ImportFolder = folder.Path();
  }
  void TearDown() override {
    frame->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    SetActiveEditor(nullptr);
    TLibraryForms& f = MutableLibraryForms();
    delete f.PrevForm;
    delete f.I_Explorer;
    delete f.Dlg_Vorgaben;
    delete f.Dlg_Abort;
    delete f.Dlg_Info;
    delete f.Dlg_Print;
    delete f.Dlg_PrintAbort;
    MutableLibraryForms() = saved;
    frame.reset();
    RasterEngine().SilentMessages = false;
  }
  const TLibraryForms& Forms() { return LibraryForms(); }
  QAction* Item(const char* name) { return frame->findChild<QAction*>(QString::fromLatin1(name)); }
  std::string Tiff(const std::string& name, int32_t width, int32_t height, int32_t pages = 1) {
    const std::string path = folder.File(name);
    EXPECT_TRUE(standalone_test::WriteBilevelTiff(
        path, width, height, 100, 100, pages,
        [](int32_t x, int32_t y, int32_t) { return x % 97 == 0 || y % 89 == 0; }));
    return path;
  }
  int Editors() const { return static_cast<int>(frame->MdiArea()->subWindowList().size()); }

  test_support::CTempFolder folder;
  TLibraryForms saved;
  std::unique_ptr<TForm1> frame;
};

TEST_F(RasterProgramFormsTest, TheMenuItemsForwardToTheForms) {
  const struct {
    const char* name;
    int context;
  } items[] = {{"Preview1", 1020},
               {"Vorgaben1", 1070},
               {"Dokumente1", 5140},
               {"Inhalt1", 9010},
               {"HilfeInfo1", 9040}};
  for (const auto& i : items) {
    QAction* item = Item(i.name);
    ASSERT_NE(item, nullptr) << i.name;
    EXPECT_EQ(item->property("HelpContext").toInt(), i.context) << i.name;
  }
  Item("Preview1")->trigger();
  EXPECT_TRUE(Forms().PrevForm->isVisible());
  EXPECT_EQ(Forms().PrevForm->SelectedFolder(), folder.Path());
  Item("Preview1")->trigger();
  EXPECT_FALSE(Forms().PrevForm->isVisible());
  Item("Dokumente1")->trigger();
  EXPECT_TRUE(Forms().I_Explorer->isVisible());
  EXPECT_EQ(Forms().I_Explorer->geometry(), DocumentWindowPlacement(frame->geometry()));
  Item("Dokumente1")->trigger();
  EXPECT_FALSE(Forms().I_Explorer->isVisible());
  // The modal dialogs: open while the item runs.
  bool defaults = false, info = false;
  QTimer::singleShot(0, [&] {
    defaults = QApplication::activeModalWidget() == Forms().Dlg_Vorgaben;
    Forms().Dlg_Vorgaben->SendCommand(ui::IDCANCEL);
  });
  Item("Vorgaben1")->trigger();
  EXPECT_TRUE(defaults);
  QTimer::singleShot(0, [&] {
    info = QApplication::activeModalWidget() == Forms().Dlg_Info;
    Forms().Dlg_Info->SendCommand(ui::IDOK);
  });
  Item("HilfeInfo1")->trigger();
  EXPECT_TRUE(info);
  // Help: the contents, and F1 over a menu item its topic.
  FreeHtmlHelp();
  Item("Inhalt1")->trigger();
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("hilfe/index.htm")));
  FreeHtmlHelp();
}

// A PDF opened as a document (its first image not read) comes as a white
// page of its size in an editor and shows in the document window, beside
// the indexing form while that is shown, as large as the editor; a raster
// opened then closes the document window, or minimises it without the
// indexing form.
TEST_F(RasterProgramFormsTest, APdfOpenedAsDocumentShowsBesideTheIndexingForm) {
  const std::string plan = Tiff("plan.tif", 200, 150);
  const std::string letter = folder.File("brief.pdf");
  ASSERT_TRUE(test_support::WriteTextPdf(QString::fromStdString(letter), "Brief", "Sehr geehrte"));
  RasterEngine().RasterSettings.PdfFirstImageOnly = false;
  frame->show();
  ASSERT_EQ(frame->OpenRasterFile(plan, true), 1);
  TDlg_ComboEdit* form = Forms().Dlg_ComboEdit;
  ASSERT_NE(form, nullptr);
  form->show();
  TI_Explorer* documents = Forms().I_Explorer;
  ASSERT_EQ(frame->OpenRasterFile(letter, true), 1);
  EXPECT_EQ(Editors(), 2);
  const TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(documents->isVisible());
  EXPECT_FALSE(documents->isMinimized());
  EXPECT_EQ(documents->ShownFile(), letter);
  EXPECT_TRUE(documents->ShowsInBrowser());
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: brief.pdf"));
  const QPoint corner = form->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(documents->geometry(),
            QRect(corner.x() + form->width() + 1, corner.y(), editor->width(), editor->height()));
  ASSERT_EQ(frame->OpenRasterFile(plan, true), 1);
  EXPECT_FALSE(documents->isVisible());
  EXPECT_EQ(documents->ShownFile(), "");

  form->hide();
  ASSERT_EQ(frame->OpenRasterFile(letter, true), 1);
  EXPECT_TRUE(documents->isVisible());
  ASSERT_EQ(frame->OpenRasterFile(plan, true), 1);
  EXPECT_TRUE(documents->isMinimized());
  RasterEngine().RasterSettings.PdfFirstImageOnly = true;
}

// A PDF whose page draws no image (a letter set as text) is a document also
// while PDF files are read as their first image: it shows in the document
// window; a PDF of a scanned page is still read as its image.
TEST_F(RasterProgramFormsTest, APdfOfTextOnlyShowsInTheDocumentWindow) {
  ASSERT_TRUE(RasterEngine().RasterSettings.PdfFirstImageOnly);
  const std::string letter = folder.File("brief.pdf");
  ASSERT_TRUE(test_support::WriteTextPdf(QString::fromStdString(letter), "Brief", "Sehr geehrte"));
  const std::string scan = folder.File("scan.pdf");
  {
    auto page = TCRaster::CreateFromFile(RasterEngine(), Tiff("scan.tif", 200, 150));
    ASSERT_EQ(page->ReadImage(), 1);
    ASSERT_EQ(WritePdf(*page, scan, false), 1);
  }
  frame->show();
  TI_Explorer* documents = Forms().I_Explorer;
  ASSERT_EQ(frame->OpenRasterFile(letter, true), 1);
  EXPECT_TRUE(documents->isVisible());
  EXPECT_EQ(documents->ShownFile(), letter);
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: brief.pdf"));

  ASSERT_EQ(frame->OpenRasterFile(scan, true), 1);
  EXPECT_TRUE(documents->isMinimized());  // a raster opened
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->Raster->GetWidth(), 200);
  // The scan's pixels: ink in its first column, white beside it.
  EXPECT_NE(editor->Raster->GetPixel(0, 5), editor->Raster->GetPixel(1, 5));
}

TEST_F(RasterProgramFormsTest, AFileOfTheBrowserDroppedOnTheMainWindowOpensItsPage) {
  const std::string plan = Tiff("plan.tif", 300, 200, 3);
  TPrevForm& browser = *Forms().PrevForm;
  browser.show();
  browser.SelectItemAt(browser.RowOfName("plan.tif"));
  browser.SpeedButtonNextPageClick();
  ASSERT_EQ(browser.GetShownImageIndex(), 1);
  frame->DropBrowserFile(plan);
  ASSERT_EQ(Editors(), 1);
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->Raster->FInfo, nullptr);
  // The page the browser showed.
  EXPECT_EQ(editor->Raster->FInfo->FImageNumber, 1);
  EXPECT_TRUE(browser.isVisible());
  // Opened from the list: the browser closes.
  browser.OpenSelectedItem();
  EXPECT_EQ(Editors(), 2);
  EXPECT_FALSE(browser.isVisible());
}

TEST_F(RasterProgramFormsTest, AProgressTaskDisablesTheBrowserAndAsksTheAbortWindow) {
  TPrevForm& browser = *Forms().PrevForm;
  browser.show();
  for (bool escape : {true, false}) {
    frame->BeginProgress("Export Raster", false, escape);
    EXPECT_FALSE(browser.isEnabled());
    EXPECT_EQ(Forms().Dlg_Abort->CancelEnabled(), escape);
    EXPECT_FALSE(frame->AbortRequested());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&browser, &esc);
    // A file being written offers no abort.
    EXPECT_EQ(frame->AbortRequested(), escape);
    frame->EndProgress();
    EXPECT_TRUE(browser.isEnabled());
    EXPECT_TRUE(Forms().Dlg_Abort->CancelEnabled());
  }
}

TEST_F(RasterProgramFormsTest, TheDigitisersRoomsAreDrawnOverThePlan) {
  const std::string plan = Tiff("plan.tif", 800, 600);
  TRasterEngine& engine = RasterEngine();
  // The digitiser's project beside the plan: two rooms and their table.
  TVecList rooms(engine);
  rooms.AddRectangleChain(kLayerRoomOutline, 1, 100, 100, 390, 500, 1);
  rooms.AddRectangleChain(kLayerRoomOutline, 2, 410, 100, 700, 500, 1);
  ASSERT_TRUE(rooms.SaveVectorFile(folder.File("plan.kmd")));
  TStringGrid table;
  rooms.BuildAreaTable(table, 2, 1.0, 0);
  ASSERT_EQ(SaveGridToText(engine, folder.File("plan.fmf"), table, nullptr, '\t', 0), 1);
  TPrevForm& browser = *Forms().PrevForm;
  browser.resize(900, 640);
  browser.show();
  browser.SelectItemAt(browser.RowOfName("plan.tif"));
  ASSERT_NE(browser.ShownRaster(), nullptr);
  QApplication::processEvents();
  const QImage shot = ui::test::GrabToPng(&browser, QStringLiteral("raster_browser_rooms"));
  // The rooms' outlines in the room layer's colour over the plan.
  const QColor room = QColor(GetRValue(LayerColor(VectorState(engine), kLayerRoomOutline)),
                             GetGValue(LayerColor(VectorState(engine), kLayerRoomOutline)),
                             GetBValue(LayerColor(VectorState(engine), kLayerRoomOutline)));
  const QRect area = ui::test::RectIn(browser.LargePreview(), &browser);
  const QHash<QRgb, int> colours = ui::test::ColourCounts(shot, area);
  EXPECT_GT(colours.value(room.rgb()), 400) << room.name().toStdString();
  // Without the table nothing is drawn.
  fs::remove(folder.File("plan.fmf"));
  browser.RedrawPreview();
  QApplication::processEvents();
  const QImage plain = browser.grab().toImage();
  EXPECT_LT(ui::test::ColourCounts(plain, area).value(room.rgb()), 10);
}

}  // namespace raster_program_forms_test
