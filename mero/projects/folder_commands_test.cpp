// The folder's and the directory's commands on temporary folders: new
// folders with their directories, new documents, the register, clipboard
// text as a document, the file manager, deleting; each with the failure
// that must leave tree and disk as they were.
#include "mero/framework/hint.h"
#include "mero/indexing/bundle.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/name_dialogs.h"
#include "mero/services/clipboard_text.h"
#include "platform/mfc/exception.h"
#include "platform/ui/application.h"
#include "platform/win/process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

// Each test starts with one folder "Akten" that exists both on disk and in the tree and is
// attached to the document. Dialog answers come from TypeName, while the prompt records errors and
// questions instead of showing them.
class FolderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
    folder = f.AddFolder(QStringLiteral("Akten"));
    folder->AttachToDocument(&f.document);
  }
  // The runner is set program-wide, so it is taken out here; otherwise a later test would get this
  // one's answer.
  void TearDown() override { SetNameInputRunner(nullptr); }
  // The name dialog answers with the text (or is cancelled).
  static void TypeName(const QString& text, bool ok = true) {
    // Text and answer are captured by value, because the dialog runs long after TypeName has
    // returned.
    SetNameInputRunner([text, ok](CNameInput& input, QWidget*) {
      if (!ok) return FALSE;
      input.SetText(text);
      return TRUE;
    });
  }
  // Lists sub-directories as well as files, so an empty result means that nothing at all was made
  // in the directory.
  QStringList Files(const QString& relative) const {
    return QDir(f.Path(relative))
        .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

  // Declared before the prompt and so destroyed after it: the prompt is in place for the whole
  // life of the tests' own steps.
  CFolderFixture f;
  RecordingPrompt prompt;
  // Points into the fixture's tree, which the test does not own separately; it must not be used
  // once the entry is deleted.
  COrdner* folder = nullptr;
};

// Two folders are made one after the other, because only the second shows that a new one goes in
// front of those already there.
TEST_F(FolderCommandsTest, NewFolderMakesItsDirectoryAndStandsFirst) {
  TypeName(QStringLiteral("Alte Akten"));
  EXPECT_TRUE(folder->OnCommand(COrdner::kCmdNewFolder, 0, &f.document));
  TypeName(QStringLiteral("Neue Akten"));
  EXPECT_TRUE(folder->OnCommand(COrdner::kCmdNewFolder, 0, &f.document));
  EXPECT_EQ(Names(folder->GetOrdner()),
            QStringList({QStringLiteral("Neue Akten"), QStringLiteral("Alte Akten")}));
  COrdner* added = FolderAt(folder->GetOrdner(), 0);
  // The display name keeps its blank, the directory name does not: "Neue Akten" becomes
  // "Neue_Akten".
  EXPECT_EQ(added->GetPfad(), QStringLiteral("Neue_Akten"));
  EXPECT_EQ(added->GetFlags(), CTreeEntry::kFlagChanged);
  EXPECT_TRUE(QFileInfo(f.Path(QStringLiteral("Akten/Neue_Akten"))).isDir());
  EXPECT_TRUE(f.document.IsModified());
  // Its folder file follows with the deferred write.
  f.RunJobs();
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Neue_Akten/Ordner.inf"))));
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(u'|').toStdString();
}

// Goes through the three ways out before anything is added: a cancelled dialog, a directory on
// disk, and an entry in the list.
TEST_F(FolderCommandsTest, NewFolderCancelledOrTakenChangesNothing) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Belege/Beleg.tif"), "beleg"));
  TypeName(QString(), false);
  folder->NewFolder();
  // Still null and not merely empty: cancelling returns before the list is created.
  EXPECT_EQ(folder->GetOrdner(), nullptr);

  // A directory of that name is there already: refused, the directory
  // and its file stay untouched.
  TypeName(QStringLiteral("Belege"));
  EXPECT_THROW(folder->NewFolder(), CUserException);
  EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("Das Verzeichnis existiert bereits.")});
  EXPECT_TRUE(Names(folder->GetOrdner()).isEmpty());
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Akten/Belege/Beleg.tif"))), "beleg");

  // A sub-folder entry of that name without its directory on disk: also
  // refused, so that two entries never share one directory.
  auto* entry = new COrdner;
  entry->SetPfad(QStringLiteral("Post"));
  // This entry has no directory "Post" on disk, so the refusal below can only come from the list
  // check. The typed "post" also shows that case is ignored there.
  entry->AddChild(folder->ListRef(COrdner::kOrdner), folder, FALSE);
  TypeName(QStringLiteral("post"));
  EXPECT_THROW(folder->NewFolder(), CUserException);
  EXPECT_EQ(Names(folder->GetOrdner()), QStringList{QStringLiteral("Post")});
}

// The path "Datei/Unter" is in neither list nor disk, so the name check lets it pass and the
// failure comes from making the directory. The new folder must then be dropped before it reaches
// the list.
TEST_F(FolderCommandsTest, NewFolderWhoseDirectoryCannotBeMadeIsNotAdded) {
  // The folder's "directory" is a file: nothing can be made below it.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Datei"), "inhalt"));
  COrdner* broken = f.AddFolder(QStringLiteral("Datei"));
  TypeName(QStringLiteral("Unter"));
  EXPECT_THROW(broken->NewFolder(), CUserException);
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("kann nicht angelegt werden")));
  EXPECT_EQ(broken->GetOrdner(), nullptr);
  EXPECT_EQ(ReadFileBytes(f.Path(QStringLiteral("Datei"))), "inhalt");
}

// The directory entry uses the same routine for new folders, reached through the general id for a
// new child plus the child's position.
TEST_F(FolderCommandsTest, DirectoryNewFolderAndNewDocumentStandFirst) {
  TypeName(QStringLiteral("Rechnungen"));
  EXPECT_TRUE(
      f.directory->OnCommand(ID_ENTRY_NEW_CHILD + CVerzeichnis::kChildOrdner, 0, &f.document));
  // "Akten" from the set-up is already in this list, so being first means standing in front of it.
  EXPECT_EQ(Names(f.directory->GetOrdner()).first(), QStringLiteral("Rechnungen"));
  EXPECT_TRUE(QFileInfo(f.Path(QStringLiteral("Rechnungen"))).isDir());
  TypeName(QStringLiteral("Akten"));
  EXPECT_THROW(
      f.directory->OnCommand(ID_ENTRY_NEW_CHILD + CVerzeichnis::kChildOrdner, 0, &f.document),
      CUserException);
  EXPECT_EQ(prompt.errors, QStringList{QStringLiteral("Das Verzeichnis existiert bereits.")});

  // Run twice, since new documents have no file name yet and must not be refused as duplicates of
  // each other.
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(f.directory->OnCommand(ID_ENTRY_NEW_CHILD + CVerzeichnis::kChildDokumentendatei, 0,
                                       &f.document));
  ASSERT_EQ(f.directory->GetDokumentendatei()->GetSize(), 2);
  EXPECT_EQ(static_cast<CTreeEntry*>(f.directory->GetDokumentendatei()->GetAt(0))->GetFlags(),
            CTreeEntry::kFlagChanged);
}

// The older document is put in directly, so its move to index 1 shows that the new one was
// inserted in front.
TEST_F(FolderCommandsTest, NewDocumentFileIsFirstAndMakesNoFile) {
  auto* old = new CDokumentendatei;
  old->SetDateiname(QStringLiteral("alt.pdf"));
  old->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  EXPECT_TRUE(folder->OnCommand(COrdner::kCmdNewDocument, 0, &f.document));
  ASSERT_EQ(folder->GetDokumentendatei()->GetSize(), 2);
  EXPECT_EQ(folder->GetDokumentendatei()->GetAt(1), old);
  // A new document is an entry only; the directory stays empty until there is a file for it.
  EXPECT_EQ(Files(QStringLiteral("Akten")), QStringList());
  // The bundle command makes a bundle, first in the folder's bundles.
  CEntryMenu* menu = folder->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  const auto& items = menu->GetItems();
  // Looked up by command id, so that this check does not depend on the item's text or place.
  const auto bundle = std::find_if(items.begin(), items.end(), [](const CEntryMenuItem& i) {
    return i.id == COrdner::kCmdNewBundle;
  });
  ASSERT_NE(bundle, items.end());
  EXPECT_TRUE(bundle->enabled);
  EXPECT_TRUE(folder->OnCommand(COrdner::kCmdNewBundle, 0, &f.document));
  ASSERT_NE(folder->GetMappe(), nullptr);
  ASSERT_EQ(folder->GetMappe()->GetSize(), 1);
  EXPECT_NE(dynamic_cast<CMappe*>(folder->GetMappe()->GetAt(0)), nullptr);
}

// A bundle made, and one removed, reach the folder file without any other
// change of the folder.
TEST_F(FolderCommandsTest, ANewAndARemovedBundleRewriteTheFolderFile) {
  // Runs what the set-up left waiting, so that a pending write seen below can only come from the
  // bundle.
  f.RunJobs();
  // Reads the folder file back into a separate folder object. It gets the same parent and
  // directory name, so it finds the same file, but it is not put into the parent's list and leaves
  // the tree alone.
  const auto bundlesRead = [this] {
    COrdner again;
    again.SetParent(f.directory);
    again.SetPfad(QStringLiteral("Akten"));
    EXPECT_TRUE(again.ReadFolderFile());
    return again.GetMappe() ? again.GetMappe()->GetSize() : 0;
  };
  ASSERT_TRUE(folder->OnCommand(COrdner::kCmdNewBundle, 0, &f.document));
  EXPECT_TRUE(folder->IsWritePending());
  f.RunJobs();
  EXPECT_EQ(bundlesRead(), 1);
  auto* bundle = static_cast<CPatternEntry*>(folder->GetMappe()->GetAt(0));
  // Removing the bundle must mark the folder for writing by itself; the count read back afterwards
  // falls from 1 to 0.
  ASSERT_TRUE(bundle->RemoveFromParent());
  EXPECT_TRUE(folder->IsWritePending());
  f.RunJobs();
  EXPECT_EQ(bundlesRead(), 0);
}

TEST_F(FolderCommandsTest, MenuOffersTheFolderCommandsInOrder) {
  QStringList texts;
  // Items with id 0 carry no command and are left out of the comparison.
  for (const CEntryMenuItem& item : folder->GetContextMenu()->GetItems())
    if (item.id) texts << item.text;
  EXPECT_EQ(texts,
            QStringList({QStringLiteral("&Kopieren"), QStringLiteral("&Löschen"),
                         QStringLiteral("&Einfügen"), QStringLiteral("Neue Mappe"),
                         QStringLiteral("neuer Ordner"), QStringLiteral("Neue Dokumentendatei"),
                         QStringLiteral("Neuer &Import aus Textdatei"),
                         QStringLiteral("&markierte Dokumente/Ordner hierher verschieben"),
                         QStringLiteral("&Ordner im Explorer öffnen"),
                         QStringLiteral("&Text aus Zwischenablage als Dokument einfügen"),
                         QStringLiteral("&Register anlegen")}));
  // The null state is allowed: the call then only tells whether the folder knows the command.
  for (UINT id : {COrdner::kCmdMoveMarked, COrdner::kCmdOpenInExplorer, COrdner::kCmdPasteText,
                  COrdner::kCmdRegister, COrdner::kCmdNewFolder, COrdner::kCmdPasteSubfolder,
                  COrdner::kCmdNewImport})
    EXPECT_TRUE(folder->OnUpdateCommandUI(id, nullptr)) << id;
  // An id that neither the folder nor its base class handles comes back as FALSE.
  EXPECT_FALSE(folder->OnCommand(13099, 0, &f.document));
}

// The existing folder has the directory "c", which counts as the letter C whatever its display
// name. So 25 letters are added, and with "Christoph" the list holds 26.
TEST_F(FolderCommandsTest, RegisterAddsTheMissingLettersOnce) {
  auto* c = new COrdner;
  c->SetBezeichner(QStringLiteral("Christoph"));
  c->SetPfad(QStringLiteral("c"));
  c->AddChild(folder->ListRef(COrdner::kOrdner), folder, FALSE);
  EXPECT_TRUE(folder->OnCommand(COrdner::kCmdRegister, 0, &f.document));
  QStringList names = Names(folder->GetOrdner());
  ASSERT_EQ(names.size(), 26);
  EXPECT_EQ(names.first(), QStringLiteral("Christoph"));
  // The letters are appended, unlike a folder made by NewFolder, so the older entry keeps its
  // place at the front.
  EXPECT_EQ(names[1], QStringLiteral("A"));
  EXPECT_EQ(names.last(), QStringLiteral("Z"));
  EXPECT_FALSE(names.contains(QStringLiteral("C")));
  // Run again: every letter has its folder.
  folder->CreateRegister();
  EXPECT_EQ(folder->GetOrdner()->GetSize(), 26);
}

TEST_F(FolderCommandsTest, OpenInExplorerHandsThePathToTheOpenerAsOneArgument) {
  // A folder name with blanks, quotes and a semicolon reaches the opener
  // as it is: one argument, no shell.
  const QString odd = QStringLiteral("Akten \"alt\"; rm -rf");
  ASSERT_TRUE(f.MakeDir(odd));
  COrdner* oddFolder = f.AddFolder(odd);
  // Stands in for the desktop's opener and records what it was started with, so no file manager
  // opens during the test.
  test_support::CRecordingOpener opener(f.temp);
  ASSERT_TRUE(opener.IsValid());
  SetShellOpenProgram(opener.Program());
  // The command is back before the opener has run: the test waits for the
  // opener's end.
  oddFolder->OnCommand(COrdner::kCmdOpenInExplorer, 0, &f.document);
  const std::string run = opener.WaitForRun();
  SetShellOpenProgram(std::string());
  // The record holds the number of arguments, then each on a line of its own. A name split at its
  // blanks would give a number above 1.
  EXPECT_EQ(QString::fromStdString(run), QStringLiteral("1\n") + f.Path(odd) + u'\n');
  EXPECT_TRUE(prompt.errors.isEmpty());

  // A folder without its directory tells so and starts nothing.
  COrdner* missing = f.AddFolder(QStringLiteral("Fehlt"));
  missing->OpenInExplorer();
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("nicht vorhanden")));
}

class FolderTextPasteTest : public FolderCommandsTest {
 protected:
  // The GUI application has to exist before the clipboard is used. The override replaces the base
  // set-up, which must therefore be called here for the folder to exist.
  void SetUp() override {
    ui::EnsureGuiApplication();
    FolderCommandsTest::SetUp();
  }
};

// The names must differ whether or not the second changes between the two pastes: by the stamp if
// it does, by the counter if it does not.
TEST_F(FolderTextPasteTest, TwoPastesInOneSecondKeepTheirOwnFiles) {
  // The line break and the umlaut are there because page and text file must treat them
  // differently.
  ASSERT_TRUE(SetClipboardText(QStringLiteral("a\r\nä")));
  folder->PasteTextAsDocument();
  ASSERT_TRUE(SetClipboardText(QStringLiteral("zweiter Text")));
  folder->PasteTextAsDocument();
  const QStringList names = FileNames(folder->GetDokumentendatei());
  ASSERT_EQ(names.size(), 2);
  EXPECT_NE(names[0], names[1]);
  EXPECT_TRUE(names[0].endsWith(QStringLiteral(".html")));
  for (const QString& name : names)
    EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/") + name)));
  // The older page (second in the list) holds the first text.
  const QString first = f.Path(QStringLiteral("Akten/") + names[1]);
  const QByteArray page = ReadFileBytes(first);
  EXPECT_TRUE(page.contains("a<BR>&auml;")) << page.toStdString();
  EXPECT_TRUE(page.startsWith("<!DOCTYPE html PUBLIC"));
  EXPECT_TRUE(page.endsWith("</html>"));
  QString text = first;
  text.replace(QStringLiteral(".html"), QStringLiteral(".txt"));
  // The text file keeps the line break and stores "ä" as the single byte E4 of the Windows code
  // page; in UTF-8 it would take two bytes.
  EXPECT_EQ(ReadFileBytes(text), QByteArray("a\r\n\xE4"));
  QString second = f.Path(QStringLiteral("Akten/") + names[0]);
  second.replace(QStringLiteral(".html"), QStringLiteral(".txt"));
  EXPECT_EQ(ReadFileBytes(second), "zweiter Text");
}

// With 4000 characters the page is already over the limit of 1000 bytes, so the first of the two
// writes fails and the text file is never begun.
TEST_F(FolderTextPasteTest, AFailedWriteAddsNoDocumentAndLeavesNoPage) {
  ASSERT_TRUE(SetClipboardText(QString(4000, u'x')));
  {
    // A full disk: the page cannot be written.
    ScopedFileSizeLimit limit(1000);
    // Without a working limit both files would be written and the checks below would mean nothing,
    // so the test stops here.
    ASSERT_TRUE(limit.IsSet());
    EXPECT_THROW(folder->PasteTextAsDocument(), CUserException);
  }
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(Files(QStringLiteral("Akten")), QStringList());
  // Exactly one message: the command ends at the first failed write.
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("kann nicht geschrieben werden")));
  // An empty clipboard does nothing.
  ASSERT_TRUE(SetClipboardText(QString()));
  folder->PasteTextAsDocument();
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
}

// Answers the question first with No, then with Yes, so that both ways are seen on the same entry.
TEST_F(FolderCommandsTest, DeleteAsksAndLeavesTheDirectory) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0001.tif")));
  prompt.answer = PromptAnswer::No;
  folder->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &f.document);
  EXPECT_EQ(Names(f.directory->GetOrdner()), QStringList{QStringLiteral("Akten")});
  prompt.answer = PromptAnswer::Yes;
  // The entry leaves the tree here, so from now on the test looks only at the parent's list and
  // the disk.
  folder->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &f.document);
  EXPECT_TRUE(Names(f.directory->GetOrdner()).isEmpty());
  EXPECT_EQ(prompt.asked.last(), QStringLiteral("Eintrag wirklich löschen?"));
  // Only the entry is deleted; the directory and the scan inside it stay on disk.
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Akten/Bild0001.tif"))));
}

}  // namespace
