// The disk mirror of folders on temporary folders: what is taken, what is
// skipped, the depth rules, repeated passes, names with dots, deleted
// sub-folders, the start-up check, the index sub-folder, parallel folders
// and the folder search.
#include "mero/documents/document_icon.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/pane_services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// A folder never scanned, whose directory holds two sub-directories and
// some files: the first scan takes the sub-folders (each read from its
// folder file) and no documents; the second takes the files of the folder
// and of both sub-folders. A third adds nothing.
TEST(FolderMirror, FirstScanTakesSubfoldersLaterScansTakeFiles) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Briefe")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Pläne")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0001.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Briefe/Brief.pdf")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Pläne/Plan.jpg")));
  // The sub-folder "Briefe" has a folder file with a name of its own.
  {
    COrdner* briefe = f.AddFolder(QStringLiteral("Akten"));
    COrdner* sub = AppendFolderForDirectory(briefe, briefe->ListRef(COrdner::kOrdner),
                                            QStringLiteral("Briefe"), true);
    sub->SetBezeichner(QStringLiteral("Post"));
    ASSERT_TRUE(sub->WriteFolderFile());
    briefe->RemoveFromParent();
  }
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->ScanDirectory(0);
  EXPECT_TRUE(folder->GetBereitsGetestet());
  QStringList subfolders = Names(folder->GetOrdner());
  subfolders.sort();
  EXPECT_EQ(subfolders, QStringList({QStringLiteral("Pläne"), QStringLiteral("Post")}));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList());
  for (CObject* object : *folder->GetOrdner())
    EXPECT_EQ(FileNames(static_cast<COrdner*>(object)->GetDokumentendatei()), QStringList());

  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0001.tif")});
  QStringList below;
  for (CObject* object : *folder->GetOrdner())
    below << FileNames(static_cast<COrdner*>(object)->GetDokumentendatei());
  below.sort();
  EXPECT_EQ(below, QStringList({QStringLiteral("Brief.pdf"), QStringLiteral("Plan.jpg")}));

  const QStringList before = DumpTree(folder);
  folder->ScanDirectory(0);
  folder->ScanDirectory(1);
  EXPECT_EQ(DumpTree(folder), before);
}

// What becomes a document: whole extensions of the option compared without
// regard to case; never "~" files, ".TXT" texts, the folder file, or a
// ".DOC" beside its image; a file without an extension is taken.
TEST(FolderMirror, TakesTheFilesOfTheExtensionList) {
  CFolderFixture f;
  g_Options.SetErweiterungen(QStringLiteral(".TIF .DOC\n*.pdf;htm"));
  const char* files[] = {"Bild0001.tif", "~temp.tif", "Bild0001.TXT", "Brief.doc",  "Brief.jpg",
                         "Notiz.doc",    "Akte.PD",   "Seite.H",      "Plan.PDF",   "index.html",
                         "start.htm",    "LIESMICH",  "Ordner.inf",   ".versteckt", "Daten.tiff"};
  for (const char* name : files) ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetBereitsGetestet(TRUE);
  folder->ScanDirectory(0);
  QStringList taken = FileNames(folder->GetDokumentendatei());
  taken.sort();
  // Each under the name the disk has.
  EXPECT_EQ(taken, QStringList({QStringLiteral("Bild0001.tif"), QStringLiteral("LIESMICH"),
                                QStringLiteral("Notiz.doc"), QStringLiteral("Plan.PDF"),
                                QStringLiteral("start.htm")}));
  // The title is the name without its extension.
  for (CObject* object : *folder->GetDokumentendatei()) {
    auto* document = static_cast<CDokumentendatei*>(object);
    EXPECT_TRUE(document->GetDateiname().startsWith(document->GetBezeichnung()));
    EXPECT_EQ(document->GetParent(), folder);
    EXPECT_EQ(document->GetOwnerArray(), folder->GetDokumentendatei());
    EXPECT_EQ(document->GetFlags(), CTreeEntry::kFlagChanged);
    ASSERT_NE(document->GetDataNote(), nullptr);
  }
}

// A file that has an entry is never added again, whatever the case of its
// name; with "neue Dokumente vorne einfügen" the new files of one scan
// stand first, in reverse order of discovery.
TEST(FolderMirror, KnownFilesStayAndNewOnesGoFirstWhenAsked) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/alt.tif")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  auto* old = new CDokumentendatei;
  old->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  old->SetDateiname(QStringLiteral("ALT.tif"));
  folder->SetBereitsGetestet(TRUE);
  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{QStringLiteral("ALT.tif")});

  g_Options.SetNeueDokumenteVorneEinfugen(1);
  std::vector<CDirectoryEntry> order;
  for (const char* name : {"a.tif", "b.tif", "c.tif"})
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
  ASSERT_TRUE(ListDirectory(f.Path(QStringLiteral("Akten")), order));
  QStringList expected;
  for (const CDirectoryEntry& entry : order)
    if (entry.name != QLatin1String("alt.tif")) expected.prepend(entry.name.toUpper());
  expected << QStringLiteral("ALT.TIF");
  folder->ScanDirectory(0);
  QStringList got = FileNames(folder->GetDokumentendatei());
  for (QString& name : got) name = name.toUpper();
  EXPECT_EQ(got, expected);
}

// A sub-directory with a dot is a folder of its whole name, and the folder
// mirrors that directory (not one without the last part of the name).
TEST(FolderMirror, ASubdirectoryWithADotKeepsItsWholeName) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Akten.alt/Brief.pdf")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/RECYCLER")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->ScanDirectory(0);
  ASSERT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Akten.alt")});
  COrdner* sub = FolderAt(folder->GetOrdner(), 0);
  EXPECT_EQ(sub->GetPfad(), QStringLiteral("Akten.alt"));
  EXPECT_EQ(sub->GetFolderPath(), f.Path(QStringLiteral("Akten/Akten.alt/")));
  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(sub->GetDokumentendatei()), QStringList{QStringLiteral("Brief.pdf")});
  // Its folder file goes into that directory too.
  sub->SetMemo(QStringLiteral("x"));
  ASSERT_TRUE(sub->WriteFolderFile());
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Akten.alt/Ordner.inf"))));
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Akten"))));
}

// A sub-folder deleted from the tree is not scanned afterwards (no lookup
// keeps it); its directory, still on disk, comes back as a new entry.
TEST(FolderMirror, ADeletedSubfolderIsNeverScannedAgain) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Briefe/Brief.pdf")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->ScanDirectory(0);
  COrdner* sub = FolderAt(folder->GetOrdner(), 0);
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(sub->RemoveFromParent());
  EXPECT_TRUE(folder->GetOrdner()->IsEmpty());
  folder->ScanDirectory(0);  // under the sanitizers a stale pointer would show here
  ASSERT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Briefe")});
  // Cleared and filled again, the same.
  folder->ClearFields();
  folder->SetPfad(QStringLiteral("Akten"));
  folder->ScanDirectory(0);
  EXPECT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Briefe")});
}

// Entries whose files or directories vanished stay; a directory that is not
// there yields nothing.
TEST(FolderMirror, VanishedFilesKeepTheirEntries) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/a.tif")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Unter")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->ScanDirectory(0);
  folder->ScanDirectory(0);
  ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("Akten/a.tif"))));
  ASSERT_TRUE(QDir(f.Path(QStringLiteral("Akten/Unter"))).removeRecursively());
  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{QStringLiteral("a.tif")});
  EXPECT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Unter")});
  COrdner* missing = f.AddFolder(QStringLiteral("Fehlt"));
  missing->ScanDirectory(0);
  missing->ScanDirectory(0);
  EXPECT_EQ(missing->GetOrdner(), nullptr);
  EXPECT_EQ(missing->GetDokumentendatei(), nullptr);
}

// Folders that keep their structure or use an index file are not scanned.
TEST(FolderMirror, StructureAndIndexFoldersAreNotScanned) {
  for (int which = 0; which < 2; ++which) {
    CFolderFixture f;
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Unter/a.tif")));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/b.tif")));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    if (which)
      folder->SetVerwendeIndexdatei(TRUE);
    else
      folder->SetStrukturSpeichern(TRUE);
    folder->ScanDirectory(0);
    folder->ScanDirectory(0);
    EXPECT_EQ(folder->GetOrdner(), nullptr);
    EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  }
}

// Expanding a folder in the tree: the tree asks whether it has children
// (the first look, sub-directories only), then the expansion scans for
// files; a second expansion shows the same entries once.
TEST(FolderMirror, ExpandingAFolderShowsItsDirectoryOnce) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Unter/x.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/a.tif")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  EXPECT_TRUE(folder->HasChildren());
  CountingTree tree;
  folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  EXPECT_EQ(tree.labels, QStringList({QStringLiteral("Unter"), QStringLiteral("a")}));
  CountingTree again;
  folder->InsertChildrenIntoTree(&again, nullptr, FALSE);
  EXPECT_EQ(again.labels, tree.labels);
  // Without the option the expansion takes no new files.
  g_Options.SetBeimOffnenNeueDokumenteSuchen(0);
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/b.tif")));
  CountingTree third;
  folder->InsertChildrenIntoTree(&third, nullptr, FALSE);
  EXPECT_EQ(third.labels, tree.labels);
  // An empty directory has nothing to show, and neither has a folder
  // without a directory name.
  COrdner* empty = f.AddFolder(QStringLiteral("Leer"));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Leer")));
  EXPECT_FALSE(empty->HasChildren());
  auto* nameless = new COrdner;
  nameless->AddChild(f.directory->ListRef(CVerzeichnis::kOrdner), f.directory, FALSE);
  EXPECT_FALSE(nameless->HasChildren());
}

// Of files whose names differ only in case one scan takes the first in
// name order, whether the names are ASCII or not; the folder's map of file
// names then knows every document, and no later scan or added file takes
// another of them.
TEST(FolderMirror, OneScanTakesOneOfTheFilesWhoseNamesDifferOnlyInCase) {
  CFolderFixture f;
  for (const char* name : {"b.tif", "B.TIF", "a.tif", "A.tif", "c.pdf"})
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetBereitsGetestet(TRUE);
  folder->ScanDirectory(0);
  const QStringList first = {QStringLiteral("A.tif"), QStringLiteral("B.TIF"),
                             QStringLiteral("c.pdf")};
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), first);
  QStringList keys = folder->GetFileNameMap().keys();
  keys.sort();
  EXPECT_EQ(keys, QStringList(
                      {QStringLiteral("A.TIF"), QStringLiteral("B.TIF"), QStringLiteral("C.PDF")}));
  folder->AddDocumentForFile(QStringLiteral("a.TIF"), QStringLiteral("a"));
  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), first);
  // Names of other characters beside them.
  ASSERT_TRUE(f.MakeFile(QString::fromUtf8("Akten/\xc3\xa4rger.tif")));
  ASSERT_TRUE(f.MakeFile(QString::fromUtf8("Akten/\xc3\x84RGER.TIF")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/d.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/D.tif")));
  folder->ScanDirectory(0);
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
            first + QStringList({QStringLiteral("D.tif"), QString::fromUtf8("\xc3\x84RGER.TIF")}));
  folder->ScanDirectory(0);
  EXPECT_EQ(folder->GetDokumentendatei()->GetSize(), 5);
}

// The expansion takes the new files in the order of their names (long
// names that differ only beyond their first sixteen characters too),
// leaves a ".doc" beside its image in any case of either, and dates each
// document made as its file is dated when asked by its path.
TEST(FolderMirror, AnExpansionOrdersAndDatesTheDocumentsItMakes) {
  CFolderFixture f;
  const char* files[] = {"Bericht_des_Jahres_2026_b.tif", "Brief.DOC", "Notiz.Doc",
                         "Bericht_des_Jahres_2026_A.tif", "Brief.TIF", "anlage.pdf"};
  for (const char* name : files) ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
  // Days apart, so that a date taken from another document's file shows
  // (where the file system keeps no creation time, which comes first).
  time_t when = std::time(nullptr) - 40 * 86400;
  for (const char* name : files) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(
        utimensat(AT_FDCWD, QFile::encodeName(f.Path(QStringLiteral("Akten/") + name)), times, 0),
        0);
    when += 3 * 86400;
  }
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  // The tree's question first (no sub-directory: nothing to show yet).
  folder->HasChildren();
  CountingTree tree;
  folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  EXPECT_EQ(
      FileNames(folder->GetDokumentendatei()),
      QStringList({QStringLiteral("anlage.pdf"), QStringLiteral("Bericht_des_Jahres_2026_A.tif"),
                   QStringLiteral("Bericht_des_Jahres_2026_b.tif"), QStringLiteral("Brief.TIF"),
                   QStringLiteral("Notiz.Doc")}));
  for (CObject* object : *folder->GetDokumentendatei()) {
    auto* document = static_cast<CDokumentendatei*>(object);
    const COleDateTime taken = document->GetScandatum();
    EXPECT_NE(taken, CDokumentendatei::NoScanDate()) << document->GetDateiname().toStdString();
    // Outside the expansion: by the file's path.
    document->TakeScanDateFromFile();
    EXPECT_EQ(taken, document->GetScandatum()) << document->GetDateiname().toStdString();
  }
}

// The tree's question for children reads the directory, and the expansion
// that follows takes that listing while the directory is unchanged: a file
// added or removed in between (or a change time set to the same second
// with other nanoseconds) is seen by the expansion.
TEST(FolderMirror, TheExpansionTakesTheQuestionsListingOfAnUnchangedDirectory) {
  struct Case {
    const char* what;
    const char* change;  // "+name": made, "-name": removed, "": none
    bool sameSecond;     // the change time set back to the second it had
    QStringList labels;
  };
  const Case cases[] = {
      {"unchanged", "", false, {"a", "b", "c"}},
      {"a file added", "+d.tif", false, {"a", "b", "c", "d"}},
      {"a file removed", "-b.tif", false, {"a", "c"}},
      {"a file added within the same second", "+e.tif", true, {"a", "b", "c", "e"}},
  };
  const time_t back = ::time(nullptr) - 3600;
  const auto setChangeTime = [](const QString& dir, long nanoseconds, time_t seconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(dir).constData(), times, 0) == 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFolderFixture f;
    CFolderListing::ForgetKeptNames();
    for (const char* name : {"a.tif", "b.tif", "c.tif"})
      ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + QLatin1String(name)));
    COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
    const QString dir = f.Path(QStringLiteral("Akten"));
    ASSERT_TRUE(setChangeTime(dir, 100, back));
    EXPECT_FALSE(folder->HasChildren());
    const QString name = QString::fromLatin1(c.change).mid(1);
    if (c.change[0] == '+') {
      ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
    } else if (c.change[0] == '-') {
      ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("Akten/") + name)));
    }
    if (c.sameSecond) {
      ASSERT_TRUE(setChangeTime(dir, 200, back));
    }
    CTreeExpansion expansion;
    CountingTree tree;
    folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    EXPECT_EQ(tree.labels, c.labels);
    const CFolderFacts* facts = CFolderFacts::ForChildrenOf(folder);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->GetListing().TookKeptNames(), c.change[0] == 0);
    CFolderListing::ForgetKeptNames();
  }
}

// The start-up check adds a sub-folder for each sub-directory that has
// none and counts the documents in the caption bar.
TEST(FolderMirror, StartupCheckAddsMissingSubfoldersAndCountsDocuments) {
  CFolderFixture f;
  struct Panes : IPaneServices {
    void ShowCaptionText(const QString& text) override { captions << text; }
    QStringList captions;
  } panes;
  f.document.SetPanes(&panes);
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Neu.1")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/RECYCLER")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  for (int i = 0; i < 2; ++i) {
    auto* document = new CDokumentendatei;
    document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  }
  CDirectoryStartupRequest request;
  request.SetValue(3);
  folder->CheckDirectory(&request);
  QStringList names = Names(folder->GetOrdner());
  names.sort();
  EXPECT_EQ(names, QStringList({QStringLiteral("Neu.1"), QStringLiteral("RECYCLER")}));
  EXPECT_EQ(request.GetValue(), 5);
  EXPECT_EQ(panes.captions.last(), QStringLiteral("Dokumente: 5"));
  folder->CheckDirectory(&request);
  EXPECT_EQ(folder->GetOrdner()->GetSize(), 2);
}

// "Verwende Indexdatei": the sub-folders give way to one folder of the
// text chosen, scanned and shown.
TEST(FolderMirror, IndexFolderShowsTheChosenSubfolder) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/4711/Vertrag.pdf")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  AppendFolderForDirectory(folder, folder->ListRef(COrdner::kOrdner), QStringLiteral("0815"), true);
  CFolderTextRequest request;
  request.SetText(QStringLiteral("4711"));
  folder->HandleRequest(&request);
  EXPECT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("0815")});  // flag clear
  folder->SetVerwendeIndexdatei(TRUE);
  folder->HandleRequest(&request);
  ASSERT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("4711")});
  EXPECT_EQ(g_pIndexSubfolderInProgress, nullptr);
  EXPECT_TRUE(FolderAt(folder->GetOrdner(), 0)->GetBereitsGetestet());
}

// A new parallel folder: the folder above the starting one numbers it
// after the highest leading number of its sub-folders.
TEST(FolderMirror, ParallelFolderGetsTheNextNumber) {
  CFolderFixture f;
  COrdner* parent = f.AddFolder(QStringLiteral("Akten"));
  for (const char* name : {"01 Verträge", "02 Briefe", "03 Rechnungen"})
    AppendFolderForDirectory(parent, parent->ListRef(COrdner::kOrdner), QString::fromUtf8(name),
                             true);
  COrdner* start = FolderAt(parent->GetOrdner(), 2);
  CParallelFolderRequest request;
  start->HandleRequestUp(&request);
  ASSERT_EQ(parent->GetOrdner()->GetSize(), 4);
  EXPECT_EQ(FolderAt(parent->GetOrdner(), 0)->GetBezeichner(), QStringLiteral("04"));
  EXPECT_EQ(request.GetStartDesignation(), QStringLiteral("03 Rechnungen"));
  // Among names without numbers the new one is "01"; a given name wins.
  COrdner* other = f.AddFolder(QStringLiteral("Andere"));
  COrdner* child = AppendFolderForDirectory(other, other->ListRef(COrdner::kOrdner),
                                            QStringLiteral("Briefe"), true);
  CParallelFolderRequest plain;
  child->HandleRequestUp(&plain);
  EXPECT_EQ(FolderAt(other->GetOrdner(), 0)->GetBezeichner(), QStringLiteral("01"));
  CParallelFolderRequest named;
  named.SetNewName(QStringLiteral("Sonstiges"));
  child->HandleRequestUp(&named);
  EXPECT_EQ(FolderAt(other->GetOrdner(), 0)->GetBezeichner(), QStringLiteral("Sonstiges"));
}

// The folder search lists folders whose chain of directory names holds the
// text, with the letter of their Ctrl shortcut.
TEST(FolderMirror, FolderSearchAddsRows) {
  CFolderFixture f;
  struct Panes : IPaneServices {
    void AddFolderListRow(const QString& first, const QString& second, CTreeEntry*) override {
      rows << first + u'|' + second;
    }
    QStringList rows;
  } panes;
  f.document.SetPanes(&panes);
  f.directory->SetBezeichnung(QStringLiteral("Dokumente"));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetSchnelltaste(1);
  AppendFolderForDirectory(folder, folder->ListRef(COrdner::kOrdner), QStringLiteral("Briefe"),
                           true);
  COrdner* hidden = AppendFolderForDirectory(folder, folder->ListRef(COrdner::kOrdner),
                                             QStringLiteral("Privat"), true);
  hidden->SetNichtBeiSuche(TRUE);
  CFolderSearchRequest search;
  search.SetText(QStringLiteral("akten"));
  f.directory->HandleRequest(&search);
  // The letter is the one of Ctrl+A for shortcut 1; the excluded folder
  // gives no row.
  EXPECT_EQ(panes.rows, QStringList({QStringLiteral("A|Dokumente, Akten"),
                                     QStringLiteral("|Dokumente, Akten, Briefe")}));
}

// The order of a listing: the names without regard to case, then as they
// are. The quick comparison of names of ASCII characters orders them as
// the general one does, and so does ListDirectory's sort, with and without
// a name of other characters among them.
TEST(FolderMirror, NamesStandInTheOrderWithoutRegardToCase) {
  const auto reference = [](const QString& a, const QString& b) {
    const int order = QString::compare(a, b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  };
  const QStringList ascii = {
      QStringLiteral("b"),
      QStringLiteral("B"),
      QStringLiteral("a"),
      QStringLiteral("A"),
      QStringLiteral("a_b"),
      QStringLiteral("aB"),
      QStringLiteral("Ab"),
      QStringLiteral("a["),
      QStringLiteral("a`"),
      QStringLiteral("A~"),
      QStringLiteral("a0"),
      QStringLiteral("Bild00002.tif"),
      QStringLiteral("bild00001.TIF"),
      QStringLiteral("Bild00001.tif"),
      QStringLiteral("abcdefghijklmnop"),
      QStringLiteral("abcdefghijklmnopQ"),
      QStringLiteral("ABCDEFGHIJKLMNOPq"),
      QStringLiteral("abcdefghijklmnopqrstu"),
      QStringLiteral("abcdefghijklmnopqrstU"),
      QStringLiteral("zebra1"),
      // The neighbours of the capitals and the small letters, in both
      // halves of the names' first sixteen bytes.
      QStringLiteral("a@"),
      QStringLiteral("aZ"),
      QStringLiteral("az"),
      QStringLiteral("a{"),
      QStringLiteral("abcdefgh@"),
      QStringLiteral("abcdefgh["),
      QStringLiteral("ABCDEFGHz"),
      QStringLiteral("abcdefghZ"),
      QStringLiteral("abcdefghijklmno@"),
      QStringLiteral("abcdefghijklmnoA"),
  };
  QStringList all = ascii;
  all << QStringLiteral("Äpfel") << QStringLiteral("apfel") << QStringLiteral("ß")
      << QStringLiteral("ss") << QStringLiteral("SS") << QStringLiteral("\u212A")
      << QStringLiteral("k") << QStringLiteral("Zebra");
  for (const QString& a : all)
    for (const QString& b : all)
      EXPECT_EQ(NameOrderLess(a, b), reference(a, b)) << a.toStdString() << " " << b.toStdString();

  CFolderFixture f;
  for (const QStringList* names : {&ascii, static_cast<const QStringList*>(&all)}) {
    const QString folder = names == &ascii ? QStringLiteral("ascii") : QStringLiteral("alle");
    for (const QString& name : *names) ASSERT_TRUE(f.MakeFile(folder + u'/' + name));
    std::vector<CDirectoryEntry> listed;
    ASSERT_TRUE(ListDirectory(f.Path(folder), listed));
    QStringList got;
    for (const CDirectoryEntry& entry : listed) got << entry.name;
    QStringList expected = *names;
    std::sort(expected.begin(), expected.end(), reference);
    EXPECT_EQ(got, expected) << folder.toStdString();
  }
}

// One scan makes the entries of new sub-directories and of new files one
// after the other in the order of their names, so their numbers follow
// that order as they always did; a file that has a document is not taken
// again, whatever the case or the characters of its name.
TEST(FolderMirror, OneScanMakesNewEntriesInTheOrderOfTheirNames) {
  CFolderFixture f;
  for (const char* name : {"Akten/c.tif", "Akten/a.tif", "Akten/Übersicht.tif", "Akten/ärger.TIF"})
    ASSERT_TRUE(f.MakeFile(QString::fromUtf8(name)));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/D")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/B")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetBereitsGetestet(TRUE);
  folder->ScanDirectory(0);
  std::vector<std::pair<int, QString>> made;
  for (CObArray* list : {folder->GetOrdner(), folder->GetDokumentendatei()}) {
    ASSERT_NE(list, nullptr);
    for (CObject* object : *list) {
      auto* entry = static_cast<CTreeEntry*>(object);
      ASSERT_NE(entry->GetDataNote(), nullptr);
      made.emplace_back(entry->GetDataNote()->GetId(), entry->GetDisplayName());
    }
  }
  std::sort(made.begin(), made.end());
  QStringList byNumber;
  for (const auto& [id, name] : made) byNumber << name;
  EXPECT_EQ(byNumber, QStringList({QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("c"),
                                   QStringLiteral("D"), QStringLiteral("ärger"),
                                   QStringLiteral("Übersicht")}));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
            QStringList({QStringLiteral("a.tif"), QStringLiteral("c.tif"),
                         QStringLiteral("ärger.TIF"), QStringLiteral("Übersicht.tif")}));
  // The same files under other cases are the documents' files already.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/A.TIF")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/ÜBERSICHT.tif")));
  folder->ScanDirectory(0);
  EXPECT_EQ(folder->GetDokumentendatei()->GetSize(), 4);
  EXPECT_EQ(folder->GetOrdner()->GetSize(), 2);
}

// A tree that asks for the labels and pictures of its rows after the
// expansion, as the project tree asks when it shows them.
class CLaterRows : public IEntryTree {
 public:
  Item InsertItem(const QString& text, int image, int, Item, CTreeEntry* entry) override {
    if (entry) rows.push_back({entry, text, image});
    return entry;
  }
  Item InsertEntryItem(Item, CTreeEntry* entry) override {
    rows.push_back({entry, QString(), -1});
    waiting.push_back(rows.size() - 1);
    return entry;
  }
  void Show() {
    for (size_t row : waiting) {
      rows[row].image = rows[row].entry->GetImageIndex();
      rows[row].label = rows[row].entry->GetDisplayName();
    }
    waiting.clear();
  }
  QStringList Labels() const {
    QStringList labels;
    for (const Row& row : rows) labels << row.label;
    return labels;
  }
  struct Row {
    CTreeEntry* entry;
    QString label;
    int image;
  };
  std::vector<Row> rows;
  std::vector<size_t> waiting;
};

// An expansion shows the folder as the disk has it then: files and
// sub-directories made since the last expansion come, a file that went
// keeps its document, whose picture says that its file is missing, and a
// file that came back shows as there again. Rows shown later are labelled
// and pictured as a tree that asks at once labels and pictures them.
TEST(FolderMirror, EachExpansionShowsTheDiskAsItIsThen) {
  CFolderFixture f;
  SetDocumentIconImages({201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213});
  const int missing = DocumentIconImage(DocumentIcon::kFehlt, -1);
  const int small = DocumentIconImage(DocumentIcon::kKlein, -1);
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/a.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/b.tif")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  const auto expand = [&] {
    folder->HasChildren();
    CLaterRows tree;
    folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    tree.Show();
    return tree;
  };
  CLaterRows first = expand();
  EXPECT_EQ(first.Labels(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  for (const CLaterRows::Row& row : first.rows) EXPECT_EQ(row.image, small);

  ASSERT_TRUE(QFile::remove(f.Path(QStringLiteral("Akten/b.tif"))));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/c.tif")));
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Neu")));
  CLaterRows second = expand();
  EXPECT_EQ(second.Labels(), QStringList({QStringLiteral("Neu"), QStringLiteral("a"),
                                          QStringLiteral("b"), QStringLiteral("c")}));
  ASSERT_EQ(second.rows.size(), 4u);
  EXPECT_EQ(second.rows[1].image, small);
  EXPECT_EQ(second.rows[2].image, missing);
  EXPECT_EQ(second.rows[3].image, small);
  // The default tree asks at once, inside the expansion: the same rows.
  struct Eager : IEntryTree {
    Item InsertItem(const QString& text, int image, int, Item, CTreeEntry* entry) override {
      if (entry) rows.push_back({entry, text, image});
      return entry;
    }
    std::vector<CLaterRows::Row> rows;
  } atOnce;
  folder->InsertChildrenIntoTree(&atOnce, nullptr, FALSE);
  ASSERT_EQ(atOnce.rows.size(), second.rows.size());
  for (size_t i = 0; i < atOnce.rows.size(); ++i) {
    EXPECT_EQ(atOnce.rows[i].entry, second.rows[i].entry);
    EXPECT_EQ(atOnce.rows[i].label, second.rows[i].label);
    EXPECT_EQ(atOnce.rows[i].image, second.rows[i].image);
  }
  // The file back: its picture follows the disk again.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/b.tif")));
  CLaterRows third = expand();
  ASSERT_EQ(third.rows.size(), 4u);
  EXPECT_EQ(third.rows[2].image, small);
  // The documents took their files' days as scan dates in the expansion
  // that made them.
  for (CObject* object : *folder->GetDokumentendatei())
    EXPECT_NE(static_cast<CDokumentendatei*>(object)->GetScandatum(),
              CDokumentendatei::NoScanDate());
}

}  // namespace
