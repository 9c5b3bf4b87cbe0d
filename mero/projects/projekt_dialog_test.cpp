#include "mero/projects/projekt_dialog.h"

#include "mero/projects/form_pages_test_support.h"
#include "mero/services/edit_fields.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

namespace {

class ProjektDialogTest : public FormPagesTest {
 protected:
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
  page->SetModified(0);
  page->SaveToEntity();
  EXPECT_EQ(page->GetModified(), 0);

  Name()->setText(QStringLiteral("Archiv 2027"));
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

  window->resize(900, 520);
  Pump();
  const QString path = OutputFolder() + QStringLiteral("/projekt_page.png");
  ASSERT_TRUE(window->grab().save(path));
  std::printf("project page: %s\n", qPrintable(path));
}

}  // namespace
