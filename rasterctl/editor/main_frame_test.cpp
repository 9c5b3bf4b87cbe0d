/*
 * Drives a real TForm1 through opening, dropping, creating and exporting rasters, then checks the
 * editors, the recent files and the questions that result. The fixture gives each test a new frame
 * and a folder of its own, into which the tests write the small TIFF files they open. Results are
 * read back from state outside the frame: RasterEngine() holds the recent files, the last message
 * and the settings, and GetActiveEditor() names the editor in use. That state outlives a test, so
 * the fixture resets the lists and the active editor, while a test that changes RasterSettings
 * puts the old values back itself.
 */
#include "rasterctl/editor/main_frame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "platform/ui/prompt.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/batch_runner.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_test::EnsureApplication();
    frame_ptr_ = std::make_unique<TForm1>();
    RasterEngine().RecentFileList.clear();
    RasterEngine().LastMessageText.clear();
    // The process id and the test's name keep test programs running at the same time out of each
    // other's folder.
    folder_ = std::filesystem::temp_directory_path() /
              ("mero-frame-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    // The editors close and pending events run while the frame still exists; only then is the
    // frame destroyed and the active editor pointer cleared. The check covers a SetUp that ended
    // before it made the frame.
    if (frame_ptr_) Frame().MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    frame_ptr_.reset();
    SetActiveEditor(nullptr);
    RasterEngine().RecentFileList.clear();
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Tiff(const std::string& name, int width = 60) const {
    tiff_test::TPage page = tiff_test::MakePage(1, COMPRESSION_CCITTFAX4);
    page.Width = width;
    const tiff_test::TQuietLibTiff quiet;
    const std::string path = (folder_ / name).string();
    EXPECT_TRUE(tiff_test::WriteTiff(path, {page}, false));
    return path;
  }
  // Calls the frame's drop handling directly with a local file URL, so no drag has to be
  // simulated.
  void Drop(const std::string& file) {
    Frame().DropFiles({QUrl::fromLocalFile(QString::fromStdString(file))});
  }
  int Windows() const { return static_cast<int>(Frame().MdiArea()->subWindowList().size()); }

  TForm1& Frame() const { return *frame_ptr_; }

  std::unique_ptr<TForm1> frame_ptr_;
  std::filesystem::path folder_;
};

// The first editor window fills the main window's area, not the small
// default size in its corner, and a page taller than the window is shown
// at the window's width.
TEST_F(MainFrameTest, TheFirstEditorFillsTheWindowAreaAtThePagesWidth) {
  Frame().resize(1000, 760);
  Frame().show();
  // Lets the layout give the MDI area its final size before the editor window is fitted into it.
  QCoreApplication::processEvents();
  tiff_test::TPage page = tiff_test::MakePage(1, COMPRESSION_CCITTFAX4);
  // At 1:1 the page would be far wider than the frame. Fitted to about 1000 pixels its scale is
  // near 1000 / 2480 = 0.4, which is why 0.5 serves as the upper limit below.
  page.Width = 2480;
  page.Height = 3508;
  const std::string path = (folder_ / "brief.tif").string();
  {
    const tiff_test::TQuietLibTiff quiet;
    ASSERT_TRUE(tiff_test::WriteTiff(path, {page}, false));
  }
  ASSERT_EQ(Frame().OpenRasterFile(path, true), 1);
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget());
  ASSERT_NE(window, nullptr);
  const QRect area = Frame().MdiArea()->viewport()->rect();
  EXPECT_EQ(window->geometry(), area);
  // The page's width fills the editor: the scale is well below 1:1.
  EXPECT_LT(editor->Scroller->Scale(), 0.5);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  editor->RasterToClient(0, 0, left, top);
  // Columns count from 0, so 2479 is the last one of 2480. It has to land in the last tenth of the
  // client width without passing its edge.
  editor->RasterToClient(2479, 0, right, bottom);
  EXPECT_LE(left, 16);
  EXPECT_GT(right, editor->ClientWidth() * 9 / 10);
  EXPECT_LE(right, editor->ClientWidth());
}

TEST_F(MainFrameTest, AMissingFileIsToldAndLeavesTheRecentFiles) {
  const std::string gone = (folder_ / "weg.tif").string();
  // The name is put into the list by hand and never written to disk. The failed open has to take
  // it out of both the list and the menu.
  RasterEngine().RecentFileList = {gone};
  Frame().UpdateRecentFiles();
  EXPECT_EQ(Frame().RecentItemText(0), QString::fromStdString(gone));
  EXPECT_EQ(Frame().OpenRasterFile(gone, true), -1);
  EXPECT_NE(RasterEngine().LastMessageText.find("Datei wurde nicht gefunden"), std::string::npos);
  EXPECT_TRUE(RasterEngine().RecentFileList.empty());
  EXPECT_EQ(Frame().RecentItemText(0), QString());
  EXPECT_EQ(Windows(), 0);
}

TEST_F(MainFrameTest, AFileDroppedTwiceOpensTwoEditorWindows) {
  const std::string plan = Tiff("plan.tif", 90);
  Drop(plan);
  Drop(plan);
  ASSERT_EQ(Windows(), 2);
  ASSERT_NE(GetActiveEditor(), nullptr);
  EXPECT_EQ(GetActiveEditor()->RasterWidth(), 90);
  // Two windows, yet one entry: opening the same path again must not add it a second time.
  EXPECT_EQ(RasterEngine().RecentFileList, std::vector<std::string>{plan});
}

TEST_F(MainFrameTest, ThePdfCompanionIsLoadedUnderThePdfsName) {
  const std::string pdf = (folder_ / "akte.pdf").string();
  // The PDF holds nothing but a header line, so the picture can only come from "akte.pdf.tif". The
  // width of 70 shows that it did, while the editor and the recent files carry the PDF's name.
  std::ofstream(pdf) << "%PDF-1.4\n";
  Tiff("akte.pdf.tif", 70);
  EXPECT_EQ(Frame().OpenRasterFile(pdf, true), 1);
  ASSERT_NE(GetActiveEditor(), nullptr);
  EXPECT_EQ(GetActiveEditor()->RasterWidth(), 70);
  EXPECT_EQ(GetActiveEditor()->GetFileName(), pdf);
  EXPECT_EQ(RasterEngine().RecentFileList.front(), pdf);
}

TEST_F(MainFrameTest, TheRecentFilesHoldFourNamesNewestFirstEachOnce) {
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(Tiff("plan" + std::to_string(i) + ".tif"));
  for (const std::string& f : files) EXPECT_EQ(Frame().OpenRasterFile(f, true), 1);
  EXPECT_EQ(Frame().OpenRasterFile(files[2], true), 1);
  // After the five opens the list is 4, 3, 2, 1, with 0 pushed out. Opening 2 again moves it to
  // the front and drops nothing: 2, 4, 3, 1.
  const std::vector<std::string> expected{files[2], files[4], files[3], files[1]};
  EXPECT_EQ(RasterEngine().RecentFileList, expected);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Frame().RecentItemText(i), QString::fromStdString(expected[i]));
  }
}

TEST_F(MainFrameTest, ANewRasterTakesTheDialogsValues) {
  // A reference into the engine, so each assignment below changes the live settings; the copy
  // restores them at the end.
  TRasterSettings& s = RasterEngine().RasterSettings;
  const TRasterSettings saved = s;
  s.NewRasterWidth = 120;
  s.NewRasterHeight = 80;
  s.NewRasterDpi = 300;
  s.NewRasterType = 2;  // Graustufen
  s.MaxColorMB = 128;   // as in control mode
  EXPECT_EQ(Frame().CreateNewRaster(), 2);
  ASSERT_NE(GetActiveEditor(), nullptr);
  EXPECT_EQ(GetActiveEditor()->RasterWidth(), 120);
  EXPECT_EQ(GetActiveEditor()->RasterBitCount(), 8);
  EXPECT_TRUE(GetActiveEditor()->GetRaster()->IsGreyPalette());
  EXPECT_EQ(Windows(), 1);
  s = saved;
}

// "Bilder glätten" switches the smoothed display: the editor's view of a
// page at 1/4 shows grey levels with it on and only black and white with it
// off, painted anew at once although view and zoom stay; the item is
// checked by the setting when its menu opens.
TEST_F(MainFrameTest, BilderGlaettenRepaintsTheEditorsWithTheSetting) {
  TRasterSettings& s = RasterEngine().RasterSettings;
  const bool saved = s.SmoothDisplay;
  s.SmoothDisplay = true;
  tiff_test::TPage page = tiff_test::MakePage(1, COMPRESSION_CCITTFAX4);
  page.Width = 800;
  page.Height = 600;
  const std::string path = (folder_ / "plan.tif").string();
  {
    const tiff_test::TQuietLibTiff quiet;
    ASSERT_TRUE(tiff_test::WriteTiff(path, {page}, false));
  }
  ASSERT_EQ(Frame().OpenRasterFile(path, true), 1);
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  Frame().resize(900, 700);
  Frame().show();
  // At 0.25 the page of 800 x 600 covers 200 x 150 pixels. The sampled box of 140 x 100 around its
  // centre therefore stays inside the picture, clear of the window's background.
  editor->ZoomAt(0, 0, 0.25);
  QCoreApplication::processEvents();
  // Grey pixels well inside the page's picture (around its centre).
  int32_t cx = 0, cy = 0;
  editor->RasterToClient(400, 300, cx, cy);
  // Counts the sampled pixels that are neither pure black nor pure white, at most 140 * 100 =
  // 14000. The box is clipped to the picture taken, so no pixel outside it is read.
  auto greys = [&] {
    const QImage shot = editor->viewport()->grab().toImage();
    int n = 0;
    for (int y = std::max(0, cy - 50); y < std::min(shot.height(), cy + 50); ++y)
      for (int x = std::max(0, cx - 70); x < std::min(shot.width(), cx + 70); ++x) {
        const int g = qGray(shot.pixel(x, y));
        n += g > 0 && g < 255;
      }
    return n;
  };
  EXPECT_GT(greys(), 1000);
  QAction* item = Frame().findChild<QAction*>(QStringLiteral("Halbtondarstellung1"));
  ASSERT_NE(item, nullptr);
  // The check mark is brought up to date when a menu is about to show. Emitting that signal for
  // the menus holding the item does the same without a popup that would wait for input.
  auto open_menu = [&] {
    for (QObject* o : item->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
  };
  open_menu();
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(s.SmoothDisplay);
  EXPECT_EQ(greys(), 0);
  open_menu();
  EXPECT_FALSE(item->isChecked());
  item->trigger();
  EXPECT_TRUE(s.SmoothDisplay);
  EXPECT_GT(greys(), 1000);
  s.SmoothDisplay = saved;
}

// A batch works on editors of its own, each current while its steps run;
// afterwards the menu's "Export Raster..." reaches the user's editor again
// and asks for the file, as "Export DXF..." does.
TEST_F(MainFrameTest, ExportRasterAsksForItsFileAfterABatch) {
  Frame().resize(900, 700);
  Frame().show();
  QCoreApplication::processEvents();
  ASSERT_EQ(Frame().OpenRasterFile(Tiff("plan.tif"), true), 1);
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  std::filesystem::create_directories(folder_ / "quelle");
  std::filesystem::create_directories(folder_ / "ziel");
  std::filesystem::copy_file(folder_ / "plan.tif", folder_ / "quelle" / "a.tif");
  std::filesystem::copy_file(folder_ / "plan.tif", folder_ / "quelle" / "b.tif");
  // Declared before the scope that refers to it, so it is destroyed after it.
  ui::CScriptedPrompt prompt;
  ui::CPromptScope scope(prompt);
  TBatchJobSpec job;
  job.SourceFolder = (folder_ / "quelle").string();
  job.DestFolder = (folder_ / "ziel").string();
  job.Steps = {"Invertieren"};
  BuildBatchFileLists(job);
  ASSERT_EQ(job.SourceFiles.size(), 2u);
  {
    TBatchRunner runner(RasterEngine(), &Frame());
    // Keeps the question about the log out of the run, as the test later counts exactly two
    // questions, one for each export item.
    runner.AskToOpenLog = false;
    ASSERT_EQ(runner.Run(job), 1);
    EXPECT_EQ(runner.ErrorCount(), 0);
  }
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ziel" / "b.tif"));
  // The batch made its own editors current in turn; the user's editor has to be the active one
  // again, or the export items below would act on the wrong one.
  EXPECT_EQ(GetActiveEditor(), editor);
  for (const char* item : {"Export1", "ExportDXF1"}) {
    QAction* action = Frame().findChild<QAction*>(QString::fromLatin1(item));
    ASSERT_NE(action, nullptr) << item;
    // Queues an answer without a file name before the item runs, so the export asks its question
    // and gets no file to write.
    prompt.AnswerFile(std::nullopt);
    action->trigger();
  }
  ASSERT_EQ(prompt.Questions().size(), 2u);
  EXPECT_EQ(prompt.Questions()[0].kind, ui::CScriptedPrompt::Kind::SaveFile);
  EXPECT_EQ(prompt.Questions()[0].text, QStringLiteral("Export Raster"));
  EXPECT_EQ(prompt.Questions()[1].text, QStringLiteral("Export DXF"));
}

}  // namespace
