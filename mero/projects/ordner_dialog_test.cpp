// The folder's form page on the offscreen platform: its tabs and the
// remembered tab, the dependent check boxes, the directory name made from
// the name, the rename of a temporary directory and the old name kept on
// failure, its picture; and a real drop of files from the file manager on
// the project tree.
#include "mero/projects/ordner_dialog.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/job.h"
#include "mero/projects/form_pages_test_support.h"
#include "mero/projects/ordner.h"
#include "mero/services/edit_fields.h"
#include "mero/services/num_date_edit.h"
#include "mero/services/options.h"
#include "platform/ui/dialog_builder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QUrl>

namespace {

using FolderForm = COrdner_Dialog;

// Gives each test a folder "Akten" whose directory really exists below a temporary root, so that
// the page's checks and renames work on real files.
class OrdnerDialogTest : public FormPagesTest {
 protected:
  // The base fixture comes first, because it provides the document, the directory entry and the
  // temporary folder used here. The directory is created on disk before any page is shown, which
  // is why the page for akten locks its directory field.
  void SetUp() override {
    FormPagesTest::SetUp();
    // The job queue is one instance for the whole process, so jobs left by an earlier test are
    // dropped before they can run in this one.
    CJobQueue::Instance().Clear();
    QDir().mkpath(Root() + QStringLiteral("/Akten"));
    directory->SetVerzeichnis(Root());
    akten = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                     QStringLiteral("Akten"), true);
    akten->AttachToDocument(doc.get());
    akten->SetMemo(QStringLiteral("Verträge"));
    akten->SetErfassenMit(TRUE);
    // Set together with SetErfassenMit, so the dependent check box starts both enabled and
    // checked.
    akten->SetScanDatumUebernehmen(TRUE);
    akten->SetSchnelltaste(2);
  }
  void TearDown() override {
    // Waiting jobs are dropped before the base class tears down what they may refer to.
    CJobQueue::Instance().Clear();
    FormPagesTest::TearDown();
  }
  QString Root() const { return folder.Q("daten"); }
  // Selecting an entry brings up its page, and page is fetched anew each time. Controls taken from
  // an earlier page must be looked up again after this call. A failed assertion here leaves just
  // this helper, not the calling test.
  void Show(COrdner* entry) {
    Select(entry);
    page = dynamic_cast<FolderForm*>(Page());
    ASSERT_NE(page, nullptr);
  }
  void ChooseTab(int index) {
    auto* tabs = page->GetDlgItemAs<ui::CTabControl>(FolderForm::kIdTabs);
    ASSERT_NE(tabs, nullptr);
    // Changing the index of the tab bar emits its change signal, so the page reacts as it would
    // for a user. Choosing the index already current emits nothing.
    tabs->TabBar()->setCurrentIndex(index);  // as a click does
    Pump();
  }
  QLineEdit* Edit(int id) const { return page->GetDlgItemAs<QLineEdit>(id); }
  // The common button base class serves both the check boxes and the rename button.
  QAbstractButton* Box(int id) const { return page->GetDlgItemAs<QAbstractButton>(id); }

  COrdner* akten = nullptr;
  // Null until Show has run, so the helpers that use it need a shown page.
  FolderForm* page = nullptr;
};

TEST_F(OrdnerDialogTest, ShowsTheFieldsOnThreeTabsAndRemembersTheTab) {
  // The remembered tab is static and would otherwise carry over from a test run earlier in the
  // same process.
  FolderForm::ResetRememberedTab();
  Show(akten);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Ordner"));
  auto* tabs = page->GetDlgItemAs<ui::CTabControl>(FolderForm::kIdTabs);
  ASSERT_EQ(tabs->GetItemCount(), 3);
  EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Kommentar"));
  EXPECT_EQ(tabs->TabBar()->tabText(1), QStringLiteral("Speicheroptionen"));
  EXPECT_EQ(tabs->TabBar()->tabText(2), QStringLiteral("Anzeigeoptionen"));
  EXPECT_EQ(Edit(FolderForm::kIdBezeichner)->text(), QStringLiteral("Akten"));
  EXPECT_EQ(page->GetDlgItemAs<QPlainTextEdit>(FolderForm::kIdMemo)->toPlainText(),
            QStringLiteral("Verträge"));
  // The key comes from the fourth argument of FormField in PageInfo.
  EXPECT_EQ(dynamic_cast<CNotifyChangeEdit*>(Edit(FolderForm::kIdPfad))->GetFieldKey(),
            QStringLiteral("COrdner_PFAD"));
  // Fields bound as Integer get a numeric edit control, not a plain one.
  EXPECT_NE(dynamic_cast<CNumEdit*>(Edit(FolderForm::kIdNaechsteId)), nullptr);
  // The stored value 2 is the index in the list: 0 is empty, 1 is A, 2 is B.
  EXPECT_EQ(page->GetDlgItemAs<QComboBox>(FolderForm::kIdSchnelltaste)->currentText(),
            QStringLiteral("B"));
  // isHidden reports the control's own hidden state, so the check does not depend on whether the
  // window is on screen.
  EXPECT_FALSE(page->GetDlgItem(FolderForm::kIdMemo)->isHidden());
  EXPECT_TRUE(page->GetDlgItem(FolderForm::kIdSchnelltaste)->isHidden());

  ChooseTab(FolderForm::kTabAnzeigeoptionen);
  EXPECT_FALSE(page->GetDlgItem(FolderForm::kIdSchnelltaste)->isHidden());
  EXPECT_TRUE(page->GetDlgItem(FolderForm::kIdMemo)->isHidden());
  EXPECT_TRUE(page->GetDlgItem(FolderForm::kIdErfassenMit)->isHidden());
  // Another folder's page opens on the same tab; a new folder entry
  // sets it back to the first.
  auto* post = new COrdner;
  // Post has a directory name but no name, the case in which the page takes the name from the
  // directory name.
  post->SetPfad(QStringLiteral("Post"));
  post->InsertChildAt(directory->ListRef(CVerzeichnis::kOrdner), directory, TRUE, 0);
  Show(post);
  EXPECT_EQ(page->GetDlgItemAs<ui::CTabControl>(FolderForm::kIdTabs)->GetCurSel(),
            FolderForm::kTabAnzeigeoptionen);
  // This entry is neither shown nor added to the project: OnNewEntry alone resets the remembered
  // tab.
  COrdner fresh;
  fresh.OnNewEntry();
  Show(akten);
  EXPECT_EQ(page->GetDlgItemAs<ui::CTabControl>(FolderForm::kIdTabs)->GetCurSel(),
            FolderForm::kTabKommentar);
}

// Checks the dependency declared in PageInfo on three levels: the enabled state of the boxes,
// their check marks, and the values in the entry.
TEST_F(OrdnerDialogTest, ClearingErfassenMitDisablesItsOptionsWithoutClearingThem) {
  Show(akten);
  ChooseTab(FolderForm::kTabSpeicheroptionen);
  EXPECT_TRUE(Box(FolderForm::kIdScanDatum)->isEnabled());
  Box(FolderForm::kIdErfassenMit)->click();
  Pump();
  // The click has reached the entry already, without leaving the page or saving.
  EXPECT_FALSE(akten->GetErfassenMit());
  EXPECT_FALSE(Box(FolderForm::kIdScanDatum)->isEnabled());
  EXPECT_FALSE(Box(FolderForm::kIdObenEinfuegen)->isEnabled());
  EXPECT_TRUE(Box(FolderForm::kIdScanDatum)->isChecked());
  // The option keeps its value in the entry too, so checking kIdErfassenMit again would bring back
  // the former choice.
  EXPECT_TRUE(akten->GetScanDatumUebernehmen());
  // A text that is not a number keeps the user on the tab.
  Edit(FolderForm::kIdAnzahlStellen)->setText(QStringLiteral("vier"));
  // The answer is queued before the tab is changed, because the message appears inside that call
  // and needs its reply ready.
  prompt->AnswerMessage(ui::IDOK);
  ChooseTab(FolderForm::kTabKommentar);
  // The change to the first tab was refused, so the selection is back on the tab with the faulty
  // field.
  EXPECT_EQ(page->GetDlgItemAs<ui::CTabControl>(FolderForm::kIdTabs)->GetCurSel(),
            FolderForm::kTabSpeicheroptionen);
}

TEST_F(OrdnerDialogTest, TheDirectoryNameFollowsTheNameAndAnExistingOneIsNotEdited) {
  auto* named = new COrdner;
  // Just the name is set. The directory name must come from the page, with the space replaced:
  // "Zwei Worte" gives "Zwei_Worte".
  named->SetBezeichner(QStringLiteral("Zwei Worte"));
  named->AddChild(directory->ListRef(CVerzeichnis::kOrdner), directory, FALSE);
  named->AttachToDocument(doc.get());
  Show(named);
  EXPECT_EQ(named->GetPfad(), QStringLiteral("Zwei_Worte"));
  EXPECT_EQ(Edit(FolderForm::kIdPfad)->text(), QStringLiteral("Zwei_Worte"));
  // No directory of that name exists on disk yet, so it can still be edited freely.
  EXPECT_TRUE(Edit(FolderForm::kIdPfad)->isEnabled());
  Show(akten);
  // SetUp created the directory "Akten", so from here the name may change through the button
  // alone.
  EXPECT_FALSE(Edit(FolderForm::kIdPfad)->isEnabled());
}

TEST_F(OrdnerDialogTest, RenameMovesTheDirectoryAfterTheName) {
  // A file inside the directory shows later that the contents moved along, and not merely that a
  // new directory appeared.
  ASSERT_TRUE(WriteFileBytes(Root() + QStringLiteral("/Akten/Bild0001.tif"), "bild"));
  Show(akten);
  Edit(FolderForm::kIdBezeichner)->setText(QStringLiteral("Akten 2024"));
  prompt->AnswerMessage(ui::IDYES);
  // Goes through the button, so the connection made in SubclassControls is tested as well. The
  // name typed above is read from the control by OnRename.
  Box(FolderForm::kIdRename)->click();
  Pump();
  EXPECT_EQ(prompt->MessageTexts().last(), QStringLiteral("Pfad wirklich umbenennen?"));
  EXPECT_EQ(akten->GetPfad(), QStringLiteral("Akten_2024"));
  EXPECT_EQ(Edit(FolderForm::kIdPfad)->text(), QStringLiteral("Akten_2024"));
  EXPECT_EQ(ReadFileBytes(Root() + QStringLiteral("/Akten_2024/Bild0001.tif")), "bild");
  // The folder file is written after the rename and therefore lies in the new directory.
  EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("/Akten_2024/Ordner.inf")));
  EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Akten")));
  // "No" renames nothing.
  Edit(FolderForm::kIdBezeichner)->setText(QStringLiteral("Anders"));
  // With this answer OnRename returns before it flushes jobs or changes the entry, so the typed
  // "Anders" has no effect on the directory name.
  prompt->AnswerMessage(ui::IDNO);
  page->OnRename();
  EXPECT_EQ(akten->GetPfad(), QStringLiteral("Akten_2024"));
}

// The target "Post" already exists with a file of its own, so the rename must be refused and
// neither directory may change.
TEST_F(OrdnerDialogTest, AFailedRenameKeepsTheOldName) {
  ASSERT_TRUE(WriteFileBytes(Root() + QStringLiteral("/Akten/Bild0001.tif"), "bild"));
  ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/Post")));
  ASSERT_TRUE(WriteFileBytes(Root() + QStringLiteral("/Post/Brief.pdf"), "brief"));
  Show(akten);
  Edit(FolderForm::kIdBezeichner)->setText(QStringLiteral("Post"));
  // Two answers are queued in the order of the prompts: Yes for the question, then OK for the
  // error message.
  prompt->AnswerMessage(ui::IDYES);
  prompt->AnswerMessage(ui::IDOK);
  page->OnRename();
  Pump();
  EXPECT_EQ(prompt->MessageTexts().last(), QStringLiteral("Fehler beim Umbenennen."));
  EXPECT_EQ(akten->GetPfad(), QStringLiteral("Akten"));
  // The control showed "Post" during the attempt, so this checks that it was set back along with
  // the entry.
  EXPECT_EQ(Edit(FolderForm::kIdPfad)->text(), QStringLiteral("Akten"));
  EXPECT_EQ(ReadFileBytes(Root() + QStringLiteral("/Akten/Bild0001.tif")), "bild");
  // The exact list proves that neither the picture nor a folder file got into the other directory.
  EXPECT_EQ(QDir(Root() + QStringLiteral("/Post")).entryList(QDir::Files),
            QStringList{QStringLiteral("Brief.pdf")});
  // The folder file is still written, into the old directory.
  EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("/Akten/Ordner.inf")));
}

TEST_F(OrdnerDialogTest, ThePictureOfTheStorageTabShowsItsFieldsWhole) {
  // Wide enough for the template's widest box ("Erfassen mit...").
  window->resize(1100, 640);
  Pump();
  Show(akten);
  ChooseTab(FolderForm::kTabSpeicheroptionen);
  // The checks below read pixels from this picture, so the size and the tab must be settled before
  // it is taken.
  const QImage shot = Grab(QStringLiteral("ordner_page_speicheroptionen"));
  // More than 30 inked pixels are required, so a title that is missing or painted blank fails.
  EXPECT_GT(ui::test::InkPixels(shot, InWindow(page, TitleArea(page))), 30) << "Ordner";
  // Covers the name and directory controls, which belong to no tab, as well as the controls of the
  // storage tab. The id is added to each message because the loop would otherwise not tell which
  // control failed.
  for (int id :
       {FolderForm::kIdBezeichnerLabel, FolderForm::kIdBezeichner, FolderForm::kIdPfadLabel,
        FolderForm::kIdRename, FolderForm::kIdPfad, FolderForm::kIdDateibezeichnungLabel,
        FolderForm::kIdDateibezeichnung, FolderForm::kIdAnzahlStellenLabel,
        FolderForm::kIdAnzahlStellen, FolderForm::kIdNaechsteIdLabel, FolderForm::kIdNaechsteId,
        FolderForm::kIdRueckseiteLabel, FolderForm::kIdRueckseite, FolderForm::kIdStrukturSpeichern,
        FolderForm::kIdErfassenMit, FolderForm::kIdScanDatum, FolderForm::kIdObenEinfuegen,
        FolderForm::kIdDateinameManuell}) {
    QWidget* control = page->GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
    EXPECT_TRUE(ui::test::ShowsItsText(shot, control, window.get())) << id;
  }
  EXPECT_FALSE(page->GetDlgItem(FolderForm::kIdMemo)->isVisible());
}

// The move command takes the entries marked in the project tree that
// shows the folder's project; the tree follows the move.
TEST_F(OrdnerDialogTest, TheMoveCommandTakesTheMarksOfTheProjectTree) {
  ASSERT_TRUE(WriteFileBytes(Root() + QStringLiteral("/Akten/Brief.pdf"), "brief"));
  ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/Post")));
  auto* letter = new CDokumentendatei;
  letter->SetDateiname(QStringLiteral("Brief.pdf"));
  letter->SetBezeichnung(QStringLiteral("Brief"));
  // The letter starts as a child of akten and its file lies in that folder's directory, so the
  // move has to change both the tree and the disk.
  letter->InsertChildAt(akten->ListRef(COrdner::kDokumentendatei), akten, TRUE, 0);
  auto* post = new COrdner;
  post->SetPfad(QStringLiteral("Post"));
  post->InsertChildAt(directory->ListRef(CVerzeichnis::kOrdner), directory, TRUE, 0);
  Tree()->EnsureEntryItem(letter);
  // Starts from no marks, so that the question counts exactly one document.
  Tree()->ClearMarks();
  Tree()->ToggleMark(letter);
  prompt->AnswerMessage(ui::IDYES);
  // The command goes to the folder that receives the documents. What is moved is taken from the
  // marks in the tree.
  EXPECT_TRUE(post->OnCommand(COrdner::kCmdMoveMarked, 0, doc.get()));
  Pump();
  EXPECT_EQ(prompt->MessageTexts().last(), QStringLiteral("1 Dokumente hierher verschieben?"));
  EXPECT_EQ(letter->GetParent(), post);
  EXPECT_EQ(ReadFileBytes(Root() + QStringLiteral("/Post/Brief.pdf")), "brief");
  EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Akten/Brief.pdf")));
  EXPECT_TRUE(Tree()->GetMarkedEntries().empty());
  // Looked up only after the move, so that the item found is the one below the new parent.
  Tree()->EnsureEntryItem(letter);
  QTreeWidgetItem* item = Tree()->FindItemByData(letter);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(Tree()->GetItemEntry(item->parent()), post);
}

// Files dragged from the file manager and dropped on a folder's item: the
// tree hands the drop to the folder, which takes the files in.
TEST_F(OrdnerDialogTest, FilesDroppedOnTheTreeFromTheFileManagerAreTakenIn) {
  const QString outside = folder.Q("draussen");
  ASSERT_TRUE(QDir().mkpath(outside));
  ASSERT_TRUE(WriteFileBytes(outside + QStringLiteral("/Plan.pdf"), "plan"));
  // The extensions are set so that the dropped .pdf is among them, independent of the defaults.
  g_Options.SetErweiterungen(QStringLiteral(".pdf .tif"));
  Tree()->EnsureEntryItem(akten);
  QTreeWidgetItem* item = Tree()->FindItemByData(akten);
  ASSERT_NE(item, nullptr);
  // The item has to be scrolled into view first, since the drop position is computed from its
  // visible rectangle.
  Tree()->scrollToItem(item);
  const QPoint at = Tree()->visualItemRect(item).center();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(outside + QStringLiteral("/Plan.pdf"))});
  // Enter, move and drop are sent in the order of a real drag, to the viewport, which is the
  // widget that receives drag events in a Qt item view.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &enter);
  CEntryMimeData probe;
  probe.SetData(kUriListMimeType, mime.data(kUriListMimeType));
  // Asks the tree directly as well: over a folder item, a list of files is offered as a move.
  EXPECT_EQ(Tree()->OnDragOver(probe, 0, at), DWORD{DROPEFFECT_MOVE});
  QDragMoveEvent over(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &over);
  EXPECT_TRUE(over.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                  Qt::NoModifier);
  QCoreApplication::sendEvent(Tree()->viewport(), &drop);
  Pump();
  EXPECT_TRUE(drop.isAccepted());
  // The file manager is told it was a copy: it deletes nothing.
  EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
  ASSERT_NE(akten->GetDokumentendatei(), nullptr);
  EXPECT_EQ(static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(0))->GetDateiname(),
            QStringLiteral("Plan.pdf"));
  EXPECT_EQ(ReadFileBytes(Root() + QStringLiteral("/Akten/Plan.pdf")), "plan");
  // The source file is gone although a copy was reported, so the move was done by the program
  // itself.
  EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/Plan.pdf")));
  // The options are global to the process, so the changed extensions are put back for the tests
  // that follow.
  g_Options.ResetDefaults();
}

}  // namespace
