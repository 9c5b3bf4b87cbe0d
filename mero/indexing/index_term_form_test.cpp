#include "mero/indexing/index_term_form.h"

#include "mero/indexing/indexing_pages_test_support.h"

#include <QLineEdit>

namespace {

using TermForm = CIndizierung___Begriff_Dialog;

TEST_F(IndexingPagesTest, TermPageStoresTheSearchTextAsTyped) {
  // The new term's command showed its page; showing it again reloads it.
  Select(term);
  auto* page = dynamic_cast<TermForm*>(Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetDlgItemText(TermForm::kIdBezeichnung), QStringLiteral("Rechnung"));
  EXPECT_EQ(Control<ui::CTabControl>(TermForm::kIdTabs)->GetItemCount(), 1);
  page->SetDlgItemText(TermForm::kIdSuchtext, QStringLiteral("rechnung nr."));
  page->SetDlgItemText(TermForm::kIdErsatztext, QStringLiteral("Rechnung"));
  Commit();
  EXPECT_EQ(term->GetSuchtext(), QStringLiteral("rechnung nr."));
  EXPECT_EQ(term->GetErsatztext(), QStringLiteral("Rechnung"));
  Grab(QStringLiteral("index_term_page"));

  // Changed elsewhere, the page follows.
  term->SetErsatztext(QStringLiteral("Beleg"));
  term->NotifyChanged(nullptr);
  Pump();
  EXPECT_EQ(page->GetDlgItemText(TermForm::kIdErsatztext), QStringLiteral("Beleg"));
  // Without editing the texts stay readable but cannot be typed.
  page->EnableEditing(FALSE);
  EXPECT_TRUE(Control<QLineEdit>(TermForm::kIdSuchtext)->isReadOnly());
}

}  // namespace
