// Moving marked entries into a folder on temporary folders: image pages
// renumbered with their companions, other documents with their numbered
// companions and version copies, sequel pages, folders with their
// directories; the questions and refusals; and the failures that must
// leave tree and disk in step (a taken name, a full disk on the way to
// another file system).
#include "mero/projects/folder_test_support.h"
#include "platform/mfc/exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test starts with two folders that exist both on disk and in the tree: "Quelle", which holds
// what gets marked, and "Ziel", which receives it. A move always runs through MoveMarkedHere of
// the receiving folder. The prompt answers Yes unless a test changes that, and it records
// questions and error texts, so a test can check what was said as well as where entry and file
// ended up.
class FolderMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Quelle")));
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Ziel")));
    source = f.AddFolder(QStringLiteral("Quelle"));
    target = f.AddFolder(QStringLiteral("Ziel"));
    target->SetDateibezeichnung(QStringLiteral("Scan"));
    // Names given in the target are "Scan" plus four digits. The counter holds the last number
    // given, not the next free one: starting from 11, the first number tried is 12.
    target->SetAnzahlStellen(4);
    target->SetNaechsteId(11);
    f.directory->AttachToDocument(&f.document);
    prompt.answer = PromptAnswer::Yes;
  }
  // Makes the file on disk and the entry for it, so that tree and disk agree before the move. The
  // tree holds the entry; the returned pointer lets a test see where it ends up. The file check is
  // an EXPECT because gtest allows ASSERT only in functions that return void.
  CDokumentendatei* AddDocument(COrdner* folder, const QString& file,
                                const QByteArray& bytes = "x") {
    EXPECT_TRUE(f.MakeFile(folder->GetPfad() + u'/' + file, bytes));
    auto* document = new CDokumentendatei;
    document->SetDateiname(file);
    document->SetBezeichnung(file);
    document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
    document->AttachToDocument(&f.document);
    return document;
  }
  // Sorted by name, so a result can be compared with a fixed list. Subdirectories are left out,
  // and a directory that does not exist gives an empty list too.
  QStringList Files(const QString& relative) const {
    return QDir(f.Path(relative)).entryList(QDir::Files, QDir::Name);
  }
  // Takes the vector by value so that a test can pass a braced list of entries.
  void Move(std::vector<CTreeEntry*> marked) { target->MoveMarkedHere(marked); }

  CFolderFixture f;
  RecordingPrompt prompt;
  // Both folders belong to the tree inside f; these are plain pointers into it.
  COrdner* source = nullptr;
  COrdner* target = nullptr;
};

TEST_F(FolderMoveTest, AnImagePageTakesTheNextFreeNumberWithItsCompanions) {
  CDokumentendatei* page = AddDocument(source, QStringLiteral("Bild0007.TIF"), "bild");
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/Bild0007.txt"), "text"));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/Bild0007.doc"), "doc"));
  // Occupies number 12. With the counter at 11 the move tries 12, finds it taken and gives 13,
  // which is also what the counter must hold afterwards.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Ziel/Scan0012.TIF"), "alt"));
  Move({page});
  EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("1 Dokumente hierher verschieben?")});
  EXPECT_EQ(FileNames(target->GetDokumentendatei()).first(), QStringLiteral("Scan0013.TIF"));
  EXPECT_EQ(page->GetParent(), target);
  EXPECT_EQ(target->GetNaechsteId(), 13);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Scan0013.TIF"))), "bild");
  // The companions share the base name of the page, so they must get the same new number;
  // otherwise text and image would no longer belong together.
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Scan0013.txt"))), "text");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Scan0013.doc"))), "doc");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Scan0012.TIF"))), "alt");
  // The page and its companions are moved, not copied: nothing may remain in the source directory.
  EXPECT_EQ(Files(QStringLiteral("Quelle")), QStringList());
  EXPECT_EQ(source->GetDokumentendatei()->GetSize(), 0);
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

TEST_F(FolderMoveTest, OtherDocumentsKeepTheirNameAndTakeTheirVersionCopies) {
  CDokumentendatei* letter = AddDocument(source, QStringLiteral("Brief.pdf"), "brief");
  // Version copies are the file name plus an underscore and digits. Four digits and three digits
  // both count; "_x" is no number, so that file must stay behind.
  for (const char* name : {"Brief.pdf_0001", "Brief.pdf_0002", "Brief.pdf_007", "Brief.pdf_x"})
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/") + QString::fromUtf8(name), name));
  // A sequel page of it keeps its own name.
  auto* sequel = new CDokumentendatei;
  sequel->SetDateiname(QStringLiteral("Brief2.pdf"));
  // The sequel page hangs below the letter and not in the folder's own list, so it is not marked
  // itself and its file can only come along through the letter.
  sequel->AddChild(letter->ListRef(CDokumentendatei::kFolgeseiten), letter, FALSE);
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/Brief2.pdf"), "zwei"));
  Move({letter});
  EXPECT_EQ(letter->GetDateiname(), QStringLiteral("Brief.pdf"));
  // In this order "Brief2.pdf" stands last because the dot sorts before the digit 2.
  EXPECT_EQ(Files(QStringLiteral("Ziel")),
            QStringList({QStringLiteral("Brief.pdf"), QStringLiteral("Brief.pdf_0001"),
                         QStringLiteral("Brief.pdf_0002"), QStringLiteral("Brief.pdf_007"),
                         QStringLiteral("Brief2.pdf")}));
  EXPECT_EQ(Files(QStringLiteral("Quelle")), QStringList{QStringLiteral("Brief.pdf_x")});
  // A document that keeps its name draws no number, so the counter stays at 11.
  EXPECT_EQ(target->GetNaechsteId(), 11);
}

TEST_F(FolderMoveTest, ATakenNameStopsTheMoveAndLeavesTheDocument) {
  CDokumentendatei* first = AddDocument(source, QStringLiteral("Plan.pdf"), "plan");
  CDokumentendatei* second = AddDocument(source, QStringLiteral("Brief.pdf"), "neu");
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Ziel/Brief.pdf"), "alt"));
  // Marked entries are handled in the order given, and a failure does not undo those already
  // finished: "Plan.pdf" is through before "Brief.pdf" meets the taken name.
  EXPECT_THROW(Move({first, second}), CUserException);
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_EQ(prompt.errors[0],
            QStringLiteral("Datei %1 existiert bereits. Verschiebevorgang abgebrochen.")
                .arg(f.Path(QStringLiteral("Ziel/Brief.pdf"))));
  // The first moved, the second stays with its file; nothing replaced.
  EXPECT_EQ(first->GetParent(), target);
  EXPECT_EQ(second->GetParent(), source);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Brief.pdf"))), "alt");
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Quelle/Brief.pdf"))), "neu");
}

TEST_F(FolderMoveTest, APartialMoveIsRolledBackSoThatTreeAndDiskAgree) {
  // The source folder lies on another file system: every move is a copy,
  // and the disk fills up at the companion text.
  struct stat shm {};
  struct stat here {};
  // Within one file system a move needs no writing of file contents, so the size limit below could
  // not make it fail. The test therefore needs two different devices.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(f.Root().toUtf8().constData(), &here) != 0 ||
      shm.st_dev == here.st_dev)
    GTEST_SKIP() << "no second file system";
  // The process number keeps test runs that go on at the same time out of each other's directory.
  const QString outside = QStringLiteral("/dev/shm/mero-move-%1").arg(::getpid());
  ASSERT_TRUE(QDir().mkpath(outside));
  // The link makes the outside directory appear as "Fern" below the document directory, so the
  // folder entry has an ordinary path while its files lie on the other device.
  ASSERT_TRUE(QFile::link(outside, f.Path(QStringLiteral("Fern"))));
  COrdner* far = f.AddFolder(QStringLiteral("Fern"));
  CDokumentendatei* page = AddDocument(far, QStringLiteral("Bild0001.tif"), "klein");
  // The 200000 bytes exceed the limit of 50000, while the page itself has 5 bytes and fits. The
  // companion is what fails, and moving the page back still works under the limit.
  const QByteArray big(200000, 't');
  ASSERT_TRUE(WriteFileBytes(outside + QStringLiteral("/Bild0001.txt"), big));
  {
    // Set only after the big file is written, and lifted at the end of the block, before the
    // checks.
    ScopedFileSizeLimit limit(50000);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_THROW(Move({page}), CUserException);
  }
  EXPECT_EQ(page->GetParent(), far);
  EXPECT_EQ(page->GetDateiname(), QStringLiteral("Bild0001.tif"));
  EXPECT_EQ(ReadFileBytes(outside + QStringLiteral("/Bild0001.tif")), "klein");
  EXPECT_EQ(ReadFileBytes(outside + QStringLiteral("/Bild0001.txt")), big);
  EXPECT_EQ(Files(QStringLiteral("Ziel")), QStringList());
  // The number drawn for the page is given back as well, so a failed move leaves no gap.
  EXPECT_EQ(target->GetNaechsteId(), 11);
  EXPECT_EQ(prompt.errors.size(), 1);
  // The fixture's temporary folder holds only the link, so the directory behind it has to be
  // removed here.
  QDir(outside).removeRecursively();
}

TEST_F(FolderMoveTest, QuestionsAndRefusalsComeBeforeAnythingMoves) {
  CDokumentendatei* page = AddDocument(source, QStringLiteral("Bild0001.tif"));
  COrdner* other = f.AddFolder(QStringLiteral("Andere"));
  // One folder among two pages is enough for the refusal. The prompt would still answer Yes here,
  // so the exception does not come from a declined question.
  EXPECT_THROW(Move({page, other, page}), CUserException);
  EXPECT_EQ(prompt.errors,
            QStringList{QStringLiteral(
                "Ordner und Dokumente bitte in zwei getrennten Schritten verschieben")});
  EXPECT_EQ(page->GetParent(), source);

  prompt.answer = PromptAnswer::No;
  EXPECT_THROW(Move({page}), CUserException);
  EXPECT_EQ(prompt.errors.last(), QStringLiteral("Vorgang abgebrochen"));
  EXPECT_EQ(page->GetParent(), source);
  COrdner* second = f.AddFolder(QStringLiteral("Zweite"));
  // The target is marked along with the two others. It cannot move into itself, so the question
  // names only "Andere" and "Zweite"; the answer is still No, which ends the move.
  EXPECT_THROW(Move({other, target, second}), CUserException);
  EXPECT_EQ(prompt.asked.last(),
            QStringLiteral("\nOrdner: Andere\nOrdner: Zweite hierher verschieben?"));
}

TEST_F(FolderMoveTest, AFolderMovesWithItsDirectoryUnlessItHoldsTheTarget) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/Brief.pdf"), "brief"));
  // "Brief.pdf" has no entry in the tree here; it arrives because the directory moves as a whole.
  Move({source});
  EXPECT_EQ(Names(target->GetOrdner()), QStringList{QStringLiteral("Quelle")});
  EXPECT_EQ(source->GetParent(), target);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Ziel/Quelle/Brief.pdf"))), "brief");
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Quelle"))));
  // The folder that holds the target is skipped without a word.
  std::vector<CTreeEntry*> marked = {target};
  // After the first move "Quelle" lies inside "Ziel". Taking "Ziel" into it would make a folder
  // its own descendant, so the entry has to stay where it is, with neither exception nor error
  // text.
  source->MoveMarkedHere(marked);
  EXPECT_EQ(target->GetParent(), f.directory);
  EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(FolderMoveTest, AFolderWhoseDirectoryNameIsTakenStaysWhereItIs) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Quelle/Brief.pdf"), "brief"));
  // Only the disk knows this "Ziel/Quelle", the tree has no entry for it, so the refusal must come
  // from looking at the disk.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Ziel/Quelle/anderes.pdf"), "anderes"));
  EXPECT_THROW(Move({source}), CUserException);
  EXPECT_EQ(source->GetParent(), f.directory);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Quelle/Brief.pdf"))), "brief");
  // The two directories of the same name must not be merged either.
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("Ziel/Quelle/Brief.pdf"))));
  EXPECT_EQ(prompt.errors.size(), 1);
}

}  // namespace
