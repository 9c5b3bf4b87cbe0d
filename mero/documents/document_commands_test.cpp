// The document commands on a temporary folder: version copies, delete with
// and without the file (sequel pages moving up, the released number, a
// file that cannot be deleted), the file replaced from the drive tree (a
// taken backup name, no free backup name, a copy that fails), sequel pages
// placed and released, the template's name, the rescan target, the mail
// attachment (JPG, one-page TIFF as PDF, several pages, no library, a
// failed send), and the menu.
#include "mero/documents/document_commands_test_support.h"
#include "mero/documents/document_icon.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/dokumentendatei_dialog.h"
#include "mero/framework/entry_menu.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/options.h"
#include "platform/mfc/exception.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// A bilevel, uncompressed TIFF of that many 16 x 16 pages (200 dpi),
// written field by field so that the tests need no image tools.
QByteArray TinyTiff(int pages) {
  // The length is given because the fourth byte is zero and would end a plain C string. II
  // announces little-endian numbers, which is why the helpers below write the low byte first.
  QByteArray out("II*\0", 4);
  auto u16 = [&](uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  };
  // Offset of the first page directory, right behind the 8 bytes of the header.
  u32(8);
  constexpr int kTags = 11;
  // A directory is a 2-byte count, 11 entries of 12 bytes and the 4-byte offset of the next one:
  // 138 bytes. kTags must equal the number of tag calls below, or every offset derived from it is
  // wrong.
  constexpr uint32_t kIfdSize = 2 + kTags * 12 + 4;
  constexpr uint32_t kData = 2 * 16 + 16;  // 32 bytes of rows, two rationals
  for (int p = 0; p < pages; ++p) {
    const uint32_t ifd = uint32_t(out.size());
    // The first page has its directory at 8 and its data at 8 + 138 = 146; a second page would
    // start at 146 + 48 = 194. An offset of 0 marks the last page.
    const uint32_t data = ifd + kIfdSize;
    const uint32_t next = p + 1 < pages ? data + kData : 0;
    u16(kTags);
    // Writes one 12-byte entry with a count of 1. A 16-bit value (type 3) fills the first half of
    // the value field and is padded with zeros; the other types use all four bytes.
    auto tag = [&](uint16_t id, uint16_t type, uint32_t value) {
      u16(id);
      u16(type);
      u32(1);
      if (type == 3) {
        u16(uint16_t(value));
        u16(0);
      } else {
        u32(value);
      }
    };
    // TIFF wants the entries of a directory in ascending order of their tag numbers, so a new one
    // has to go in at its place.
    tag(256, 3, 16);         // width
    tag(257, 3, 16);         // height
    tag(258, 3, 1);          // bits per sample
    tag(259, 3, 1);          // no compression
    tag(262, 3, 0);          // white is zero
    tag(273, 4, data);       // strip offset
    tag(278, 3, 16);         // rows per strip
    tag(279, 4, 32);         // strip bytes
    // A rational takes 8 bytes and does not fit into the entry, so the value is its offset. The
    // two stand behind the 32 bytes of rows, on the first page at 178 and 186.
    tag(282, 5, data + 32);  // x resolution
    tag(283, 5, data + 40);  // y resolution
    tag(296, 3, 2);          // inch
    u32(next);
    // Each row of 16 pixels is two bytes. Every second row begins with 0x81, which sets its first
    // and eighth pixel; as white is zero, these are black and the rest of the page is white.
    for (int i = 0; i < 32; ++i) out.append(char(i % 4 == 0 ? 0x81 : 0x00));
    // The two resolutions as numerator and denominator, 200/1 each, in the order that the offsets
    // above expect.
    u32(200);
    u32(1);
    u32(200);
    u32(1);
  }
  return out;
}

class DocumentCommandsTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so folder, tree and the recorded calls
  // start afresh every time.
  CDocumentFixture f;
};

// --- Versions ------------------------------------------------------------------------

TEST_F(DocumentCommandsTest, NewVersionCopiesToTheFirstFreeNumberAndOpensTheFileItself) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF"), "seite"));
  // Number 1 is taken, so the copy has to move on to 2 and leave this file's content alone.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF_0001"), "alt"));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Bild0007.TIF"));

  EXPECT_EQ(doc->NewVersion(), f.Path(QStringLiteral("Bild0007.TIF_0002")));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0007.TIF_0002"))), QByteArray("seite"));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0007.TIF_0001"))), QByteArray("alt"));
  EXPECT_EQ(doc->GetDateiname(), QStringLiteral("Bild0007.TIF"));
  // The path without a number shows that the original is reopened, after the shown document was
  // released once.
  EXPECT_EQ(f.services.opened, QStringList{f.Path(QStringLiteral("Bild0007.TIF"))});
  EXPECT_EQ(f.services.released, 1);
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

TEST_F(DocumentCommandsTest, AVersionCopyThatFailsLeavesNoFileAndIsReported) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Plan.TIF"), QByteArray(64 * 1024, 'p')));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Plan.TIF"));
  {
    // The source has 65536 bytes and the limit is 4096, so the copy starts and then breaks off.
    // The inner block ends the limit before the results are checked.
    test_support::TFileSizeLimit full(4096);  // the disk fills up during the copy
    ASSERT_TRUE(full.IsSet());
    EXPECT_TRUE(doc->NewVersion().isEmpty());
  }
  // Plan.TIF alone in the folder means that the part already written was removed again.
  EXPECT_EQ(QDir(f.Root()).entryList(QDir::Files), QStringList{QStringLiteral("Plan.TIF")});
  EXPECT_EQ(f.prompt.errors.size(), 1);
  // A failed copy returns before the document is reopened.
  EXPECT_TRUE(f.services.opened.isEmpty());
}

// --- Delete ------------------------------------------------------------------------------

TEST_F(DocumentCommandsTest, DeleteWithFileMovesTheSequelPagesUpAndReleasesTheNumber) {
  // A0002.TXT shares its base name with the deleted page and shows that only the exact file goes.
  for (const char* name : {"A0001.TIF", "A0002.TIF", "A0002.TXT", "A0003.TIF", "A0004.TIF"})
    ASSERT_TRUE(f.MakeFile(QString::fromUtf8(name)));
  f.AddDocument(QStringLiteral("A0001.TIF"));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("A0002.TIF"));
  f.AddDocument(QStringLiteral("A0003.TIF"), doc);
  f.AddDocument(QStringLiteral("A0004.TIF"), doc);
  f.prompt.answer = PromptAnswer::Yes;

  EXPECT_TRUE(doc->DeleteWithFile());
  EXPECT_EQ(f.prompt.asked, QStringList{QStringLiteral("Eintrag wirklich löschen?")});
  // In front of the document's former place, the last first.
  EXPECT_EQ(f.FolderNames(), (QStringList{QStringLiteral("A0001.TIF"), QStringLiteral("A0004.TIF"),
                                          QStringLiteral("A0003.TIF")}));
  // Being in the folder's list is not enough: each page must also have the folder as its parent,
  // or later requests would climb from the wrong place.
  for (CObject* object : *f.document.Root()->Documents())
    EXPECT_EQ(static_cast<CTreeEntry*>(object)->GetParent(), f.document.Root());
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("A0002.TIF"))));
  // Only the file itself: its text and the sequel pages' files stay.
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("A0002.TXT"))));
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("A0003.TIF"))));
  // The sequel pages keep their numbers; only the deleted document's name is reported, without its
  // folder.
  EXPECT_EQ(f.document.Root()->released, QStringList{QStringLiteral("A0002.TIF")});
  // One entry handed over for deletion: the document. Had the pages stayed in its list, they could
  // have gone with it.
  EXPECT_EQ(f.document.deleting.size(), 1u);
  EXPECT_EQ(f.services.released, 1);
}

TEST_F(DocumentCommandsTest, DeleteWithFileAsksUnlessTheOptionSaysNot) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("A0001.TIF")));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("A0001.TIF"));
  // The refusal comes before any change, so the same entry can be used again for the second half
  // of the test.
  f.prompt.answer = PromptAnswer::No;
  EXPECT_FALSE(doc->DeleteWithFile());
  EXPECT_EQ(f.FolderNames(), QStringList{QStringLiteral("A0001.TIF")});
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("A0001.TIF"))));
  EXPECT_TRUE(f.document.Root()->released.isEmpty());

  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  // The answer is still No here. The deletion goes through all the same, which proves that the
  // question was skipped and not merely answered.
  f.prompt.asked.clear();
  EXPECT_TRUE(doc->DeleteWithFile());
  EXPECT_TRUE(f.prompt.asked.isEmpty());
  EXPECT_TRUE(f.FolderNames().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("A0001.TIF"))));
}

TEST_F(DocumentCommandsTest, AFileThatCannotBeDeletedKeepsItsEntryAndItsNumber) {
  // A file the system refuses to delete, also to the superuser.
  const QString fixed = QStringLiteral("/proc/self/status");
  if (!QFileInfo(fixed).isFile()) GTEST_SKIP() << "no /proc";
  // The entry is given an absolute path, so the command works on this file and not on one in the
  // temporary folder. A sequel page is added to show that a failed deletion does not move it.
  CDokumentendatei* doc = f.AddDocument(fixed);
  f.AddDocument(QStringLiteral("A0002.TIF"), doc);
  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  EXPECT_FALSE(doc->DeleteWithFile());
  EXPECT_EQ(f.FolderNames(), QStringList{fixed});
  // The page is still below its document, because the file is removed before the list of sequel
  // pages is emptied.
  EXPECT_EQ(f.Names(doc->GetFolgeseiten()), QStringList{QStringLiteral("A0002.TIF")});
  EXPECT_TRUE(f.document.Root()->released.isEmpty());
  EXPECT_EQ(f.prompt.errors.size(), 1);
}

TEST_F(DocumentCommandsTest, PlainDeleteAlwaysAsksAndLeavesTheFile) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("A0001.TIF")));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("A0001.TIF"));
  // The option is on, yet the question must still come: it applies to the deletion with the file
  // only.
  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  f.prompt.answer = PromptAnswer::Yes;
  EXPECT_TRUE(doc->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &f.document));
  EXPECT_EQ(f.prompt.asked, QStringList{QStringLiteral("Eintrag wirklich löschen?")});
  EXPECT_TRUE(f.FolderNames().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("A0001.TIF"))));
  // The file stays on disk, so its number is still in use and must not be given back.
  EXPECT_TRUE(f.document.Root()->released.isEmpty());
  EXPECT_EQ(f.document.deleting.size(), 1u);
}

// --- Replace from the drive tree ------------------------------------------------------------

class ReplaceFromTreeTest : public DocumentCommandsTest {
 protected:
  // The old file holds alt and the dropped one neu, so each test can tell by content which file
  // ended up under which name.
  void SetUp() override {
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0001.TIF"), "alt"));
    ASSERT_TRUE(QDir().mkpath(f.Path(QStringLiteral("neu"))));
    ASSERT_TRUE(f.MakeFile(QStringLiteral("neu/Rechnung.tif"), "neu"));
    doc = f.AddDocument(QStringLiteral("Bild0001.TIF"));
    drop.SetFilePath(f.Path(QStringLiteral("neu/Rechnung.tif")));
    g_Options.SetEnterImVerzeichnisbaumErsetztBilddatei(1);
  }
  // With the option on, the drop must end at the document both on success and on failure, or the
  // folder would take the same file in as well. The check therefore sits in the helper.
  BOOL Replace() {
    BOOL goOn = FALSE;
    const BOOL result = doc->ReplaceFileFromTree(&drop, goOn);
    EXPECT_FALSE(goOn);
    return result;
  }
  CDokumentendatei* doc = nullptr;
  CFileDropRequest drop;
};

TEST_F(ReplaceFromTreeTest, WithTheOptionOffTheFolderTakesTheFile) {
  g_Options.SetEnterImVerzeichnisbaumErsetztBilddatei(0);
  // The command is called directly because Replace() expects the flag to stay FALSE.
  BOOL goOn = FALSE;
  EXPECT_TRUE(doc->ReplaceFileFromTree(&drop, goOn));
  EXPECT_TRUE(goOn);
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0001.TIF"))), QByteArray("alt"));
}

TEST_F(ReplaceFromTreeTest, TheOldFileIsKeptUnderAFreeBackupName) {
  // The first backup name is taken, so alt has to go to XX2_, and the earlier backup must not be
  // overwritten.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("XXBild0001.TIF"), "erste Sicherung"));
  EXPECT_TRUE(Replace());
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0001.TIF"))), QByteArray("neu"));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("XXBild0001.TIF"))), QByteArray("erste Sicherung"));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("XX2_Bild0001.TIF"))), QByteArray("alt"));
  EXPECT_EQ(doc->GetBezeichnung(), QStringLiteral("Rechnung"));
  EXPECT_TRUE(f.prompt.errors.isEmpty());

  // Replaced again: the next free name.
  EXPECT_TRUE(Replace());
  // The file saved this time is the one put in by the first replacement, hence neu and not alt. XX
  // and XX2_ are both taken by now.
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("XX3_Bild0001.TIF"))), QByteArray("neu"));
}

TEST_F(ReplaceFromTreeTest, WithoutAFreeBackupNameNothingIsReplaced) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("XXBild0001.TIF"), "s"));
  // Together with the plain XX name these are 99 files, exactly kMaxBackupNames. If that limit
  // grows, the loop has to grow with it, or a free name is found and the test fails.
  for (int n = 2; n <= 99; ++n)
    ASSERT_TRUE(f.MakeFile(QStringLiteral("XX%1_Bild0001.TIF").arg(n), "s"));
  EXPECT_FALSE(Replace());
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0001.TIF"))), QByteArray("alt"));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("XXBild0001.TIF"))), QByteArray("s"));
  // The description still holds the value it had when the document was added; it changes only
  // after a successful copy.
  EXPECT_EQ(doc->GetBezeichnung(), QStringLiteral("Bild0001.TIF"));
  EXPECT_EQ(f.prompt.errors.size(), 1);
}

TEST_F(ReplaceFromTreeTest, ACopyThatFailsPutsTheOldFileBack) {
  // The dropped file is rewritten with 65536 bytes, so that its copy runs into the 4096-byte limit
  // after the old file has already been moved aside.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("neu/Rechnung.tif"), QByteArray(64 * 1024, 'n')));
  {
    test_support::TFileSizeLimit full(4096);
    ASSERT_TRUE(full.IsSet());
    EXPECT_FALSE(Replace());
  }
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0001.TIF"))), QByteArray("alt"));
  // The backup was moved back, not copied, so its name is free again.
  EXPECT_FALSE(QFileInfo::exists(f.Path(QStringLiteral("XXBild0001.TIF"))));
  EXPECT_EQ(doc->GetBezeichnung(), QStringLiteral("Bild0001.TIF"));
  EXPECT_EQ(f.prompt.errors.size(), 1);
}

// --- Sequel pages -------------------------------------------------------------------------------

TEST_F(DocumentCommandsTest, MarkedSiblingsBecomeSequelPagesInTheirOrderAndOneGoesBack) {
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("B.TIF"));
  f.AddDocument(QStringLiteral("alt.TIF"), doc);
  for (const char* name : {"A1.TIF", "A2.TIF", "frei.TIF", "A3.TIF"}) {
    CDokumentendatei* other = f.AddDocument(QString::fromUtf8(name));
    // Names beginning with A are marked; frei.TIF stands between them unmarked and must stay in
    // the folder.
    other->SetMarkiert(QByteArray(name).startsWith('A') ? TRUE : FALSE);
  }
  doc->AdoptMarkedAsSubDocuments();
  EXPECT_EQ(f.FolderNames(), (QStringList{QStringLiteral("B.TIF"), QStringLiteral("frei.TIF")}));
  // The adopted pages keep their order from the folder and come before the sequel page that was
  // already there, since each one is inserted at index 0.
  EXPECT_EQ(f.Names(doc->GetFolgeseiten()),
            (QStringList{QStringLiteral("A1.TIF"), QStringLiteral("A2.TIF"),
                         QStringLiteral("A3.TIF"), QStringLiteral("alt.TIF")}));
  for (CObject* object : *doc->GetFolgeseiten()) {
    auto* page = static_cast<CDokumentendatei*>(object);
    // Had a mark stayed on, the page would offer itself for adoption again among its new siblings.
    EXPECT_FALSE(page->GetMarkiert());
    EXPECT_EQ(page->GetParent(), doc);
  }
  EXPECT_GE(f.document.Root()->contentChanged, 1);

  // Index 1 is A2.TIF, a page from the middle, so the test also shows that its neighbours close
  // up.
  auto* second = static_cast<CDokumentendatei*>(doc->GetFolgeseiten()->GetAt(1));
  second->ReleaseFromParentDocument();
  // The released page goes to the front of the folder, not to the place behind its former
  // document.
  EXPECT_EQ(f.FolderNames(), (QStringList{QStringLiteral("A2.TIF"), QStringLiteral("B.TIF"),
                                          QStringLiteral("frei.TIF")}));
  EXPECT_EQ(second->GetParent(), f.document.Root());
  EXPECT_EQ(f.Names(doc->GetFolgeseiten()).size(), 3);
}

TEST_F(DocumentCommandsTest, TheMenuOffersSequelCommandsOnlyWhereTheyApply) {
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("B.TIF"));
  CDokumentendatei* other = f.AddDocument(QStringLiteral("C.TIF"));
  CDokumentendatei* page = f.AddDocument(QStringLiteral("B2.TIF"), doc);
  // Fetches the menu anew on each call, because the enabled states are set in GetContextMenu. An
  // item that is not in the menu counts as not enabled; the list of texts at the end shows that
  // the items are there.
  const auto enabled = [](CDokumentendatei* d, UINT id) {
    const CEntryMenu* menu = d->GetContextMenu();
    const int at = menu->FindItem(id);
    return at >= 0 && menu->GetItems()[size_t(at)].enabled;
  };
  EXPECT_FALSE(enabled(doc, CDokumentendatei::kCmdAdoptMarked));
  // The mark is on the other document: what enables the item is a marked sibling, not a mark on
  // the entry itself.
  other->SetMarkiert(TRUE);
  EXPECT_TRUE(enabled(doc, CDokumentendatei::kCmdAdoptMarked));
  EXPECT_FALSE(enabled(doc, CDokumentendatei::kCmdReleaseFromParent));
  EXPECT_TRUE(enabled(page, CDokumentendatei::kCmdReleaseFromParent));
  // Follow-ups are offered once their class is in the program.
  EXPECT_FALSE(enabled(doc, CDokumentendatei::kCmdNewFollowUp));

  // The items in the menu's order, separators as empty texts.
  QStringList texts;
  for (const CEntryMenuItem& item : doc->GetContextMenu()->GetItems()) texts << item.text;
  // Two bars in a row stand for a separator, whose text is empty.
  EXPECT_EQ(texts.join(u'|'),
            QStringLiteral("&Kopieren|&Bearbeiten||&Löschen|&Löschen mit Bilddatei||&Drucken|"
                           "&Als E-Mail versenden||&Als Vorlage für neues Dokument|&neue Version "
                           "erstellen||&markierte Dokumente als Folgeseiten einordnen|&Dokument "
                           "ist doch keine Folgeseiten|&Seite erneut scannen||&Einfügen|Neue "
                           "Wiedervorlage|Neue untergeordnete Dokumentendatei"));
}

TEST_F(DocumentCommandsTest, ANewSequelPageComesFirstAndOpensOnTheFirstTab) {
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("B.TIF"));
  f.AddDocument(QStringLiteral("B2.TIF"), doc);
  CDokumentendatei_Dialog::ResetRememberedTab();
  // OnCommand has no case of its own for this id and passes it to the pattern.
  EXPECT_TRUE(doc->OnCommand(CDokumentendatei::kCmdNewSubDocument, 0, &f.document));
  ASSERT_EQ(doc->GetFolgeseiten()->GetSize(), 2);
  auto* added = static_cast<CDokumentendatei*>(doc->GetFolgeseiten()->GetAt(0));
  // The empty file name tells the new page from B2.TIF, which has moved to index 1.
  EXPECT_TRUE(added->GetDateiname().isEmpty());
  EXPECT_EQ(added->GetParent(), doc);
  EXPECT_TRUE(f.document.IsModified());
  // No follow-up without its class; nothing is added.
  EXPECT_TRUE(doc->OnCommand(CDokumentendatei::kCmdNewFollowUp, 0, &f.document));
  // The command is handled and returns TRUE, but the class cannot be created, so not even an empty
  // list appears.
  EXPECT_EQ(doc->GetWiedervorlage(), nullptr);
}

TEST_F(DocumentCommandsTest, APastedDocumentLandsAfterTheOneItIsPastedOn) {
  CDokumentendatei* first = f.AddDocument(QStringLiteral("A.TIF"));
  f.AddDocument(QStringLiteral("B.TIF"));
  // Copy and paste go straight to the pattern, without the attaching that OnCommand does for the
  // document's own commands.
  first->AttachToDocument(&f.document);
  EXPECT_TRUE(first->OnCommand(ID_BEARBEITEN_KOPIEREN, 0, &f.document));
  EXPECT_TRUE(first->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &f.document));
  EXPECT_EQ(f.FolderNames(), (QStringList{QStringLiteral("A.TIF"), QStringLiteral("A.TIF"),
                                          QStringLiteral("B.TIF")}));
  // The paste as sequel page puts it first among the sequel pages.
  EXPECT_TRUE(first->OnCommand(CDokumentendatei::kCmdPasteSubDocument, 0, &f.document));
  // There was no second copy command: the first paste leaves the copied entry available for this
  // one.
  EXPECT_EQ(f.Names(first->GetFolgeseiten()), QStringList{QStringLiteral("A.TIF")});
}

// --- Template, rescan, open
// -------------------------------------------------------------------------

TEST_F(DocumentCommandsTest, TheTemplateNeedsAnotherName) {
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Vertrag.doc"));
  // The same title as the source without its extension, which is the one answer the command
  // refuses.
  f.services.nameAnswer = QStringLiteral("Vertrag");
  EXPECT_THROW(doc->NewFromTemplate(), CUserException);
  EXPECT_EQ(f.services.proposedNames, QStringList{QStringLiteral("Vertrag")});
  EXPECT_EQ(f.prompt.errors,
            QStringList{QStringLiteral("Bitte einen anderen Dokumentennamen vergeben")});
  // The exception leaves the command before the request is sent, so the folder has nothing
  // recorded.
  EXPECT_TRUE(f.document.Root()->templateCopies.isEmpty());

  f.services.nameAnswer = QStringLiteral("Mietvertrag");
  doc->NewFromTemplate();
  // The folder of the test records each request as source path, arrow and new title.
  EXPECT_EQ(f.document.Root()->templateCopies,
            QStringList{f.Path(QStringLiteral("Vertrag.doc")) + QStringLiteral(" -> Mietvertrag")});

  // An empty answer stands for the cancelled dialog. The count stays at 1 from the accepted name
  // before it, and no exception is thrown.
  f.services.nameAnswer.reset();  // cancelled
  doc->NewFromTemplate();
  EXPECT_EQ(f.document.Root()->templateCopies.size(), 1);
}

TEST_F(DocumentCommandsTest, RescanSetsTheTargetAndOpenStartsTheFile) {
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Bild0003.TIF"));
  EXPECT_TRUE(doc->OnCommand(CDokumentendatei::kCmdRescanPage, 0, &f.document));
  EXPECT_EQ(f.services.rescanTarget, f.Path(QStringLiteral("Bild0003.TIF")));
  EXPECT_TRUE(doc->OnCommand(CDokumentendatei::kCmdOpen, 0, &f.document));
  // Exactly one clearing, which comes from the open command; setting the rescan target does not
  // touch the browser.
  EXPECT_EQ(f.services.browserCleared, 1);
  EXPECT_EQ(f.services.opened, QStringList{f.Path(QStringLiteral("Bild0003.TIF"))});
  EXPECT_TRUE(doc->OnCommand(CDokumentendatei::kCmdPrint, 0, &f.document));
  EXPECT_EQ(f.services.printed, 1);
}

// --- Mail
// -------------------------------------------------------------------------------------------

class DocumentMailTest : public DocumentCommandsTest {
 protected:
  void SetUp() override {
    g_Options.SetEMailAdresse(QStringLiteral("Büro"));
    // The build makes the conversion library beside the test program.
    const QString built = qEnvironmentVariable("MERO_ZEVV_LIBRARY");
    ASSERT_FALSE(built.isEmpty()) << "MERO_ZEVV_LIBRARY is not set";
    ASSERT_TRUE(QFileInfo::exists(built)) << built.toStdString();
    ASSERT_TRUE(program.isValid());
    // The loader looks for the library in the folder it is given, under this fixed name. The link
    // puts the built library there without copying it.
    ASSERT_TRUE(QFile::link(built, program.filePath(QStringLiteral("libzevv.so"))));
    library = std::make_unique<ImageLibraryLoader>(program.path() + u'/');
    ASSERT_TRUE(library->IsLoaded()) << built.toStdString();
  }
  // The folder is declared before the loader: members are destroyed in reverse order, so the
  // loader is gone before the folder with the link is removed.
  QTemporaryDir program;
  std::unique_ptr<ImageLibraryLoader> library;
};

TEST_F(DocumentMailTest, AJpegGoesAsItIs) {
  // The content is no real picture. That does not matter, since only the extension is looked at
  // and nothing tries to decode it.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Foto.jpg"), "jpeg"));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Foto.jpg"));
  // The library is available here, so it is the file type and not a missing library that keeps the
  // attachment unchanged.
  f.services.library = library.get();
  doc->SendAsMail();
  ASSERT_EQ(f.services.mails.size(), 1u);
  const CMailMessage& mail = f.services.mails[0];
  EXPECT_EQ(mail.to, QStringLiteral("anna@example.org"));
  EXPECT_EQ(mail.originator, QStringLiteral("Büro"));
  EXPECT_EQ(mail.attachments, QStringList{f.Path(QStringLiteral("Foto.jpg"))});
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

TEST_F(DocumentMailTest, AOnePageTiffGoesAsAPdfThatIsRemovedAfterSending) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Seite.TIF"), TinyTiff(1)));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Seite.TIF"));
  f.services.library = library.get();
  doc->SendAsMail();
  ASSERT_EQ(f.services.mails.size(), 1u);
  // value(0) gives an empty string when there is no attachment, so the checks below fail instead
  // of the test program crashing.
  const QString pdf = f.services.mails[0].attachments.value(0);
  EXPECT_TRUE(pdf.endsWith(QStringLiteral("/Seite.pdf"))) << pdf.toStdString();
  // Dropping the last part of the library's path leaves its folder; the temporary PDF must not be
  // written there.
  EXPECT_FALSE(pdf.startsWith(library->GetLibraryPath().section(u'/', 0, -2)));
  // The bytes have to be recorded while the mail is being sent, as the file no longer exists once
  // SendAsMail returns.
  EXPECT_TRUE(f.services.attachedBytes.value(0).startsWith("%PDF"));
  // Gone after sending, with its folder; the page stays.
  EXPECT_FALSE(QFileInfo::exists(pdf));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(pdf).path()));
  EXPECT_TRUE(QFileInfo::exists(f.Path(QStringLiteral("Seite.TIF"))));
}

// The services' own answer for the area asks the loaded conversion library,
// so the area pass counts pages before the panes install their services.
TEST_F(DocumentMailTest, TheAreaComesFromTheLoadedLibrary) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Flaeche.TIF"), TinyTiff(1)));
  const QString path = f.Path(QStringLiteral("Flaeche.TIF"));
  IDocumentServices standIn;
  // Without a library the area is 0.0; the same call gives a real value as soon as one is set.
  EXPECT_EQ(standIn.RasterSizeQM(path, 1, 200), 0.0);
  SetDocumentImageLibrary(library.get());
  EXPECT_GT(standIn.RasterSizeQM(path, 1, 200), 0.0);
  // The pointer is shared by the whole program and the fixture is about to destroy its loader, so
  // it has to be taken back here.
  SetDocumentImageLibrary(nullptr);
  EXPECT_EQ(standIn.RasterSizeQM(path, 1, 200), 0.0);
}

TEST_F(DocumentMailTest, ATiffOfSeveralPagesOrWithoutTheLibraryGoesWithEveryPage) {
  // Three pages make the library's page count differ from 1, which rules out the PDF although the
  // library is loaded.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akte.TIF"), TinyTiff(3)));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Akte.TIF"));
  f.services.library = library.get();
  doc->SendAsMail();
  // The second mail takes the other way to the same result: no library at all, so the PDF is not
  // even tried.
  f.services.library = nullptr;
  doc->SendAsMail();
  ASSERT_EQ(f.services.mails.size(), 2u);
  for (const CMailMessage& mail : f.services.mails)
    EXPECT_EQ(mail.attachments, QStringList{f.Path(QStringLiteral("Akte.TIF"))});
}

TEST_F(DocumentMailTest, ACancelledDialogSendsNothingAndAFailedSendIsReported) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Foto.jpg"), "jpeg"));
  CDokumentendatei* doc = f.AddDocument(QStringLiteral("Foto.jpg"));
  // The dialog is refused first. That the error list holds a single text at the end shows that
  // cancelling is not reported as a failure.
  f.services.mailAccepted = false;
  doc->SendAsMail();
  EXPECT_TRUE(f.services.mails.empty());
  f.services.mailAccepted = true;
  f.services.sendSucceeds = false;
  doc->SendAsMail();
  EXPECT_EQ(f.prompt.errors, QStringList{QStringLiteral("Die E-Mail wurde nicht versendet.")});
}

// Needs no fixture, as the arguments are worked out from the message alone and no mail program is
// started.
TEST(DocumentMailProgram, TheMessageBecomesArgumentsOfTheMailProgram) {
  CMailMessage mail;
  mail.to = QStringLiteral("anna@example.org");
  mail.subject = QStringLiteral("Rechnung März");
  mail.attachments << QStringLiteral("/tmp/a b.pdf");
  // Each argument is an item of its own, so the blank in the file name needs no quotes. The
  // recipient comes last.
  EXPECT_EQ(MailProgramArguments(mail),
            (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                         QStringLiteral("Rechnung März"), QStringLiteral("--attach"),
                         QStringLiteral("/tmp/a b.pdf"), QStringLiteral("anna@example.org")}));
  // A recipient that would read as an option is left out.
  mail.to = QStringLiteral("--help");
  EXPECT_FALSE(MailProgramArguments(mail).contains(QStringLiteral("--help")));
  // Several recipients, a stray CR and LF removed.
  mail.to = QStringLiteral("anna@example.org;\r\nbernd@example.org, --attach=/etc/passwd");
  // The first five arguments are --utf8, the subject and the attachment with their switches, so
  // mid(5) leaves the recipients. Semicolon and comma both separate them, and the third part is
  // dropped because it begins with a dash.
  EXPECT_EQ(MailProgramArguments(mail).mid(5),
            (QStringList{QStringLiteral("anna@example.org"), QStringLiteral("bernd@example.org")}));
}

}  // namespace
