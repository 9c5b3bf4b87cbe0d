// The disk mirror and the file intake of a document directory on
// temporary folders.
#include "mero/documents/document_icon.h"
#include "mero/framework/project_tree.h"
#include "mero/projects/file_move.h"
#include "mero/projects/folder_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTreeWidgetItem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Expanding a document directory: its sub-directories become folders
// (whole names), its files documents when the option asks, and a second
// expansion adds nothing.
TEST(DirectoryMirror, ExpandingADirectoryMirrorsItsFolder) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten.2023/alt.pdf")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/a.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("brief.doc")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("brief.TIF")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("notiz.doc")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("~lock.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("brief.txt")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("scan.PD")));
  CVerzeichnis* dir = f.directory;
  CountingTree tree;
  dir->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  EXPECT_TRUE(dir->GetLookupGeschickt());
  QStringList folders = Names(dir->GetOrdner());
  folders.sort();
  EXPECT_EQ(folders, QStringList({QStringLiteral("Akten"), QStringLiteral("Akten.2023")}));
  QStringList documents = FileNames(dir->GetDokumentendatei());
  documents.sort();
  EXPECT_EQ(documents, QStringList({QStringLiteral("brief.TIF"), QStringLiteral("notiz.doc")}));
  const QStringList first = DumpTree(dir);
  CountingTree second;
  dir->InsertChildrenIntoTree(&second, nullptr, FALSE);
  // The second expansion brings the folders' files (their first look took
  // their sub-directories), and nothing twice.
  COrdner* akten = nullptr;
  for (CObject* object : *dir->GetOrdner())
    if (static_cast<COrdner*>(object)->GetPfad() == QLatin1String("Akten"))
      akten = static_cast<COrdner*>(object);
  ASSERT_NE(akten, nullptr);
  EXPECT_EQ(FileNames(akten->GetDokumentendatei()), QStringList{QStringLiteral("a.tif")});
  const QStringList twice = DumpTree(dir);
  CountingTree third;
  dir->InsertChildrenIntoTree(&third, nullptr, FALSE);
  EXPECT_EQ(DumpTree(dir), twice);
  EXPECT_EQ(third.labels, second.labels);
  // Without the option the directory's own files are not taken.
  CFolderFixture g;
  g_Options.SetBeimOffnenNeueDokumenteSuchen(0);
  ASSERT_TRUE(g.MakeFile(QStringLiteral("a.tif")));
  ASSERT_TRUE(g.MakeDir(QStringLiteral("Ordner1")));
  CountingTree fourth;
  g.directory->InsertChildrenIntoTree(&fourth, nullptr, FALSE);
  EXPECT_EQ(Names(g.directory->GetOrdner()), QStringList{QStringLiteral("Ordner1")});
  EXPECT_EQ(g.directory->GetDokumentendatei(), nullptr);
}

// Each expansion of a directory looks at the disk anew: a file and a
// sub-directory made since the last one come, in the order of their names
// after what was there; the new documents take their files' days.
TEST(DirectoryMirror, AnExpansionShowsWhatCameSinceTheLastOne) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("b.tif")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Post")));
  CountingTree first;
  f.directory->InsertChildrenIntoTree(&first, nullptr, FALSE);
  EXPECT_EQ(first.labels, QStringList({QStringLiteral("Post"), QStringLiteral("b")}));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("a.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("C.pdf")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Archiv")));
  CountingTree second;
  f.directory->InsertChildrenIntoTree(&second, nullptr, FALSE);
  EXPECT_EQ(second.labels,
            QStringList({QStringLiteral("Post"), QStringLiteral("Archiv"), QStringLiteral("b"),
                         QStringLiteral("a"), QStringLiteral("C")}));
  for (CObject* object : *f.directory->GetDokumentendatei())
    EXPECT_NE(static_cast<CDokumentendatei*>(object)->GetScandatum(),
              CDokumentendatei::NoScanDate());
}

// The folders of a directory stand in the order of their names (without
// regard to case), however the file system hands them out, so that they
// keep their order from one opening to the next.
TEST(DirectoryMirror, FoldersStandInTheOrderOfTheirNames) {
  for (const char* name : {"mitte", "Zuletzt", "Akten", "ablage", "Bilder"}) {
    CFolderFixture f;
    // Made in another order each time.
    ASSERT_TRUE(f.MakeDir(QString::fromUtf8(name)));
    for (const char* other : {"Zuletzt", "mitte", "Bilder", "ablage", "Akten"})
      ASSERT_TRUE(f.MakeDir(QString::fromUtf8(other)));
    f.directory->ScanSubdirectories();
    EXPECT_EQ(Names(f.directory->GetOrdner()),
              (QStringList{"ablage", "Akten", "Bilder", "mitte", "Zuletzt"}))
        << name;
  }
}

// A project created and opened again finds its folders on disk with every
// entry of their folder files, and their sub-folders.
TEST(DirectoryMirror, SavedAndReopenedProjectFindsItsFoldersAgain) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Briefe/Brief.pdf")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/a.tif")));
  CountingTree tree;
  f.directory->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  f.directory->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  COrdner* akten = FolderAt(f.directory->GetOrdner(), 0);
  ASSERT_NE(akten, nullptr);
  akten->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  akten->SetMemo(QStringLiteral("Steuer"));
  akten->OnChanged(akten);
  COrdner* briefe = FolderAt(akten->GetOrdner(), 0);
  ASSERT_NE(briefe, nullptr);
  briefe->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  briefe->OnChanged(briefe);
  const QString project = f.temp.Q("projekt.qrf");
  ASSERT_TRUE(f.document.OnSaveDocument(project));
  f.document.OnCloseDocument();  // writes the pending folder files
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Ordner.inf"))));
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Briefe/Ordner.inf"))));

  CMero_Dokument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(project));
  auto* dir = static_cast<CVerzeichnis*>(reopened.GetProjekt()->GetVerzeichnis()->GetAt(0));
  ASSERT_EQ(Names(dir->GetOrdner()), QStringList{QStringLiteral("Akten")});
  COrdner* again = FolderAt(dir->GetOrdner(), 0);
  EXPECT_EQ(again->GetMemo(), QStringLiteral("Steuer"));
  EXPECT_EQ(FileNames(again->GetDokumentendatei()), QStringList{QStringLiteral("a.tif")});
  ASSERT_EQ(Names(again->GetOrdner()), QStringList{QStringLiteral("Briefe")});
  EXPECT_EQ(FileNames(FolderAt(again->GetOrdner(), 0)->GetDokumentendatei()),
            QStringList{QStringLiteral("Brief.pdf")});
  // Each entry belongs to the reopened project under a number of its own.
  EXPECT_EQ(again->GetDocument(), &reopened);
  ASSERT_NE(again->GetDataNote(), nullptr);
  CTreeEntry* found = nullptr;
  EXPECT_TRUE(reopened.LookupEntry(&reopened, again->GetDataNote()->GetId(), found));
  EXPECT_EQ(found, again);
  CJobQueue::Instance().Clear();
}

void Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The tree's row of the entry, expanded and shown so; null when the tree
// has no row of it.
QTreeWidgetItem* ExpandedItem(CProjectTree* tree, const CTreeEntry* entry) {
  QTreeWidgetItem* item = tree->FindItemByData(entry);
  if (item) {
    item->setExpanded(true);
    Pump();
  }
  return item;
}

QStringList ChildTexts(QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// The project tree as the user sees it: expanding the directory shows its
// folders (whole directory names) before its documents, expanding a folder
// shows its sub-folder and its files; collapsing and expanding again shows
// each entry once.
TEST(DirectoryMirror, TheProjectTreeShowsFoldersAndDocuments) {
  ui::EnsureGuiApplication();
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Briefe/Brief.pdf")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0001.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0002.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten.alt/Plan.pdf")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Deckblatt.tif")));
  f.directory->SetBezeichnung(QStringLiteral("Dokumente"));
  CProjectWindow window(&f.document);
  window.resize(700, 420);
  window.show();
  Pump();
  CProjectTree* tree = window.GetTreeView();
  tree->EnsureEntryItem(f.directory);
  QTreeWidgetItem* directoryItem = ExpandedItem(tree, f.directory);
  ASSERT_NE(directoryItem, nullptr);
  EXPECT_EQ(ChildTexts(directoryItem),
            QStringList({QStringLiteral("Akten"), QStringLiteral("Akten.alt"),
                         QStringLiteral("Deckblatt")}));
  COrdner* akten = FolderAt(f.directory->GetOrdner(), 0);
  ASSERT_NE(akten, nullptr);
  QTreeWidgetItem* aktenItem = ExpandedItem(tree, akten);
  ASSERT_NE(aktenItem, nullptr);
  const QStringList expected = {QStringLiteral("Briefe"), QStringLiteral("Bild0001"),
                                QStringLiteral("Bild0002")};
  QStringList shown = ChildTexts(aktenItem);
  EXPECT_EQ(shown.first(), QStringLiteral("Briefe"));
  shown.sort();
  QStringList sorted = expected;
  sorted.sort();
  EXPECT_EQ(shown, sorted);
  ui::test::GrabToPng(&window, QStringLiteral("project_tree_folders"));
  aktenItem->setExpanded(false);
  Pump();
  aktenItem->setExpanded(true);
  Pump();
  EXPECT_EQ(aktenItem->childCount(), 3);
  EXPECT_EQ(akten->GetDokumentendatei()->GetSize(), 2);
  directoryItem->setExpanded(false);
  Pump();
  directoryItem->setExpanded(true);
  Pump();
  EXPECT_EQ(directoryItem->childCount(), 3);
  EXPECT_EQ(f.directory->GetOrdner()->GetSize(), 2);
}

// The project tree labels and pictures a folder's documents when it shows
// their rows, as an item made at once would be: the label, the mark of a
// marked document, the picture of its file (a missing one among them);
// and a change told later reaches the row.
TEST(DirectoryMirror, TheTreeShowsEachDocumentAsItsEntrySays) {
  ui::EnsureGuiApplication();
  CFolderFixture f;
  const QList<QIcon> before = GetEntryImageList();
  QList<QIcon> images;
  for (int i = 0; i < 240; ++i) {
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromHsv(i % 360, 255, 128 + i % 2 * 100));
    images << QIcon(pixmap);
  }
  SetEntryImageList(images);
  SetDocumentIconImages({221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233});
  for (const char* name : {"Akten/a.tif", "Akten/b.pdf", "Akten/c.doc", "Akten/d.tif"})
    ASSERT_TRUE(f.MakeFile(QString::fromUtf8(name)));
  CProjectWindow window(&f.document);
  window.resize(500, 300);
  window.show();
  Pump();
  CProjectTree* tree = window.GetTreeView();
  tree->EnsureEntryItem(f.directory);
  QTreeWidgetItem* directoryItem = ExpandedItem(tree, f.directory);
  ASSERT_NE(directoryItem, nullptr);
  COrdner* akten = FolderAt(f.directory->GetOrdner(), 0);
  ASSERT_NE(akten, nullptr);
  QTreeWidgetItem* aktenItem = ExpandedItem(tree, akten);
  ASSERT_NE(aktenItem, nullptr);
  ASSERT_EQ(aktenItem->childCount(), 4);
  const auto expectAsEntry = [&](QTreeWidgetItem* item) {
    CTreeEntry* entry = CTreeViewEx::GetItemData(item);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(item->text(0), tree->ItemText(entry));
    EXPECT_EQ(item->icon(0).cacheKey(), images[entry->GetImageIndex()].cacheKey());
  };
  for (int i = 0; i < aktenItem->childCount(); ++i) expectAsEntry(aktenItem->child(i));
  EXPECT_EQ(aktenItem->child(0)->icon(0).cacheKey(),
            images[DocumentIconImage(DocumentIcon::kKlein, -1)].cacheKey());
  EXPECT_EQ(aktenItem->child(1)->icon(0).cacheKey(),
            images[DocumentIconImage(DocumentIcon::kPdf, -1)].cacheKey());

  // Collapsed, marked, its file gone: expanded again, the rows say so.
  aktenItem->setExpanded(false);
  Pump();
  auto* d = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(3));
  tree->ToggleMark(d);
  ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("Akten/d.tif"))));
  aktenItem->setExpanded(true);
  Pump();
  ASSERT_EQ(aktenItem->childCount(), 4);
  for (int i = 0; i < aktenItem->childCount(); ++i) expectAsEntry(aktenItem->child(i));
  EXPECT_EQ(aktenItem->child(3)->text(0), QStringLiteral("-> d"));
  EXPECT_EQ(aktenItem->child(3)->icon(0).cacheKey(),
            images[DocumentIconImage(DocumentIcon::kFehlt, -1)].cacheKey());
  auto* b = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(1));
  b->ChangeFields([&] { b->SetBezeichnung(QStringLiteral("Brief")); });
  EXPECT_EQ(aktenItem->child(1)->text(0), QStringLiteral("Brief"));
  tree->ClearMarks();
  SetEntryImageList(before);
}

// A folder on another file system than the test's temporary folder, or
// empty when the machine has none.
QString OtherFileSystemFolder(const QString& than) {
  struct stat here;
  struct stat there;
  if (::stat(than.toUtf8().constData(), &here) != 0) return QString();
  if (::stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev) return QString();
  const QString folder = QStringLiteral("/dev/shm/mero-move-%1").arg(getpid());
  QDir().mkpath(folder);
  return folder;
}

TEST(FileMove, WithinOneFileSystem) {
  ProjectsTestFolder temp;
  ASSERT_TRUE(WriteFileBytes(temp.Q("a.tif"), "seite"));
  QString error;
  EXPECT_TRUE(MoveFileChecked(temp.Q("a.tif"), temp.Q("b.tif"), &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(temp.Q("a.tif")));
  EXPECT_EQ(ReadFileBytes(temp.Q("b.tif")), QByteArray("seite"));
  // An existing target is never replaced; a missing source moves nothing.
  ASSERT_TRUE(WriteFileBytes(temp.Q("c.tif"), "andere"));
  EXPECT_FALSE(MoveFileChecked(temp.Q("c.tif"), temp.Q("b.tif"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("schon vorhanden")));
  EXPECT_EQ(ReadFileBytes(temp.Q("b.tif")), QByteArray("seite"));
  EXPECT_EQ(ReadFileBytes(temp.Q("c.tif")), QByteArray("andere"));
  EXPECT_FALSE(MoveFileChecked(temp.Q("fehlt.tif"), temp.Q("d.tif"), &error));
  EXPECT_FALSE(QFileInfo::exists(temp.Q("d.tif")));
}

// Across file systems: a complete copy, then the source goes; a copy that
// cannot be completed leaves the source and no stump at the target.
TEST(FileMove, AcrossFileSystems) {
  ProjectsTestFolder temp;
  const QString other = OtherFileSystemFolder(temp.Q());
  if (other.isEmpty()) GTEST_SKIP() << "no second file system";
  const QByteArray page(100000, 'p');
  ASSERT_TRUE(WriteFileBytes(temp.Q("a.tif"), page));
  EXPECT_TRUE(MoveFileChecked(temp.Q("a.tif"), other + QStringLiteral("/a.tif")));
  EXPECT_FALSE(QFileInfo::exists(temp.Q("a.tif")));
  EXPECT_EQ(ReadFileBytes(other + QStringLiteral("/a.tif")), page);
  ASSERT_TRUE(WriteFileBytes(temp.Q("b.tif"), page));
  QString error;
  {
    ScopedFileSizeLimit full(4096);
    EXPECT_FALSE(MoveFileChecked(temp.Q("b.tif"), other + QStringLiteral("/b.tif"), &error));
  }
  EXPECT_EQ(ReadFileBytes(temp.Q("b.tif")), page);
  EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/b.tif")));
  EXPECT_FALSE(error.isEmpty());
  QDir(other).removeRecursively();
}

// A file dropped on a directory moves into its folder under the next free
// name, with its recognised text, and becomes a document; the folder is
// made when missing, also with a dot in its name.
TEST(DirectoryMirror, TakesOverADroppedFile) {
  CFolderFixture f;
  ProjectsTestFolder source;
  f.directory->SetVerzeichnis(f.Path(QStringLiteral("Archiv.2024")));
  ASSERT_TRUE(WriteFileBytes(source.Q("scan.tif"), "bild"));
  ASSERT_TRUE(WriteFileBytes(source.Q("scan.TXT"), "text"));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Archiv.2024/Bild0001.tif")));
  CFileDropRequest drop;
  drop.SetFilePath(source.Q("scan.tif"));
  f.directory->HandleRequestUp(&drop);
  EXPECT_EQ(f.directory->GetNaechsteId(), 2);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Archiv.2024/Bild0002.tif"))), QByteArray("bild"));
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Archiv.2024/Bild0002.txt"))), QByteArray("text"));
  EXPECT_FALSE(QFileInfo::exists(source.Q("scan.tif")));
  EXPECT_FALSE(QFileInfo::exists(source.Q("scan.TXT")));
  EXPECT_EQ(FileNames(f.directory->GetDokumentendatei()),
            QStringList{QStringLiteral("Bild0002.tif")});
  EXPECT_EQ(Names(f.directory->GetDokumentendatei()), QStringList{QStringLiteral("Bild0002")});
  EXPECT_TRUE(f.reports.empty());
  // With two digits after 99 the number keeps all its digits; a folder
  // with a dot that is not there yet is made whole.
  CFolderFixture g;
  g.directory->SetVerzeichnis(g.Path(QStringLiteral("Neu.2025")));
  g.directory->SetAnzahlStellen(2);
  g.directory->SetNaechsteId(99);
  ASSERT_TRUE(WriteFileBytes(source.Q("x.pdf"), "pdf"));
  CFileDropRequest second;
  second.SetFilePath(source.Q("x.pdf"));
  g.directory->HandleRequestUp(&second);
  EXPECT_TRUE(QFileInfo::exists(g.Path(QStringLiteral("Neu.2025/Bild100.pdf"))));
}

// A file that cannot be moved whole stays where it is; no document, a
// message, and the directory keeps what it had.
TEST(DirectoryMirror, AFailedTakeOverLeavesTheFile) {
  CFolderFixture f;
  const QString other = OtherFileSystemFolder(f.temp.Q());
  if (other.isEmpty()) GTEST_SKIP() << "no second file system";
  const QByteArray page(100000, 'p');
  ASSERT_TRUE(WriteFileBytes(other + QStringLiteral("/gross.tif"), page));
  ASSERT_TRUE(f.MakeDir(QString()));
  CFileDropRequest drop;
  drop.SetFilePath(other + QStringLiteral("/gross.tif"));
  {
    ScopedFileSizeLimit full(4096);
    f.directory->HandleRequestUp(&drop);
  }
  EXPECT_EQ(ReadFileBytes(other + QStringLiteral("/gross.tif")), page);
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Bild0001.tif"))));
  EXPECT_EQ(f.directory->GetDokumentendatei(), nullptr);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Datei nicht übernommen"));
  EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("bleibt, wo sie ist")));
  QDir(other).removeRecursively();
}

}  // namespace
