/*
 * Drives the project's form page inside a real test window. The fixture selects the project, which
 * brings up its page; the tests then edit the name, leave the page, lock editing, resize the pane
 * and compare pictures. Name() looks the control up again on each call, so the page pointer is the
 * only thing the fixture keeps.
 */
#include "mero/projects/projekt_dialog.h"

#include "mero/projects/form_pages_test_support.h"
#include "mero/services/edit_fields.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class ProjektDialogTest : public FormPagesTest {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests may use the page
  // without checking it again.
  void SetUp() override {
    FormPagesTest::SetUp();
    Select(project);
    page = dynamic_cast<CProjekt_Dialog*>(Page());
    ASSERT_NE(page, nullptr);
  }
  QLineEdit* Name() const { return page->GetDlgItemAs<QLineEdit>(CProjekt_Dialog::kIdBezeichnung); }
  CProjekt_Dialog* page = nullptr;
};

TEST_F(ProjektDialogTest, ShowsTheNameWithItsKeyAndTitle) {
  EXPECT_EQ(Name()->text(), project->GetBezeichnung());
  auto* field = dynamic_cast<CNotifyChangeEdit*>(Name());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetFieldKey(), QStringLiteral("CProjekt_BEZEICHNUNG"));
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Projekt"));
  EXPECT_EQ(page->GetProjekt(), project);
  EXPECT_EQ(page->GetDlgItemText(CProjekt_Dialog::kIdLabel), QStringLiteral("  Bezeichnung:"));
}

TEST_F(ProjektDialogTest, CommitWritesTheNameAndAnUnchangedNameChangesNothing) {
  // Set to 0 first, so that a 0 after the save shows that storing the same name again marks
  // nothing as changed.
  page->SetModified(0);
  page->SaveToEntity();
  EXPECT_EQ(page->GetModified(), 0);

  Name()->setText(QStringLiteral("Archiv 2027"));
  // Cleared after the typing, so that the flag checked below can come only from the commit.
  doc->SetModifiedFlag(FALSE);
  Select(directory);  // leaving the page commits it
  EXPECT_EQ(project->GetBezeichnung(), QStringLiteral("Archiv 2027"));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProjektDialogTest, WithoutEditingTheNameIsShownButReadOnly) {
  page->EnableEditing(FALSE);
  EXPECT_TRUE(Name()->isReadOnly());
  EXPECT_EQ(Name()->text(), project->GetBezeichnung());
  page->EnableEditing(TRUE);
  EXPECT_FALSE(Name()->isReadOnly());
}

TEST_F(ProjektDialogTest, NameStretchesWithThePaneAndANarrowPaneScrolls) {
  QScrollArea* pane = page->GetPane();
  ASSERT_NE(pane, nullptr);
  page->OnSize(900, 400);
  // QRect::right() is left + width - 1, hence the + 1: in a pane 900 wide the field ends at 878.
  EXPECT_EQ(Name()->geometry().right() + 1, 900 - 22);
  const int left = Name()->geometry().left();
  // Narrower than the controls reach: the page keeps their extent.
  page->OnSize(left + 10, 200);
  EXPECT_GT(page->width(), left + 10);
  page->OnSize(1200, 400);
  EXPECT_EQ(Name()->geometry().right() + 1, 1200 - 22);
  EXPECT_EQ(page->width(), 1200);

  window->resize(420, 400);
  Pump();
  EXPECT_GT(pane->horizontalScrollBar()->maximum(), 0);
}

// The picture of the page: the title in the band, the label and the name
// with its text, all whole inside the pane.
TEST_F(ProjektDialogTest, ThePictureShowsTitleLabelAndName) {
  window->resize(900, 520);
  Pump();
  const QImage shot = Grab(QStringLiteral("projekt_page"));
  QWidget* label = page->GetDlgItem(CProjekt_Dialog::kIdLabel);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(ui::test::IsShownWhole(label));
  EXPECT_TRUE(ui::test::IsShownWhole(Name()));
  EXPECT_GT(ui::test::InkPixels(shot, InWindow(page, TitleArea(page))), 30) << "Projekt";
  EXPECT_TRUE(ui::test::ShowsItsText(shot, label, window.get())) << "  Bezeichnung:";
  // Inside the edit's frame: its text.
  EXPECT_TRUE(ui::test::ShowsItsText(shot, Name(), window.get()));
  // An empty name leaves the inside of the field blank.
  Name()->clear();
  Pump();
  const QImage empty = Grab(QStringLiteral("projekt_page_empty_name"));
  // The inset of 3 pixels on each side keeps the edit's frame out of the count, so 0 means that no
  // text was painted.
  EXPECT_EQ(ui::test::InkPixels(empty, InWindow(Name(), Name()->rect().adjusted(3, 3, -3, -3))), 0);
}

}  // namespace
