/*
 * Tests the directory's form page inside a real window with a project around it, using the pages,
 * the scripted prompt and the folder of the shared fixture. Each test starts on the first tab with
 * a directory whose values differ from the defaults. The tests act on the controls as a user
 * would, let pending events run with Pump, and then compare the entry with the page. They cover
 * loading, tab switching with its save, the folder choice, locking and the layout.
 */
#include "mero/projects/verzeichnis_dialog.h"

#include "mero/projects/form_pages_test_support.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "mero/services/num_date_edit.h"
#include "platform/ui/dialog_builder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>

namespace {

using DirectoryForm = CVerzeichnis_Dialog;

// Holds the page of the directory under test and gives short access to its controls by id.
class VerzeichnisDialogTest : public FormPagesTest {
 protected:
  void SetUp() override {
    // The remembered tab is static and survives from one test to the next, so it must be reset
    // before the base builds the window and its pages.
    DirectoryForm::ResetRememberedTab();
    FormPagesTest::SetUp();
    // None of the numbers equals its default (4, 0 and 0), so a page that failed to load them
    // would be noticed.
    directory->SetMemo(QStringLiteral("Rechnungen ab 2020"));
    directory->SetAnzahlStellen(6);
    directory->SetNaechsteId(17);
    directory->SetSchnelltaste(3);
    // Comes last, so that the page is filled from the values set above.
    ShowDirectory();
  }
  // Selects the directory and fetches its page. A failed ASSERT leaves only this helper, not the
  // test that called it.
  void ShowDirectory() {
    Select(directory);
    page = dynamic_cast<DirectoryForm*>(Page());
    ASSERT_NE(page, nullptr);
  }
  // Gives null when the control is of another class, so the id must belong to a line edit.
  QLineEdit* Edit(int id) const { return page->GetDlgItemAs<QLineEdit>(id); }
  QPlainTextEdit* Memo() const {
    return page->GetDlgItemAs<QPlainTextEdit>(DirectoryForm::kIdMemo);
  }
  QComboBox* Shortcut() const {
    return page->GetDlgItemAs<QComboBox>(DirectoryForm::kIdSchnelltaste);
  }
  QAbstractButton* ScanBox() const {
    return page->GetDlgItemAs<QAbstractButton>(DirectoryForm::kIdSofortUntersuchen);
  }
  void ChooseTab(int index) {
    ui::CTabControl* tabs = page->GetTabControl();
    ASSERT_NE(tabs, nullptr);
    // The tab bar signals a change only when the index differs, so choosing the shown tab this way
    // does nothing.
    tabs->TabBar()->setCurrentIndex(index);  // as a click does
    Pump();
  }
  // Set by ShowDirectory; a test that selects another directory has to fetch the page anew.
  DirectoryForm* page = nullptr;
};

TEST_F(VerzeichnisDialogTest, ShowsTheFieldsWithTheirKeysTabsAndTitle) {
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Archiv"));
  EXPECT_EQ(Edit(DirectoryForm::kIdBezeichnung)->text(), QStringLiteral("Dokumente"));
  EXPECT_EQ(Edit(DirectoryForm::kIdVerzeichnis)->text(), directory->GetVerzeichnis());
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("Rechnungen ab 2020"));
  EXPECT_EQ(Edit(DirectoryForm::kIdAnzahlStellen)->text(), QStringLiteral("6"));
  EXPECT_EQ(Edit(DirectoryForm::kIdNaechsteId)->text(), QStringLiteral("17"));
  // The stored 3 is used directly as the index: the empty item takes 0, so 1 is "A" and 3 is "C".
  EXPECT_EQ(Shortcut()->currentIndex(), 3);
  EXPECT_EQ(Shortcut()->currentText(), QStringLiteral("C"));
  // One empty item and the 26 letters.
  ASSERT_EQ(Shortcut()->count(), 27);
  EXPECT_EQ(Shortcut()->itemText(0), QString());
  EXPECT_EQ(Shortcut()->itemText(26), QStringLiteral("Z"));
  // SetUp leaves this option alone, so the check comes from the field's default.
  EXPECT_TRUE(ScanBox()->isChecked());

  // The key ties each edit control to its field. The texts are compared literally, so a renamed
  // key fails here.
  const struct {
    int id;
    const char* key;
  } keys[] = {{DirectoryForm::kIdBezeichnung, "CVerzeichnis_BEZEICHNUNG"},
              {DirectoryForm::kIdVerzeichnis, "CVerzeichnis__VERZEICHNIS"},
              {DirectoryForm::kIdDateibezeichnung, "CVerzeichnis_DATEIBEZEICHNUNG"},
              {DirectoryForm::kIdAnzahlStellen, "CVerzeichnis_ANZAHL_STELLEN"},
              {DirectoryForm::kIdNaechsteId, "CVerzeichnis_NACHSTE_ID"}};
  for (const auto& k : keys) {
    auto* field = dynamic_cast<CNotifyChangeEdit*>(Edit(k.id));
    ASSERT_NE(field, nullptr) << k.key;
    EXPECT_EQ(field->GetFieldKey(), QString::fromUtf8(k.key));
  }
  // The two number fields must be numeric edits and not merely text edits with the right content.
  EXPECT_NE(dynamic_cast<CNumEdit*>(Edit(DirectoryForm::kIdAnzahlStellen)), nullptr);
  EXPECT_NE(dynamic_cast<CNumEdit*>(Edit(DirectoryForm::kIdNaechsteId)), nullptr);
  auto* memo = dynamic_cast<CMemoEdit*>(Memo());
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->GetFieldKey(), QStringLiteral("CVerzeichnis_MEMO"));
  EXPECT_NE(dynamic_cast<CImageButton*>(page->GetDlgItem(DirectoryForm::kIdChooseFolder)), nullptr);

  ui::CTabControl* tabs = page->GetTabControl();
  ASSERT_EQ(tabs->GetItemCount(), 2);
  EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Kommentar"));
  EXPECT_EQ(tabs->TabBar()->tabText(1), QStringLiteral("Setup"));
}

TEST_F(VerzeichnisDialogTest, EachTabShowsItsOwnControls) {
  EXPECT_EQ(page->GetTabControl()->GetCurSel(), DirectoryForm::kTabKommentar);
  // isHidden tells whether the control itself was hidden, whatever the state of its parents, which
  // is what the tabs change.
  EXPECT_FALSE(Memo()->isHidden());
  for (int id : {DirectoryForm::kIdDateibezeichnung, DirectoryForm::kIdAnzahlStellen,
                 DirectoryForm::kIdNaechsteId, DirectoryForm::kIdSchnelltaste,
                 DirectoryForm::kIdSofortUntersuchen, DirectoryForm::kIdSchnelltasteLabel})
    EXPECT_TRUE(page->GetDlgItem(id)->isHidden()) << id;
  ChooseTab(DirectoryForm::kTabSetup);
  // The switch must also reach the static value, as the next directory page opens from it.
  EXPECT_EQ(DirectoryForm::GetRememberedTab(), DirectoryForm::kTabSetup);
  EXPECT_TRUE(Memo()->isHidden());
  for (int id : {DirectoryForm::kIdDateibezeichnung, DirectoryForm::kIdAnzahlStellen,
                 DirectoryForm::kIdNaechsteId, DirectoryForm::kIdSchnelltaste,
                 DirectoryForm::kIdSofortUntersuchen, DirectoryForm::kIdSchnelltasteLabel})
    EXPECT_FALSE(page->GetDlgItem(id)->isHidden()) << id;
}

// The picture of the "Setup" tab: the title, the two tab names and every
// field of the tab whole inside the pane, with the labels' and the
// fields' texts drawn.
TEST_F(VerzeichnisDialogTest, ThePictureOfTheSetupTabShowsItsFieldsWhole) {
  ChooseTab(DirectoryForm::kTabSetup);
  const QImage shot = Grab(QStringLiteral("verzeichnis_page_setup"));
  EXPECT_GT(ui::test::InkPixels(shot, InWindow(page, TitleArea(page))), 30) << "Archiv";
  QTabBar* tabs = page->GetTabControl()->TabBar();
  // The names are compared as drawn, with the same alignment and mnemonic flags as the tab bar
  // uses.
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_TRUE(ui::test::ShowsText(shot, InWindow(tabs, tabs->tabRect(i)), tabs->tabText(i),
                                    tabs->font(), Qt::AlignCenter | Qt::TextShowMnemonic))
        << i;
  // The name, the folder and the folder button belong to no tab, so they have to be in this
  // picture too.
  for (int id : {DirectoryForm::kIdBezeichnungLabel, DirectoryForm::kIdBezeichnung,
                 DirectoryForm::kIdVerzeichnisLabel, DirectoryForm::kIdVerzeichnis,
                 DirectoryForm::kIdChooseFolder, DirectoryForm::kIdDateibezeichnungLabel,
                 DirectoryForm::kIdDateibezeichnung, DirectoryForm::kIdAnzahlStellenLabel,
                 DirectoryForm::kIdAnzahlStellen, DirectoryForm::kIdNaechsteIdLabel,
                 DirectoryForm::kIdNaechsteId, DirectoryForm::kIdSchnelltasteLabel,
                 DirectoryForm::kIdSchnelltaste, DirectoryForm::kIdSofortUntersuchen}) {
    QWidget* control = page->GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
    EXPECT_TRUE(ui::test::ShowsItsText(shot, control, window.get())) << id;
  }
  // The memo belongs to the other tab and is not drawn.
  EXPECT_FALSE(Memo()->isVisible());
}

TEST_F(VerzeichnisDialogTest, SwitchingTabsSavesThePageButTheShownTabSavesNothing) {
  Edit(DirectoryForm::kIdBezeichnung)->setText(QStringLiteral("Eingang"));
  // Calls the handler directly, since the tab bar would not signal a change to the tab already
  // shown.
  page->OnTabChanged(DirectoryForm::kTabKommentar);  // the tab already shown
  // The typed name is still only in the control; the save belongs to a real change of tab.
  EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Dokumente"));
  ChooseTab(DirectoryForm::kTabSetup);
  EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Eingang"));
  EXPECT_EQ(page->GetModified(), 1);
}

// A tab change saves the page first. When one field cannot be read, the tab, the remembered value
// and the whole entry must stay as they were.
TEST_F(VerzeichnisDialogTest, AFailingSaveKeepsTheOldTabAndTheEntry) {
  ChooseTab(DirectoryForm::kTabSetup);
  Edit(DirectoryForm::kIdBezeichnung)->setText(QStringLiteral("Eingang"));
  // A word in a number field makes the save fail.
  Edit(DirectoryForm::kIdAnzahlStellen)->setText(QStringLiteral("vier"));
  // The answer is laid down beforehand because the message appears while the tab is being
  // switched.
  prompt->AnswerMessage(ui::IDOK);
  ChooseTab(DirectoryForm::kTabKommentar);
  EXPECT_EQ(page->GetTabControl()->GetCurSel(), DirectoryForm::kTabSetup);
  EXPECT_EQ(DirectoryForm::GetRememberedTab(), DirectoryForm::kTabSetup);
  EXPECT_FALSE(Edit(DirectoryForm::kIdAnzahlStellen)->isHidden());
  // The name typed above was valid, yet it is not written either: the save takes all fields or
  // none.
  EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Dokumente"));
  EXPECT_EQ(directory->GetAnzahlStellen(), 6);
  // The user must have been told why the tab did not change.
  EXPECT_FALSE(prompt->Questions().empty());
}

TEST_F(VerzeichnisDialogTest, TheCheckBoxWritesTheEntryAtOnce) {
  ChooseTab(DirectoryForm::kTabSetup);
  // Clears the flag, so the 1 below can only come from the click.
  page->SetModified(0);
  ScanBox()->click();
  // The entry changes without a commit or a change of page, unlike the text fields.
  EXPECT_FALSE(directory->GetSofortUntersuchen());
  EXPECT_EQ(page->GetModified(), 1);
  ScanBox()->click();
  EXPECT_TRUE(directory->GetSofortUntersuchen());
  // The flag is a state and not a count: a second click leaves it at 1.
  EXPECT_EQ(page->GetModified(), 1);
}

// Loading the page again must not overwrite what the user is typing in the memo.
TEST_F(VerzeichnisDialogTest, AnUpdateLeavesTheFocusedMemoAsTyped) {
  Memo()->setFocus();
  Pump();
  // Everything below depends on the focus, so the test stops if the window did not give it.
  ASSERT_TRUE(Memo()->hasFocus());
  Memo()->setPlainText(QStringLiteral("halb getippt"));
  // Changes the entry behind the page's back, as another part of the program would.
  directory->SetMemo(QStringLiteral("von anderswo"));
  page->LoadFromEntity();
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("halb getippt"));
  // Without the focus the entry's text comes in.
  Edit(DirectoryForm::kIdBezeichnung)->setFocus();
  // The focus change has to be processed before the next load, or the memo would still count as
  // being edited.
  Pump();
  page->LoadFromEntity();
  EXPECT_EQ(Memo()->toPlainText(), QStringLiteral("von anderswo"));
}

TEST_F(VerzeichnisDialogTest, ShortcutAndNumbersReachTheEntryOnCommit) {
  ChooseTab(DirectoryForm::kTabSetup);
  // The last item, 26, checks the upper end of the range and must come back as "Z".
  Shortcut()->setCurrentIndex(26);
  Edit(DirectoryForm::kIdNaechsteId)->setText(QStringLiteral("42"));
  // The line break must survive the way from the control into the entry.
  Memo()->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
  Select(project);  // leaving the page commits it
  EXPECT_EQ(directory->GetSchnelltaste(), 26);
  EXPECT_EQ(CVerzeichnis::ShortcutLetter(directory->GetSchnelltaste()), QStringLiteral("Z"));
  EXPECT_EQ(directory->GetNaechsteId(), 42);
  EXPECT_EQ(directory->GetMemo(), QStringLiteral("Zeile 1\nZeile 2"));
}

TEST_F(VerzeichnisDialogTest, ANewDirectoryOpensOnTheFirstTab) {
  ChooseTab(DirectoryForm::kTabSetup);
  // Without this the test could pass although nothing was reset, as the first tab would have been
  // the remembered one anyway.
  ASSERT_EQ(DirectoryForm::GetRememberedTab(), DirectoryForm::kTabSetup);
  Select(project);
  // Making the entry calls OnNewEntry, which sets the remembered tab back before the new page is
  // shown.
  project->NewDocumentDirectory();
  Pump();
  auto* shown = dynamic_cast<DirectoryForm*>(Page());
  ASSERT_NE(shown, nullptr);
  // Makes sure the page belongs to the new directory and not to the one from SetUp.
  EXPECT_NE(shown->GetVerzeichnis(), directory);
  EXPECT_EQ(shown->GetTabControl()->GetCurSel(), DirectoryForm::kTabKommentar);
  EXPECT_FALSE(shown->GetDlgItem(DirectoryForm::kIdMemo)->isHidden());
}

TEST_F(VerzeichnisDialogTest, TheFolderIsChosenByTheButtonOnly) {
  QLineEdit* folderField = Edit(DirectoryForm::kIdVerzeichnis);
  EXPECT_TRUE(folderField->isReadOnly());
  // Enabling opens the other text fields, so the folder field is tested again afterwards.
  page->EnableEditing(TRUE);
  EXPECT_TRUE(folderField->isReadOnly());

  const QString before = directory->GetVerzeichnis();
  const QString chosen = folder.Q("Eingang");
  // The scripted answer has to be in place before the click, since the folder question is asked
  // during it.
  prompt->AnswerFolder(chosen);
  page->GetDlgItemAs<QAbstractButton>(DirectoryForm::kIdChooseFolder)->click();
  Pump();
  ASSERT_EQ(prompt->Questions().size(), 1u);
  // The question must open at the folder the directory has now.
  EXPECT_EQ(prompt->Questions()[0].initialPath, before);
  // The choice arrives in the entry by the posted update, which Pump has let run.
  EXPECT_EQ(directory->GetVerzeichnis(), chosen);
  EXPECT_EQ(folderField->text(), chosen);

  // Cancelling the choice changes nothing.
  prompt->AnswerFolder(std::nullopt);
  page->OnChooseFolder();
  Pump();
  EXPECT_EQ(directory->GetVerzeichnis(), chosen);
}

// A folder inside, around or equal to another directory's folder is
// refused with a message, and the directory keeps its folder.
TEST_F(VerzeichnisDialogTest, AFolderAnotherDirectoryMirrorsIsRefused) {
  ASSERT_TRUE(project->OnCommand(CProjekt::kCmdNewDirectory, 0, doc.get()));
  Pump();
  // A new directory is put first in the list, so the one from SetUp has moved behind it.
  auto* second = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  ASSERT_NE(second, directory);
  Select(second);
  // The selection changed, so the page kept by the fixture is replaced by the one for the second
  // directory.
  page = dynamic_cast<DirectoryForm*>(Page());
  ASSERT_NE(page, nullptr);
  const QString before = second->GetVerzeichnis();
  // Tries the very same folder and one inside it. The latter need not exist on disk to be
  // recognised.
  for (const QString& chosen :
       {directory->GetVerzeichnis(), directory->GetVerzeichnis() + QStringLiteral("/Akten")}) {
    page->SetChosenFolder(chosen);
    Pump();
    EXPECT_EQ(second->GetVerzeichnis(), before) << chosen.toStdString();
    ASSERT_FALSE(prompt->MessageTexts().isEmpty());
    // The message must name the directory that is in the way, here the first one.
    EXPECT_EQ(prompt->MessageTexts().last(), CVerzeichnis::OverlapMessage(chosen, *directory));
  }
  // A folder apart from the first directory's is accepted, so the refusals above come from the
  // overlap and not from the page as such.
  const QString own = folder.Q("Eingang");
  page->SetChosenFolder(own);
  Pump();
  EXPECT_EQ(second->GetVerzeichnis(), own);
}

// Text fields turn read-only and stay enabled, while buttons, number fields, list and check box
// are disabled altogether.
TEST_F(VerzeichnisDialogTest, WithoutEditingNothingCanBeChanged) {
  page->EnableEditing(FALSE);
  for (int id : {DirectoryForm::kIdBezeichnung, DirectoryForm::kIdVerzeichnis,
                 DirectoryForm::kIdDateibezeichnung})
    EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
  EXPECT_TRUE(Memo()->isReadOnly());
  for (int id : {DirectoryForm::kIdChooseFolder, DirectoryForm::kIdAnzahlStellen,
                 DirectoryForm::kIdNaechsteId, DirectoryForm::kIdSchnelltaste,
                 DirectoryForm::kIdSofortUntersuchen})
    EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
  // Switching back must undo the lock. The folder field is left out here because it stays
  // read-only in either state.
  page->EnableEditing(TRUE);
  EXPECT_FALSE(Edit(DirectoryForm::kIdBezeichnung)->isReadOnly());
  EXPECT_FALSE(Memo()->isReadOnly());
  EXPECT_TRUE(page->GetDlgItem(DirectoryForm::kIdChooseFolder)->isEnabled());
}

TEST_F(VerzeichnisDialogTest, LayoutStretchesFieldsMemoAndTabArea) {
  ui::CTabControl* tabs = page->GetTabControl();
  // This page is never resized, so its tab area still has the size the template gives it.
  const DirectoryForm fresh;  // the template's own rectangle
  const QRect firstTabs = fresh.GetTabControl()->geometry();
  page->OnSize(1100, 700);
  // QRect::right() is one less than the true edge, hence the + 1: the field has to end at 1100 -
  // 16 = 1084.
  EXPECT_EQ(Edit(DirectoryForm::kIdBezeichnung)->geometry().right() + 1, 1100 - 16);
  EXPECT_EQ(Edit(DirectoryForm::kIdVerzeichnis)->geometry().right() + 1, 1100 - 16);
  EXPECT_EQ(Memo()->geometry().right() + 1, 1100 - 16);
  EXPECT_EQ(Memo()->geometry().bottom() + 1, 700 - 16);
  // The tab area keeps 8 pixels to the edges and so reaches 8 further than the memo it surrounds.
  EXPECT_EQ(tabs->geometry().right() + 1, 1100 - 8);
  EXPECT_EQ(tabs->geometry().bottom() + 1, 700 - 8);
  // A small pane: the tab area keeps the template's size, the memo its
  // least height.
  page->OnSize(200, 100);
  // The second call with the same size shows that repeating the layout does not shift or shrink
  // anything further.
  page->OnSize(200, 100);
  EXPECT_GE(tabs->geometry().right(), firstTabs.right());
  EXPECT_GE(tabs->geometry().bottom(), firstTabs.bottom());
  // In a pane 100 high the memo still keeps its least height of 200 and reaches beyond the visible
  // part.
  EXPECT_EQ(Memo()->geometry().height(), 200);
}

}  // namespace
