// Copy, paste and drag and drop of folders, documents and directories
// through the framework's MIME data, on temporary folders: where an entry
// lands, its new identity, the directory a pasted or moved folder gets on
// disk (never one that another entry has), the failures that must leave
// tree and disk as they were, and the order by name.
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/requests.h"
#include "mero/projects/folder_test_support.h"
#include "platform/mfc/exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test starts with two folders, "Akten" and "Post", that exist both in the tree and on disk
// with one file each. Copies go to a clipboard in memory, and error messages are collected in
// prompt.errors, so a test can count them.
class FolderClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEntryClipboard(&clipboard);
    // The files have to be on disk before the scans below, which turn them into documents of the
    // folders.
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0001.tif"), "eins"));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Post/Brief.pdf"), "brief"));
    akten = f.AddFolder(QStringLiteral("Akten"));
    post = f.AddFolder(QStringLiteral("Post"));
    f.directory->AttachToDocument(&f.document);
    akten->ScanDirectory(0);
    akten->ScanDirectory(0);
    post->ScanDirectory(0);
    post->ScanDirectory(0);
    ASSERT_EQ(FileNames(akten->GetDokumentendatei()), QStringList{QStringLiteral("Bild0001.tif")});
  }
  // The clipboard is a member of the fixture, so the global pointer to it must be cleared before
  // the fixture is destroyed.
  void TearDown() override { SetEntryClipboard(nullptr); }
  std::unique_ptr<CEntryMimeData> DataOf(CTreeEntry* entry) { return entry->CreateDataSource(); }
  // An entry without a data note gives -1, so comparing two ids with EXPECT_NE fails when neither
  // entry has a note.
  static int IdOf(CTreeEntry* entry) {
    return entry->GetDataNote() ? entry->GetDataNote()->GetId() : -1;
  }

  // Members are destroyed in reverse order, so the project in f outlives the prompt and the
  // clipboard.
  CFolderFixture f;
  RecordingPrompt prompt;
  CMemoryClipboard clipboard;
  COrdner* akten = nullptr;
  COrdner* post = nullptr;
};

TEST_F(FolderClipboardTest, APastedFolderStandsBesideWithADirectoryOfItsOwn) {
  akten->Copy();
  // Pasting drops at index 0, and a folder dropped below index 1 is handed to the parent at the
  // position after the target: "Akten" has index 0, so the copy lands at 1, before "Post".
  akten->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &f.document);
  EXPECT_EQ(
      Names(f.directory->GetOrdner()),
      QStringList({QStringLiteral("Akten"), QStringLiteral("Akten"), QStringLiteral("Post")}));
  // The name "Akten" is taken by the sibling and on disk, and the search for a free name starts
  // its suffixes at 2, which gives "Akten_2".
  COrdner* copy = FolderAt(f.directory->GetOrdner(), 1);
  // Its own directory, with the files its documents name.
  EXPECT_EQ(copy->GetPfad(), QStringLiteral("Akten_2"));
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten_2/Bild0001.tif"))), "eins");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Bild0001.tif"))), "eins");
  // New identities below it.
  EXPECT_NE(IdOf(copy), IdOf(akten));
  ASSERT_NE(copy->GetDokumentendatei(), nullptr);
  EXPECT_NE(IdOf(static_cast<CTreeEntry*>(copy->GetDokumentendatei()->GetAt(0))),
            IdOf(static_cast<CTreeEntry*>(akten->GetDokumentendatei()->GetAt(0))));
  // Each writes its own folder file.
  f.RunJobs();
  EXPECT_NE(akten->GetFolderFilePath(), copy->GetFolderFilePath());
  EXPECT_TRUE(QFileInfo::exists(copy->GetFolderFilePath()));
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

TEST_F(FolderClipboardTest, UntergeordnetEinfuegenPutsTheCopyInsideFirst) {
  post->Copy();
  CEntryMenu* menu = akten->GetContextMenu();
  EXPECT_TRUE(menu->HasItem(COrdner::kCmdPasteSubfolder));
  // The parent of the copy is now "Akten" itself, so the free name is looked for inside that
  // directory and not beside the original "Post".
  akten->OnCommand(COrdner::kCmdPasteSubfolder, 0, &f.document);
  ASSERT_EQ(Names(akten->GetOrdner()), QStringList{QStringLiteral("Post")});
  // Inside "Akten" there was no "Post": the copy keeps its directory name.
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Post/Brief.pdf"))), "brief");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Post/Brief.pdf"))), "brief");
}

TEST_F(FolderClipboardTest, AFolderPastedIntoItselfCopiesItsFilesOnce) {
  // Written after SetUp scanned the folder. It still has to reach the copy, because the directory
  // on disk is copied and not just the files of the listed documents.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Unter/tief.pdf"), "tief"));
  akten->Copy();
  akten->OnCommand(COrdner::kCmdPasteSubfolder, 0, &f.document);
  ASSERT_EQ(Names(akten->GetOrdner()).first(), QStringLiteral("Akten"));
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Akten/Bild0001.tif"))), "eins");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Akten/Unter/tief.pdf"))), "tief");
  // The target lies inside the source here. This third level would appear if the copy walked into
  // the directory it is just filling.
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Akten/Akten"))));
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

TEST_F(FolderClipboardTest, APastedFolderKeepsLinksAsLinksAndNamesWhatItLeftOut) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Draussen/geheim.pdf"), "geheim"));
  ASSERT_EQ(::symlink(f.Path(QStringLiteral("Draussen/geheim.pdf")).toUtf8().constData(),
                      f.Path(QStringLiteral("Akten/fremd.pdf")).toUtf8().constData()),
            0);
  // A relative link is resolved from the directory that holds it. "Akten_2" lies beside "Akten",
  // so "../Post" leads to the same folder from the copy.
  ASSERT_EQ(::symlink("../Post", f.Path(QStringLiteral("Akten/Postlink")).toUtf8().constData()), 0);
  const QString pipe = f.Path(QStringLiteral("Akten/rohr"));
  // Opening a pipe for reading normally waits for a writer, so a copy that treated it like a file
  // could hang here.
  ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
  akten->Copy();
  akten->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &f.document);
  const QFileInfo file(f.Path(QStringLiteral("Akten_2/fremd.pdf")));
  EXPECT_TRUE(file.isSymLink()) << "the content from outside is not copied";
  EXPECT_EQ(file.symLinkTarget(), f.Path(QStringLiteral("Draussen/geheim.pdf")));
  const QFileInfo folder(f.Path(QStringLiteral("Akten_2/Postlink")));
  EXPECT_TRUE(folder.isSymLink()) << "a link to a folder is not dropped";
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten_2/Bild0001.tif"))), "eins");
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Akten_2/rohr"))));
  // Leaving something out is reported but does not refuse the paste: the copy stands, with one
  // message that names the pipe.
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].startsWith(QStringLiteral("Nicht übernommen")));
  EXPECT_TRUE(prompt.errors[0].contains(pipe)) << prompt.errors[0].toStdString();
}

TEST_F(FolderClipboardTest, APasteThatCannotCopyTheFilesAddsNothingAndLeavesNoCopy) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/gross.pdf"), QByteArray(200000, 'g')));
  akten->Copy();
  {
    // The limit lies between the two files: the 4 bytes of Bild0001.tif fit under 50000, the
    // 200000 bytes of gross.pdf do not. The copy therefore fails in the middle of its work, and
    // the block lifts the limit before the results are checked.
    ScopedFileSizeLimit limit(50000);
    ASSERT_TRUE(limit.IsSet());
    akten->Paste();
  }
  EXPECT_EQ(Names(f.directory->GetOrdner()),
            QStringList({QStringLiteral("Akten"), QStringLiteral("Post")}));
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Akten_2"))));
  // Refused once, not tried again inside the folder.
  EXPECT_EQ(prompt.errors.size(), 1);
  // Refuse marks the outermost insertion scope of the same data. COrdner::Drop sees the mark after
  // the parent's drop has failed and returns, instead of going on to insert the folder into
  // itself.
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Akten"))));
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/gross.pdf"))).size(), 200000);
}

TEST_F(FolderClipboardTest, DocumentsLandInsideAndKeepTheirFileName) {
  auto* document = static_cast<CDokumentendatei*>(post->GetDokumentendatei()->GetAt(0));
  document->Copy();
  // Data without a folder format is not passed to the parent, so index 0 puts the document at the
  // front of this folder's own list.
  akten->Paste();
  EXPECT_EQ(FileNames(akten->GetDokumentendatei()),
            QStringList({QStringLiteral("Brief.pdf"), QStringLiteral("Bild0001.tif")}));
  EXPECT_NE(IdOf(static_cast<CTreeEntry*>(akten->GetDokumentendatei()->GetAt(0))), IdOf(document));
}

TEST_F(FolderClipboardTest, ADocumentOfThisProjectIsDraggedOnlyWithinItsFolder) {
  auto* document = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(0));
  const std::unique_ptr<CEntryMimeData> data = DataOf(document);
  // The id in the data is looked up in the target's project. The entry found there has "Akten" as
  // its parent, so only "Akten" may take it; for "Post" the parent differs and the answer is no.
  EXPECT_TRUE(akten->CreateFromDataObject(*data, 0));
  EXPECT_FALSE(post->CreateFromDataObject(*data, 0));
  EXPECT_FALSE(f.directory->CreateFromDataObject(*data, 0));
  // From another project, whose id is not taken here: offered.
  CMero_Dokument other;
  ASSERT_TRUE(other.OnNewDocument());
  auto* foreign = new CDokumentendatei;
  foreign->SetDateiname(QStringLiteral("fremd.pdf"));
  auto* otherDirectory = static_cast<CVerzeichnis*>(other.GetProjekt()->GetVerzeichnis()->GetAt(0));
  foreign->AddChild(otherDirectory->ListRef(CVerzeichnis::kDokumentendatei), otherDirectory, FALSE);
  foreign->AttachToDocument(&other);
  // An id that no entry of the fixture's project has: the lookup finds nothing, and the document
  // counts as foreign.
  foreign->GetDataNote()->SetId(987654);
  EXPECT_TRUE(post->CreateFromDataObject(*DataOf(foreign), 0));
}

// A second project on a folder of its own, with a folder "Ziel".
class OtherProject {
 public:
  OtherProject() {
    document.OnNewDocument();
    directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
    directory->SetVerzeichnis(Q());
    QDir().mkpath(Q("Ziel"));
    target = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                      QStringLiteral("Ziel"), true);
    directory->AttachToDocument(&document);
  }
  // The pending jobs have to run while the document and its folder still exist; the members are
  // destroyed only after this body.
  ~OtherProject() { CJobQueue::Instance().Flush(); }
  // Without a name this is the project's root folder itself.
  QString Q(const char* name = nullptr) const {
    return QString::fromStdString(name ? root.File(name) : root.Path());
  }
  // Declared before the document so that it is destroyed after it.
  test_support::CTempFolder root{"mero-other"};
  CMero_Dokument document;
  CVerzeichnis* directory = nullptr;
  COrdner* target = nullptr;
};

TEST_F(FolderClipboardTest, AFolderMovedByDropTakesItsDirectoryAlong) {
  OtherProject other;
  // Read before the move, because the document leaves this project together with its folder.
  const int documentId = IdOf(static_cast<CTreeEntry*>(post->GetDokumentendatei()->GetAt(0)));
  const std::unique_ptr<CEntryMimeData> data = DataOf(post);
  // Dropped on the folder "Ziel" of the other project: beside it, and its
  // directory moves into the other project's folder.
  ASSERT_TRUE(MoveEntryByDrop(post, other.target, *data, &other.document));
  EXPECT_EQ(Names(f.directory->GetOrdner()), QStringList{QStringLiteral("Akten")});
  EXPECT_EQ(Names(other.directory->GetOrdner()),
            QStringList({QStringLiteral("Ziel"), QStringLiteral("Post")}));
  EXPECT_EQ(ReadFileBytes(other.Q("Post/Brief.pdf")), "brief");
  // The directory is renamed into the other project and not copied, so nothing stays behind at the
  // old place.
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Post"))));
  // A move keeps the numbers of the moved subtree.
  COrdner* moved = FolderAt(other.directory->GetOrdner(), 1);
  EXPECT_EQ(IdOf(static_cast<CTreeEntry*>(moved->GetDokumentendatei()->GetAt(0))), documentId);
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

TEST_F(FolderClipboardTest, AMoveWhoseDirectoryCannotGoAnswersFalseAndKeepsTheSource) {
  OtherProject other;
  // The other project has a directory "Post" already.
  ASSERT_TRUE(QDir().mkpath(other.Q("Post")));
  // This file makes a merge visible: Brief.pdf must not turn up beside it.
  ASSERT_TRUE(WriteFileBytes(other.Q("Post/anderes.pdf"), "anderes"));
  const int id = IdOf(post);
  const std::unique_ptr<CEntryMimeData> data = DataOf(post);
  // A pasted copy would avoid the taken name with "Post_2", but a moved folder keeps its directory
  // name. The existing target is therefore refused before anything is renamed.
  EXPECT_FALSE(MoveEntryByDrop(post, other.target, *data, &other.document));
  // The source folder, its id and its files are where they were; nothing
  // was merged on disk and the other project is unchanged.
  EXPECT_EQ(Names(f.directory->GetOrdner()),
            QStringList({QStringLiteral("Akten"), QStringLiteral("Post")}));
  EXPECT_EQ(IdOf(post), id);
  EXPECT_EQ(f.document.FindEntryById(id), post);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Post/Brief.pdf"))), "brief");
  EXPECT_EQ(Names(other.directory->GetOrdner()), QStringList{QStringLiteral("Ziel")});
  EXPECT_FALSE(QFileInfo::exists(other.Q("Post/Brief.pdf")));
  EXPECT_EQ(prompt.errors.size(), 1);
}

TEST_F(FolderClipboardTest, APasteIntoAnotherProjectCopiesTheFiles) {
  OtherProject other;
  akten->Copy();
  // The source directory travels in the clipboard data, so the files can be found from another
  // project. "Akten" is free there, and the copy gets no suffix.
  other.target->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &other.document);
  EXPECT_EQ(Names(other.directory->GetOrdner()),
            QStringList({QStringLiteral("Ziel"), QStringLiteral("Akten")}));
  EXPECT_EQ(ReadFileBytes(other.Q("Akten/Bild0001.tif")), "eins");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Bild0001.tif"))), "eins");
}

TEST_F(FolderClipboardTest, ADirectoryDroppedOnADirectoryLandsAfterIt) {
  CProjekt* project = f.document.GetProjekt();
  const std::unique_ptr<CEntryMimeData> data = DataOf(f.directory);
  // CanDrop also carries out the drop: the list has its second directory right after this call.
  EXPECT_TRUE(f.directory->CanDrop(*data, DROPEFFECT_COPY, &f.document));
  ASSERT_EQ(project->GetVerzeichnis()->GetSize(), 2);
  EXPECT_EQ(project->GetVerzeichnis()->GetAt(0), f.directory);
  // The copy carries the bundles and documents, not the folders.
  auto* copy = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(1));
  // The original has two folders at this point; in the copy the list itself is null, not merely
  // empty.
  EXPECT_EQ(copy->GetOrdner(), nullptr);
}

TEST_F(FolderClipboardTest, SortedFoldersFollowTheUpperCasedNamesAsCodePageBytes) {
  COrdner* parent = f.AddFolder(QStringLiteral("Sortiert"));
  // The sort keys are "B", "A", 0xC4, "B2" and "A". "B" comes before "B2" because a key that is
  // the beginning of another sorts first.
  for (const char* name : {"b", "A", "ä", "B2", "a"}) {
    auto* child = new COrdner;
    child->SetBezeichner(QString::fromUtf8(name));
    child->SetPfad(QString::fromUtf8(name));
    child->AddChild(parent->ListRef(COrdner::kOrdner), parent, FALSE);
  }
  parent->SetAlphabetischSortieren(TRUE);
  CountingTree tree;
  // Filling the tree is what triggers the sorting when the flag is set; until then the children
  // stand in the order they were added.
  parent->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  // Ä (0xC4) after B; equal keys keep their order (A before a).
  EXPECT_EQ(Names(parent->GetOrdner()),
            QStringList({QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"),
                         QStringLiteral("B2"), QStringLiteral("ä")}));
  // The labels match only when the list is sorted before its entries are put into the tree.
  EXPECT_EQ(tree.labels, Names(parent->GetOrdner()));
}

}  // namespace
