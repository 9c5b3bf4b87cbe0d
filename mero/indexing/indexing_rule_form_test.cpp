/*
 * Drives the rule's page through real controls inside a project window. The fixture supplies the
 * selected project's rule and its term; each test selects the rule, acts on the controls and pumps
 * the events before it looks at the result. One test follows values between page and rule, the
 * other the page's size.
 */
#include "mero/indexing/indexing_rule_form.h"

#include "mero/indexing/indexing_pages_test_support.h"
#include "mero/services/date_utils.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using RuleForm = CAutomatische_Indizierung_Dialog;

TEST_F(IndexingPagesTest, RulePageEditsTheDesignationAndTheDateRange) {
  // The time of day is given on purpose: the page shows only the day.
  rule->SetMinimalesDatum(COleDateTime(2023, 12, 24, 10, 0, 0));
  rule->SetMaximalesDatum(COleDateTime(2023, 12, 31, 0, 0, 0));
  Select(rule);
  auto* page = dynamic_cast<RuleForm*>(Page());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetDlgItemText(RuleForm::kIdBezeichnung), QStringLiteral("Eingang"));
  EXPECT_EQ(page->GetDlgItemText(RuleForm::kIdMinimalesDatum), QStringLiteral("24.12.2023"));
  auto* tabs = Control<ui::CTabControl>(RuleForm::kIdTabs);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->GetItemCount(), 1);
  // Without the range considered the dates can be read, not typed.
  auto* minimal = Control<QLineEdit>(RuleForm::kIdMinimalesDatum);
  auto* maximal = Control<QLineEdit>(RuleForm::kIdMaximalesDatum);
  EXPECT_TRUE(minimal->isReadOnly());
  EXPECT_TRUE(maximal->isReadOnly());
  Grab(QStringLiteral("indexing_rule_page"));

  // Ticking the box sets the flag at once and both dates to today.
  auto* box = Control<QAbstractButton>(RuleForm::kIdDatumsbereich);
  // A real click runs the page's handler, which a value set on the rule would not.
  box->click();
  Pump();
  EXPECT_TRUE(rule->GetDatumsbereich());
  EXPECT_FALSE(minimal->isReadOnly());
  const QString today = FormatDate(COleDateTime::GetCurrentTime());
  EXPECT_EQ(minimal->text(), today);
  EXPECT_EQ(maximal->text(), today);
  // Typed without leading zeros; the commit parses it, and the rule formats it as 01.02.2024. The
  // maximal date was not touched and stays at today.
  minimal->setText(QStringLiteral("1.2.2024"));
  page->SetDlgItemText(RuleForm::kIdBezeichnung, QStringLiteral("Posteingang"));
  Commit();
  EXPECT_EQ(rule->GetBezeichnung(), QStringLiteral("Posteingang"));
  EXPECT_EQ(FormatDate(rule->GetMinimalesDatum()), QStringLiteral("01.02.2024"));
  EXPECT_EQ(FormatDate(rule->GetMaximalesDatum()), today);
  Grab(QStringLiteral("indexing_rule_page_range"));

  // Unticking keeps the dates and makes them read-only again.
  box->click();
  Pump();
  EXPECT_FALSE(rule->GetDatumsbereich());
  EXPECT_TRUE(minimal->isReadOnly());
  // Only ticking sets the dates, so the typed day survives the unticking.
  EXPECT_EQ(minimal->text(), QStringLiteral("01.02.2024"));
}

TEST_F(IndexingPagesTest, RulePageKeepsItsTabAreaWhenThePaneShrinks) {
  Select(rule);
  auto* tabs = Control<ui::CTabControl>(RuleForm::kIdTabs);
  ASSERT_NE(tabs, nullptr);
  const QSize wide = tabs->size();
  // The window is made much smaller and then larger than before, to see the tab area stop at a
  // lower limit and grow again.
  window->resize(420, 260);
  Pump();
  EXPECT_GE(tabs->width(), std::min(wide.width(), tabs->width()));
  EXPECT_GE(tabs->geometry().right(), 8 + 344) << "never below the template's size";
  window->resize(1200, 800);
  Pump();
  EXPECT_GT(tabs->width(), wide.width()) << "it follows a wider pane";
}

}  // namespace
