/*
 * Drives a file browser form with folder tree, file list and preview, together with the separate
 * document window it hands non-raster files to, against real files in a test folder. The fixture
 * builds the document window first and gives the form a plain pointer to it. Tests typically write
 * small files, open the folder, select an entry by name and then compare the list model, the
 * preview state and the disk. Files that leave the form, to the editor or to the desktop, end up
 * in two string lists instead of starting anything. Web content and some view updates arrive
 * through the event loop, so those checks have to wait for it.
 */
#include "rasterctl/standalone/file_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/web/document_browser.h"
#include "platform/web/web_browser_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/standalone_test_support.h"
#include "rasterctl/standalone/view_space.h"
#include "rasterctl/writers/raster_saving.h"

namespace file_browser_test {

namespace fs = std::filesystem;

// Holds one document window and one browser form per test, both working on the inherited engine_
// and the test folder dir. The helpers that contain ASSERT macros return void because GoogleTest
// requires it; a failed ASSERT leaves the helper, not the calling test.
class FileBrowserTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    // The sort state lives outside the form, so an order set by clicking column headers would
    // otherwise carry over into the next test.
    BrowserSortState() = TBrowserSortState();
    engine_.RasterSettings = TRasterSettings();
    // The form takes its starting folder from this setting when it is shown, so it has to point
    // into the test folder before show().
    engine_.RasterSettings.ImportFolder = dir;
    documents = std::make_unique<TI_Explorer>(engine_, [] { return QRect(0, 10, 1000, 700); });
    // Stands in for the desktop's program: the path is recorded and reported as opened. An empty
    // list therefore shows that a file stayed inside the document window.
    documents->SetOpener([this](const std::string& file) {
      opened.push_back(file);
      return true;
    });
    TBrowserHooks hooks;
    // Records the path in place of a real editor. The test for opening a file relies on this
    // answer of 1 and expects the form to be hidden afterwards.
    hooks.OpenRasterFile = [this](const std::string& file, bool) {
      editor_files.push_back(file);
      return 1;
    };
    browser = std::make_unique<TPrevForm>(engine_, hooks, documents.get());
    browser->resize(900, 640);
  }
  void TearDown() override {
    // The form keeps a plain pointer to the document window, so the form has to be destroyed
    // first.
    browser.reset();
    documents.reset();
  }
  // Creates missing parents as well and accepts a folder that already exists, so "d/target" works
  // with or without an earlier "d". Returns the full path.
  std::string Folder(const std::string& name) {
    fs::create_directories(Path(name));
    return Path(name);
  }
  // Writes a checkerboard of 20-pixel squares, inverted from page to page. Pixel (25, 5) gives 1 +
  // 0 + 0 = 1 on page 0, which is odd and so false, and 2 on page 1, which is true. The folder
  // must exist already.
  void Tiff(const std::string& name, int32_t width, int32_t height, int32_t dpi = 100,
            int32_t pages = 1) {
    ASSERT_TRUE(standalone_test::WriteBilevelTiff(
        Path(name), width, height, dpi, dpi, pages,
        [](int32_t x, int32_t y, int32_t p) { return (x / 20 + y / 20 + p) % 2 == 0; }));
  }
  // Renders a blank raster page and saves it through the program's own writer, so the PDF is one
  // the engine made itself.
  void Pdf(const std::string& name) {
    std::unique_ptr<TCRaster> page = TCRaster::CreateBlank(engine_, 210, 297, 1, 25, 255);
    ASSERT_EQ(SaveAs(*page, Path(name), kSignaturePdf, 4, nullptr, nullptr), 1);
  }
  // Shows the form before selecting, since showing walks the tree to ImportFolder and would
  // otherwise come after the choice made here.
  void Open(const std::string& folder) {
    browser->show();
    ASSERT_TRUE(browser->SelectFolder(folder)) << folder;
    ASSERT_EQ(browser->SelectedFolder(), folder);
  }
  // Returns the real names in the model's current order, not the captions shown, so comparisons
  // cover filtering and sorting at once.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (const TFileEntry& e : browser->Model().Entries()) names.push_back(e.Name);
    return names;
  }
  // Looks the row up anew on each call because sorting, renaming and deleting shift rows. A name
  // that is not listed gives a negative row and fails here, before it can be used as an index.
  void Select(const std::string& name) {
    const int row = browser->RowOfName(name);
    ASSERT_GE(row, 0) << name;
    browser->SelectItemAt(row);
  }

  // Declared before the form that points to it, so default destruction in reverse order would also
  // remove the form first.
  std::unique_ptr<TI_Explorer> documents;
  std::unique_ptr<TPrevForm> browser;
  // Paths handed to the editor hook and to the document window's opener, in the order of the
  // calls.
  std::vector<std::string> editor_files, opened;
};

TEST_F(FileBrowserTest, ShowingBuildsTheTreeDownToTheLastFolder) {
  Folder("plans/A");
  Tiff("plans/one.tif", 40, 30);
  engine_.RasterSettings.ImportFolder = Path("plans");
  browser->show();
  EXPECT_EQ(browser->SelectedFolder(), Path("plans"));
  // Files come before folders: sorted by name alone, "A" would stand ahead of "one.tif".
  EXPECT_EQ(Listed(), (std::vector<std::string>{"one.tif", "A"}));
  // The roots: "/" and the home folder first.
  ASSERT_GE(browser->TreeView1()->topLevelItemCount(), 1);
  EXPECT_EQ(browser->TreeView1()->topLevelItem(0)->text(0), QStringLiteral("/"));
  browser->close();
  EXPECT_EQ(engine_.RasterSettings.ImportFolder, Path("plans"));
  // A folder that no longer exists stops the walk: nothing is selected.
  engine_.RasterSettings.ImportFolder = Path("gone/deeper");
  // Showing the closed form again reads ImportFolder afresh, so the earlier selection of "plans"
  // must not survive.
  browser->show();
  EXPECT_EQ(browser->SelectedFolder(), "");
}

TEST_F(FileBrowserTest, TheListShowsRasterFilesOrAllFilesWithTheirTexts) {
  const std::string d = Folder("d");
  Tiff("d/SCAN0001.TIF", 40, 30);
  ASSERT_TRUE(
      test_support::WriteBinaryFile(Path("d/notes.txt"), std::string(1024, 'x').data(), 1024));
  // An empty file is enough here, because the list judges by the extension and not by the content.
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("d/plan.PNG"), "", 0));
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("d/.hidden.tif"), "", 0));
  Folder("d/Sub");
  Open(d);
  // The extension matches in either case, and the order ignores case too: by byte value
  // "SCAN0001.TIF" would come before "plan.PNG". The name starting with a dot is left out, and
  // stays out when all files are listed below.
  EXPECT_EQ(Listed(), (std::vector<std::string>{"plan.PNG", "SCAN0001.TIF", "Sub"}));
  const TFileEntry& scan = browser->Model().Entries()[1];
  // The caption softens a name written in capitals; Name keeps the spelling on disk, which file
  // operations need.
  EXPECT_EQ(scan.Caption, QStringLiteral("Scan0001.tif"));
  EXPECT_EQ(scan.TypeText, QStringLiteral("TIFF"));
  EXPECT_EQ(browser->Model().Entries()[0].TypeText, QStringLiteral("PING"));
  // The expected sizes fit whole kilobytes plus one: 0 bytes give 0 + 1 = 1 KB, and the 1024 bytes
  // of notes.txt give 1 + 1 = 2 KB.
  EXPECT_EQ(browser->Model().Entries()[0].SizeText, QStringLiteral("1 KB"));
  EXPECT_EQ(browser->Model().Entries()[2].TypeText, QStringLiteral("Dateiordner"));
  browser->SetAllFiles(true);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"notes.txt", "plan.PNG", "SCAN0001.TIF", "Sub"}));
  EXPECT_EQ(browser->Model().Entries()[0].TypeText, QStringLiteral("TXT"));
  EXPECT_EQ(browser->Model().Entries()[0].SizeText, QStringLiteral("2 KB"));
  // The selected file's name is the real one.
  Select("SCAN0001.TIF");
  EXPECT_EQ(browser->GetSelectedFileName(), Path("d/SCAN0001.TIF"));
  // Sorting: by size, then reversed; files stay before folders.
  browser->ListView1ColumnClick(kColumnSize);
  EXPECT_EQ(Listed().back(), "Sub");
  browser->ListView1ColumnClick(kColumnSize);
  EXPECT_EQ(browser->SortDirection(kColumnSize), -1);
  EXPECT_EQ(Listed().back(), "Sub");
  // With the direction at -1 the largest file leads, here the text file of 1024 bytes.
  EXPECT_EQ(Listed().front(), "notes.txt");
  // The date column starts with the newest first.
  browser->ListView1ColumnClick(kColumnDate);
  EXPECT_EQ(browser->SortDirection(kColumnDate), -1);
}

TEST_F(FileBrowserTest, ADoubleClickedFolderEntersTheChildOfTheCurrentFolder) {
  Folder("one/Plans");
  Folder("two/Plans");
  Tiff("two/Plans/inner.tif", 20, 20);
  Open(Path("one"));
  // Both branches expanded: the name is in the tree twice.
  ASSERT_TRUE(browser->SelectFolder(Path("two")));
  Select("Plans");
  browser->OpenSelectedItem();
  EXPECT_EQ(browser->SelectedFolder(), Path("two/Plans"));
  // Only "two/Plans" holds inner.tif, so this listing proves that the right one of the two equally
  // named folders was entered.
  EXPECT_EQ(Listed(), std::vector<std::string>{"inner.tif"});
  browser->ParentFolder();
  EXPECT_EQ(browser->SelectedFolder(), Path("two"));
}

TEST_F(FileBrowserTest, OpeningAFileHandsItToTheEditorAndCloses) {
  const std::string d = Folder("d");
  Tiff("d/a.tif", 20, 20);
  Open(d);
  Select("a.tif");
  browser->OpenSelectedItem();
  EXPECT_EQ(editor_files, std::vector<std::string>{Path("d/a.tif")});
  EXPECT_FALSE(browser->isVisible());
}

TEST_F(FileBrowserTest, RenameDeleteAndDropsNeverReplaceAFile) {
  const std::string d = Folder("d");
  Folder("d/target");
  Tiff("d/a.tif", 20, 20);
  Tiff("d/b.tif", 30, 20);
  Tiff("d/c.tif", 40, 20);
  // The content "old" marks this file, so the last check of the test can tell whether it was
  // overwritten.
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("d/target/a.tif"), "old", 3));
  Open(d);
  // A taken name gives the next free one, and the item shows it.
  ASSERT_TRUE(browser->RenameItem(browser->RowOfName("a.tif"), QStringLiteral("b.tif")));
  EXPECT_GE(browser->RowOfName("b (2).tif"), 0);
  EXPECT_TRUE(fs::exists(Path("d/b (2).tif")));
  EXPECT_FALSE(fs::exists(Path("d/a.tif")));
  {
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDOK);
    // A new name containing a path would move the file out of its folder. It is refused with
    // exactly one message and the file stays where it is.
    EXPECT_FALSE(browser->RenameItem(browser->RowOfName("b.tif"), QStringLiteral("../x.tif")));
    EXPECT_EQ(prompt.MessageTexts().size(), 1);
  }
  // An empty name is refused as well, and no prompt is scripted for it.
  EXPECT_FALSE(browser->RenameItem(browser->RowOfName("b.tif"), QString()));
  EXPECT_TRUE(fs::exists(Path("d/b.tif")));
  // Del into the trash, without a question.
  Select("b (2).tif");
  EXPECT_TRUE(browser->DeleteSelected(false));
  EXPECT_FALSE(fs::exists(Path("d/b (2).tif")));
  EXPECT_LT(browser->RowOfName("b (2).tif"), 0);
  // Shift+Del for good after a question; No keeps the file.
  Select("b.tif");
  {
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDNO);
    EXPECT_FALSE(browser->DeleteSelected(true));
    ASSERT_EQ(prompt.MessageTexts().size(), 1);
    EXPECT_TRUE(prompt.MessageTexts()[0].contains(QStringLiteral("endgültig")));
  }
  EXPECT_TRUE(fs::exists(Path("d/b.tif")));
  {
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDYES);
    EXPECT_TRUE(browser->DeleteSelected(true));
  }
  EXPECT_FALSE(fs::exists(Path("d/b.tif")));
  // A drop with Ctrl copies and keeps the item; a drop without moves it.
  Select("c.tif");
  ASSERT_TRUE(browser->DropOnFolder(Path("d/target"), true, false));
  EXPECT_GE(browser->RowOfName("c.tif"), 0);
  // The copy made just before already occupies "c.tif" in the target, so the moved file has to
  // become "c (2).tif" there.
  ASSERT_TRUE(browser->DropOnFolder(Path("d/target"), false, false));
  EXPECT_LT(browser->RowOfName("c.tif"), 0);
  EXPECT_FALSE(fs::exists(Path("d/c.tif")));
  EXPECT_TRUE(fs::exists(Path("d/target/c.tif")));
  EXPECT_TRUE(fs::exists(Path("d/target/c (2).tif")));
  EXPECT_EQ(test_support::ReadText(Path("d/target/a.tif")), "old");
}

TEST_F(FileBrowserTest, TheListAcceptsOnlyItsOwnDragsOntoFolders) {
  const std::string d = Folder("d");
  Folder("d/target");
  Tiff("d/a.tif", 20, 20);
  Open(d);
  browser->SetDetailsView(true);
  browser->DetailsListView()->resize(400, 200);
  // The resized view has to be laid out before visualRect gives usable item positions.
  QApplication::processEvents();
  Select("a.tif");
  const QRect folder_rect = browser->DetailsListView()->visualRect(
      browser->Model().index(browser->RowOfName("target"), 0));
  // Both drags carry the same file URL; the browser's own format, set here in addition, is what
  // tells them apart.
  QMimeData ours;
  ours.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("d/a.tif")))});
  ours.setData(QString::fromLatin1(kBrowserFileMime), QByteArray::fromStdString(Path("d/a.tif")));
  // Qt hands drag events only to a real drag; the views' handlers are
  // these two.
  QWidget* port = browser->DetailsListView()->viewport();
  const QPoint at = folder_rect.center();
  EXPECT_EQ(browser->DragOver(port, at, &ours, Qt::NoModifier), Qt::MoveAction);
  // DropRow names the row under the drag that would take the drop. It goes back to -1 when the
  // drag is over something that cannot take it.
  EXPECT_EQ(browser->Model().DropRow(), browser->RowOfName("target"));
  EXPECT_EQ(browser->DragOver(port, at, &ours, Qt::ControlModifier), Qt::CopyAction);
  // Someone else's drag is refused, and so is a file item.
  QMimeData theirs;
  theirs.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("d/a.tif")))});
  EXPECT_EQ(browser->DragOver(port, at, &theirs, Qt::NoModifier), Qt::IgnoreAction);
  const QRect file_rect = browser->DetailsListView()->visualRect(
      browser->Model().index(browser->RowOfName("a.tif"), 0));
  EXPECT_EQ(browser->DragOver(port, file_rect.center(), &ours, Qt::NoModifier), Qt::IgnoreAction);
  EXPECT_EQ(browser->Model().DropRow(), -1);
  // Onto the tree's node of the folder.
  QTreeWidgetItem* node = browser->TreeView1()->currentItem();
  ASSERT_NE(node, nullptr);
  const QRect node_rect = browser->TreeView1()->visualItemRect(node);
  EXPECT_EQ(browser->DragOver(browser->TreeView1()->viewport(), node_rect.center(), &ours,
                              Qt::ControlModifier),
            Qt::CopyAction);
  browser->ClearDropTarget(2);
  // A finished drop carries out the file operation and also clears the marked row, as the last
  // line checks.
  EXPECT_TRUE(browser->DropAt(port, at, &ours, Qt::NoModifier));
  EXPECT_TRUE(fs::exists(Path("d/target/a.tif")));
  EXPECT_EQ(browser->Model().DropRow(), -1);
}

TEST_F(FileBrowserTest, ThePreviewShowsPagesAndHidesTheirButtonsForOnePage) {
  const std::string d = Folder("d");
  Tiff("d/one.tif", 400, 300);
  Tiff("d/three.tif", 400, 300, 100, 3);
  Open(d);
  Select("one.tif");
  ASSERT_NE(browser->ShownRaster(), nullptr);
  EXPECT_EQ(browser->ShownFile(), Path("d/one.tif"));
  EXPECT_FALSE(browser->PageButtonsVisible());
  EXPECT_TRUE(browser->InfoLine2().contains(QStringLiteral("400 x 300")));
  EXPECT_EQ(browser->windowTitle(), QString::fromStdString("Preview - " + Path("d/one.tif")));
  Select("three.tif");
  EXPECT_TRUE(browser->PageButtonsVisible());
  EXPECT_EQ(browser->GetShownImageIndex(), 0);
  // Paging stops at both ends instead of wrapping: back from page 0 stays at 0, and forward from
  // page 2 of three stays at 2.
  browser->SpeedButtonPrevPageClick();
  EXPECT_EQ(browser->GetShownImageIndex(), 0);
  browser->SpeedButtonNextPageClick();
  EXPECT_EQ(browser->GetShownImageIndex(), 1);
  // The index counts from 0 and the text from 1, so index 1 reads as page 2.
  EXPECT_TRUE(browser->InfoLine1().contains(QStringLiteral("Seite 2 [3]")))
      << browser->InfoLine1().toStdString();
  browser->SpeedButtonEndPageClick();
  EXPECT_EQ(browser->GetShownImageIndex(), 2);
  browser->SpeedButtonNextPageClick();
  EXPECT_EQ(browser->GetShownImageIndex(), 2);
  browser->SpeedButtonStartPageClick();
  EXPECT_EQ(browser->GetShownImageIndex(), 0);
  browser->ClearPreview();
  EXPECT_EQ(browser->ShownRaster(), nullptr);
  EXPECT_EQ(browser->GetShownImageIndex(), 0);
}

// The preview's own "Bilder glätten", on when the browser is made: a plan
// of one-pixel lines reduced into the preview shows them as grey; switched
// off from the context menu, the preview is decoded anew in black and
// white only.
// A click shows the file clicked, not the one selected before; a renamed
// file takes its place in the sorted list and stays shown under its new
// name; the list shows long names whole.
TEST_F(FileBrowserTest, ThePreviewFollowsClicksAndRenames) {
  const std::string d = Folder("d");
  Tiff("d/a.tif", 400, 300);
  Tiff("d/b.tif", 200, 100);
  Tiff("d/c.tif", 300, 200);
  Tiff("d/ein recht langer Name eines Plans.tif", 100, 100);
  Open(d);
  // Fetched by its object name, because the form has a second list for the details view.
  QAbstractItemView* view = browser->findChild<QListView*>(QStringLiteral("ListView1"));
  ASSERT_NE(view, nullptr);
  view->setFocus();
  // Each click goes to a file other than the one shown, so a preview lagging one selection behind
  // would fail at "c.tif". The last click leaves "a.tif" shown for the rename below.
  for (const char* name : {"b.tif", "c.tif", "a.tif"}) {
    const QModelIndex index = browser->Model().index(browser->RowOfName(name), 0);
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(rect.isValid()) << name;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(browser->SelectedRow(), index.row());
    EXPECT_EQ(browser->ShownFile(), Path(std::string("d/") + name));
  }
  // Every name fits its item.
  for (int row = 0; row < browser->Model().rowCount(); ++row) {
    const QModelIndex index = browser->Model().index(row, 0);
    const QString caption = index.data().toString();
    // The item must be at least as wide as its full caption plus the icon, otherwise the long name
    // would be cut.
    EXPECT_GE(view->visualRect(index).width(),
              view->fontMetrics().horizontalAdvance(caption) + view->iconSize().width())
        << caption.toStdString();
  }
  // "a.tif" shown and renamed to "z.tif": last in the list, still shown.
  ASSERT_TRUE(browser->RenameItem(browser->RowOfName("a.tif"), QStringLiteral("z.tif")));
  // Polls while events run, since the preview may take on the new name only after the rename call
  // has returned.
  QTRY_COMPARE(browser->ShownFile(), Path("d/z.tif"));
  EXPECT_EQ(Listed().back(), "z.tif");
  EXPECT_EQ(browser->SelectedRow(), browser->RowOfName("z.tif"));
  EXPECT_EQ(browser->windowTitle(), QString::fromStdString("Preview - " + Path("d/z.tif")));
  // These are the dimensions of the former "a.tif", so the picture shown is still the same one.
  EXPECT_TRUE(browser->InfoLine2().contains(QStringLiteral("400 x 300")));
}

TEST_F(FileBrowserTest, ThePreviewSmoothsUntilItsMenuItemSwitchesItOff) {
  const std::string d = Folder("d");
  // Lines one pixel wide, at every 9th column and 13th row, must merge with the white around them
  // when the 2400 x 1800 plan is reduced.
  ASSERT_TRUE(standalone_test::WriteBilevelTiff(
      Path("d/plan.tif"), 2400, 1800, 200, 200, 1,
      [](int32_t x, int32_t y, int32_t) { return x % 9 == 0 || y % 13 == 0; }));
  Open(d);
  Select("plan.tif");
  ASSERT_NE(browser->ShownRaster(), nullptr);
  EXPECT_TRUE(browser->Smoothing());
  // Counts grey pixels in the middle half of the preview in each direction. The red fill keeps
  // unpainted pixels out, as their red and blue differ, and the range 1 to 254 leaves out pure
  // black and white.
  auto greys = [&] {
    QImage picture(browser->PreviewWidth(), browser->PreviewHeight(), QImage::Format_RGB32);
    picture.fill(Qt::red);
    {
      QPainter p(&picture);
      browser->PaintPreview(p);
    }
    int n = 0;
    for (int y = picture.height() / 4; y < picture.height() * 3 / 4; ++y)
      for (int x = picture.width() / 4; x < picture.width() * 3 / 4; ++x) {
        const QRgb c = picture.pixel(x, y);
        const int g = qGray(c);
        n += qRed(c) == qBlue(c) && g > 0 && g < 255;
      }
    return n;
  };
  EXPECT_GT(greys(), 100);
  QAction* item = browser->Action("Bilderglaetten1");
  ASSERT_NE(item, nullptr);
  // The context menu opening checks the item by the flag.
  auto open_menu = [&] {
    for (QObject* o : item->associatedObjects())
      if (auto* menu = qobject_cast<QMenu*>(o)) emit menu->aboutToShow();
  };
  open_menu();
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_FALSE(browser->Smoothing());
  // Not a single grey pixel may remain, which a picture still held from the smoothed decoding
  // would not meet.
  EXPECT_EQ(greys(), 0);
  open_menu();
  EXPECT_FALSE(item->isChecked());
}

// Sizes follow from pixels / 50 * 25.4: 2341 pixels are 1189 mm, 827 are 420 mm and 1656 are 841
// mm. The two larger plans start at a quarter, the A3 plan at a half.
TEST_F(FileBrowserTest, TheFirstClickZoomsByThePlansPaperSize) {
  // 50 dpi: A0 (1189 mm), A3 (420 mm) and A1 (841 mm) plans.
  const std::string d = Folder("d");
  Tiff("d/a0.tif", 2341, 1655, 50);
  Tiff("d/a3.tif", 827, 584, 50);
  Tiff("d/a1.tif", 1656, 1171, 50);
  // A small form keeps the whole-page scale below the first step. The A1 plan at 0.25 is 1656 *
  // 0.25 = 414 pixels wide, and the 520 pixels also hold the tree and the list.
  browser->resize(520, 420);
  Open(d);
  const struct {
    const char* file;
    double first;
  } cases[] = {{"a0.tif", 0.25}, {"a3.tif", 0.5}, {"a1.tif", 0.25}};
  for (const auto& c : cases) {
    Select(c.file);
    ASSERT_NE(browser->ShownRaster(), nullptr) << c.file;
    browser->PreviewResized();
    // The whole-page view is smaller than the first step.
    ASSERT_LT(std::fabs(browser->Space().Current().Transform.m[0]), c.first) << c.file;
    browser->PreviewMouseDown(100, 75, true, false);
    EXPECT_EQ(browser->Space().Level, 1) << c.file;
    EXPECT_DOUBLE_EQ(browser->Space().Levels[1].Scale, c.first) << c.file;
    EXPECT_TRUE(browser->LargePreview()->ScrollBarH()->isVisibleTo(browser->LargePreview()));
    // Further clicks zoom by 2, at most three levels, never past 1:1.
    browser->PreviewMouseDown(100, 75, true, false);
    browser->PreviewMouseDown(100, 75, true, false);
    browser->PreviewMouseDown(100, 75, true, false);
    EXPECT_LE(browser->Space().Level, 3);
    EXPECT_LE(std::fabs(browser->Space().Current().Transform.m[0]), 1.0 + 1e-9);
    // A right double click zooms all the way out; rotating resets.
    browser->PreviewMouseDown(100, 75, false, true);
    EXPECT_EQ(browser->Space().Level, 0);
    EXPECT_FALSE(browser->LargePreview()->ScrollBarH()->isVisibleTo(browser->LargePreview()));
    browser->PreviewMouseDown(100, 75, true, false);
    browser->RotateView(1);
    EXPECT_EQ(browser->Space().Level, 0);
    // Turns the view back before the next file is selected.
    browser->RotateView(-1);
  }
}

TEST_F(FileBrowserTest, PdfFilesAndOtherFilesGoToTheDocumentWindow) {
  const std::string d = Folder("d");
  Pdf("d/plan.pdf");
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("d/notes.txt"), "Text", 4));
  Tiff("d/scan.tif", 40, 30);
  Open(d);
  // Without this notes.txt would not be listed and could not be selected.
  browser->SetAllFiles(true);
  // Read as raster while "Erstes Bild aus PDF-Datei laden" is on.
  Select("plan.pdf");
  EXPECT_NE(browser->ShownRaster(), nullptr);
  EXPECT_FALSE(documents->Embedded());
  bool loaded = false;
  // Set before the selection so that the end of loading cannot be missed.
  documents->Browser()->SetLoadFinished([&](bool ok) { loaded = ok; });
  Select("notes.txt");
  EXPECT_EQ(browser->ShownRaster(), nullptr);
  EXPECT_TRUE(documents->Embedded());
  EXPECT_TRUE(documents->ShowsInBrowser());
  // The document window displays the text itself, so nothing may reach the opener.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: notes.txt"));
  EXPECT_EQ(browser->InfoLine1(), QStringLiteral("notes.txt"));
  ASSERT_TRUE(test_support::ProcessEventsUntil([&] { return loaded; }));
  QString text;
  // The page delivers its text later through the callback, hence the wait for a non-empty string.
  documents->Browser()->GetView()->page()->toPlainText([&](const QString& t) { text = t; });
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] { return !text.isEmpty(); }));
  EXPECT_EQ(text.trimmed(), QStringLiteral("Text"));
  // The callback refers to a local variable, while the document window lives on until TearDown.
  documents->Browser()->SetLoadFinished(nullptr);
  // With the option off the PDF goes to the browser too.
  engine_.RasterSettings.PdfFirstImageOnly = false;
  Select("plan.pdf");
  EXPECT_EQ(browser->ShownRaster(), nullptr);
  EXPECT_TRUE(documents->ShowsInBrowser());
  EXPECT_EQ(documents->Browser()->GetLocationName(), QString::fromStdString(Path("d/plan.pdf")));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: plan.pdf"));
  // A raster file takes the document window out again, and the browser
  // lets go of the file.
  Select("scan.tif");
  EXPECT_FALSE(documents->Embedded());
  EXPECT_FALSE(documents->isVisible());
  EXPECT_EQ(documents->ShownFile(), "");
  EXPECT_EQ(documents->Browser()->GetLocationName(), QString());
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente"));
}

// Where the browser cannot start, the document window says why once, shows
// the PDF files the engine reads page by page itself and hands other files
// to the desktop's program.
TEST_F(FileBrowserTest, WithoutTheBrowserTheDocumentWindowFallsBack) {
  // Has to stay alive for the whole test, as the browser must be unable to start whenever a file
  // is selected.
  const test_support::TBrowserWithoutEngine withoutEngine;
  ui::CScriptedPrompt prompt;
  ui::SetPrompt(&prompt);
  const std::string d = Folder("d");
  Pdf("d/plan.pdf");
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("d/notes.txt"), "Text", 4));
  Open(d);
  browser->SetAllFiles(true);
  engine_.RasterSettings.PdfFirstImageOnly = false;
  Select("notes.txt");
  EXPECT_EQ(opened, std::vector<std::string>{Path("d/notes.txt")});
  EXPECT_FALSE(documents->ShowsInBrowser());
  Select("plan.pdf");
  EXPECT_TRUE(documents->ShowsPdf());
  // Still one entry: the PDF was shown by the window itself and not passed on.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: plan.pdf"));
  const QString failure = CDocumentBrowser::StartFailure();
  // The prompt is a local object and must be withdrawn before it goes out of scope. Its recorded
  // messages can still be read afterwards.
  ui::SetPrompt(nullptr);
  // Two files were selected, but the failure may be reported just once.
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts().front().contains(failure)) << failure.toStdString();
  EXPECT_EQ(documents->Browser()->GetView(), nullptr);
}

TEST_F(FileBrowserTest, TheDocumentWindowsDefaultPlacement) {
  // Half the width, the height less 64, 20 below the top and 28 short of the right edge: 1000 -
  // 500 - 28 = 472, 10 + 20 = 30 and 700 - 64 = 636.
  EXPECT_EQ(DocumentWindowPlacement(QRect(0, 10, 1000, 700)), QRect(472, 30, 500, 636));
  // In a narrow area the left edge would be 40 - 20 - 28 = -8 and is held at 0.
  EXPECT_EQ(DocumentWindowPlacement(QRect(0, 0, 40, 100)), QRect(0, 20, 20, 36));
  documents->ShowFile(Path("first.txt"));
  documents->ShowFile(Path("second.txt"));
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente: second.txt"));
  // Closing forgets the file, so the title loses its name too.
  documents->close();
  EXPECT_EQ(documents->ShownFile(), "");
  EXPECT_EQ(documents->windowTitle(), QStringLiteral("Dokumente"));
}

TEST_F(FileBrowserTest, ScreenshotOfTreeListAndPreview) {
  // The umlaut takes a non-ASCII path through the tree, the list and the preview.
  const std::string d = Folder("Pläne");
  Folder("Pläne/Archiv");
  Tiff("Pläne/grundriss.tif", 800, 560, 100);
  Tiff("Pläne/schnitt.tif", 300, 400, 100, 2);
  Open(d);
  browser->SetDetailsView(true);
  Select("grundriss.tif");
  QApplication::processEvents();
  const QImage shot = ui::test::GrabToPng(browser.get(), QStringLiteral("raster_file_browser"));
  // The preview shows the plan: dark squares inside the grey surround.
  const QRect area = ui::test::RectIn(browser->LargePreview(), browser.get());
  const QHash<QRgb, int> colours = ui::test::ColourCounts(shot, area);
  int dark = 0;
  for (auto it = colours.cbegin(); it != colours.cend(); ++it)
    if (qGray(it.key()) < 60) dark += it.value();
  // Half of the checkerboard is dark, so a tenth of the area leaves ample room for the surround.
  EXPECT_GT(dark, area.width() * area.height() / 10);
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(browser->DetailsListView(), browser.get())),
            100);
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(browser->TreeView1(), browser.get())), 100);
}

}  // namespace file_browser_test
