/*
 * Checks the tree's picture list in three stages: the number tables, the conversion of single
 * bitmaps, and the built list as entry classes and a real project window use it. Icons are
 * compared pixel by pixel after their clear pixels have been made equal. The fixture registers the
 * entry classes before a test builds the list, because building sets an index only on a class it
 * can find by its type word. The list, the class indexes and the job queue are shared by the whole
 * process, so tests set or empty them explicitly. The last group reads the toolbar, pane and logo
 * bitmaps straight from the resources and needs no fixture.
 */
#include "mero/shell/tree_image_list.h"

#include "mero/framework/entry_class.h"
#include "mero/framework/hint.h"
#include "mero/framework/job.h"
#include "mero/framework/project_tree.h"
#include "mero/import/import_field.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/shell_test_support.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

#include <QCoreApplication>
#include <QSet>
#include <QTreeWidgetItem>

#include <map>
#include <vector>

namespace {

// An image with every clear pixel the same, so that images compare by what
// they show (a pixmap does not keep the colour of clear pixels).
QImage Shown(const QImage& source) {
  // ARGB32 keeps colour bits even under alpha 0, so a clear white and a clear black pixel would
  // compare as different. Writing 0 to both removes that difference.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 0) image.setPixel(x, y, 0);
  return image;
}

QImage ImageOf(const QIcon& icon) {
  return Shown(icon.pixmap(16, 16).toImage());
}

// Counts alpha 255 alone; a partly transparent pixel adds nothing. A fully covered 16 x 16 picture
// gives 256.
int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
  return count;
}

TEST(TreeImageList, BitmapsStandAtTheirPositions) {
  // The order is written out a second time on purpose: a number dropped or moved in the list would
  // shift the later positions away from their TreeImage constants.
  const std::vector<int> expected = {235,  1094, 1095, 1101, 1102, 1103,  1104,  1107, 1358,
                                     1108, 1324, 1255, 1325, 1326, 1164,  1167,  1249, 1400,
                                     1395, 1366, 1165, 1273, 1166, 1274,  1310,  1357, 1311,
                                     1189, 1190, 1275, 1242, 1243, 10426, 10429, 10428};
  EXPECT_EQ(TreeImageBitmaps(), expected);
  // Ties the list's length to the enum, so that neither can grow without the other.
  ASSERT_EQ(static_cast<int>(expected.size()), kTreeImageCount);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(TreeImagePosition(expected[i]), static_cast<int>(i)) << expected[i];
  // Numbers outside the list must answer -1, even 150 and 1402, which are bitmap resources of the
  // program but not tree pictures.
  for (int stranger : {0, -1, 565, 150, 1377, 1402})
    EXPECT_EQ(TreeImagePosition(stranger), -1) << stranger;
}

// The states of the classes that choose their picture themselves, by the
// picture they must show.
TEST(TreeImageList, StateConstantsNameTheirPictures) {
  const std::pair<int, int> cases[] = {
      {kTreeImageImportFeld, 1101},
      {kTreeImageBerichtVorschau, 1095},
      {kTreeImageExportFeldAus, 1103},
      {kTreeImageExportFeldAn, 1104},
      {kTreeImageDokumentLoeschen, 1274},
      {kTreeImageDokumentPruefen, 1273},
      {kTreeImageDokumentMarkiert, 1167},
      {kTreeImageDokumentFehlt, 1255},
      {kTreeImageDokumentFolgeseiten, 1249},
      {kTreeImageDokumentDoc, 1324},
      {kTreeImageDokumentPdf, 1325},
      {kTreeImageDokumentXls, 1326},
      {kTreeImageDokumentHtml, 1358},
      {kTreeImageDokumentMehrereBilder, 1400},
      {kTreeImageDokumentKlein, 1310},
      {kTreeImageDokumentStandard, 1164},
      {kTreeImageDokumentGross, 1311},
      {kTreeImageVerzeichnis, 1366},
      {kTreeImageVerzeichnisUntersucht, 1165},
      {kTreeImageOrdner, 1166},
      {kTreeImageOrdnerAktuell, 1357},
      {kTreeImageWiedervorlage, 1242},
      {kTreeImageWiedervorlageErledigt, 1243},
  };
  // The constant serves directly as the index: kTreeImageImportFeld is 3, and entry 3 of the list
  // is 1101.
  for (const auto& [position, bitmap] : cases)
    EXPECT_EQ(TreeImageBitmaps()[static_cast<size_t>(position)], bitmap) << position;
}

// Goes from the word to a position and from there to the bitmap number: "Mappe" gives 27, and
// entry 27 is 1189. The lower-case "projekt" belongs to the words that fail, since the comparison
// is case-sensitive.
TEST(TreeImageList, SinglePictureClassesByTypeWord) {
  const std::pair<const char*, int> cases[] = {
      {"Projekt", 1094},
      {"Formular_Text", 1094},
      {"Bedingung", 1094},
      {"Zusatzspalte", 1094},
      {"Importfelderganzung", 1094},
      {"Indizierung___Begriff", 1094},
      {"Bericht_Vorschau", 1095},
      {"Export", 1107},
      {"Import_aus_Textdatei", 1108},
      {"Mappe", 1189},
      {"Mappeneintrag", 1190},
      {"Vorzeichen", 10426},
      {"Suchtext", 10429},
      {"Nummernkreis", 10428},
  };
  for (const auto& [word, bitmap] : cases) {
    const int position = TreeImageOfClass(QString::fromLatin1(word));
    // Must stop the test here, because -1 cast to size_t would index far outside the vector.
    ASSERT_GE(position, 0) << word;
    EXPECT_EQ(TreeImageBitmaps()[static_cast<size_t>(position)], bitmap) << word;
  }
  // Classes with states, and words of no class, have no single picture.
  for (const char* word : {"Verzeichnis", "Ordner", "Dokumentendatei", "Wiedervorlage",
                           "Import_Feld", "Export_Feld", "Rahmenelement", "projekt", ""})
    EXPECT_EQ(TreeImageOfClass(QString::fromLatin1(word)), -1) << word;
}

TEST(TreeImageList, WhiteBecomesTransparentAndEverythingElseStays) {
  // RGB32 carries no alpha of its own, so a clear pixel in the result can only come from the white
  // key.
  QImage bitmap(16, 16, QImage::Format_RGB32);
  bitmap.fill(qRgb(255, 255, 255));
  bitmap.setPixel(1, 1, qRgb(248, 248, 248));  // off-white stays opaque
  bitmap.setPixel(2, 1, qRgb(255, 0, 255));    // magenta is no mask colour here
  bitmap.setPixel(3, 1, qRgb(0, 0, 0));
  const QImage image = TreeImageFromBitmap(bitmap);
  ASSERT_EQ(image.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
  EXPECT_EQ(image.pixel(1, 1), qRgba(248, 248, 248, 255));
  EXPECT_EQ(image.pixel(2, 1), qRgba(255, 0, 255, 255));
  EXPECT_EQ(image.pixel(3, 1), qRgba(0, 0, 0, 255));
  // Of the 256 pixels just the three set above may remain; a key with some tolerance would also
  // swallow the off-white one and give 2.
  EXPECT_EQ(OpaquePixels(image), 3);

  // A bitmap with transparency of its own keeps it; white goes as well.
  QImage alpha(16, 16, QImage::Format_ARGB32);
  // The clear fill is not white, so it stays clear only if the conversion respects the alpha
  // already there.
  alpha.fill(qRgba(10, 20, 30, 0));
  alpha.setPixel(5, 5, qRgba(255, 255, 255, 255));
  alpha.setPixel(6, 5, qRgba(200, 0, 0, 255));
  const QImage kept = TreeImageFromBitmap(alpha);
  EXPECT_EQ(qAlpha(kept.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(kept.pixel(5, 5)), 0);
  EXPECT_EQ(kept.pixel(6, 5), qRgba(200, 0, 0, 255));
}

TEST(TreeImageList, OddBitmapsStillTakeExactlyOnePosition) {
  // A null bitmap must still give a full-sized image, otherwise its position would be lost and
  // later pictures would move up.
  const QImage none = TreeImageFromBitmap(QImage());
  ASSERT_EQ(none.size(), QSize(16, 16));
  EXPECT_EQ(OpaquePixels(none), 0);

  // A strip twice as wide is scaled into the square, not split.
  QImage wide(32, 16, QImage::Format_RGB32);
  // Keeping the aspect ratio turns 32 x 16 into 16 x 8. The red therefore fills rows 0 to 7 from
  // the top left, and rows 8 to 15 stay clear, which the pixels at (0, 0) and (0, 15) show.
  wide.fill(qRgb(200, 0, 0));
  const QImage scaled = TreeImageFromBitmap(wide);
  ASSERT_EQ(scaled.size(), QSize(16, 16));
  EXPECT_EQ(scaled.pixel(0, 0), qRgba(200, 0, 0, 255));
  EXPECT_EQ(qAlpha(scaled.pixel(0, 15)), 0);

  // Smaller bitmaps are enlarged: 8 x 8 becomes 16 x 16 and covers all 256 pixels.
  QImage small(8, 8, QImage::Format_RGB32);
  small.fill(qRgb(0, 0, 200));
  EXPECT_EQ(OpaquePixels(TreeImageFromBitmap(small)), 256);
}

class TreeImageListTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegisterProjectClasses();
  }
  // The image list and the job queue outlive a test, so both are emptied while the private home
  // still exists; the base class removes it last.
  void TearDown() override {
    SetEntryImageList({});
    CJobQueue::Instance().Clear();
    ShellTest::TearDown();
  }
};

TEST_F(TreeImageListTest, AMissingBitmapLeavesAnEmptyPlaceAndTheOthersInPlace) {
  // Records the loader's calls. BuildTreeImageList sets the class indexes inside its loader, so it
  // depends on one call per position, in list order.
  std::vector<int> asked;
  const QList<QIcon> images = MakeTreeImages([&asked](int id) {
    asked.push_back(id);
    // Bitmap 1094 belongs to position 1. Its neighbour at position 2 is checked below, since it
    // would be the first to move if the gap were closed.
    return id == 1094 ? QImage() : ui::LoadBitmapResource(id);
  });
  EXPECT_EQ(asked, TreeImageBitmaps());
  ASSERT_EQ(images.size(), kTreeImageCount);
  EXPECT_EQ(OpaquePixels(ImageOf(images[kTreeImageDefault])), 0);
  EXPECT_EQ(ImageOf(images[kTreeImageBerichtVorschau]),
            Shown(TreeImageFromBitmap(ui::LoadBitmapResource(1095))));
}

// Every picture of the list is in the program, fits the list, has white
// round it and differs from every other one.
TEST_F(TreeImageListTest, EveryPictureIsThereAndDistinct) {
  // Maps a picture's pixel bytes to the first resource number that had them.
  std::map<QByteArray, int> seen;
  for (int id : TreeImageBitmaps()) {
    const QImage bitmap = ui::LoadBitmapResource(id);
    ASSERT_FALSE(bitmap.isNull()) << id;
    EXPECT_EQ(bitmap.size(), QSize(16, 16)) << id;
    const QImage image = TreeImageFromBitmap(bitmap);
    EXPECT_EQ(qAlpha(image.pixel(0, 15)), 0) << id;
    EXPECT_GT(OpaquePixels(image), 20) << id;
    // A row of 16 four-byte pixels needs no padding, so the 1024 bytes are pixels and nothing
    // else.
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                           static_cast<qsizetype>(image.sizeInBytes()));
    // On a duplicate, emplace keeps the earlier entry, so the message can name both numbers.
    const auto [it, fresh] = seen.emplace(bytes, id);
    EXPECT_TRUE(fresh) << id << " looks like " << it->second;
  }
}

TEST_F(TreeImageListTest, BuildingSetsTheClassIndexesAndTheTreesList) {
  // The indexes belong to the classes and may still hold values from an earlier build. Setting
  // them to 0 first makes sure that the values read below come from this one.
  CVerzeichnis::SetImageIndexes(0, 0);
  CProjekt::Info().SetImageIndex(0);
  BuildTreeImageList();
  ASSERT_EQ(GetEntryImageList().size(), kTreeImageCount);
  EXPECT_EQ(CProjekt::Info().GetImageIndex(), kTreeImageDefault);
  EXPECT_EQ(CVerzeichnis::Info().GetImageIndex(), kTreeImageVerzeichnis);
  CVerzeichnis directory;
  EXPECT_EQ(directory.GetImageIndex(), kTreeImageVerzeichnis);
  // The same object must change its picture with its state, without the list being built again.
  directory.SetLookupGeschickt(TRUE);
  EXPECT_EQ(directory.GetImageIndex(), kTreeImageVerzeichnisUntersucht);
  // An import field with a column shows 1101, one without a source 1095.
  CImport_Feld field;
  EXPECT_EQ(field.GetImageIndex(), kTreeImageBerichtVorschau);
  // The 2 is a column, not a position: having a column moves the field from position 2 to position
  // 3.
  field.SetSpalte(2);
  EXPECT_EQ(field.GetImageIndex(), kTreeImageImportFeld);
  EXPECT_EQ(ImageOf(GetEntryImageList()[kTreeImageOrdner]),
            Shown(TreeImageFromBitmap(ui::LoadBitmapResource(1166))));
}

// A new project in its window: the project shows the default picture and
// its directory, scanned at the start, the scanned directory; cleared
// again, the directory's item changes to the picture of a directory not
// yet scanned.
TEST_F(TreeImageListTest, ProjectWindowShowsTheProjectAndDirectoryPictures) {
  BuildTreeImageList();
  CMero_Dokument document;
  ASSERT_TRUE(document.OnNewDocument());
  CProjekt* project = document.GetProjekt();
  ASSERT_NE(project, nullptr);
  ASSERT_NE(project->GetVerzeichnis(), nullptr);
  // Exactly one directory is expected, which makes the access to element 0 below valid.
  ASSERT_EQ(project->GetVerzeichnis()->GetSize(), 1);
  auto* directory = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  // The directory has to start out scanned, or resetting the flag later would change nothing.
  ASSERT_TRUE(directory->GetLookupGeschickt());
  {
    // The inner block destroys the window before the queue is cleared and before the document it
    // was given goes away.
    CProjectWindow window(&document);
    window.resize(400, 300);
    window.show();
    ProcessEvents();
    CProjectTree* tree = window.GetTreeView();
    ASSERT_NE(tree, nullptr);
    tree->EnsureEntryItem(directory);
    QTreeWidgetItem* projectItem = tree->FindItemByData(project);
    QTreeWidgetItem* directoryItem = tree->FindItemByData(directory);
    ASSERT_NE(projectItem, nullptr);
    ASSERT_NE(directoryItem, nullptr);
    const QList<QIcon>& images = GetEntryImageList();
    EXPECT_EQ(ImageOf(projectItem->icon(0)), ImageOf(images[kTreeImageDefault]));
    EXPECT_EQ(ImageOf(directoryItem->icon(0)), ImageOf(images[kTreeImageVerzeichnisUntersucht]));

    // Setting the flag changes only the entry; the tree learns of it through the hint, which names
    // the directory.
    directory->SetLookupGeschickt(FALSE);
    CHintEntryChanged hint(directory);
    document.UpdateAllViews(nullptr, kHintEntryChanged, &hint);
    ProcessEvents();
    // Looked up again instead of reusing the old pointer, so the check also holds if the update
    // replaced the item.
    directoryItem = tree->FindItemByData(directory);
    ASSERT_NE(directoryItem, nullptr);
    EXPECT_EQ(ImageOf(directoryItem->icon(0)), ImageOf(images[kTreeImageVerzeichnis]));
    // If the two pictures were alike, the icon checks before and after the change would prove
    // nothing.
    EXPECT_NE(ImageOf(images[kTreeImageVerzeichnis]),
              ImageOf(images[kTreeImageVerzeichnisUntersucht]));
    // The directory's row has a rectangle to measure only while its parent is expanded.
    tree->expandItem(tree->FindItemByData(project));
    ProcessEvents();
    // The picture: each item's picture is drawn at its left, and the two
    // differ.
    const QImage shot = ui::test::GrabToPng(&window, QStringLiteral("tree_images"));
    std::vector<QImage> cells;
    for (const CTreeEntry* entry :
         {static_cast<CTreeEntry*>(project), static_cast<CTreeEntry*>(directory)}) {
      const QRect row = tree->visualItemRect(tree->FindItemByData(entry));
      // The row is measured in the tree's viewport, while the shot covers the whole window, so the
      // rectangle is converted first. It takes the leftmost 18 pixels, enough for a 16-pixel
      // picture.
      const QRect cell = ui::test::RectIn(tree->viewport(), &window,
                                          QRect(row.left(), row.top(), 18, row.height()));
      EXPECT_GT(ui::test::InkPixels(shot, cell), 20);
      cells.push_back(shot.copy(cell));
    }
    EXPECT_NE(cells[0], cells[1]);
  }
  // TearDown clears the queue as well, but by then the local document is gone. Clearing it here
  // drops waiting jobs while the document still exists.
  CJobQueue::Instance().Clear();
}

// --- The other pictures of the main window ------------------------------------------------

TEST(ProgramPictures, ToolbarStripHasOneCellPerButton) {
  const ui::ToolbarTemplate* toolbar = ui::FindToolbarTemplate(150);
  ASSERT_NE(toolbar, nullptr);
  int buttons = 0;
  // Adds 1 for each entry with a nonzero id; entries with id 0 take no cell in the strip.
  for (const ui::ToolbarButtonTemplate& button : toolbar->buttons) buttons += button.id != 0;
  EXPECT_EQ(buttons, 32);
  const QImage strip = ui::LoadBitmapResource(150);
  ASSERT_FALSE(strip.isNull());
  EXPECT_EQ(strip.size(), QSize(buttons * toolbar->buttonWidth, toolbar->buttonHeight));
  // Every cell holds a picture of its own on a clear background.
  QSet<QByteArray> cells;
  for (int i = 0; i < buttons; ++i) {
    // Cell i starts at i * 16, so the last of the 32 covers x from 496 to 511.
    const QImage cell = strip.copy(i * 16, 0, 16, 15).convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(OpaquePixels(cell), 8) << i;
    // The byte array copies the pixels, since the cell itself ends with this pass. Equal pictures
    // fall together in the set, which would leave it smaller than the number of buttons.
    cells.insert(QByteArray(reinterpret_cast<const char*>(cell.constBits()),
                            static_cast<qsizetype>(cell.sizeInBytes())));
  }
  // No two buttons look alike.
  EXPECT_EQ(cells.size(), buttons);
}

// The pane pictures, the caption picture and the toolbar are clear where
// they are magenta: a loader that keys magenta and one that keeps the
// alpha channel both see the same picture.
TEST(ProgramPictures, MagentaPicturesAreClearWhereTheyAreMagenta) {
  for (int id :
       {int(CMainFrame::kFrameResource), int(CMainFrame::kPaneImages),
        int(CMainFrame::kCaptionBitmap), int(CMainFrame::kKalender), int(CMainFrame::kMeldungen),
        int(CMainFrame::kDokumentenansicht), int(CMainFrame::kVerzeichnisbaum),
        int(CMainFrame::kPreview), int(CMainFrame::kSuchfenster), int(CMainFrame::kOrdnerliste),
        int(CMainFrame::kIndex), int(CMainFrame::kVorlagen)}) {
    const QImage image = ui::LoadBitmapResource(id).convertToFormat(QImage::Format_ARGB32);
    // Converting a null image gives a null image again, so a failed load still shows here.
    ASSERT_FALSE(image.isNull()) << id;
    EXPECT_EQ(image.height(), id == CMainFrame::kFrameResource ? 15 : 16) << id;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        // The mask drops the alpha byte, so clear and opaque magenta both count. The comparison
        // that follows works in both directions: opaque magenta fails, and so does a clear pixel
        // of another colour.
        const bool magenta = (pixel & 0x00FFFFFFu) == 0x00FF00FFu;
        EXPECT_EQ(magenta, qAlpha(pixel) == 0) << id << " at " << x << "," << y;
        clear += magenta ? 1 : 0;
      }
    // A picture without any magenta or clear pixels would pass the loop above, so at least one is
    // required.
    EXPECT_GT(clear, 0) << id;
  }
  // The collection holds the nine pane pictures in the panes' order.
  const QImage collection = ui::LoadBitmapResource(CMainFrame::kPaneImages);
  ASSERT_EQ(collection.size(), QSize(9 * 16, 16));
  for (size_t i = 0; i < CMainFrame::Panes().size(); ++i) {
    const int pane = CMainFrame::Panes()[i].id;
    // Pane i is cut out at x = i * 16, the third one from 32 to 47. Both sides are brought to one
    // format because images of different formats do not compare equal.
    EXPECT_EQ(collection.copy(int(i) * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32),
              ui::LoadBitmapResource(pane).convertToFormat(QImage::Format_ARGB32))
        << pane;
  }
}

// The logo goes onto the dark green document area at (10, 60) and must
// end above the version line drawn at 280.
TEST(ProgramPictures, LogoFitsAboveTheVersionLine) {
  const QImage logo = ui::LoadBitmapResource(1402);
  ASSERT_FALSE(logo.isNull());
  // The bound is 264, so with its top at 60 the logo may be at most 203 pixels high.
  EXPECT_LT(60 + logo.height(), 280 - 16);
  EXPECT_LE(logo.width(), 600);
  // The corner pixel must have the colour 0, 32, 0, so that the logo's edge blends into the dark
  // green area; its alpha is masked out.
  EXPECT_EQ(logo.pixel(0, 0) & 0x00FFFFFFu, 0x00002000u);
}

}  // namespace
